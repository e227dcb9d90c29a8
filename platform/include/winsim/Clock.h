// The simulated clock behind GetTickCount, Sleep, waits with time-outs and the run times of
// simulated programs.
//
// It runs at a speed: simulated time passes that many times faster than host time. The speed
// comes from SetClockSpeed, else from the machine fact "clockSpeed" (default 1), so a program
// started on a test machine runs fast too. In manual mode the clock stands still except while a
// thread sleeps or waits with a time-out (it then moves by the time slept or waited, or straight
// to the end of a simulated program that the wait sees finish) and when a test advances it:
// results that hang on time are then the same on every run.
#pragma once

#include <cstdint>

namespace winsim {

// Simulated milliseconds since an arbitrary start.
uint64_t ClockNow();

// A factor above 0 sets this process's speed; 0 returns to the machine's fact.
void SetClockSpeed(double factor);
void SetManualClock(bool manual);
// Moves the clock forward (in either mode) and wakes waiting threads to look again.
void AdvanceClock(uint64_t milliseconds);
// Back to the machine's speed, flowing, without offsets; tests call it for a fresh machine.
void ResetClock();

}  // namespace winsim

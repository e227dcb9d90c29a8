// The simulated clock's side for the platform functions (the public side is winsim/Clock.h).
#pragma once

#include <chrono>
#include <cstdint>

namespace winsim {

constexpr uint64_t kNever = UINT64_MAX;

bool ClockIsManual();
// Host time that covers this many simulated milliseconds at the current speed.
std::chrono::nanoseconds HostDuration(uint64_t simulatedMilliseconds);
// Simulated milliseconds that pass in this much host time at the current speed.
uint64_t SimulatedDuration(std::chrono::nanoseconds host);
// In manual mode the clock moves forward to the time (never back); flowing, it moves itself.
void ClockReach(uint64_t time);

}  // namespace winsim

// The simulated clock: flowing at a speed, or in manual mode moved only by sleeps, waits and
// tests.
#include <chrono>
#include <mutex>

#include "machine/SimClock.h"
#include "kernel32/Waiting.h"
#include "winsim/Clock.h"
#include "winsim/Machine.h"

namespace winsim {
namespace {

using Host = std::chrono::steady_clock;

// While flowing, the time is base plus the host time since anchor multiplied by speed, so base and
// anchor have to change together. In manual mode manualNow alone is the time. The mutex guards
// every other field.
struct ClockState {
  std::mutex mutex;
  bool started = false;
  double overrideSpeed = 0;  // 0: the machine's fact
  double speed = 1;
  bool manual = false;
  uint64_t base = 0;  // simulated time at the anchor
  Host::time_point anchor;
  uint64_t manualNow = 0;
};

// Never deleted, so threads still running while the process exits can go on reading the clock.
ClockState& State() {
  static ClockState* state = new ClockState();
  return *state;
}

// With base 1000, 500 host milliseconds since the anchor and speed 2, the result is 2000.
uint64_t FlowingNow(const ClockState& state, Host::time_point now) {
  const double elapsed =
      std::chrono::duration<double, std::milli>(now - state.anchor).count() * state.speed;
  return state.base + static_cast<uint64_t>(elapsed > 0 ? elapsed : 0);
}

// With the state's lock held: starts the clock and follows a change of speed.
void Refresh(ClockState& state) {
  const Host::time_point now = Host::now();
  if (!state.started) {
    state.started = true;
    state.anchor = now;
    // Like a tick count: the host's time since it started.
    state.base = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    state.manualNow = state.base;
  }
  double wanted = state.overrideSpeed;
  // The fact is read again at each refresh, so a changed clockSpeed takes effect at the next use
  // of the clock.
  if (wanted <= 0) wanted = Machine::Get().Fact<double>("clockSpeed", 1.0);
  if (wanted <= 0) wanted = 1.0;
  if (wanted != state.speed) {
    // The time so far is settled at the old speed first. Otherwise, going from speed 1 to 10 a
    // second after the anchor would make the clock jump 9000 ms ahead.
    state.base = FlowingNow(state, now);
    state.anchor = now;
    state.speed = wanted;
  }
}

uint64_t NowLocked(ClockState& state) {
  Refresh(state);
  return state.manual ? state.manualNow : FlowingNow(state, Host::now());
}

}  // namespace

uint64_t ClockNow() {
  ClockState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  return NowLocked(state);
}

void SetClockSpeed(double factor) {
  ClockState& state = State();
  {
    std::lock_guard<std::mutex> guard(state.mutex);
    Refresh(state);
    // Zero or a negative factor hands the speed back to the machine's fact.
    state.overrideSpeed = factor > 0 ? factor : 0;
    Refresh(state);
  }
  // Called after the lock is released, since a woken thread that reads the clock needs the same
  // mutex.
  WakeWaiters();
}

void SetManualClock(bool manual) {
  ClockState& state = State();
  {
    std::lock_guard<std::mutex> guard(state.mutex);
    const uint64_t now = NowLocked(state);
    if (manual && !state.manual) state.manualNow = now;
    // Flowing resumes from the manual time; the host time spent in manual mode is not added.
    if (!manual && state.manual) {
      state.base = now;
      state.anchor = Host::now();
    }
    state.manual = manual;
  }
  WakeWaiters();
}

void AdvanceClock(uint64_t milliseconds) {
  ClockState& state = State();
  {
    std::lock_guard<std::mutex> guard(state.mutex);
    Refresh(state);
    if (state.manual) {
      state.manualNow += milliseconds;
    } else {
      // Moving base alone is a jump forward; the host time since the anchor still counts.
      state.base += milliseconds;
    }
  }
  WakeWaiters();
}

void ResetClock() {
  ClockState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  // Read before the mode and speed are reset, so the clock carries on from its current time
  // instead of jumping.
  const uint64_t now = NowLocked(state);
  state.overrideSpeed = 0;
  state.manual = false;
  state.base = now;
  state.anchor = Host::now();
  Refresh(state);
}

bool ClockIsManual() {
  ClockState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.manual;
}

std::chrono::nanoseconds HostDuration(uint64_t simulatedMilliseconds) {
  ClockState& state = State();
  double speed = 1;
  {
    std::lock_guard<std::mutex> guard(state.mutex);
    Refresh(state);
    speed = state.speed;
  }
  // 1000 simulated milliseconds at speed 4 are 2.5e8 ns, a quarter of a second. Refresh replaces a
  // zero or negative speed with 1, so the divisor is not zero. The cap below also keeps huge waits
  // within int64_t.
  const double nanoseconds = static_cast<double>(simulatedMilliseconds) * 1e6 / speed;
  // Beyond a day of host time is as good as forever for a wait that is looked at again.
  return std::chrono::nanoseconds(
      static_cast<int64_t>(nanoseconds < 8.64e13 ? nanoseconds : 8.64e13));
}

uint64_t SimulatedDuration(std::chrono::nanoseconds host) {
  ClockState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  Refresh(state);
  const double milliseconds = static_cast<double>(host.count()) / 1e6 * state.speed;
  // Fractions are cut off: 1.5 ms at speed 1 counts as 1.
  return static_cast<uint64_t>(milliseconds > 0 ? milliseconds : 0);
}

// Moves a manual clock forward only, so deadlines reached out of order leave it at the latest one.
// A flowing clock ignores the call.
void ClockReach(uint64_t time) {
  ClockState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  if (state.manual && time > state.manualNow) state.manualNow = time;
}

}  // namespace winsim

// Waits of the tests: each polls until its condition holds and gives up at a deadline, so that a
// lost event fails the test with its own message instead of holding it until ctest's time limit.
#pragma once

#include <chrono>
#include <thread>

namespace winsim::testing {

// Far longer than any wait takes under the sanitizers, shorter than every test's time limit.
constexpr std::chrono::seconds kWaitDeadline{30};

// Runs step (pumping events, sleeping) until done() holds; false when the deadline came first.
template <class Done, class Step>
bool WaitUntil(Done done, Step step, std::chrono::steady_clock::duration deadline = kWaitDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    step();
  }
  return true;
}

// The same, sleeping a millisecond between two looks.
template <class Done>
bool WaitUntil(Done done) {
  return WaitUntil(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}

}  // namespace winsim::testing

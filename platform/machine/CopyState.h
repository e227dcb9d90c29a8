// State of this copy of the platform that lives for the process: made on first use and released
// when this copy goes (a library that carries its own copy is unloaded, and what the state holds,
// cache entries or descriptors, must go with it). A use later in the process's exit (a thread
// still running) makes it again, and one under way keeps its own reference. The lock and the
// pointer have no destructor, so they stay usable to the very end.
#pragma once

#include <memory>
#include <mutex>

namespace winsim {
// Each file that uses it has its own, as each copy of the platform must.
namespace {

template <class State>
std::shared_ptr<State> StateOfThisCopy() {
  static std::mutex mutex;
  static std::shared_ptr<State>* state = nullptr;
  struct Release {
    ~Release() {
      std::lock_guard<std::mutex> guard(mutex);
      delete state;
      state = nullptr;
    }
  };
  static Release release;
  std::lock_guard<std::mutex> guard(mutex);
  if (!state) state = new std::shared_ptr<State>(std::make_shared<State>());
  return *state;
}

}  // namespace
}  // namespace winsim

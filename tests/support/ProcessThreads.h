// The threads of the test's own process. A detached thread deletes itself after its work has
// ended; the toolkit must not be shut down before it is gone, or its clean-up meets the thread
// half way out.
#pragma once

#include <dirent.h>

#include <chrono>
#include <thread>

namespace winsim::testing {

inline int ProcessThreadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
  }
  return count;
}

// Returns once the process has at most `count` threads (or after ten seconds).
inline void WaitForProcessThreads(int count) {
  for (int i = 0; i < 10000 && ProcessThreadCount() > count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace winsim::testing

// The threads of the test's own process. A detached thread deletes itself after its work has
// ended; the toolkit must not be shut down before it is gone, or its clean-up meets the thread
// half way out.
#pragma once

#include <dirent.h>

#include "WaitUntil.h"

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

// Waits until the process has at most `count` threads; false when some are still there at the
// deadline (the caller asserts it, so that it reads no half-written state).
[[nodiscard]] inline bool WaitForProcessThreads(int count) {
  return WaitUntil([count] { return ProcessThreadCount() <= count; });
}

}  // namespace winsim::testing

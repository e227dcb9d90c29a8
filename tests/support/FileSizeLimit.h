// A full disk for as long as it lives: a write that would take a regular file past the limit
// fails with EFBIG (the platform answers ERROR_DISK_FULL). SIGXFSZ is ignored meanwhile, so the
// write fails instead of ending the process. The limit is the process's, so keep it short.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

namespace winsim::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  struct sigaction savedAction_ {};
};

}  // namespace winsim::testing

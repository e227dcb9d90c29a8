// A machine on a disk of its own, small and nearly full: a file system mounted in a mount
// namespace of the test process, so the host's disks are never filled and the disk goes with
// the process. Programs the test starts afterwards see it too.
#pragma once

#include <cstdint>
#include <string>

namespace winsim::testing {

class TinyDisk {
 public:
  TinyDisk() = default;
  ~TinyDisk();
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;

  // Moves the machine folder onto a file system with room for it and 16 MiB more; false (with
  // the reason) where this process may not make one.
  bool Make(const std::string& root, std::string* reason);
  // Fills the disk up to its last `left` bytes.
  void Fill(uint64_t left);
  // The room the filler took is free again.
  void Free();

 private:
  std::string root_;
};

}  // namespace winsim::testing

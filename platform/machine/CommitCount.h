// How many commits of one kind a machine's state has taken, counted by every process that writes
// it in a word of memory they share (a file beside the database, such as
// "machine.db-file-records"). One look at it tells a process whether something it read from the
// state may have changed since; asking the database costs a read transaction and its locks.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace winsim {

class CommitCount {
 public:
  // The count kept in the file at path, made with the permissions given (the database's, so
  // that whoever may change the state may count); of this process alone for a database in memory
  // (empty path), which no other process sees. Unknown when the file cannot be made or mapped,
  // or is not a plain file.
  CommitCount(const std::string& path, mode_t permissions);
  ~CommitCount();
  CommitCount(const CommitCount&) = delete;
  CommitCount& operator=(const CommitCount&) = delete;

  // Changes after every commit counted; 0 when the count is unknown (nothing may be kept by it).
  uint64_t Now() const;
  // Counts a commit, after it is made: a reader that saw the count before sees it move.
  void Count();

 private:
  std::atomic<uint64_t> own_{0};            // of a database in memory
  std::atomic<uint64_t>* count_ = nullptr;  // mapped from the file, or own_; null: unknown
};

}  // namespace winsim

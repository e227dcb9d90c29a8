// One JSON state file of the machine (registry hives, spooler, services ...).
//
// The document is parsed once and kept; before each use a stat tells whether another process
// replaced the file, and only then is it read again. Updates take an exclusive lock on a lock
// file beside it, re-read when needed, change the document and write it back through a
// temporary file and a rename, so a reader never sees half a file.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace winsim {

class StateFile {
 public:
  // An empty host path keeps the document in memory only (no machine).
  explicit StateFile(std::string hostPath);

  template <class F>
  auto Read(F&& fn) {
    std::lock_guard<std::mutex> guard(mutex_);
    Refresh();
    return fn(static_cast<const nlohmann::json&>(doc_));
  }

  // fn changes the document; it returns whether anything changed (false skips the write).
  template <class F>
  bool Update(F&& fn) {
    std::lock_guard<std::mutex> guard(mutex_);
    int lock = LockFile();
    Refresh();
    bool changed = fn(doc_);
    bool ok = !changed || Write();
    UnlockFile(lock);
    return ok;
  }

  const std::string& Path() const { return path_; }

 private:
  void Refresh();
  bool Write();
  int LockFile();
  static void UnlockFile(int fd);

  std::string path_;
  nlohmann::json doc_ = nlohmann::json::object();
  // Identity of the file version held in doc_.
  bool loaded_ = false;
  ino_t inode_ = 0;
  long long mtimeNs_ = 0;
  long long size_ = -1;
  std::mutex mutex_;
};

}  // namespace winsim

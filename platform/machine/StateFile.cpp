/*
 * Keeps one JSON document in step with a file on the host. Refresh reads the file again only when
 * its inode, modification time or size differ from those last seen, and Write replaces it whole
 * through a temporary file and a rename. Neither takes the lock, so a change that must not mix
 * with another process's runs between LockFile and UnlockFile, with Refresh before the edit and
 * Write after it. With an empty path the document lives in memory alone.
 */
#include "winsim/StateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace winsim {

StateFile::StateFile(std::string hostPath) : path_(std::move(hostPath)) {}

void StateFile::Refresh() {
  if (path_.empty()) return;
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) {
    // No file yet (or it was removed): an empty document.
    if (loaded_ && size_ < 0) return;
    doc_ = nlohmann::json::object();
    loaded_ = true;
    // A size of -1 marks the file as known to be absent; no real file has it, so one that appears
    // later is read.
    size_ = -1;
    inode_ = 0;
    mtimeNs_ = 0;
    return;
  }
  const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                            st.st_mtim.tv_nsec;
  if (loaded_ && st.st_ino == inode_ && mtimeNs == mtimeNs_ && st.st_size == size_) return;
  std::ifstream in(path_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
  doc_ = parsed.is_object() ? std::move(parsed) : nlohmann::json::object();
  loaded_ = true;
  // These values come from the stat made before reading, so a file replaced in between differs at
  // the next Refresh and is read again.
  inode_ = st.st_ino;
  mtimeNs_ = mtimeNs;
  size_ = st.st_size;
}

bool StateFile::Write() {
  if (path_.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  const std::string temp = path_ + ".tmp." + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // The replace handler puts U+FFFD for invalid UTF-8, where the default one would throw.
    out << doc_.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!out.flush()) return false;
  }
  if (rename(temp.c_str(), path_.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  // Remember the version just written, so the next use does not read it back.
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0) {
    inode_ = st.st_ino;
    mtimeNs_ = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    size_ = st.st_size;
    loaded_ = true;
  }
  return true;
}

int StateFile::LockFile() {
  if (path_.empty()) return -1;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  // The lock has its own file because Write's rename gives the document a new inode, which a lock
  // on the old one would not cover. Each call opens the file anew, so a second call before
  // UnlockFile waits, even in the same process.
  int fd = open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) flock(fd, LOCK_EX);
  return fd;
}

void StateFile::UnlockFile(int fd) {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
}

}  // namespace winsim

#include "TinyDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

namespace winsim::testing {

namespace fs = std::filesystem;

bool TinyDisk::Make(const std::string& root, std::string* reason) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
    *reason = std::string("no mount namespace: ") + std::strerror(errno);
    return false;
  }
  // Room for the machine and a little more, which Fill takes.
  uintmax_t used = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) used += entry.file_size();
  const std::string options = "size=" + std::to_string(used / 1024 + 16384) + "k";
  const std::string held = root + "-held";
  fs::rename(root, held);
  fs::create_directory(root);
  std::error_code ec;
  if (mount("tmpfs", root.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    *reason = std::string("no tmpfs: ") + std::strerror(errno);
  } else {
    root_ = root;
    fs::copy(held, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) *reason = "the machine was not copied: " + ec.message();
  }
  if (!reason->empty()) {
    // The machine goes back where it was.
    if (!root_.empty()) umount2(root_.c_str(), MNT_DETACH);
    root_.clear();
    fs::remove(root, ec);
    fs::rename(held, root);
    return false;
  }
  fs::remove_all(held);
  return true;
}

TinyDisk::~TinyDisk() {
  // The folder under the mount is empty: the fixture removes it.
  if (!root_.empty()) umount2(root_.c_str(), MNT_DETACH);
}

void TinyDisk::Fill(uint64_t left) {
  const int fd = open((root_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(65536, '\0');
  off_t size = 0;
  for (ssize_t written; (written = write(fd, block.data(), block.size())) > 0;) size += written;
  ASSERT_EQ(ftruncate(fd, size - static_cast<off_t>(left)), 0);
  close(fd);
  struct statvfs disk {};
  ASSERT_EQ(statvfs(root_.c_str(), &disk), 0);
  ASSERT_LE(disk.f_bavail * disk.f_frsize, left + 8192u);
}

void TinyDisk::Free() {
  fs::remove(root_ + "/filler");
}

}  // namespace winsim::testing

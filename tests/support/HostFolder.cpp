#include "HostFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace winsim::testing {
namespace {

// 2001-01-01: long before any test ran.
constexpr time_t kPast = 978307200;

void SetPastTime(const fs::path& path) {
  const timespec times[2] = {{kPast, 0}, {kPast, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string Describe(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "gone";
  std::ostringstream text;
  text << (S_ISDIR(st.st_mode)   ? "dir "
           : S_ISLNK(st.st_mode) ? "link "
                                 : "file ")
       << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " ";
  std::error_code ec;
  if (S_ISLNK(st.st_mode)) {
    text << fs::read_symlink(path, ec).string();
  } else if (S_ISREG(st.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    text << in.rdbuf();
  }
  return text.str();
}

}  // namespace

HostFolder::HostFolder(const std::string& parent) {
  std::string pattern = (fs::path(parent) / "winsim-host-XXXXXX").string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a host folder in " << parent;
  path_ = pattern;
  const fs::path root(path_);
  std::ofstream(root / "victim.txt", std::ios::binary) << "host bytes";
  fs::create_directories(root / "empty");
  fs::create_directories(root / "folder");
  std::ofstream(root / "folder" / "inner.txt", std::ios::binary) << "inner bytes";
  for (const fs::path& path :
       {root / "victim.txt", root / "empty", root / "folder" / "inner.txt", root / "folder", root})
    SetPastTime(path);
}

HostFolder::~HostFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string HostFolder::Name() const {
  return fs::path(path_).filename().string();
}

std::map<std::string, std::string> HostFolder::Snapshot() const {
  std::map<std::string, std::string> entries{{".", Describe(path_)}};
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
    entries[fs::relative(entry.path(), path_).string()] = Describe(entry.path());
  return entries;
}

std::string HostFolder::ProgramFolder() {
  return fs::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace winsim::testing

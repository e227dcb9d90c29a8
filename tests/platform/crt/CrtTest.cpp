#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <wincrt.h>

#include "FileSizeLimit.h"
#include "MachineFixture.h"
#include "winsim/Files.h"
#include "winsim/Journal.h"

namespace {

using winsim::testing::FileSizeLimit;
using winsim::testing::MachineFixture;

class CrtTest : public MachineFixture {};

// A read-only file, or one another program keeps from being written, opens to be read alone, as
// the Windows library refuses it (EACCES, with the reason in the last error); the file stays.
TEST_F(CrtTest, AFileThatMayNotBeWrittenOpensOnlyToBeRead) {
  struct Case {
    const char* name;
    std::function<void(const char* path)> keep;
    DWORD error;
  };
  const std::vector<Case> cases = {
      {"read-only",
       [](const char* path) { ASSERT_TRUE(SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY)); },
       ERROR_ACCESS_DENIED},
      {"kept from writes",
       [](const char* path) { winsim::SetFileInUse(path, winsim::FileUse::kWriteDenied); },
       ERROR_SHARING_VIOLATION},
      {"locked", [](const char* path) { winsim::SetFileInUse(path, winsim::FileUse::kLocked); },
       ERROR_LOCK_VIOLATION},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string path = std::string("C:\\kept ") + each.name + ".txt";
    machine_.WriteFile(path, "kept");
    each.keep(path.c_str());
    for (const char* mode : {"w", "a", "r+", "wb"}) {
      errno = 0;
      EXPECT_EQ(fopen(path.c_str(), mode), nullptr) << mode;
      EXPECT_EQ(errno, EACCES) << mode;
      EXPECT_EQ(GetLastError(), each.error) << mode;
    }
    FILE* in = fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    fclose(in);
    EXPECT_EQ(machine_.ReadFile(path), "kept");
  }
}

TEST_F(CrtTest, AFolderIsNoFileToOpen) {
  for (const char* mode : {"r", "rb", "w", "a", "r+"}) {
    errno = 0;
    EXPECT_EQ(fopen("C:\\WINDOWS", mode), nullptr) << mode;
    EXPECT_EQ(errno, EACCES) << mode;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << mode;
  }
}

// A write that finds the disk full fails with ENOSPC and ERROR_DISK_FULL, journaled once for the
// call that wrote: fwrite for what it hands on at once, fclose for what was still buffered.
// However often the library retries, a stream journals it once until a write gets through.
TEST_F(CrtTest, AFullDiskFailsTheCallThatWrites) {
  constexpr size_t kRoom = 16 * 1024;
  for (const char* mode : {"wb", "w"}) {
    SCOPED_TRACE(mode);
    const size_t before = winsim::JournalEntries("DiskFull").size();
    const std::string big(4 * kRoom, 'x');
    FILE* out = fopen("C:\\big.txt", mode);
    ASSERT_NE(out, nullptr);
    size_t written = 0;
    int writeErrno = 0;
    DWORD writeError = 0;
    {
      const FileSizeLimit full(kRoom);
      written = fwrite(big.data(), 1, big.size(), out);
      writeErrno = errno;
      writeError = GetLastError();
    }
    fclose(out);
    EXPECT_LT(written, big.size());
    EXPECT_EQ(writeErrno, ENOSPC);
    EXPECT_EQ(writeError, static_cast<DWORD>(ERROR_DISK_FULL));
    const std::vector<nlohmann::json> entries = winsim::JournalEntries("DiskFull");
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_EQ(entries.back()["function"], "_write");
    EXPECT_EQ(entries.back()["path"], "C:\\big.txt");
  }

  // What is buffered fails when the file is closed.
  machine_.WriteFile("C:\\log.txt", std::string(kRoom, 'x'));
  const size_t before = winsim::JournalEntries("DiskFull").size();
  FILE* log = fopen("C:\\log.txt", "a");
  ASSERT_NE(log, nullptr);
  EXPECT_GE(fputs("one more line\n", log), 0);
  int closed = 0;
  int closeErrno = 0;
  {
    const FileSizeLimit full(kRoom);
    closed = fclose(log);
    closeErrno = errno;
  }
  EXPECT_EQ(closed, EOF);
  EXPECT_EQ(closeErrno, ENOSPC);
  EXPECT_EQ(winsim::JournalEntries("DiskFull").size(), before + 1);
}

}  // namespace

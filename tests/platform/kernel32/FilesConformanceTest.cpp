// The file functions answer as Windows documents them: one table per function, each row an
// input the program or its tests can give and Windows' answer to it.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"

namespace {

using winsim::testing::MachineFixture;

std::vector<std::string> Listing(const std::string& hostFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

DWORD Result(BOOL ok) {
  return ok ? ERROR_SUCCESS : GetLastError();
}

class FilesConformanceTest : public MachineFixture {};

// Replacing a file whose name differs only in case replaces it: one file, with the new name.
TEST_F(FilesConformanceTest, MoveFileExAReplacesAFileSpelledOtherwise) {
  const struct {
    const char* row;
    const char* target;  // where the file lies, C:\Move\<target>
    const char* named;   // the new name given
    DWORD flags;
    DWORD result;
    std::vector<std::string> left;  // the folder afterwards
    const char* content;            // of the file named afterwards
  } cases[] = {
      {"other case, replacing",
       "readme.txt",
       "README.TXT",
       MOVEFILE_REPLACE_EXISTING,
       ERROR_SUCCESS,
       {"README.TXT"},
       "new"},
      {"same case, replacing",
       "readme.txt",
       "readme.txt",
       MOVEFILE_REPLACE_EXISTING,
       ERROR_SUCCESS,
       {"readme.txt"},
       "new"},
      {"other case, not replacing",
       "readme.txt",
       "README.TXT",
       0,
       ERROR_ALREADY_EXISTS,
       {"new.txt", "readme.txt"},
       "old"},
      {"no file there",
       nullptr,
       "README.TXT",
       MOVEFILE_REPLACE_EXISTING,
       ERROR_SUCCESS,
       {"README.TXT"},
       "new"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(machine_.Host("C:\\Move"));
    machine_.WriteFile("C:\\Move\\new.txt", "new");
    if (c.target) machine_.WriteFile(std::string("C:\\Move\\") + c.target, "old");
    const std::string named = std::string("C:\\Move\\") + c.named;
    EXPECT_EQ(Result(MoveFileExA("C:\\Move\\new.txt", named.c_str(), c.flags)), c.result) << c.row;
    EXPECT_EQ(Listing(machine_.Host("C:\\Move")), c.left) << c.row;
    EXPECT_EQ(machine_.ReadFile(named), c.content) << c.row;
  }
}

// Trailing periods and blanks leave the last component, a single period any component.
TEST_F(FilesConformanceTest, CreateDirectoryAAndCreateFileATrimNamesAsWindowsDoes) {
  const struct {
    const char* given;
    const char* made;  // the name on disk below C:\Trim
    bool folder;
  } cases[] = {
      {"C:\\Trim\\Remove Me.", "Remove Me", true},
      {"C:\\Trim\\Remove Me .", "Remove Me", true},
      {"C:\\Trim\\Remove Me . . ", "Remove Me", true},
      {"C:\\Trim\\Remove Me", "Remove Me", true},
      {"C:\\Trim\\notes.txt.", "notes.txt", false},
      {"C:\\Trim\\notes.txt  ", "notes.txt", false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(machine_.Host("C:\\Trim"));
    ASSERT_TRUE(CreateDirectoryA("C:\\Trim", nullptr));
    if (c.folder) {
      EXPECT_TRUE(CreateDirectoryA(c.given, nullptr)) << c.given;
    } else {
      HANDLE file = CreateFileA(c.given, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      EXPECT_NE(file, INVALID_HANDLE_VALUE) << c.given;
      CloseHandle(file);
    }
    EXPECT_EQ(Listing(machine_.Host("C:\\Trim")), std::vector<std::string>{c.made}) << c.given;
    // The name without its trailing characters is the same file or folder.
    const std::string plain = std::string("C:\\Trim\\") + c.made;
    if (c.folder) {
      EXPECT_TRUE(RemoveDirectoryA(plain.c_str())) << c.given;
    } else {
      EXPECT_TRUE(DeleteFileA(plain.c_str())) << c.given;
    }
  }
  // A component followed by more loses one period only.
  ASSERT_TRUE(CreateDirectoryA("C:\\Trim\\Sub.", nullptr));
  machine_.WriteFile("C:\\Trim\\Sub\\a.txt", "a");
  EXPECT_EQ(GetFileAttributesA("C:\\Trim\\Sub.\\a.txt"),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// While this program holds a file open, the opens of the other calls meet its share mode.
TEST_F(FilesConformanceTest, ShareModesOfThisProgramsOwnHandlesAreEnforced) {
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const struct {
    const char* row;
    DWORD access;  // how the file is held open
    DWORD share;
    DWORD openRead;   // a second CreateFileA for reading, sharing everything
    DWORD openWrite;  // a second CreateFileA for writing, sharing everything
    DWORD remove;     // DeleteFileA
    DWORD copyFrom;   // CopyFileA from it
    DWORD copyOnto;   // CopyFileA onto it
    DWORD move;       // MoveFileA away
  } cases[] = {
      {"not shared", GENERIC_READ, 0, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION,
       ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION,
       ERROR_SHARING_VIOLATION},
      {"shared for reading", GENERIC_READ, FILE_SHARE_READ, ERROR_SUCCESS, ERROR_SHARING_VIOLATION,
       ERROR_SHARING_VIOLATION, ERROR_SUCCESS, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
      {"written, shared for reading", GENERIC_WRITE, FILE_SHARE_READ, ERROR_SUCCESS,
       ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION,
       ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
      {"shared for deletion", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, ERROR_SUCCESS,
       ERROR_SHARING_VIOLATION, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SHARING_VIOLATION,
       ERROR_SUCCESS},
      {"shared for everything", GENERIC_READ, all, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS,
       ERROR_SUCCESS, ERROR_SHARING_VIOLATION, ERROR_SUCCESS},
      {"opened for attributes only", FILE_READ_ATTRIBUTES, 0, ERROR_SUCCESS, ERROR_SUCCESS,
       ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
  };
  const char kFile[] = "C:\\Held\\held.dat";
  for (const auto& c : cases) {
    auto reset = [&] {
      machine_.WriteFile(kFile, "held");
      machine_.WriteFile("C:\\Held\\other.dat", "other");
    };
    auto check = [&](const char* call, DWORD expected, auto&& attempt) {
      reset();
      HANDLE held = CreateFileA(kFile, c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.row;
      EXPECT_EQ(attempt(), expected) << c.row << ": " << call;
      CloseHandle(held);
    };
    auto open = [&](DWORD access) {
      HANDLE second = CreateFileA(kFile, access, all, nullptr, OPEN_EXISTING, 0, nullptr);
      if (second == INVALID_HANDLE_VALUE) return GetLastError();
      CloseHandle(second);
      return static_cast<DWORD>(ERROR_SUCCESS);
    };
    check("CreateFileA for reading", c.openRead, [&] { return open(GENERIC_READ); });
    check("CreateFileA for writing", c.openWrite, [&] { return open(GENERIC_WRITE); });
    check("DeleteFileA", c.remove, [&] { return Result(DeleteFileA(kFile)); });
    check("CopyFileA from", c.copyFrom,
          [&] { return Result(CopyFileA(kFile, "C:\\Held\\copy.dat", FALSE)); });
    check("CopyFileA onto", c.copyOnto,
          [&] { return Result(CopyFileA("C:\\Held\\other.dat", kFile, FALSE)); });
    check("MoveFileA", c.move, [&] { return Result(MoveFileA(kFile, "C:\\Held\\moved.dat")); });
    std::filesystem::remove_all(machine_.Host("C:\\Held"));
  }
  // Once the handle is closed, nothing stands in the way.
  machine_.WriteFile(kFile, "held");
  HANDLE held = CreateFileA(kFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CloseHandle(held);
  EXPECT_TRUE(DeleteFileA(kFile));
}

}  // namespace

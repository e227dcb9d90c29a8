/*
 * Calls the Win32 file, folder, path and drive functions on a simulated machine whose drives and
 * network shares are folders on the host, and checks the return value, the last error and what is
 * left behind. A test sets its scene through machine_, Prepare or winsim's hooks, makes the call,
 * then looks at the outcome through other Win32 calls or directly in the host's file system.
 * Attributes and simulated use are recorded per path and outlive the call that set them, so the
 * order of steps within a test matters: several checks rely on files that earlier rows made,
 * replaced or deleted.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <windows.h>

#include "ChildProcess.h"
#include "FileSizeLimit.h"
#include "MachineFixture.h"
#include "winsim/Failures.h"
#include "winsim/Files.h"
#include "winsim/Journal.h"

namespace {

using winsim::FileUse;
using winsim::testing::ChildProcess;
using winsim::testing::FileSizeLimit;
using winsim::testing::MachineFixture;

// Typed as DWORD so that EXPECT_EQ can compare it with returned attributes directly, where the
// bare macros need a cast.
constexpr DWORD kReadOnlyHidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

// The helpers keep no state of their own: files live in machine_, while use is recorded by winsim
// under the path. Tests that need a file in a certain state go through Prepare, and the tests of
// folder handles go through OpenFolder and FinalPath.
class FilesTest : public MachineFixture {
 protected:
  // Makes the file and puts it in the given state.
  void Prepare(const std::string& path, DWORD attributes, FileUse use) {
    // The contents "old" are what later checks look for: a copy or move that was refused must
    // leave them, one that succeeded must have replaced them.
    machine_.WriteFile(path, "old");
    // With 0 the file keeps the attributes it was made with, which GetFileAttributesA reports as
    // FILE_ATTRIBUTE_ARCHIVE.
    if (attributes) {
      // A failed ASSERT_TRUE returns from Prepare only. The calling test is marked as failed but
      // runs on, with the use not set.
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes));
    }
    // Nothing is called for kFree, so Prepare does not itself lift a use put on the same path
    // earlier.
    if (use != FileUse::kFree) winsim::SetFileInUse(path, use);
  }
  // A handle that only asks about a folder.
  static HANDLE OpenFolder(const char* path) {
    // Access 0 asks for neither reading nor writing, and sharing everything keeps the handle from
    // blocking other opens. Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all but
    // gives ERROR_ACCESS_DENIED, as CreateFileDispositionsAndRefusals shows.
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  // Where the handle's file lies, as GetFinalPathNameByHandleA names it; empty when it fails.
  static std::string FinalPath(HANDLE handle) {
    char buffer[MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, 0);
    // On success the length leaves out the NUL and so is below the buffer size. A buffer too small
    // gives the size needed instead, and 0 means failure; both end up as the empty string.
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
  }
};

// Sets attributes under one spelling and reads them under another, so the record must be found
// without regard to case or to the kind of slash.
TEST_F(FilesTest, AttributesAreKeptPerFileWithoutRegardToCase) {
  machine_.WriteFile("C:\\Data\\a.txt", "x");
  EXPECT_EQ(GetFileAttributesA("C:\\Data\\a.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA("C:\\Data"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

  // Setting replaces the whole set, so the archive attribute goes. The directory bit is passed on
  // purpose: for a file it must be dropped, and the next line expects read-only and hidden alone.
  ASSERT_TRUE(SetFileAttributesA("c:/DATA/A.TXT", kReadOnlyHidden | FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("C:\\Data\\a.txt"), kReadOnlyHidden);
  ASSERT_TRUE(SetFileAttributesA("C:\\Data\\a.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\Data\\a.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  // For a folder it works the other way round: the directory bit is not passed, yet it must still
  // be reported beside the new attribute.
  ASSERT_TRUE(SetFileAttributesA("C:\\Data", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA("C:\\Data"),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

// Reading and setting attributes must fail with the same code for the same path. A missing last
// component is "file not found", while a missing folder or drive before it is "path not found".
TEST_F(FilesTest, MissingFilesReportFileOrPathNotFound) {
  const struct {
    const char* path;
    DWORD error;
  } cases[] = {
      {"C:\\Data\\missing.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\NoSuchDir\\missing.txt", ERROR_PATH_NOT_FOUND},
      {"Q:\\x.txt", ERROR_PATH_NOT_FOUND},
      {"C:\\Data\\file.txt\\below", ERROR_PATH_NOT_FOUND},
      {"C:\\Data\\*.txt", ERROR_INVALID_NAME},
      {"\\\\PRINTSRV\\Drivers\\x.txt", ERROR_FILE_NOT_FOUND},
      {"\\\\PRINTSRV\\NoShare\\x.txt", ERROR_BAD_NET_NAME},
      {"\\\\NOBODY\\Drivers\\x.txt", ERROR_BAD_NETPATH},
  };
  // This file makes the row ending in "below" meet a file where a folder would have to be.
  machine_.WriteFile("C:\\Data\\file.txt", "x");
  // With one server and one share in place, the three network rows fail at different depths: the
  // file in a known share, the share on a known server, and the server itself.
  std::filesystem::create_directories(machine_.Root() + "/network/PRINTSRV/Drivers");
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(c.path), INVALID_FILE_ATTRIBUTES) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    EXPECT_FALSE(SetFileAttributesA(c.path, FILE_ATTRIBUTE_NORMAL)) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

// The two kinds of refusal differ in their code: kWriteDenied and kLocked give a sharing
// violation, while kDeleteDenied gives access denied, just as a read-only file does.
TEST_F(FilesTest, DeleteRefusesReadOnlyInUseAndDirectories) {
  const struct {
    const char* name;
    DWORD attributes;
    FileUse use;
    DWORD error;
  } cases[] = {
      {"free", 0, FileUse::kFree, ERROR_SUCCESS},
      {"hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FileUse::kFree, ERROR_SUCCESS},
      {"readonly", FILE_ATTRIBUTE_READONLY, FileUse::kFree, ERROR_ACCESS_DENIED},
      {"write", 0, FileUse::kWriteDenied, ERROR_SHARING_VIOLATION},
      {"locked", 0, FileUse::kLocked, ERROR_SHARING_VIOLATION},
      {"delete", 0, FileUse::kDeleteDenied, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    // A file name of its own for each row keeps the attributes and use of one row from reaching
    // the next.
    const std::string path = std::string("C:\\Data\\") + c.name + ".dll";
    Prepare(path, c.attributes, c.use);
    SetLastError(0);
    EXPECT_EQ(DeleteFileA(path.c_str()), c.error == ERROR_SUCCESS ? TRUE : FALSE) << c.name;
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // The file must be gone exactly when the call reported success.
    EXPECT_EQ(machine_.FileExists(path), c.error != ERROR_SUCCESS) << c.name;
  }
  EXPECT_FALSE(DeleteFileA("C:\\Data"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The first row of the table has already deleted free.dll, so the folder is there and the file
  // is not. The next call names a missing folder and gets the other code.
  EXPECT_FALSE(DeleteFileA("C:\\Data\\free.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(DeleteFileA("C:\\Gone\\free.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Attributes are recorded by path, so a deletion has to drop the record, or a new file of the same
// name would come out hidden.
TEST_F(FilesTest, DeletedFileLeavesNoStateForItsSuccessor) {
  Prepare("C:\\Data\\f.txt", FILE_ATTRIBUTE_HIDDEN, FileUse::kDeleteDenied);
  // The use must be lifted first, because a file marked kDeleteDenied refuses to be deleted.
  winsim::SetFileInUse("C:\\Data\\f.txt", FileUse::kFree);
  // Deleting under another spelling checks that the record is dropped by the same caseless name
  // under which it was made.
  ASSERT_TRUE(DeleteFileA("c:\\data\\F.TXT"));
  machine_.WriteFile("C:\\Data\\f.txt", "new");
  EXPECT_EQ(GetFileAttributesA("C:\\Data\\f.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(winsim::FileInUse("C:\\Data\\f.txt"), FileUse::kFree);
}

// A folder without a record of its own still takes the records below it when it goes: a file
// the host took away behind the platform's back leaves nothing for one made in its place.
TEST_F(FilesTest, RemovedFolderLeavesNoStateBelowForItsSuccessor) {
  machine_.WriteFile("C:\\Kept\\f.txt", "f");
  ASSERT_TRUE(SetFileAttributesA("C:\\Kept\\f.txt", FILE_ATTRIBUTE_HIDDEN));
  // Removing the file on the host leaves its hidden attribute recorded, and empties the folder so
  // that RemoveDirectoryA can succeed.
  std::filesystem::remove(machine_.Host("C:\\Kept\\f.txt"));
  ASSERT_TRUE(RemoveDirectoryA("C:\\Kept"));
  machine_.WriteFile("C:\\Kept\\f.txt", "g");
  EXPECT_EQ(GetFileAttributesA("C:\\Kept\\f.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// What stops an overwrite is not what stops a deletion. A hidden destination refuses the copy
// although it could be deleted, and one marked kDeleteDenied takes the new contents although it
// could not. A locked file reports a lock violation here, where deleting it reports a sharing
// violation.
TEST_F(FilesTest, CopyOntoExistingDestinations) {
  const struct {
    const char* name;
    DWORD attributes;
    FileUse use;
    BOOL failIfExists;
    DWORD error;
  } cases[] = {
      {"plain", 0, FileUse::kFree, FALSE, ERROR_SUCCESS},
      {"kept", 0, FileUse::kFree, TRUE, ERROR_FILE_EXISTS},
      {"readonly", FILE_ATTRIBUTE_READONLY, FileUse::kFree, FALSE, ERROR_ACCESS_DENIED},
      {"hidden", FILE_ATTRIBUTE_HIDDEN, FileUse::kFree, FALSE, ERROR_ACCESS_DENIED},
      {"write", 0, FileUse::kWriteDenied, FALSE, ERROR_SHARING_VIOLATION},
      {"locked", 0, FileUse::kLocked, FALSE, ERROR_LOCK_VIOLATION},
      {"running", 0, FileUse::kDeleteDenied, FALSE, ERROR_SUCCESS},
  };
  machine_.WriteFile("C:\\Source\\new.dll", "new contents");
  for (const auto& c : cases) {
    const std::string path = std::string("C:\\Dest\\") + c.name + ".dll";
    Prepare(path, c.attributes, c.use);
    SetLastError(0);
    const BOOL copied = CopyFileA("C:\\Source\\new.dll", path.c_str(), c.failIfExists);
    EXPECT_EQ(copied, c.error == ERROR_SUCCESS ? TRUE : FALSE) << c.name;
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // A refused copy must leave the destination's contents alone, not merely return the error.
    EXPECT_EQ(machine_.ReadFile(path), c.error == ERROR_SUCCESS ? "new contents" : "old") << c.name;
  }
}

// Either side can fail: a missing source, a missing folder on either side, or a folder given in
// place of a file.
TEST_F(FilesTest, CopyFailures) {
  machine_.WriteFile("C:\\Source\\a.txt", "a");
  const struct {
    const char* from;
    const char* to;
    DWORD error;
  } cases[] = {
      {"C:\\Source\\missing.txt", "C:\\Source\\b.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\Nowhere\\a.txt", "C:\\Source\\b.txt", ERROR_PATH_NOT_FOUND},
      {"C:\\Source\\a.txt", "C:\\Nowhere\\b.txt", ERROR_PATH_NOT_FOUND},
      {"C:\\Source", "C:\\Source\\b.txt", ERROR_ACCESS_DENIED},
      {"C:\\Source\\a.txt", "C:\\WINDOWS", ERROR_ACCESS_DENIED},
      // Onto itself, under another spelling: refused, and the file keeps its contents.
      {"C:\\Source\\a.txt", "c:\\source\\A.TXT", ERROR_SHARING_VIOLATION},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(CopyFileA(c.from, c.to, FALSE)) << c.from << " -> " << c.to;
    EXPECT_EQ(GetLastError(), c.error) << c.from << " -> " << c.to;
  }
  // The source must have survived the attempt to copy it onto itself, and none of the three rows
  // that name C:\Source\b.txt may have left a file there.
  EXPECT_EQ(machine_.ReadFile("C:\\Source\\a.txt"), "a");
  EXPECT_FALSE(machine_.FileExists("C:\\Source\\b.txt"));
}

// Time and attributes travel with the contents, while use belongs to the file that is held, so the
// copy starts out free.
TEST_F(FilesTest, CopyKeepsTheSourcesTimeAndAttributesButNotItsUse) {
  machine_.WriteFile("C:\\Source\\a.dll", "a");
  // The source is dated 400 days back, so a copy stamped with the time of copying could not match
  // it by chance.
  std::filesystem::last_write_time(
      machine_.Host("C:\\Source\\a.dll"),
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  ASSERT_TRUE(SetFileAttributesA("C:\\Source\\a.dll", FILE_ATTRIBUTE_READONLY));
  winsim::SetFileInUse("C:\\Source\\a.dll", FileUse::kWriteDenied);
  // Being read-only and closed to writers does not hinder the source from being read. The last
  // argument is TRUE, so b.dll must not exist yet.
  ASSERT_TRUE(CopyFileA("C:\\Source\\a.dll", "C:\\Source\\b.dll", TRUE));
  EXPECT_EQ(std::filesystem::last_write_time(machine_.Host("C:\\Source\\b.dll")),
            std::filesystem::last_write_time(machine_.Host("C:\\Source\\a.dll")));
  EXPECT_EQ(GetFileAttributesA("C:\\Source\\b.dll"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(winsim::FileInUse("C:\\Source\\b.dll"), FileUse::kFree);
}

// A rename carries the path's whole record to the new name and leaves none under the old one. It
// also shows that a locked file can be renamed though it cannot be deleted.
TEST_F(FilesTest, RenamedFileTakesItsAttributesAndUseAlong) {
  Prepare("C:\\Data\\in use.dll", FILE_ATTRIBUTE_HIDDEN, FileUse::kLocked);
  // The test makes no folder Sub: "Sub\.." has to cancel out in the text of the path, which gives
  // C:\Data\old.tmp.
  ASSERT_TRUE(MoveFileA("C:\\Data\\in use.dll", "C:\\Data\\Sub\\..\\old.tmp"));
  EXPECT_FALSE(machine_.FileExists("C:\\Data\\in use.dll"));
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\old.tmp"), "old");
  EXPECT_EQ(GetFileAttributesA("C:\\Data\\OLD.TMP"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(winsim::FileInUse("C:\\Data\\old.tmp"), FileUse::kLocked);
  EXPECT_EQ(winsim::FileInUse("C:\\Data\\in use.dll"), FileUse::kFree);
  // The renamed file is still held: deleting it fails until it is let go.
  EXPECT_FALSE(DeleteFileA("C:\\Data\\old.tmp"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

// Replacing by a move follows the rules for deletion, not those for copying: a destination marked
// kDeleteDenied is refused here, while CopyFileA may overwrite it.
TEST_F(FilesTest, MoveOntoExistingFiles) {
  const struct {
    const char* name;
    DWORD attributes;
    FileUse use;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"kept", 0, FileUse::kFree, 0, ERROR_ALREADY_EXISTS},
      {"replaced", 0, FileUse::kFree, MOVEFILE_REPLACE_EXISTING, ERROR_SUCCESS},
      {"readonly", FILE_ATTRIBUTE_READONLY, FileUse::kFree, MOVEFILE_REPLACE_EXISTING,
       ERROR_ACCESS_DENIED},
      {"write", 0, FileUse::kWriteDenied, MOVEFILE_REPLACE_EXISTING, ERROR_SHARING_VIOLATION},
      {"running", 0, FileUse::kDeleteDenied, MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    const std::string from = std::string("C:\\Data\\") + c.name + ".new";
    const std::string to = std::string("C:\\Data\\") + c.name + ".dll";
    machine_.WriteFile(from, "new");
    Prepare(to, c.attributes, c.use);
    SetLastError(0);
    // The BOOL is compared with a bool, so success has to be exactly 1 and not just some nonzero
    // value.
    EXPECT_EQ(MoveFileExA(from.c_str(), to.c_str(), c.flags), c.error == ERROR_SUCCESS) << c.name;
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(machine_.ReadFile(to), c.error == ERROR_SUCCESS ? "new" : "old") << c.name;
    // The source must be gone after a successful move and still be there after a refused one.
    EXPECT_EQ(machine_.FileExists(from), c.error != ERROR_SUCCESS) << c.name;
  }
  // MoveFileA never replaces.
  machine_.WriteFile("C:\\Data\\x.new", "x");
  // The file replaced.dll is there because the second row of the table moved one onto it.
  EXPECT_FALSE(MoveFileA("C:\\Data\\x.new", "C:\\Data\\replaced.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

// Between drives a move is a copy followed by a deletion. MoveFileExA does this only when
// MOVEFILE_COPY_ALLOWED is given, while MoveFileA does it unasked, but for files only.
TEST_F(FilesTest, MoveBetweenDrivesCopiesOnlyWhenAllowed) {
  // A drive exists when its folder does, so this is what makes D: available.
  std::filesystem::create_directories(machine_.Root() + "/drive_d");
  machine_.WriteFile("C:\\Data\\a.txt", "a");
  EXPECT_FALSE(MoveFileExA("C:\\Data\\a.txt", "D:\\a.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
  // A folder is not copied across drives even by MoveFileA, which moves the single file below
  // without complaint.
  EXPECT_FALSE(MoveFileA("C:\\Data", "D:\\Data"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));

  ASSERT_TRUE(MoveFileA("C:\\Data\\a.txt", "D:\\a.txt"));
  EXPECT_EQ(machine_.ReadFile("D:\\a.txt"), "a");
  EXPECT_FALSE(machine_.FileExists("C:\\Data\\a.txt"));

  // A source that cannot be deleted stays where it was, and the move still succeeds.
  Prepare("C:\\Data\\held.txt", 0, FileUse::kDeleteDenied);
  ASSERT_TRUE(MoveFileA("C:\\Data\\held.txt", "D:\\held.txt"));
  EXPECT_TRUE(machine_.FileExists("C:\\Data\\held.txt"));
  EXPECT_EQ(machine_.ReadFile("D:\\held.txt"), "old");
}

// Copies go through a temporary file beside the destination: one that fails leaves neither a part
// of the file nor the temporary one, and a destination that was there stays as it was.
TEST_F(FilesTest, AFullDiskFailsCopiesAndMovesAndLeavesNoPartOfThem) {
  // The big file has 4 * 16384 = 65536 bytes, four times the room given to FileSizeLimit, so it
  // cannot fit. The small files are written before the limit applies.
  constexpr size_t kRoom = 16 * 1024;
  std::filesystem::create_directories(machine_.Root() + "/drive_d");
  const std::string big(4 * kRoom, 'x');
  machine_.WriteFile("C:\\Data\\big.bin", big);
  machine_.WriteFile("C:\\Data\\kept.bin", "old");
  // Copy and move are each tried with a new destination and with one that already holds "old". The
  // function name is what the journal entry has to carry, and the destination is the path it has
  // to name.
  const struct {
    const char* function;
    std::function<BOOL()> call;
    const char* destination;
  } cases[] = {
      {"CopyFileA", [] { return CopyFileA("C:\\Data\\big.bin", "C:\\Data\\copy.bin", TRUE); },
       "C:\\Data\\copy.bin"},
      {"CopyFileA", [] { return CopyFileA("C:\\Data\\big.bin", "C:\\Data\\kept.bin", FALSE); },
       "C:\\Data\\kept.bin"},
      {"MoveFileA", [] { return MoveFileA("C:\\Data\\big.bin", "D:\\big.bin"); }, "D:\\big.bin"},
      {"MoveFileExA",
       [] {
         return MoveFileExA("C:\\Data\\big.bin", "D:\\kept.bin",
                            MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING);
       },
       "D:\\kept.bin"},
  };
  machine_.WriteFile("D:\\kept.bin", "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    BOOL done = TRUE;
    DWORD error = 0;
    {
      // The limit lasts only for this block, so the checks and the journal are not subject to it.
      // The last error is read inside the block, before the end of the limit or a later call could
      // change it.
      const FileSizeLimit full(kRoom);
      done = c.call();
      error = GetLastError();
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
    const std::vector<nlohmann::json> entries = winsim::JournalEntries("DiskFull");
    ASSERT_FALSE(entries.empty());
    // The pid is copied from the entry itself, so its value is not checked. The other fields must
    // match, and a further field would break the equality.
    EXPECT_EQ(entries.back(), (nlohmann::json{{"call", "DiskFull"},
                                              {"function", c.function},
                                              {"path", c.destination},
                                              {"pid", entries.back()["pid"]}}));
  }
  // Four failed calls must give four entries, so a failure is recorded once and not again on
  // cleaning up.
  EXPECT_EQ(winsim::JournalEntries("DiskFull").size(), std::size(cases));
  // The order in which directory_iterator delivers names is unspecified, so they are sorted before
  // they are compared.
  const auto names = [&](const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(machine_.Host(folder)))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  // Comparing whole listings catches both a partial copy.bin and a temporary file left under a
  // name the test does not know.
  EXPECT_EQ(names("C:\\Data"), (std::vector<std::string>{"big.bin", "kept.bin"}));
  EXPECT_EQ(names("D:\\"), std::vector<std::string>{"kept.bin"});
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\big.bin"), big);
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\kept.bin"), "old");
  EXPECT_EQ(machine_.ReadFile("D:\\kept.bin"), "old");
}

// The records are kept by path, so renaming a folder must rename those of the files below it too,
// here two levels down. A file marked kDeleteDenied does not keep its folder from moving.
TEST_F(FilesTest, MovingADirectoryMovesTheStateOfItsFiles) {
  Prepare("C:\\Old\\Sub\\f.dll", FILE_ATTRIBUTE_READONLY, FileUse::kDeleteDenied);
  ASSERT_TRUE(MoveFileA("C:\\Old", "C:\\New"));
  EXPECT_EQ(GetFileAttributesA("C:\\New\\Sub\\f.dll"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(winsim::FileInUse("C:\\New\\Sub\\f.dll"), FileUse::kDeleteDenied);
  EXPECT_EQ(winsim::FileInUse("C:\\Old\\Sub\\f.dll"), FileUse::kFree);
}

TEST_F(FilesTest, RenameThatOnlyChangesCase) {
  machine_.WriteFile("C:\\Data\\readme.txt", "r");
  ASSERT_TRUE(MoveFileA("C:\\Data\\readme.txt", "C:\\Data\\README.TXT"));
  // The host path is spelled out because a Win32 lookup ignores case and could not tell the two
  // names apart. The check needs a host file system that does tell them apart.
  EXPECT_TRUE(std::filesystem::exists(machine_.Root() + "/drive_c/Data/README.TXT"));
  EXPECT_FALSE(std::filesystem::exists(machine_.Root() + "/drive_c/Data/readme.txt"));
}

TEST_F(FilesTest, MoveFailures) {
  machine_.WriteFile("C:\\Data\\a.txt", "a");
  EXPECT_FALSE(MoveFileA("C:\\Data\\missing.txt", "C:\\Data\\b.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileA("C:\\Data\\a.txt", "C:\\Nowhere\\b.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A null new name has a meaning only together with MOVEFILE_DELAY_UNTIL_REBOOT, so with flags 0
  // it is an invalid parameter.
  EXPECT_FALSE(MoveFileExA("C:\\Data\\a.txt", nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// An existing file blocks a folder of the same name just as an existing folder does, and both give
// ERROR_ALREADY_EXISTS.
TEST_F(FilesTest, CreateDirectoryCodes) {
  machine_.WriteFile("C:\\Data\\file.txt", "x");
  // The existing folder is found under another case, while the new one keeps the spelling given,
  // as the host path in the next line shows.
  EXPECT_TRUE(CreateDirectoryA("c:\\data\\New", nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(machine_.Root() + "/drive_c/Data/New"));
  // In the row with the question mark the parent folder is missing as well, yet the invalid name
  // is what gets reported, so the name is judged before the path is looked up.
  const struct {
    const char* path;
    DWORD error;
  } failures[] = {
      {"C:\\Data\\New", ERROR_ALREADY_EXISTS},
      {"C:\\Data\\file.txt", ERROR_ALREADY_EXISTS},
      {"C:\\", ERROR_ALREADY_EXISTS},
      {"C:\\Data\\Missing\\New", ERROR_PATH_NOT_FOUND},
      {"Q:\\New", ERROR_PATH_NOT_FOUND},
      {"C:\\Data\\a,b\\c?", ERROR_INVALID_NAME},
      {"\\\\PRINTSRV\\NewShare", ERROR_BAD_NET_NAME},
  };
  // The server must exist for the NewShare row to fail on the share. A folder can be made inside a
  // share, but not a share itself.
  std::filesystem::create_directories(machine_.Root() + "/network/PRINTSRV/Drivers");
  EXPECT_TRUE(CreateDirectoryA("\\\\printsrv\\drivers\\New", nullptr));
  for (const auto& c : failures) {
    EXPECT_FALSE(CreateDirectoryA(c.path, nullptr)) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

// The scene holds one folder for each reason to refuse: contents, the read-only attribute, use by
// others, and being the current directory. The last two give the same code.
TEST_F(FilesTest, RemoveDirectoryCodes) {
  machine_.WriteFile("C:\\Full\\file.txt", "x");
  std::filesystem::create_directories(machine_.Host("C:\\Empty"));
  std::filesystem::create_directories(machine_.Root() + "/drive_c/ReadOnly");
  std::filesystem::create_directories(machine_.Root() + "/drive_c/Held");
  std::filesystem::create_directories(machine_.Root() + "/drive_c/Current");
  ASSERT_TRUE(SetFileAttributesA("C:\\ReadOnly", FILE_ATTRIBUTE_READONLY));
  winsim::SetFileInUse("C:\\Held", FileUse::kWriteDenied);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Current"));
  const struct {
    const char* path;
    DWORD error;
  } failures[] = {
      {"C:\\Full", ERROR_DIR_NOT_EMPTY},
      {"C:\\Missing", ERROR_FILE_NOT_FOUND},
      {"C:\\Missing\\Deeper", ERROR_PATH_NOT_FOUND},
      {"C:\\Full\\file.txt", ERROR_DIRECTORY},
      {"C:\\ReadOnly", ERROR_ACCESS_DENIED},
      {"C:\\Held", ERROR_SHARING_VIOLATION},
      {"C:\\Current", ERROR_SHARING_VIOLATION},
      {"C:\\", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : failures) {
    EXPECT_FALSE(RemoveDirectoryA(c.path)) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  // The plain case comes last and under another spelling, so that a removal is also seen to
  // succeed.
  EXPECT_TRUE(RemoveDirectoryA("c:\\EMPTY"));
  EXPECT_FALSE(machine_.FileExists("C:\\Empty"));
}

// With the number 0 the function picks a free number itself and creates the file, which reserves
// the name.
TEST_F(FilesTest, TempFileNamesAreNewEmptyFiles) {
  char first[MAX_PATH];
  char second[MAX_PATH];
  // Only the first three characters of the prefix count, so "tmpfile" becomes "tmp". The second
  // call ends its folder in a backslash, and the pattern below allows no doubled one.
  const UINT one = GetTempFileNameA("C:\\WINDOWS\\Temp", "tmpfile", 0, first);
  const UINT two = GetTempFileNameA("C:\\WINDOWS\\Temp\\", "tmp", 0, second);
  ASSERT_NE(one, 0u);
  ASSERT_NE(two, 0u);
  // The first file still exists when the second name is chosen under the same prefix, so the
  // numbers must differ.
  EXPECT_NE(one, two);
  const std::regex form(R"(C:\\WINDOWS\\Temp\\tmp[0-9A-F]{1,4}\.tmp)");
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  char hex[8];
  // The returned number appears in the name in upper-case hexadecimal without leading zeros. It
  // has at most four digits, so 8 bytes are enough.
  std::snprintf(hex, sizeof hex, "%X", one);
  EXPECT_EQ(std::string(first), std::string("C:\\WINDOWS\\Temp\\tmp") + hex + ".tmp");
  EXPECT_TRUE(machine_.FileExists(first));
  EXPECT_EQ(machine_.ReadFile(first), "");
}

TEST_F(FilesTest, TempFileNameWithAGivenNumberOnlyNamesTheFile) {
  char name[MAX_PATH];
  // With a number given, the name is only put together as text, so it does not matter that the
  // folder is missing.
  EXPECT_EQ(GetTempFileNameA("C:\\Nowhere", "ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_STREQ(name, "C:\\Nowhere\\ab1A2B.tmp");
  // 0x10005 keeps only 0x0005 for the name, hence "5.tmp", while the number is returned whole. An
  // empty prefix is allowed.
  EXPECT_EQ(GetTempFileNameA(".", "", 0x10005, name), 0x10005u);  // the low 16 bits name it
  EXPECT_STREQ(name, ".\\5.tmp");
  EXPECT_FALSE(machine_.FileExists("C:\\5.tmp"));

  // With 0 the file has to be created, so the missing folder now counts.
  EXPECT_EQ(GetTempFileNameA("C:\\Nowhere", "tmp", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  // MAX_PATH is 260, so this folder has 3 + 244 = 247 characters, one more than the 246 that leave
  // room for the file name. It does not exist either, so the length is judged first.
  const std::string tooLong = "C:\\" + std::string(MAX_PATH - 16, 'x');
  EXPECT_EQ(GetTempFileNameA(tooLong.c_str(), "tmp", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
}

// Sets a write time through one handle and reads it back through another, so the time must have
// reached the file and not just the handle.
TEST_F(FilesTest, FileTimesThroughHandles) {
  machine_.WriteFile("C:\\Data\\old.dll", "o");
  machine_.WriteFile("C:\\Data\\new.dll", "n");
  HANDLE writer = CreateFileA("C:\\Data\\old.dll", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const FILETIME year2000 = {0x256D4000u, 0x01BF53EBu};  // 1 January 2000, 00:00 UTC
  ASSERT_TRUE(SetFileTime(writer, nullptr, nullptr, &year2000));
  // The writer shares nothing, so it has to be closed before the file can be opened again below.
  EXPECT_TRUE(CloseHandle(writer));
  // A closed handle is no longer valid, and closing it a second time must be reported, not
  // ignored.
  EXPECT_FALSE(CloseHandle(writer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Opened with no access, only to read the times, as the copy decision does.
  HANDLE old = CreateFileA("C:\\Data\\old.dll", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE fresh = CreateFileA("c:\\data\\NEW.DLL", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(old, INVALID_HANDLE_VALUE);
  ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
  FILETIME oldTime{};
  FILETIME freshTime{};
  ASSERT_TRUE(GetFileTime(old, nullptr, nullptr, &oldTime));
  ASSERT_TRUE(GetFileTime(fresh, nullptr, nullptr, &freshTime));
  // Both halves must come back exactly, so no precision may be lost on the way through the host's
  // file time.
  EXPECT_EQ(oldTime.dwLowDateTime, year2000.dwLowDateTime);
  EXPECT_EQ(oldTime.dwHighDateTime, year2000.dwHighDateTime);
  // The file new.dll was written a moment ago and so is later than the year 2000: -1 means the
  // first time is earlier, 1 that it is later, 0 that they are equal.
  EXPECT_EQ(CompareFileTime(&oldTime, &freshTime), -1);
  EXPECT_EQ(CompareFileTime(&freshTime, &oldTime), 1);
  EXPECT_EQ(CompareFileTime(&oldTime, &year2000), 0);
  // Without write access the times cannot be set.
  EXPECT_FALSE(SetFileTime(old, nullptr, nullptr, &freshTime));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(old);
  CloseHandle(fresh);
}

// The disposition matters as much as the access: a locked file opens for writing but cannot be
// truncated, and truncating needs write access to begin with, so GENERIC_READ with
// TRUNCATE_EXISTING is an invalid parameter.
TEST_F(FilesTest, CreateFileDispositionsAndRefusals) {
  machine_.WriteFile("C:\\Data\\a.txt", "abc");
  Prepare("C:\\Data\\ro.txt", FILE_ATTRIBUTE_READONLY, FileUse::kFree);
  Prepare("C:\\Data\\write.txt", 0, FileUse::kWriteDenied);
  Prepare("C:\\Data\\locked.txt", 0, FileUse::kLocked);
  const struct {
    const char* path;
    DWORD access;
    DWORD disposition;
    DWORD flags;
    DWORD error;  // ERROR_SUCCESS: opens
  } cases[] = {
      {"C:\\Data\\a.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {"C:\\Data\\a.txt", GENERIC_WRITE, CREATE_NEW, 0, ERROR_FILE_EXISTS},
      {"C:\\Data\\missing.txt", 0, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
      {"C:\\Missing\\b.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {"C:\\Data", 0, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\Data", 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, ERROR_SUCCESS},
      {"C:\\Data\\ro.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {"C:\\Data\\ro.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\Data\\write.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {"C:\\Data\\write.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_SHARING_VIOLATION},
      {"C:\\Data\\locked.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {"C:\\Data\\locked.txt", GENERIC_WRITE, TRUNCATE_EXISTING, 0, ERROR_LOCK_VIOLATION},
      {"C:\\Data\\a.txt", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    HANDLE file = CreateFileA(c.path, c.access, 0, nullptr, c.disposition, c.flags, nullptr);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_NE(file, INVALID_HANDLE_VALUE) << c.path << " " << c.disposition;
      // The handle shares nothing, so one left open would turn later rows for the same file into
      // sharing violations.
      CloseHandle(file);
    } else {
      EXPECT_EQ(file, INVALID_HANDLE_VALUE) << c.path << " " << c.disposition;
      EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.disposition;
    }
  }
  // The refused TRUNCATE_EXISTING must not have emptied the file before failing.
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\locked.txt"), "old");

  // CREATE_ALWAYS and OPEN_ALWAYS tell whether the file was there.
  HANDLE file =
      CreateFileA("C:\\Data\\a.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // The open succeeds, and the last error is used only to tell that a file was already there. Its
  // former contents "abc" are gone, as the check below shows.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(file);
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\a.txt"), "");
  file = CreateFileA("C:\\Data\\c.txt", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_HIDDEN, nullptr);
  // The test does not reset the last error after the ERROR_ALREADY_EXISTS above, so the call has
  // to set it to success itself when it makes a new file.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(file);
  // A new file gets the archive attribute on top of those asked for.
  EXPECT_EQ(GetFileAttributesA("C:\\Data\\c.txt"),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

// Full names are worked out from the text and the current directory alone: periods are resolved,
// slashes turned, and nothing needs to exist.
TEST_F(FilesTest, FullPathNames) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
  const struct {
    const char* input;
    const char* full;
    const char* filePart;  // null: none
  } cases[] = {
      {"system32\\drivers\\x.sys", "C:\\WINDOWS\\system32\\drivers\\x.sys", "x.sys"},
      {"c:/temp/./a/../b.txt", "C:\\temp\\b.txt", "b.txt"},
      {"..\\Program Files\\", "C:\\Program Files\\", nullptr},
      {"\\\\SERVER\\share\\x", "\\\\SERVER\\share\\x", "x"},
  };
  for (const auto& c : cases) {
    char buffer[MAX_PATH];
    // Starting from a pointer that is not null shows that the call itself stores null when the
    // path ends in a backslash and so has no file part.
    char* filePart = buffer;
    const DWORD length = GetFullPathNameA(c.input, sizeof buffer, buffer, &filePart);
    EXPECT_EQ(length, strlen(c.full)) << c.input;
    EXPECT_STREQ(buffer, c.full) << c.input;
    if (c.filePart) {
      EXPECT_STREQ(filePart, c.filePart) << c.input;
    } else {
      EXPECT_EQ(filePart, nullptr) << c.input;
    }
  }
  char small[4];
  // C:\WINDOWS\x has 12 characters, so a buffer of 4 gets the answer 13, with the NUL counted. On
  // success the NUL is not counted.
  EXPECT_EQ(GetFullPathNameA("x", sizeof small, small, nullptr), strlen("C:\\WINDOWS\\x") + 1);
}

TEST_F(FilesTest, ShortPathNamesAreTheLongPathsOfExistingFiles) {
  machine_.WriteFile("C:\\Program Files\\Acme Printers\\long name.dll", "x");
  const char* path = "C:\\Program Files\\Acme Printers\\long name.dll";
  char buffer[250];
  EXPECT_EQ(GetShortPathNameA(path, buffer, sizeof buffer), strlen(path));
  EXPECT_STREQ(buffer, path);
  // The path has 44 characters, so with room for 10, or with no buffer at all, the answer is 45.
  EXPECT_EQ(GetShortPathNameA(path, buffer, 10), strlen(path) + 1);
  EXPECT_EQ(GetShortPathNameA(path, nullptr, 0), strlen(path) + 1);
  EXPECT_EQ(GetShortPathNameA("C:\\Program Files\\missing.dll", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The final path of an open file or folder follows every link on its way, in the long form.
TEST_F(FilesTest, FinalPathNamesFollowLinks) {
  machine_.WriteFile("C:\\WINDOWS\\system32\\keep.dll", "x");
  machine_.WriteFile("C:\\Suite\\a.txt", "x");
  // The link is made on the host, so C:\Suite\lnkwin leads to C:\WINDOWS without a Win32 call
  // having been told of it.
  std::filesystem::create_directory_symlink(machine_.Host("C:\\WINDOWS"),
                                            machine_.Host("C:\\Suite") + "/lnkwin");
  // Returns the path when it fits and otherwise the size asked for, written as text, so one
  // comparison serves both outcomes. A failed call gives the empty string.
  const auto finalPath = [](const char* path, DWORD size) {
    const HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
    std::string buffer(size, '\0');
    const DWORD length = GetFinalPathNameByHandleA(handle, buffer.data(), size, 0);
    CloseHandle(handle);
    return length < size ? buffer.substr(0, length) : std::to_string(length);
  };
  // Besides following the link, the answer uses the spelling on disk: "System32" was asked for and
  // "system32" comes back.
  EXPECT_EQ(finalPath("c:\\suite\\LNKWIN\\System32", MAX_PATH), "\\\\?\\C:\\WINDOWS\\system32");
  EXPECT_EQ(finalPath("C:\\Suite\\lnkwin\\system32\\keep.dll", MAX_PATH),
            "\\\\?\\C:\\WINDOWS\\system32\\keep.dll");
  EXPECT_EQ(finalPath("C:\\Suite\\a.txt", MAX_PATH), "\\\\?\\C:\\Suite\\a.txt");
  // Too small a buffer: the size needed, with the NUL.
  EXPECT_EQ(finalPath("C:\\Suite\\a.txt", 5), "19");
  EXPECT_EQ(GetFinalPathNameByHandleA(INVALID_HANDLE_VALUE, nullptr, 0, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Handles that only ask about a folder share one held open: each answers for its own folder,
// one closed leaves the other working, and a folder replaced by a link is the link's target to
// the next open while the handle held before still names the folder moved away.
TEST_F(FilesTest, FolderHandlesAnswerForTheFolderTheyOpened) {
  machine_.WriteFile("C:\\Suite\\Sub\\a.txt", "x");
  machine_.WriteFile("C:\\WINDOWS\\win.ini", "x");
  // The two opens spell the same folder differently, one with a trailing backslash and one in
  // another case.
  const HANDLE first = OpenFolder("C:\\Suite\\Sub\\");
  const HANDLE second = OpenFolder("c:\\suite\\SUB");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(FinalPath(second), "\\\\?\\C:\\Suite\\Sub");
  FILETIME written{};
  // The time is kept because it is written back through another handle at the end of the test.
  EXPECT_TRUE(GetFileTime(second, nullptr, nullptr, &written));

  // The rename is done on the host, so the platform is not told. The handle still open must find
  // the folder's new name by itself, and the next open must not be answered from what was known of
  // the old path.
  std::filesystem::rename(machine_.Host("C:\\Suite\\Sub"), machine_.Host("C:\\Suite") + "/Old");
  std::filesystem::create_directory_symlink(machine_.Host("C:\\WINDOWS"),
                                            machine_.Host("C:\\Suite") + "/Sub");
  const HANDLE third = OpenFolder("C:\\Suite\\Sub");
  ASSERT_NE(third, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FinalPath(third), "\\\\?\\C:\\WINDOWS");
  EXPECT_EQ(FinalPath(second), "\\\\?\\C:\\Suite\\Old");
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_TRUE(CloseHandle(third));
  // A folder opened to have its times set is a handle of its own that may set them.
  const HANDLE writer = CreateFileA("C:\\Suite\\Old", FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(writer, nullptr, nullptr, &written));
  EXPECT_TRUE(CloseHandle(writer));
}

// A child made by fork names the files of its own handles: its newest handle takes a number
// that the parent uses for something else or not at all.
TEST_F(FilesTest, AForkedChildNamesTheFilesOfItsOwnHandles) {
  machine_.WriteFile("C:\\Suite\\Parent\\a.txt", "x");
  machine_.WriteFile("C:\\Suite\\Child\\b.txt", "x");
  const HANDLE parent = OpenFolder("C:\\Suite\\Parent");
  ASSERT_NE(parent, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FinalPath(parent), "\\\\?\\C:\\Suite\\Parent");
  // The child reports through its exit code, since a failed expectation inside it would not reach
  // the parent's test run. It checks the handle it opened itself as well as the one it inherited.
  ChildProcess child([&] {
    const HANDLE own = OpenFolder("C:\\Suite\\Child");
    return own != INVALID_HANDLE_VALUE && FinalPath(own) == "\\\\?\\C:\\Suite\\Child" &&
                   FinalPath(parent) == "\\\\?\\C:\\Suite\\Parent"
               ? 0
               : 1;
  });
  EXPECT_EQ(child.Wait(), 0);
  // The parent's handle is asked again after the child has ended, since what the child opened must
  // not change the parent's answer.
  EXPECT_EQ(FinalPath(parent), "\\\\?\\C:\\Suite\\Parent");
  EXPECT_TRUE(CloseHandle(parent));
}

// Only a root has a type: a folder below it gives DRIVE_NO_ROOT_DIR although it exists, while "c:"
// without its backslash is still taken as a root.
TEST_F(FilesTest, DriveTypes) {
  // The fact lists drive letters. D: has a folder and E: has none, yet both are CD-ROM drives, so
  // the fact decides before the folder is looked for.
  machine_.SetFacts({{"cdromDrives", "DE"}});
  std::filesystem::create_directories(machine_.Root() + "/drive_d");
  std::filesystem::create_directories(machine_.Root() + "/network/PRINTSRV/Drivers");
  const struct {
    const char* root;
    UINT type;
  } cases[] = {
      {"C:\\", DRIVE_FIXED},
      {"c:", DRIVE_FIXED},
      {"D:\\", DRIVE_CDROM},
      {"E:\\", DRIVE_CDROM},  // a CD-ROM drive without a disc
      {"F:\\", DRIVE_NO_ROOT_DIR},
      {"C:\\WINDOWS\\", DRIVE_NO_ROOT_DIR},
      {"\\\\printsrv\\drivers\\", DRIVE_REMOTE},
      {"\\\\PRINTSRV\\missing\\", DRIVE_NO_ROOT_DIR},
      {"\\\\NOBODY\\share\\", DRIVE_NO_ROOT_DIR},
      {nullptr, DRIVE_FIXED},  // the current directory's drive
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "(current)");
}

// The folder names follow the machine's facts, and later facts must take effect at once, with
// nothing kept from the calls before.
TEST_F(FilesTest, SystemDirectoriesComeFromTheMachine) {
  char buffer[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), strlen("C:\\WINDOWS"));
  EXPECT_STREQ(buffer, "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), strlen("C:\\WINDOWS\\system32"));
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\system32");
  EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), strlen("C:\\WINDOWS\\Temp\\"));
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\Temp\\");
  // Too small a buffer: the size needed, with the NUL.
  EXPECT_EQ(GetSystemDirectoryA(buffer, 5), strlen("C:\\WINDOWS\\system32") + 1);

  // One fact ends in a backslash and the other does not: the system directory must not get a
  // doubled one, and the temporary path must get the one it lacks.
  machine_.SetFacts({{"systemRoot", "D:\\WINNT\\"},
                     {"tempDirectory", "C:\\Documents and Settings\\Anna\\Local Settings\\Temp"}});
  GetSystemDirectoryA(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "D:\\WINNT\\system32");
  GetTempPathA(sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "C:\\Documents and Settings\\Anna\\Local Settings\\Temp\\");

  // The null takes back the D:\WINNT set above, so the Windows directory is C:\WINDOWS again. On
  // Windows 98 the system folder below it is SYSTEM and not system32.
  machine_.SetFacts({{"windows", "98"}, {"systemRoot", nullptr}});
  GetSystemDirectoryA(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM");
}

TEST_F(FilesTest, ATemporaryFolderWhereNothingMayBeWrittenIsNotTaken) {
  // The link leads out of the folder that holds the machine's drives, so the temporary folder set
  // below it is passed over in favour of C:\WINDOWS\Temp.
  std::filesystem::create_symlink("/tmp", machine_.Root() + "/drive_c/Linked");
  const struct {
    const char* fact;
    const char* path;
  } cases[] = {
      {"Z:\\Temp", "C:\\WINDOWS\\Temp\\"},
      {"C:\\Linked\\Temp", "C:\\WINDOWS\\Temp\\"},
      // Any other is taken as set, even one that is not there.
      {"C:\\Missing\\Temp", "C:\\Missing\\Temp\\"},
      {"Q:\\Temp", "Q:\\Temp\\"},
  };
  for (const auto& c : cases) {
    machine_.SetFacts({{"tempDirectory", c.fact}});
    char buffer[MAX_PATH];
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), strlen(c.path)) << c.fact;
    EXPECT_STREQ(buffer, c.path) << c.fact;
  }
}

// The failure asked for is used up by one call. That call has no effect on the file, so the same
// deletion then succeeds.
TEST_F(FilesTest, TestsCanMakeTheNextCallFail) {
  machine_.WriteFile("C:\\Data\\a.txt", "a");
  winsim::FailNextCall("DeleteFileA", ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileA("C:\\Data\\a.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(machine_.FileExists("C:\\Data\\a.txt"));
  EXPECT_TRUE(DeleteFileA("C:\\Data\\a.txt"));
}

}  // namespace

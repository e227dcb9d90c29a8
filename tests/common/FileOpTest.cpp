/*
 * Checks file operations on a simulated machine: existence, creating paths, comparing versions and
 * times, temporary names, and above all copying over files that are in use. Such a copy either
 * moves the old file aside at once or leaves the exchange to the next reboot, so these tests look
 * at the directory, the pending renames and RebootRequired, then reboot the machine and look
 * again. Locks and failing calls are arranged through winsim just before the call they are meant
 * for.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/Reboot.h"
#include "winsim/Failures.h"
#include "winsim/Files.h"
#include "winsim/Reboot.h"
#include "winsim/Versions.h"

namespace {

namespace fs = std::filesystem;
using winsim::FileUse;
using namespace winsim::testing;

class FileOpTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    // A global that the copy functions set. It is cleared before and after each test so that
    // neither an earlier test nor a later one sees a leftover true.
    RebootRequired = false;
    LoggedMachineFixture::SetUp();
    // Taken once per test, so two files made with the same hour offset get equal times. A day back
    // leaves room for the offsets used: 7 hours later is still 17 hours ago.
    base_ = fs::file_time_type::clock::now() - std::chrono::hours(24);
  }
  void TearDown() override {
    LoggedMachineFixture::TearDown();
    RebootRequired = false;
  }

  // A file with a version resource ("" for none) and a last-write time in hours from a base.
  void MakeFile(const std::string& path, const std::string& content, const std::string& version,
                int hours = 0) {
    machine_.WriteFile(path, content);
    if (!version.empty()) {
      winsim::VersionFields fields;
      fields.strings = {{"FileVersion", version}};
      ASSERT_TRUE(winsim::WriteVersionResource(path, fields));
    }
    // Comes last because writing the content and the version resource would both renew the time.
    // The resource also becomes part of the file, which is why tests with versions compare only
    // the first three characters of the content.
    fs::last_write_time(machine_.Host(path), base_ + std::chrono::hours(hours));
  }

  // Lists every name in the directory, so a forgotten temporary or renamed file is noticed.
  std::set<std::string> Names(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(machine_.Host(directory)))
      names.insert(entry.path().filename().string());
    return names;
  }
  // The registry value in which Windows keeps the renames and deletions to be done at the next
  // start. The tests expect an empty string when nothing is waiting.
  std::string Pending() {
    return RegistryValueBytes(HKEY_LOCAL_MACHINE, kSessionManager, "PendingFileRenameOperations");
  }
  std::string CurrentDirectory() {
    char buffer[4096] = "";
    GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
  }

  fs::file_time_type base_;
};

TEST_F(FileOpTest, Exists) {
  machine_.WriteFile("C:\\Data\\file.txt", "x");
  const struct {
    const char* path;
    bool exists;
  } cases[] = {
      {"C:\\Data\\file.txt", true},
      // A directory given with its last level as the file name.
      {"C:\\Data", true},
      {"C:\\Data\\", false},
      {"C:\\Data\\missing.txt", false},
      {"", false},
  };
  // The trailing backslash decides: "C:\Data" has a last level to look up, while "C:\Data\" has no
  // file name and counts as missing although the directory is there.
  for (const auto& c : cases) EXPECT_EQ(FileOp::Exists(PathObject(c.path)), c.exists) << c.path;
}

TEST_F(FileOpTest, DirExists) {
  machine_.WriteFile("C:\\Data\\file.txt", "x");
  // Only the directory part is examined, and the second argument allows it to be created. A path
  // without a directory part is false even then, and so is one that uses a file as a directory.
  EXPECT_TRUE(FileOp::DirExists(PathObject("C:\\Data\\file.txt"), false));
  EXPECT_FALSE(FileOp::DirExists(PathObject("file.txt"), true));
  EXPECT_FALSE(FileOp::DirExists(PathObject("C:\\Data\\file.txt\\x.txt"), false));
  EXPECT_FALSE(FileOp::DirExists(PathObject("C:\\New\\Sub\\x.txt"), false));
  EXPECT_FALSE(machine_.FileExists("C:\\New"));
  // The same path was refused without the flag; with it, both missing levels are made.
  EXPECT_TRUE(FileOp::DirExists(PathObject("C:\\New\\Sub\\x.txt"), true));
  EXPECT_TRUE(fs::is_directory(machine_.Host("C:\\New\\Sub")));
}

TEST_F(FileOpTest, MakePath) {
  machine_.WriteFile("C:\\Data\\file.txt", "x");
  // Stands for the share \\PRINTSRV\Drivers, so that only the levels New and Deep are left to
  // create.
  fs::create_directories(machine_.Root() + "/network/PRINTSRV/Drivers");
  // What follows the last backslash is a file name and is not created: "C:\Data\x.txt" asks for
  // C:\Data alone. A bare drive has nothing to make and succeeds.
  const struct {
    const char* path;
    bool result;
    const char* made;  // a directory that exists afterwards, or must not
    bool madeExists;
    const char* log;
  } cases[] = {
      {"C:\\Made\\a\\b\\", true, "C:\\Made\\a\\b", true, nullptr},
      {"C:\\Data\\x.txt", true, "C:\\Data", true, nullptr},
      {"C:", true, "C:\\", true, nullptr},
      {"\\\\PRINTSRV\\Drivers\\New\\Deep\\file.txt", true, "\\\\PRINTSRV\\Drivers\\New\\Deep", true,
       nullptr},
      {"C:\\Comma\\x,y\\z\\", false, "C:\\Comma", false,
       "FileOp::MakePath: Invalid MakePath request with either comma(,) or a prefixed period(.) "
       "in path"},
      {"C:\\Data\\file.txt\\sub\\", false, "C:\\Data\\file.txt\\sub", false,
       "FileOp::MakePath: could not switch to directory C:\\Data\\file.txt\\ (Error code: 267)"},
      {"Q:\\x\\", false, "Q:\\x", false,
       "FileOp::MakePath: tried to create directory Q:\\x but failed.  (Error code: 3)"},
  };
  // MakePath changes the current directory on its way, as its log texts show. It must be back
  // where it was after every case, the failing ones included.
  const std::string current = CurrentDirectory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileOp::MakePath(PathObject(c.path)), c.result);
    // For the refused comma path this looks at the first level, C:\Comma: nothing may be created,
    // not even the part before the comma.
    EXPECT_EQ(GetFileAttributesA(c.made) != INVALID_FILE_ATTRIBUTES, c.madeExists);
    if (c.log) {
      EXPECT_TRUE(Logged(c.log));
    }
    EXPECT_EQ(CurrentDirectory(), current);
  }
}

TEST_F(FileOpTest, FileVersionText) {
  MakeFile("C:\\V\\en.dll", "x", "6, 1, 7600, 16385");
  machine_.WriteFile("C:\\V\\de.dll", "x");
  winsim::VersionFields german;
  // A German language entry in place of the default one. The text is still found, so the lookup
  // has to follow the file's own translation table.
  german.translations = {{0x0407, 0x04E4}};
  german.strings = {{"FileVersion", "2.0.1"}};
  ASSERT_TRUE(winsim::WriteVersionResource("C:\\V\\de.dll", german));
  machine_.WriteFile("C:\\V\\none.dll", "x");

  // Commas become dots but the blanks after them stay, hence "6. 1." and not "6.1.".
  EXPECT_EQ(FileOp::GetFileVersion(PathObject("C:\\V\\en.dll")), "6. 1. 7600. 16385");
  EXPECT_EQ(FileOp::GetFileVersion(PathObject("C:\\V\\de.dll")), "2.0.1");
  // No resource, no file and no file name all give the same empty text, so callers cannot tell
  // them apart.
  EXPECT_EQ(FileOp::GetFileVersion(PathObject("C:\\V\\none.dll")), "");
  EXPECT_EQ(FileOp::GetFileVersion(PathObject("C:\\V\\missing.dll")), "");
  EXPECT_EQ(FileOp::GetFileVersion(PathObject("C:\\V\\")), "");
}

// Parts are compared as numbers, so 2.0 is below 10.0 although it sorts after it as text. If all
// shared parts are equal, the longer version is higher: "1.2" is below "1.2.0". Commas and blanks
// count like dots, and a file without a version is below one that has any.
TEST_F(FileOpTest, CompareVersion) {
  const struct {
    const char* first;  // "" : no version resource
    const char* second;
    int expected;
  } cases[] = {
      {"1.2", "1.2.0", -1},
      {"1.2.0", "1.2", 1},
      {"2.0", "10.0", -1},
      {"10.0", "9.9.9", 1},
      {"", "", 0},
      {"", "0.1", -1},
      {"0.1", "", 1},
      {"1, 2, 0, 5", "1.2.0.4", 1},
      {"6.1.7600.16385", "6, 1, 7600, 16385", 0},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " vs " + c.second);
    const std::string first = "C:\\V\\a" + std::to_string(index) + ".dll";
    // The index grows only here, after both names have used it, so each case gets a fresh pair
    // such as a0.dll and b0.dll.
    const std::string second = "C:\\V\\b" + std::to_string(index++) + ".dll";
    MakeFile(first, "a", c.first);
    MakeFile(second, "b", c.second);
    EXPECT_EQ(FileOp::CompareVersion(PathObject(first), PathObject(second)), c.expected);
  }
}

// The result is -1 when the first file is older and 1 when it is newer. Zero means equal times but
// also a time that could not be read; only the log line separates the two.
TEST_F(FileOpTest, IsNewerTime) {
  MakeFile("C:\\T\\old.dll", "o", "", 0);
  MakeFile("C:\\T\\same.dll", "s", "", 0);
  MakeFile("C:\\T\\new.dll", "n", "", 5);
  EXPECT_EQ(FileOp::IsNewerTime(PathObject("C:\\T\\old.dll"), PathObject("C:\\T\\new.dll")), -1);
  EXPECT_EQ(FileOp::IsNewerTime(PathObject("C:\\T\\new.dll"), PathObject("C:\\T\\old.dll")), 1);
  EXPECT_EQ(FileOp::IsNewerTime(PathObject("C:\\T\\old.dll"), PathObject("C:\\T\\same.dll")), 0);
  EXPECT_EQ(FileOp::IsNewerTime(PathObject("C:\\T\\missing.dll"), PathObject("C:\\T\\new.dll")), 0);
  EXPECT_EQ(FileOp::IsNewerTime(PathObject("C:\\T\\new.dll"), PathObject("C:\\T\\gone.dll")), 0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "FileOp::IsNewerTime: could not get file time for C:\\T\\missing.dll",
                            "FileOp::IsNewerTime: could not get file time for C:\\T\\gone.dll",
                        }));
}

// A copy is needed when a compared property differs in either direction, so an older source counts
// as well. Properties not asked for are ignored: "same version" is 7 hours newer and "same time"
// has version 3.0, yet neither needs a copy. Without flags, or without a destination, the copy is
// always needed.
TEST_F(FileOpTest, NeedsCopy) {
  const struct {
    const char* name;
    const char* sourceVersion;
    int sourceHours;
    bool destinationExists;
    uint32_t flags;
    bool expected;
  } cases[] = {
      // The destination: version 2.0, time 0.
      {"no compare", "2.0", 0, true, 0, true},
      {"missing destination", "2.0", 0, false, 3, true},
      {"same version", "2.0", 7, true, FileOp::kCompareVersions, false},
      {"newer version", "2.1", 0, true, FileOp::kCompareVersions, true},
      {"older version", "1.9", 0, true, FileOp::kCompareVersions, true},
      {"same time", "3.0", 0, true, FileOp::kCompareTimes, false},
      {"older time", "2.0", -3, true, FileOp::kCompareTimes, true},
      {"same both", "2.0", 0, true, 3, false},
      {"older source, other time", "1.0", -3, true, 3, true},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = "C:\\N\\s" + std::to_string(index) + ".dll";
    const std::string destination = "C:\\N\\d" + std::to_string(index++) + ".dll";
    MakeFile(source, "s", c.sourceVersion, c.sourceHours);
    if (c.destinationExists) MakeFile(destination, "d", "2.0", 0);
    EXPECT_EQ(FileOp::NeedsCopy(PathObject(source), PathObject(destination), c.flags), c.expected);
  }
}

TEST_F(FileOpTest, TemporaryNames) {
  const PathObject made = get_temp_name(PathObject("C:\\WINDOWS\\"));
  EXPECT_EQ(made.GetDirectory(), "C:\\WINDOWS");
  EXPECT_EQ(made.GetFileName().substr(0, 3), "tmp");
  // The file already exists on return, which keeps the name taken; whoever asks for a name also
  // has a file to remove.
  EXPECT_TRUE(FileOp::Exists(made));
  const PathObject temp = FileOp::GetTempName();
  EXPECT_EQ(temp.GetDirectory(), "C:\\WINDOWS\\Temp");
  EXPECT_TRUE(FileOp::Exists(temp));

  const PathObject none = get_temp_name(PathObject("C:\\Nowhere\\x.dll"));
  // Failure is reported as a path with neither directory nor file name, so callers have to test
  // for that before using it.
  EXPECT_FALSE(none.HasDirectory() || none.HasFileName());
  EXPECT_TRUE(
      Logged("get_temp_name: GetTempFileName in directory C:\\Nowhere failed with code 267"));
}

TEST_F(FileOpTest, CopyOntoAFileOpenForWriting) {
  MakeFile("C:\\Src\\driver.dll", "new", "");
  MakeFile("C:\\Inst\\driver.dll", "old", "");
  // Gives a sharing violation, code 32, instead of a lock violation. Without the flag Copy takes
  // it as a plain failure and leaves the old file alone.
  winsim::SetFileInUse("C:\\Inst\\driver.dll", FileUse::kWriteDenied);

  EXPECT_FALSE(
      FileOp::Copy(PathObject("C:\\Src\\driver.dll"), PathObject("C:\\Inst\\driver.dll"), 0));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"FileOp::Copy: CopyFile failed with code 32"}));
  EXPECT_EQ(machine_.ReadFile("C:\\Inst\\driver.dll"), "old");

  // Treated like a lock: the old file is renamed aside and goes at the reboot.
  EXPECT_TRUE(FileOp::Copy(PathObject("C:\\Src\\driver.dll"), PathObject("C:\\Inst\\driver.dll"),
                           FileOp::kSharingViolationInUse));
  EXPECT_EQ(machine_.ReadFile("C:\\Inst\\driver.dll"), "new");
  EXPECT_TRUE(Logged(
      "FileOp::Copy: destination file C:\\Inst\\driver.dll is in use.  Trying to rename it..."));
  // The new driver.dll and the old file under its other name, which disappears only with the
  // reboot.
  EXPECT_EQ(Names("C:\\Inst").size(), 2u);
  winsim::RebootMachine();
  EXPECT_EQ(Names("C:\\Inst"), (std::set<std::string>{"driver.dll"}));
}

TEST_F(FileOpTest, LockedInstalledFileIsReplaced) {
  MakeFile("C:\\Src\\driver.dll", "new", "2.0");
  MakeFile("C:\\Inst\\driver.dll", "old", "1.0");
  // For a lock the rename happens without any special flag. The versions differ, 2.0 against 1.0,
  // so the comparison lets the copy go ahead.
  winsim::SetFileInUse("C:\\Inst\\driver.dll", FileUse::kLocked);

  EXPECT_TRUE(FileOp::Copy(PathObject("C:\\Src\\driver.dll"), PathObject("C:\\Inst\\driver.dll"),
                           FileOp::kCompareVersions));
  EXPECT_EQ(machine_.ReadFile("C:\\Inst\\driver.dll").substr(0, 3), "new");
  // The new file is in place before the reboot already; restarting must only clear away the old
  // one and not undo the exchange.
  winsim::RebootMachine();
  EXPECT_EQ(machine_.ReadFile("C:\\Inst\\driver.dll").substr(0, 3), "new");
  EXPECT_EQ(Names("C:\\Inst"), (std::set<std::string>{"driver.dll"}));
}

// Copy first tries directly, then renames the locked file and copies again. Each case breaks one
// of the later steps, and Copy must still return true, with the old file under its own name and
// the exchange left to the reboot.
TEST_F(FileOpTest, LockedFileThatWontBudgeIsReplacedAtTheReboot) {
  const struct {
    const char* name;
    const char* failingCall;  // fails after the first copy met the lock
    DWORD code;
    const char* log;
  } cases[] = {
      {"second copy fails", "CopyFileA", ERROR_DISK_FULL,
       "FileOp::Copy: second CopyFile try failed with code 112"},
      {"rename fails", "MoveFileA", ERROR_ACCESS_DENIED, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one test, so the flag set by the previous one has to go first.
    RebootRequired = false;
    MakeFile("C:\\Src\\driver.dll", "new", "");
    MakeFile("C:\\Inst\\driver.dll", "old", "");
    winsim::SetFileInUse("C:\\Inst\\driver.dll", FileUse::kLocked);
    // A queued failure hits the next call of that name, which would be the first copy. This one
    // gives the first copy its lock error, so the disk-full error below reaches the second. In the
    // rename case the real lock stops the first copy.
    if (std::string(c.failingCall) == "CopyFileA")
      winsim::FailNextCall("CopyFileA", ERROR_LOCK_VIOLATION);
    winsim::FailNextCall(c.failingCall, c.code);

    EXPECT_TRUE(
        FileOp::Copy(PathObject("C:\\Src\\driver.dll"), PathObject("C:\\Inst\\driver.dll"), 0));
    if (c.log) {
      EXPECT_TRUE(Logged(c.log));
    }
    EXPECT_TRUE(Logged("! Reboot Required: To replace locked file. Inside FileOp::Copy."));
    EXPECT_TRUE(RebootRequired);
    // Until the reboot the old file stays in place, the new one waits beside it.
    EXPECT_EQ(machine_.ReadFile("C:\\Inst\\driver.dll"), "old");
    EXPECT_EQ(Names("C:\\Inst").size(), 2u);
    // In a pending rename the "!" before the target allows an existing file to be replaced;
    // without it the old driver.dll would block the move at startup.
    EXPECT_NE(Pending().find("!\\??\\C:\\Inst\\driver.dll"), std::string::npos);

    winsim::RebootMachine();
    EXPECT_EQ(machine_.ReadFile("C:\\Inst\\driver.dll"), "new");
    EXPECT_EQ(Names("C:\\Inst"), (std::set<std::string>{"driver.dll"}));
  }
}

// Content, version and time are all equal, so with this flag the lock does not matter: Copy
// reports success without renaming anything or asking for a reboot.
TEST_F(FileOpTest, DestinationInUseStaysWhenNothingDiffers) {
  MakeFile("C:\\Src\\driver.dll", "same", "3.0", 2);
  MakeFile("C:\\Inst\\driver.dll", "same", "3.0", 2);
  winsim::SetFileInUse("C:\\Inst\\driver.dll", FileUse::kLocked);
  EXPECT_TRUE(FileOp::Copy(PathObject("C:\\Src\\driver.dll"), PathObject("C:\\Inst\\driver.dll"),
                           FileOp::kInUseOnlyWhenDifferent));
  EXPECT_EQ(Names("C:\\Inst"), (std::set<std::string>{"driver.dll"}));
  EXPECT_FALSE(RebootRequired);
  EXPECT_EQ(Pending(), "");
}

TEST_F(FileOpTest, CopyOnReboot) {
  MakeFile("C:\\Src\\driver.dll", "new", "2.0");
  MakeFile("C:\\Inst\\driver.dll", "old", "2.0");

  // Equal versions: nothing to do.
  EXPECT_TRUE(FileOp::CopyOnReboot(PathObject("C:\\Src\\driver.dll"),
                                   PathObject("C:\\Inst\\driver.dll"), FileOp::kCompareVersions));
  // The contents differ, but only versions were to be compared and both are 2.0. True therefore
  // also means that nothing had to be scheduled.
  EXPECT_EQ(Pending(), "");

  EXPECT_FALSE(FileOp::CopyOnReboot(PathObject("C:\\Src\\missing.dll"),
                                    PathObject("C:\\Inst\\driver.dll"), 0));
  EXPECT_TRUE(
      Logged("FileOp::CopyOnReboot: failed to copy file C:\\Src\\missing.dll to temp; "
             "error:2"));
  // The source is copied to a temporary file first; when that fails, here with code 2 for a
  // missing file, no remnant may stay beside the destination.
  EXPECT_EQ(Names("C:\\Inst"), (std::set<std::string>{"driver.dll"}));

  EXPECT_TRUE(FileOp::CopyOnReboot(PathObject("C:\\Src\\driver.dll"),
                                   PathObject("C:\\Inst\\driver.dll"), 0));
  // With no flags the equal versions no longer hold the copy back. The destination is not in use,
  // yet it keeps its old content until the reboot.
  EXPECT_TRUE(RebootRequired);
  EXPECT_EQ(machine_.ReadFile("C:\\Inst\\driver.dll").substr(0, 3), "old");
  winsim::RebootMachine();
  EXPECT_EQ(machine_.ReadFile("C:\\Inst\\driver.dll").substr(0, 3), "new");
  EXPECT_EQ(Names("C:\\Inst"), (std::set<std::string>{"driver.dll"}));
}

}  // namespace

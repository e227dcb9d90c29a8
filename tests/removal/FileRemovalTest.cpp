/*
 * Checks how files and folders are removed on a simulated Windows machine: at once, at the next
 * reboot, or by being kept on a list of zombies to retry. A case lays out files, marks some as in
 * use, calls the removal functions, and then compares four outcomes: what is still on the disk,
 * what the registry or wininit.ini has scheduled, the process-wide state, and the log. That state
 * (RebootRequired, ZombieMode, ZombieList, UnremovedZombies, WininitLines) outlives a single case,
 * so it is reset around each test and between table rows. Several tests go on to simulate the
 * reboot, to show that what was scheduled really takes effect.
 */
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "FileSizeLimit.h"
#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "removal/FileRemoval.h"
#include "removal/HeldFolders.h"
#include "common/Reboot.h"
#include "winsim/Failures.h"
#include "winsim/Files.h"
#include "winsim/Reboot.h"

namespace {

using winsim::FileUse;
using winsim::testing::FileSizeLimit;
using namespace winsim::testing;

// Adds to the logged machine the reset of the removal globals and a readable view of the scheduled
// operations. The simulated disk and registry belong to the base fixture; the globals do not,
// which is why both have to be handled.
class FileRemovalTest : public LoggedMachineFixture {
 protected:
  // The globals are cleared before the base fixture is set up, so nothing that a previous test
  // left in them is seen here.
  void SetUp() override {
    ResetProcessState();
    LoggedMachineFixture::SetUp();
  }
  // Reset again after the base teardown, so that zombies and reboot requests do not leak into
  // tests of other fixtures in the same process.
  void TearDown() override {
    LoggedMachineFixture::TearDown();
    ResetProcessState();
  }
  // Clears the in-memory state only. Pending operations in the registry, wininit.ini and the files
  // on the disk stay, so a test that reuses the machine for several rows calls ClearPending or
  // rewrites the file as well.
  static void ResetProcessState() {
    RebootRequired = false;
    ZombieMode = false;
    ZombieList.clear();
    UnremovedZombies.clear();
    WininitLines.clear();
  }

  // The scheduled operations as "source > destination" (the destination empty for a deletion).
  std::vector<std::string> Pending() {
    const std::string bytes =
        RegistryValueBytes(HKEY_LOCAL_MACHINE, kSessionManager, "PendingFileRenameOperations");
    std::vector<std::string> operations;
    size_t position = 0;
    // Only an empty source ends the list. An empty destination is an ordinary deletion, so the
    // strings must be read two at a time; stopping at the first empty string would lose everything
    // after the first deletion.
    while (position < bytes.size() && bytes[position]) {
      const std::string source(bytes.c_str() + position);
      position += source.size() + 1;
      // The bound check covers a value that ends right after a source, which then counts as having
      // an empty destination.
      const std::string destination(position < bytes.size() ? bytes.c_str() + position : "");
      position += destination.size() + 1;
      operations.push_back(source + " > " + destination);
    }
    return operations;
  }
  // Removes the whole value, so the next row sees only what it schedules itself. If the key cannot
  // be opened, nothing is done.
  void ClearPending() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_ALL_ACCESS, &key) ==
        ERROR_SUCCESS) {
      RegDeleteValueA(key, "PendingFileRenameOperations");
      RegCloseKey(key);
    }
  }
  bool Exists(const std::string& path) { return machine_.FileExists(path); }
};

// Runs one removal for each combination of file state, flags and mode. The result alone does not
// tell a deletion from a postponement: kRemoved is also the answer for a file that is scheduled or
// listed as a zombie, so each row checks the disk, the schedule and the list separately.
TEST_F(FileRemovalTest, DeletionFlags) {
  using Removal = FileOp::Removal;
  // The first fields set up the file and the call; told, remains, scheduled and zombie are the
  // expected outcome. In no row are scheduled and zombie both true: with zombie mode on, a file
  // that would have waited for the reboot goes on the list instead, even under kOnlyAtReboot.
  const struct {
    const char* name;
    bool exists;
    DWORD attributes;
    FileUse use;
    uint32_t flags;
    bool zombieMode;
    Removal told;
    bool remains;
    bool scheduled;
    bool zombie;
  } cases[] = {
      {"free.txt", true, 0, FileUse::kFree, 0, false, Removal::kRemoved, false, false, false},
      {"readonly.txt", true, FILE_ATTRIBUTE_READONLY, FileUse::kFree, 0, false, Removal::kRemoved,
       false, false, false},
      {"locked.txt", true, 0, FileUse::kLocked, 0, false, Removal::kRemoved, true, true, false},
      {"running.exe", true, 0, FileUse::kDeleteDenied, 0, false, Removal::kRemoved, true, true,
       false},
      {"giveup.txt", true, 0, FileUse::kLocked, FileOp::kGiveUpWhenInUse, false, Removal::kFailed,
       true, false, false},
      {"later.txt", true, 0, FileUse::kFree, FileOp::kOnlyAtReboot, false, Removal::kRemoved, true,
       true, false},
      {"later2.txt", true, 0, FileUse::kFree, FileOp::kOnlyAtReboot | FileOp::kGiveUpWhenInUse,
       false, Removal::kRemoved, true, true, false},
      {"missing.txt", false, 0, FileUse::kFree, 0, false, Removal::kMissing, false, false, false},
      {"NoDir\\missing.txt", false, 0, FileUse::kFree, 0, false, Removal::kMissing, false, false,
       false},
      {"zombie.txt", true, 0, FileUse::kLocked, 0, true, Removal::kRemoved, true, false, true},
      {"zombie2.txt", true, 0, FileUse::kFree, FileOp::kOnlyAtReboot, true, Removal::kRemoved, true,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, RebootRequired or a zombie from one row would satisfy or spoil the checks of
    // the next.
    ResetProcessState();
    ClearPending();
    const std::string path = std::string("C:\\Data\\") + c.name;
    if (c.exists) machine_.WriteFile(path, "x");
    if (c.attributes) {
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
    }
    // Set after the file is written and its attributes are changed, so that the setup itself does
    // not run into the lock.
    if (c.use != FileUse::kFree) winsim::SetFileInUse(path, c.use);
    ZombieMode = c.zombieMode;

    EXPECT_EQ(FileOp::RemoveFile(PathObject(path), c.flags), c.told);
    EXPECT_EQ(Exists(path), c.remains);
    EXPECT_EQ(Pending(), c.scheduled ? std::vector<std::string>{"\\??\\" + path + " > "}
                                     : std::vector<std::string>{});
    // The reboot is requested exactly when something was scheduled; a zombie alone does not ask
    // for one.
    EXPECT_EQ(RebootRequired, c.scheduled);
    EXPECT_EQ(isZombie(PathObject(path)), c.zombie);
  }
  // Remove answers the same as a yes or no; a path the removal guard keeps is refused.
  machine_.WriteFile("C:\\Data\\free.txt", "x");
  // ZombieMode is still on from the last row, so this also shows that a free file is deleted at
  // once in that mode.
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\free.txt"), 0));
  // The previous call took the file, so it is now missing, and Remove answers false where
  // RemoveFile would say kMissing.
  EXPECT_FALSE(FileOp::Remove(PathObject("C:\\Data\\free.txt"), 0));
  EXPECT_EQ(FileOp::RemoveFile(PathObject("Data\\relative.txt"), 0), Removal::kRefused);
}

// Follows a locked file from the failed deletion, through the log and the reboot request, to its
// disappearance at the restart.
TEST_F(FileRemovalTest, LockedFileGoesAtTheReboot) {
  machine_.WriteFile("C:\\Data\\locked.dll", "x");
  winsim::SetFileInUse("C:\\Data\\locked.dll", FileUse::kLocked);

  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\locked.dll"), 0));
  // Compares the whole log, so an additional line or a changed order fails as well.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Attempting to move C:\\Data\\locked.dll to NULL on reboot.",
                            "! Reboot Required: To replace locked file. Inside "
                            "FileOp::replaceOnReboot; MoveFileEx call.",
                        }));
  EXPECT_TRUE(RebootRequired);
  winsim::RebootMachine();
  EXPECT_FALSE(Exists("C:\\Data\\locked.dll"));
}

// A read-only file that is in use waits for the restart and goes then: the removal clears the
// attribute before it schedules the file, as the restart deletes as DeleteFile does.
TEST_F(FileRemovalTest, AReadOnlyLockedFileGoesAtTheReboot) {
  machine_.WriteFile("C:\\Data\\locked.dll", "x");
  ASSERT_TRUE(SetFileAttributesA("C:\\Data\\locked.dll", FILE_ATTRIBUTE_READONLY));
  winsim::SetFileInUse("C:\\Data\\locked.dll", FileUse::kLocked);
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\locked.dll"), 0));
  EXPECT_EQ(Pending(), (std::vector<std::string>{"\\??\\C:\\Data\\locked.dll > "}));
  winsim::RebootMachine();
  EXPECT_FALSE(Exists("C:\\Data\\locked.dll"));
}

// A working file or folder goes now or not at all, as what it is: a folder's path that names a
// file leaves the file, and a folder removed in a run is no longer held, so a folder made again
// under its name is opened anew.
TEST_F(FileRemovalTest, ScratchCleanupTakesWhatThePathNamesOnly) {
  machine_.WriteFile("C:\\Temp\\work.tmp", "x");
  // The trailing backslash makes the path name a folder although a file of that name exists; the
  // file has to survive.
  EXPECT_FALSE(RemoveScratch(PathObject("C:\\Temp\\work.tmp\\")));
  EXPECT_TRUE(Exists("C:\\Temp\\work.tmp"));
  // Lives until the end of the test, so all removals below belong to one run and share the folders
  // it holds open.
  const RemovalRun run;
  machine_.WriteFile("C:\\Temp\\Work\\a.tmp", "x");
  EXPECT_TRUE(RemoveScratch(PathObject("C:\\Temp\\Work\\a.tmp")));
  EXPECT_TRUE(RemoveScratch(PathObject("C:\\Temp\\Work\\")));
  EXPECT_FALSE(Exists("C:\\Temp\\Work"));
  // Writing the file makes the folder again under the same name. A handle kept from the removed
  // folder would not lead to this new one, and the removal below would miss the file.
  machine_.WriteFile("C:\\Temp\\Work\\b.tmp", "x");
  EXPECT_TRUE(RemoveScratch(PathObject("C:\\Temp\\Work\\b.tmp")));
  EXPECT_FALSE(Exists("C:\\Temp\\Work\\b.tmp"));
}

// An empty path is refused before anything is scheduled, by Remove as well as by a direct call of
// replaceOnReboot.
TEST_F(FileRemovalTest, EmptyPathRemovesNothing) {
  EXPECT_FALSE(FileOp::Remove(PathObject(), 0));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"FileOp::Remove: nothin' from nothin' leaves nothin'!"}));
  EXPECT_FALSE(FileOp::replaceOnReboot(PathObject()));
  EXPECT_FALSE(RebootRequired);
}

// Remove answers true in each of these rows, also for a folder that is missing or has to stay.
// That differs from files, where a missing one answers false, so the disk and the schedule are
// what tell the rows apart.
TEST_F(FileRemovalTest, DirectoryRemoval) {
  machine_.WriteFile("C:\\Data\\Full\\file.txt", "x");
  // Made directly on the host's disk, since WriteFile would leave a file inside and the folder
  // would not be empty.
  std::filesystem::create_directories(machine_.Host("C:\\Data\\Empty"));
  const struct {
    const char* path;
    bool remains;
    bool scheduled;
  } cases[] = {
      {"C:\\Data\\Empty\\", false, false},
      {"C:\\Data\\Missing\\", false, false},
      // A missing parent answers "path not found": gone as well, nothing to schedule.
      {"C:\\Data\\NoParent\\Missing\\", false, false},
      {"C:\\Data\\Full\\", true, true},
      // A file named as a directory stays: scheduled, the reboot would delete the file.
      {"C:\\Data\\Full\\file.txt\\", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ResetProcessState();
    ClearPending();
    const PathObject directory(c.path);
    EXPECT_TRUE(FileOp::Remove(directory, 0));
    // The directory text carries no trailing backslash, which is also the form in which it is
    // scheduled.
    EXPECT_EQ(Exists(directory.GetDirectory()), c.remains);
    EXPECT_EQ(Pending(), c.scheduled
                             ? std::vector<std::string>{"\\??\\" + directory.GetDirectory() + " > "}
                             : std::vector<std::string>{});
    EXPECT_EQ(RebootRequired, c.scheduled);
  }
  // Relies on the row before: C:\Data\Full was only scheduled, so its file was still there to be
  // named as a directory.
  EXPECT_TRUE(Logged("deleteDir: C:\\Data\\Full\\file.txt is a file, not a directory; it stays."));
}

// On NT a refused MoveFileEx is the end of the attempt. It must not fall back to wininit.ini, nor
// leave RebootRequired set for an operation that was never recorded.
TEST_F(FileRemovalTest, FailedDelayedMoveOnNtIsAFailure) {
  machine_.WriteFile("C:\\Data\\locked.dll", "x");
  winsim::SetFileInUse("C:\\Data\\locked.dll", FileUse::kLocked);
  // Makes only the next MoveFileExA call fail; ERROR_ACCESS_DENIED is the code 5 in the log line
  // below.
  winsim::FailNextCall("MoveFileExA", ERROR_ACCESS_DENIED);

  EXPECT_FALSE(FileOp::Remove(PathObject("C:\\Data\\locked.dll"), 0));
  EXPECT_TRUE(Logged("FileOp::replaceOnReboot: MoveFileEx failed with code 5"));
  EXPECT_FALSE(RebootRequired);
  EXPECT_TRUE(WininitLines.empty());
  EXPECT_FALSE(Exists("C:\\WINDOWS\\wininit.ini"));
  EXPECT_TRUE(Pending().empty());
}

// Moves a new file over an existing one at the restart, the case in which replaceOnReboot is given
// a destination.
TEST_F(FileRemovalTest, ReplacementAtRebootReplacesTheDestination) {
  machine_.WriteFile("C:\\Data\\driver.dll", "old");
  machine_.WriteFile("C:\\Data\\new.tmp", "new");

  EXPECT_TRUE(
      FileOp::replaceOnReboot(PathObject("C:\\Data\\new.tmp"), PathObject("C:\\Data\\driver.dll")));
  EXPECT_TRUE(Logged("Attempting to move C:\\Data\\new.tmp to C:\\Data\\driver.dll on reboot."));
  // The "!" before the destination is how Windows records that an existing file may be replaced.
  // Without it the move would fail, because driver.dll is already there.
  EXPECT_EQ(Pending(),
            (std::vector<std::string>{"\\??\\C:\\Data\\new.tmp > !\\??\\C:\\Data\\driver.dll"}));
  winsim::RebootMachine();
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\driver.dll"), "new");
  EXPECT_FALSE(Exists("C:\\Data\\new.tmp"));
}

// Windows 98 has no delayed MoveFileEx, so operations become lines under [rename] in wininit.ini.
// New lines go to the end of that section, and the lines and sections already present must come
// through unchanged.
TEST_F(FileRemovalTest, NinetyEightWritesTheRenameLinesToWininit) {
  SetWindows(machine_, "98");
  machine_.WriteFile("C:\\Other\\old1.txt", "1");
  machine_.WriteFile("C:\\Other\\old2.txt", "2");
  machine_.WriteFile("C:\\Data\\locked.txt", "x");
  machine_.WriteFile("C:\\Data\\driver.drv", "old");
  machine_.WriteFile("C:\\Data\\new.tmp", "new");
  winsim::SetFileInUse("C:\\Data\\locked.txt", FileUse::kLocked);
  // The blank line and the [Later] section after the two entries show where the insertion goes:
  // before the blank line, not at the end of the file, where the lines would belong to [Later].
  machine_.WriteFile("C:\\WINDOWS\\wininit.ini",
                     "[rename]\r\nNUL=C:\\Other\\old1.txt\r\nNUL=C:\\Other\\old2.txt\r\n\r\n"
                     "[Later]\r\nx=y\r\n");

  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\locked.txt"), 0));
  EXPECT_TRUE(
      FileOp::replaceOnReboot(PathObject("C:\\Data\\new.tmp"), PathObject("C:\\Data\\driver.drv")));
  // The same line again is neither collected nor written twice.
  EXPECT_TRUE(
      FileOp::replaceOnReboot(PathObject("C:\\Data\\new.tmp"), PathObject("C:\\Data\\driver.drv")));

  EXPECT_TRUE(RebootRequired);
  EXPECT_TRUE(
      Logged("! Reboot Required: To replace file on reboot. Inside "
             "FileOp::replaceOnReboot; wininit.ini change."));
  // Holds what this process has scheduled, not the two entries found in the file. A line reads
  // destination=source, the reverse of the arguments, and NUL as the destination means a deletion.
  EXPECT_EQ(std::vector<std::string>(WininitLines.begin(), WininitLines.end()),
            (std::vector<std::string>{"NUL=C:\\Data\\locked.txt",
                                      "C:\\Data\\driver.drv=C:\\Data\\new.tmp"}));
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\wininit.ini"),
            "[rename]\r\nNUL=C:\\Other\\old1.txt\r\nNUL=C:\\Other\\old2.txt\r\n"
            "NUL=C:\\Data\\locked.txt\r\nC:\\Data\\driver.drv=C:\\Data\\new.tmp\r\n\r\n"
            "[Later]\r\nx=y\r\n");

  // The simulated restart carries out old and new entries alike, then leaves the processed file
  // behind as wininit.bak.
  winsim::RebootMachine();
  EXPECT_FALSE(Exists("C:\\Data\\locked.txt"));
  EXPECT_FALSE(Exists("C:\\Other\\old1.txt"));
  EXPECT_FALSE(Exists("C:\\Other\\old2.txt"));
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\driver.drv"), "new");
  EXPECT_TRUE(Exists("C:\\WINDOWS\\wininit.bak"));
}

// First there is no wininit.ini, so the section header has to be written along with the line; then
// the file cannot be written at all.
TEST_F(FileRemovalTest, NinetyEightMakesWininitAndReportsWhenItCannot) {
  SetWindows(machine_, "ME");
  machine_.WriteFile("C:\\Data\\a.txt", "a");
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\a.txt"), FileOp::kOnlyAtReboot));
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\wininit.ini"), "[rename]\r\nNUL=C:\\Data\\a.txt\r\n");

  // A wininit.ini that cannot be written schedules nothing.
  ResetProcessState();
  // A folder under the name of wininit.ini makes the write fail. The state was reset first because
  // a line still held in WininitLines would count as a repeat instead of being written.
  std::filesystem::remove(machine_.Host("C:\\WINDOWS\\wininit.ini"));
  std::filesystem::create_directories(machine_.Host("C:\\WINDOWS\\wininit.ini"));
  EXPECT_FALSE(FileOp::Remove(PathObject("C:\\Data\\a.txt"), FileOp::kOnlyAtReboot));
  // A failed write must leave neither the request nor the line behind, or a later attempt at the
  // same file would be taken for already scheduled.
  EXPECT_FALSE(RebootRequired);
  EXPECT_TRUE(WininitLines.empty());
  EXPECT_TRUE(
      Logged("FileOp::replaceOnReboot: could not write NUL=C:\\Data\\a.txt to wininit.ini"));
}

// Folders take another way on this Windows: a batch file with one rmdir for each folder, started
// through a RunOnce value. WininitLines stays empty.
TEST_F(FileRemovalTest, NinetyEightRemovesDirectoriesWithABatchFile) {
  SetWindows(machine_, "98SE");
  machine_.WriteFile("C:\\Data\\One\\a.txt", "a");
  machine_.WriteFile("C:\\Data\\Two\\b.txt", "b");
  // Without the RunOnce key the batch file would never run.
  EXPECT_FALSE(FileOp::replaceOnReboot(PathObject("C:\\Data\\One\\")));
  EXPECT_TRUE(Logged("addToRebootBatFile: could not write the RunOnce value CvnTmpDelBat"));
  EXPECT_FALSE(RebootRequired);

  // Clears away whatever the failed attempt wrote, so the batch text compared below comes from the
  // next two calls alone.
  std::filesystem::remove(machine_.Host("C:\\WINDOWS\\Temp\\unsttmp0.bat"));
  // Writing some other value is enough to make the RunOnce key exist, which is what the first
  // attempt lacked.
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRunOnce, "Other", "other.exe");
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\One\\"), 0));
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\Two\\"), 0));

  EXPECT_TRUE(RebootRequired);
  // The second rmdir is put before the del line rather than after it: the batch file deletes
  // itself, so that line has to stay last. rmdir has no /S, so a folder goes only if it is empty
  // by then.
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\Temp\\unsttmp0.bat"),
            "rmdir \"C:\\Data\\One\"\r\nrmdir \"C:\\Data\\Two\"\r\n"
            "del \"C:\\WINDOWS\\Temp\\unsttmp0.bat\"\r\n");
  // The stored bytes include the terminating NUL, hence the one added to the expected text.
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kRunOnce, "CvnTmpDelBat"),
            std::string("C:\\WINDOWS\\command.com /C \"C:\\WINDOWS\\Temp\\unsttmp0.bat\"") + '\0');
  EXPECT_TRUE(WininitLines.empty());
}

// Covers both files that are rewritten to add a line, wininit.ini for a file and the batch file
// for a folder. When the write breaks off, the content from before must still be there, since it
// holds operations scheduled earlier.
TEST_F(FileRemovalTest, NinetyEightKeepsTheEarlierLinesWhenARewriteFails) {
  SetWindows(machine_, "98");
  // With the RunOnce key present, the folder row can fail only because of the batch file and not
  // because of the registry.
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRunOnce, "Other", "other.exe");
  const struct {
    const char* file;
    std::string earlier;
    PathObject removed;
  } cases[] = {
      {"C:\\WINDOWS\\wininit.ini", "[rename]\r\nNUL=C:\\Other\\old.txt\r\n",
       PathObject("C:\\Data\\file.txt")},
      {"C:\\WINDOWS\\Temp\\unsttmp0.bat",
       "rmdir \"C:\\Other\"\r\ndel \"C:\\WINDOWS\\Temp\\unsttmp0.bat\"\r\n",
       PathObject("C:\\Data\\Dir\\")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ResetProcessState();
    machine_.WriteFile(c.file, c.earlier);
    {
      // The disk fills up just after the earlier lines.
      FileSizeLimit diskFull(c.earlier.size() + 4);
      EXPECT_FALSE(FileOp::replaceOnReboot(c.removed));
    }
    EXPECT_EQ(machine_.ReadFile(c.file), c.earlier);
    EXPECT_FALSE(RebootRequired);
  }
}

TEST_F(FileRemovalTest, NinetyEightSchedulesALockedFileWhosePathOutgrowsTheShortNameBuffer) {
  SetWindows(machine_, "98");
  // Longer than the 250 characters of the buffer, short enough for a path of the run-time
  // library's splitter.
  std::string path = "C:\\Data";
  while (path.size() < 230) path += "\\Folder" + std::to_string(path.size());
  // The loop starts at 7 characters and stops at 235; a backslash and 19 letters then make exactly
  // 255.
  path += "\\" + std::string(255 - path.size() - 1, 'f');
  ASSERT_EQ(path.size(), 255u);
  machine_.WriteFile(path, "x");
  winsim::SetFileInUse(path, FileUse::kLocked);

  EXPECT_TRUE(FileOp::Remove(PathObject(path), 0));
  // The long form stands in for a short one that does not fit.
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\wininit.ini"), "[rename]\r\nNUL=" + path + "\r\n");
  EXPECT_TRUE(RebootRequired);
  winsim::RebootMachine();
  EXPECT_FALSE(Exists(path));
}

// In zombie mode a folder is judged by what is left in it: an empty one is deleted, one that holds
// only zombies becomes a zombie, and one with any other content simply stays. Nothing is scheduled
// in any of the three cases.
TEST_F(FileRemovalTest, ZombieModeKeepsWhatCannotGo) {
  machine_.WriteFile("C:\\Data\\Zombies\\locked.txt", "x");
  machine_.WriteFile("C:\\Data\\Zombies\\Sub\\locked.txt", "x");
  machine_.WriteFile("C:\\Data\\Mixed\\locked.txt", "x");
  machine_.WriteFile("C:\\Data\\Mixed\\free.txt", "x");
  std::filesystem::create_directories(machine_.Host("C:\\Data\\Empty"));
  for (const char* path : {"C:\\Data\\Zombies\\locked.txt", "C:\\Data\\Zombies\\Sub\\locked.txt",
                           "C:\\Data\\Mixed\\locked.txt"})
    winsim::SetFileInUse(path, FileUse::kLocked);
  ZombieMode = true;
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\Zombies\\locked.txt"), 0));
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\Zombies\\Sub\\locked.txt"), 0));
  // Sub must be on the list before its parent is examined; otherwise C:\Data\Zombies would hold an
  // entry that is no zombie and would count as not empty.
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\Zombies\\Sub\\"), 0));
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\Mixed\\locked.txt"), 0));

  const struct {
    const char* directory;
    // The answer of isDirPrettyMuchEmpty: 2 for a folder with nothing in it, 1 when only zombies
    // are left, 0 when something else is there, here free.txt.
    int emptiness;
    bool listed;
    bool remains;
  } cases[] = {
      {"C:\\Data\\Empty\\", 2, false, false},
      {"C:\\Data\\Zombies\\", 1, true, true},
      {"C:\\Data\\Mixed\\", 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    const PathObject directory(c.directory);
    EXPECT_EQ(isDirPrettyMuchEmpty(directory), c.emptiness);
    EXPECT_TRUE(FileOp::Remove(directory, 0));
    EXPECT_EQ(isZombie(directory), c.listed);
    EXPECT_EQ(Exists(directory.GetDirectory()), c.remains);
  }
  EXPECT_TRUE(Logged("deleteDir: adding C:\\Data\\Zombies to zombie list."));
  EXPECT_TRUE(Logged("deleteDir: C:\\Data\\Mixed was not empty"));
  // The three locked files, Sub and Zombies. Empty was deleted and Mixed is not listed.
  EXPECT_EQ(ZombieList.size(), 5u);
  EXPECT_TRUE(Pending().empty());
  EXPECT_FALSE(RebootRequired);
}

// The argument decides what becomes of an entry that still cannot be deleted. With true it stays a
// zombie and the call answers false; with false it is handed to the reboot and the call answers
// true.
TEST_F(FileRemovalTest, RetryingTheZombies) {
  EXPECT_TRUE(FileOp::RemoveZombieFiles(false));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "FileOp::RemoveZombieFiles: deleting files and directories...",
                            "FileOp::RemoveZombieFiles: done.",
                        }));

  machine_.WriteFile("C:\\Data\\freed.txt", "x");
  machine_.WriteFile("C:\\Data\\locked.txt", "x");
  winsim::SetFileInUse("C:\\Data\\locked.txt", FileUse::kLocked);
  ZombieMode = true;
  ZombieList.Add(PathObject("C:\\Data\\freed.txt"));
  ZombieList.Add(PathObject("C:\\Data\\locked.txt"));

  // In zombie mode what still cannot go comes back to the list.
  EXPECT_FALSE(FileOp::RemoveZombieFiles(true));
  EXPECT_FALSE(Exists("C:\\Data\\freed.txt"));
  EXPECT_EQ(ZombieList.size(), 1u);
  // The lookup ignores case, as Windows file names do.
  EXPECT_TRUE(isZombie(PathObject("c:\\data\\LOCKED.TXT")));
  EXPECT_TRUE(ZombieMode);

  // Otherwise it is scheduled for the reboot, and zombie mode is restored afterwards.
  EXPECT_TRUE(FileOp::RemoveZombieFiles(false));
  EXPECT_TRUE(ZombieList.empty());
  EXPECT_TRUE(ZombieMode);
  EXPECT_EQ(Pending(), (std::vector<std::string>{"\\??\\C:\\Data\\locked.txt > "}));
  EXPECT_TRUE(RebootRequired);
}

// A full disk when the reboot is to be asked: the file and the folder that holds it are named
// for the caller to record; a folder beside them goes at the reboot as usual.
TEST_F(FileRemovalTest, ZombiesThatCanNeitherGoNorWaitForTheRebootAreNamed) {
  machine_.WriteFile("C:\\Data\\Z\\locked.txt", "x");
  machine_.WriteFile("C:\\Data\\Zz\\other.txt", "x");
  winsim::SetFileInUse("C:\\Data\\Z\\locked.txt", FileUse::kLocked);
  winsim::SetFileInUse("C:\\Data\\Zz\\other.txt", FileUse::kLocked);
  for (const char* path :
       {"C:\\Data\\Z\\locked.txt", "C:\\Data\\Z\\", "C:\\Data\\Zz\\other.txt", "C:\\Data\\Zz\\"})
    ZombieList.Add(PathObject(path));
  // Only the first scheduling attempt fails. The list is worked through with contents before their
  // folder, so it hits Z\locked.txt, and the calls for Z, Zz\other.txt and Zz succeed.
  winsim::FailNextCall("MoveFileExA", ERROR_DISK_FULL);
  FileOp::RemoveZombieFiles(false);
  std::vector<std::string> named;
  for (const PathObject& path : UnremovedZombies) named.push_back(path.GetFullPath());
  EXPECT_EQ(named, (std::vector<std::string>{"C:\\Data\\Z\\locked.txt", "C:\\Data\\Z"}));
  EXPECT_TRUE(
      Logged("FileOp::RemoveZombieFiles: C:\\Data\\Z\\locked.txt could neither be deleted nor "
             "scheduled"));
  // Z is scheduled and named as well: the reboot cannot remove it while locked.txt is still
  // inside, so the caller has to know about it. Zz begins with the same letters but holds nothing
  // unplaced, so it is not named.
  EXPECT_EQ(Pending(),
            (std::vector<std::string>{"\\??\\C:\\Data\\Z > ", "\\??\\C:\\Data\\Zz\\other.txt > ",
                                      "\\??\\C:\\Data\\Zz > "}));
}

// An entry an earlier retry could not place keeps every folder above it, whatever the case of
// its name, and no folder whose name merely begins like one of them.
TEST_F(FileRemovalTest, AnUnremovedZombieKeepsTheFoldersAboveItOnly) {
  machine_.WriteFile("C:\\Data\\Z-x\\locked.txt", "x");
  machine_.WriteFile("C:\\Data\\Z\\free.txt", "x");
  winsim::SetFileInUse("C:\\Data\\Z-x\\locked.txt", FileUse::kLocked);
  // Stands for the result of an earlier retry, spelled in another case to show that the folders
  // above it are matched without regard to case.
  UnremovedZombies.Add(PathObject("c:\\DATA\\z-X\\LOCKED.TXT"));
  for (const char* path : {"C:\\Data\\", "C:\\Data\\Z\\", "C:\\Data\\Z-x\\"})
    ZombieList.Add(PathObject(path));
  FileOp::RemoveZombieFiles(false);
  std::vector<std::string> named;
  for (const PathObject& path : UnremovedZombies) named.push_back(path.GetFullPath());
  // Z is absent although "C:\Data\Z" is a plain text prefix of the unremoved path. The match has
  // to end at a backslash, so only Z-x and Data count as folders above it.
  EXPECT_EQ(named,
            (std::vector<std::string>{"c:\\DATA\\z-X\\LOCKED.TXT", "C:\\Data\\Z-x", "C:\\Data"}));
}

// ZombieList keeps itself sorted so that walking it once empties a folder before the folder's own
// turn comes.
TEST_F(FileRemovalTest, AZombieDirectoryComesAfterEverythingInsideIt) {
  const std::vector<std::string> paths = {
      "C:\\A\\",      "C:\\A\\f.txt",  "C:\\A\\B\\", "C:\\A\\B\\g.txt",  "C:\\A-b\\",
      "c:\\a\\Z.txt", "C:\\A\\B\\C\\", "C:\\A.txt",  "\\\\PC\\S\\x.txt", "\\\\PC\\S\\",
  };
  // The backslash ranks before all other characters here. By plain character codes "-" (2D) and
  // "." (2E) would come before "\" (5C) and put A-b and A.txt among the contents of A. Case is
  // ignored too: by codes "Z.txt" would come before "f.txt".
  const std::vector<std::string> expected = {
      "\\\\PC\\S\\x.txt", "\\\\PC\\S",    "C:\\A\\B\\C", "C:\\A\\B\\g.txt", "C:\\A\\B",
      "C:\\A\\f.txt",     "c:\\a\\Z.txt", "C:\\A",       "C:\\A-b",         "C:\\A.txt",
  };
  // Whatever order they come in.
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "as listed");
    ZombieList.clear();
    for (size_t i = 0; i < paths.size(); ++i)
      EXPECT_TRUE(ZombieList.Add(PathObject(paths[reversed ? paths.size() - 1 - i : i])));
    // The same folder in another case is already listed, so Add answers false and the order below
    // has no second entry for it.
    EXPECT_FALSE(ZombieList.Add(PathObject("c:\\a\\b\\")));
    std::vector<std::string> order;
    for (const PathObject& path : ZombieList) order.push_back(path.GetFullPath());
    EXPECT_EQ(order, expected);
    for (const std::string& path : paths) EXPECT_TRUE(isZombie(PathObject(path))) << path;
    // A path inside a listed folder is not a zombie by itself; it has to be listed.
    EXPECT_FALSE(isZombie(PathObject("C:\\A\\B\\h.txt")));
  }
}

TEST_F(FileRemovalTest, RetriedZombiesGoAtTheRebootDirectoryLast) {
  machine_.WriteFile("C:\\Data\\Z\\locked.txt", "x");
  winsim::SetFileInUse("C:\\Data\\Z\\locked.txt", FileUse::kLocked);
  ZombieMode = true;
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\Z\\locked.txt"), 0));
  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Data\\Z\\"), 0));
  ASSERT_EQ(ZombieList.size(), 2u);

  EXPECT_TRUE(FileOp::RemoveZombieFiles(false));
  // The restart works through the operations in this order, so the file must come first: with the
  // folder first, it would not be empty yet and would stay.
  EXPECT_EQ(Pending(),
            (std::vector<std::string>{"\\??\\C:\\Data\\Z\\locked.txt > ", "\\??\\C:\\Data\\Z > "}));
  winsim::RebootMachine();
  EXPECT_FALSE(Exists("C:\\Data\\Z"));
}

// Without a trailing backslash the path names a file. Both functions refuse it with a log line and
// leave the file alone.
TEST_F(FileRemovalTest, DirectoryTreesTakeDirectoriesOnly) {
  machine_.WriteFile("C:\\Data\\file.txt", "x");
  EXPECT_FALSE(RemoveEmptyDir(PathObject("C:\\Data\\file.txt"), true));
  EXPECT_FALSE(WipeOutDirectory(PathObject("C:\\Data\\file.txt")));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "RemoveEmptyDir: the parameter must be a directory!  Passed: C:\\Data\\file.txt",
                "WipeOutDirectory: the parameter must be a directory!  Passed: C:\\Data\\file.txt",
            }));
  EXPECT_TRUE(Exists("C:\\Data\\file.txt"));
}

// A folder of the suite may hold a link (a junction or symbolic link) to a folder elsewhere on
// the computer: a wipe or an emptied-folder removal takes the link, never what it leads to.
TEST_F(FileRemovalTest, ALinkedFolderGoesWithoutWhatItLeadsTo) {
  machine_.WriteFile("C:\\Data\\precious.txt", "keep");
  machine_.WriteFile("C:\\Suite\\own.txt", "x");
  machine_.WriteFile("C:\\Empty\\Linked\\placeholder.txt", "x");
  const std::string drive = machine_.Root() + "/drive_c";
  // The links are made on the host's disk with relative targets, resolved from the folder that
  // holds the link: "../Data" from Suite leads to drive_c/Data, and one level deeper it takes
  // "../../Data".
  std::filesystem::create_directory_symlink("../Data", drive + "/Suite/Data");
  std::filesystem::create_directory_symlink("../Data", drive + "/Suite/Again");
  std::filesystem::create_directory_symlink("../../Data", drive + "/Empty/Linked/Data");
  // The placeholder served only to create the folder. With it gone, the link is the one thing that
  // can keep Linked from being empty.
  std::filesystem::remove(drive + "/Empty/Linked/placeholder.txt");
  // A precondition: the simulated machine has to show the link as a reparse point, or the checks
  // below would say nothing about links.
  EXPECT_EQ(GetFileAttributesA("C:\\Suite\\Data"),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));

  // The link named itself goes alone.
  EXPECT_TRUE(WipeOutDirectory(PathObject("C:\\Suite\\Again\\")));
  EXPECT_TRUE(Logged("WipeOutDirectory: C:\\Suite\\Again is a link; removing the link only"));
  EXPECT_FALSE(std::filesystem::is_symlink(drive + "/Suite/Again"));
  // A folder that holds a link is not empty, and the link is not entered.
  EXPECT_FALSE(RemoveEmptyDir(PathObject("C:\\Empty\\"), true));
  EXPECT_TRUE(std::filesystem::is_symlink(drive + "/Empty/Linked/Data"));
  // A wipe of the folder that holds a link takes the link, not the files behind it.
  EXPECT_TRUE(WipeOutDirectory(PathObject("C:\\Suite\\")));
  EXPECT_FALSE(Exists("C:\\Suite"));
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\precious.txt"), "keep");
}

// In zombie mode a wipe and an emptied-folder sweep take each folder they find empty at once,
// keep a folder whose files stay as a zombie of its own, and take a link laid in the tree without
// what it leads to: another program's folder beside the suite.
TEST_F(FileRemovalTest, ZombieModeTakesEmptyFoldersAndKeepsThoseOfZombies) {
  machine_.WriteFile("C:\\Other\\keep.txt", "keep");
  machine_.WriteFile("C:\\Suite\\Tree\\Locked\\locked.dll", "x");
  machine_.WriteFile("C:\\Suite\\Tree\\free.txt", "x");
  std::filesystem::create_directories(machine_.Host("C:\\Suite\\Tree\\Empty"));
  std::filesystem::create_directories(machine_.Host("C:\\Suite\\Swept\\Empty\\Deeper"));
  const std::string linked = machine_.Root() + "/drive_c/Suite/Tree/Linked";
  std::filesystem::create_directory_symlink("../../Other", linked);
  winsim::SetFileInUse("C:\\Suite\\Tree\\Locked\\locked.dll", FileUse::kLocked);
  ZombieMode = true;

  // The wipe answers true although Locked and Tree are still there, because what is left has been
  // listed as zombies.
  EXPECT_TRUE(WipeOutDirectory(PathObject("C:\\Suite\\Tree\\")));
  // Swept contains nothing but nested empty folders, so with recurse they go from the inside out
  // and Swept itself follows.
  EXPECT_TRUE(RemoveEmptyDir(PathObject("C:\\Suite\\Swept\\"), true));
  EXPECT_FALSE(Exists("C:\\Suite\\Tree\\Empty"));
  EXPECT_FALSE(Exists("C:\\Suite\\Tree\\free.txt"));
  EXPECT_FALSE(std::filesystem::is_symlink(linked));
  EXPECT_FALSE(Exists("C:\\Suite\\Swept"));
  EXPECT_TRUE(Exists("C:\\Suite\\Tree\\Locked\\locked.dll"));
  for (const char* zombie :
       {"C:\\Suite\\Tree\\Locked\\locked.dll", "C:\\Suite\\Tree\\Locked\\", "C:\\Suite\\Tree\\"})
    EXPECT_TRUE(isZombie(PathObject(zombie))) << zombie;
  // The locked file and the two folders above it; the deleted folder and the link must not be
  // listed.
  EXPECT_EQ(ZombieList.size(), 3u);
  EXPECT_EQ(machine_.ReadFile("C:\\Other\\keep.txt"), "keep");
  EXPECT_TRUE(Pending().empty());
}

// A link is never an emptied folder, nor a folder to look into: named itself, the sweep leaves
// it and says so; a folder behind it is not taken for empty.
TEST_F(FileRemovalTest, ALinkToAnEmptyFolderIsNoEmptiedFolder) {
  std::filesystem::create_directories(machine_.Host("C:\\Other\\Empty"));
  std::filesystem::create_directories(machine_.Host("C:\\Suite"));
  const std::string link = machine_.Root() + "/drive_c/Suite/Linked";
  std::filesystem::create_directory_symlink("../Other/Empty", link);
  // The link is refused with and without recurse, so the flag does not change how a link is
  // treated.
  for (const bool recurse : {false, true})
    EXPECT_FALSE(RemoveEmptyDir(PathObject("C:\\Suite\\Linked\\"), recurse)) << recurse;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // An answer of 2 would let a caller remove the folder as empty. A path that passes through the
  // link gets 0 as well, although Inner does not exist behind it.
  EXPECT_EQ(isDirPrettyMuchEmpty(PathObject("C:\\Suite\\Linked\\")), 0);
  EXPECT_EQ(isDirPrettyMuchEmpty(PathObject("C:\\Suite\\Linked\\Inner\\")), 0);
  EXPECT_TRUE(Exists("C:\\Other\\Empty"));
}

// An empty folder whose way cannot be opened is not gone: the removal says it stays.
TEST_F(FileRemovalTest, AnEmptyFolderOutOfReachIsNotReportedRemoved) {
  std::filesystem::create_directories(machine_.Host("C:\\Suite\\Empty"));
  winsim::FailNextCall("NtCreateFile", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveEmptyDir(PathObject("C:\\Suite\\Empty\\"), false));
  EXPECT_TRUE(Exists("C:\\Suite\\Empty"));
  // The injected failure was used up by the first call, so the same removal now succeeds; the
  // folder had been out of reach, not missing.
  EXPECT_TRUE(RemoveEmptyDir(PathObject("C:\\Suite\\Empty\\"), false));
  EXPECT_FALSE(Exists("C:\\Suite\\Empty"));
}

// Outside zombie mode a wipe deletes what it can at once and schedules the rest: the locked file,
// then each folder above it from the inside out, so that each is empty when its turn comes at the
// restart.
TEST_F(FileRemovalTest, WipedTreeWithALockedFileIsGoneAfterTheReboot) {
  machine_.WriteFile("C:\\Data\\Tree\\a.txt", "a");
  machine_.WriteFile("C:\\Data\\Tree\\Sub\\locked.dll", "b");
  machine_.WriteFile("C:\\Data\\Tree\\Sub\\Deeper\\c.txt", "c");
  winsim::SetFileInUse("C:\\Data\\Tree\\Sub\\locked.dll", FileUse::kLocked);

  EXPECT_TRUE(WipeOutDirectory(PathObject("C:\\Data\\Tree\\")));
  EXPECT_FALSE(Exists("C:\\Data\\Tree\\a.txt"));
  EXPECT_FALSE(Exists("C:\\Data\\Tree\\Sub\\Deeper"));
  EXPECT_EQ(Pending(), (std::vector<std::string>{
                           "\\??\\C:\\Data\\Tree\\Sub\\locked.dll > ",
                           "\\??\\C:\\Data\\Tree\\Sub > ",
                           "\\??\\C:\\Data\\Tree > ",
                       }));
  winsim::RebootMachine();
  EXPECT_FALSE(Exists("C:\\Data\\Tree"));
}

TEST_F(FileRemovalTest, EmptyDirectoryOfZombies) {
  machine_.WriteFile("C:\\Data\\Z\\Sub\\z.txt", "x");
  machine_.WriteFile("C:\\Data\\Z\\y.txt", "y");
  machine_.WriteFile("C:\\Data\\Other\\o.txt", "o");
  ZombieList.Add(PathObject("C:\\Data\\Z\\Sub\\z.txt"));
  ZombieList.Add(PathObject("C:\\Data\\Z\\y.txt"));

  // Without recurse a sub-directory must itself be a zombie.
  EXPECT_FALSE(RemoveEmptyDir(PathObject("C:\\Data\\Z\\"), false));
  // o.txt is no zombie, so the folder is kept, and a refusal must not schedule anything either.
  EXPECT_FALSE(RemoveEmptyDir(PathObject("C:\\Data\\Other\\"), true));
  EXPECT_TRUE(Pending().empty());

  // A file that is no zombie keeps its directory, yet the emptied sub-directory beside it goes.
  machine_.WriteFile("C:\\Data\\Other\\Sub\\s.txt", "s");
  ZombieList.Add(PathObject("C:\\Data\\Other\\Sub\\s.txt"));
  winsim::SetFileInUse("C:\\Data\\Other\\Sub\\s.txt", FileUse::kLocked);
  ZombieMode = true;
  EXPECT_FALSE(RemoveEmptyDir(PathObject("C:\\Data\\Other\\"), true));
  // The sweep handles Sub on its own: its locked file is a zombie, so Sub becomes one too,
  // although o.txt makes the call for the parent answer false.
  EXPECT_TRUE(isZombie(PathObject("C:\\Data\\Other\\Sub\\")));
  EXPECT_FALSE(isZombie(PathObject("C:\\Data\\Other\\")));

  // With recurse, Sub is dealt with first and listed; Z then holds only zombies and is listed as
  // well. The same call without recurse was refused above because Sub was not yet on the list.
  EXPECT_TRUE(RemoveEmptyDir(PathObject("C:\\Data\\Z\\"), true));
  EXPECT_TRUE(isZombie(PathObject("C:\\Data\\Z\\Sub\\")));
  EXPECT_TRUE(isZombie(PathObject("C:\\Data\\Z\\")));
  EXPECT_TRUE(Exists("C:\\Data\\Other\\o.txt"));
}

}  // namespace

/*
 * Exercises the work a simulated Windows machine puts off until its restart: delayed moves and
 * deletions, the wininit.ini of the 9x family, and the RunOnce registry values. A test prepares
 * files and registry values on machine_, schedules operations through MoveFileExA or writes the
 * data by hand, and in most cases then calls winsim::RebootMachine. What is scheduled lives in the
 * machine's own registry and files, so the outcome is read back from there and from the journal.
 * The Windows version has to be set before anything is scheduled, because it decides which
 * mechanism applies.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Files.h"
#include "winsim/Journal.h"
#include "winsim/Reboot.h"

namespace {

using winsim::FileUse;
using namespace winsim::testing;

class RebootTest : public MachineFixture {
 protected:
  // Returns the raw bytes, embedded NULs included, so that the exact layout of the list can be
  // compared. An empty result is how the tests recognise that nothing is scheduled.
  std::string Pending(DWORD* type = nullptr) {
    return RegistryValueBytes(HKEY_LOCAL_MACHINE, kSessionManager, "PendingFileRenameOperations",
                              type);
  }
  bool IsDirectory(const std::string& path) {
    return std::filesystem::is_directory(machine_.Host(path));
  }
};

// The list holds pairs of strings, source then destination, and new pairs go behind those already
// there. A deletion is a pair with an empty destination, so its source is followed by two NULs.
TEST_F(RebootTest, DelayedMovesAreRecordedAsWindowsKeepsThem) {
  machine_.WriteFile("C:\\Data\\old.dll", "old");
  machine_.WriteFile("C:\\Data\\new.tmp", "new");
  // What another program scheduled before stays first.
  const std::string earlier("\\??\\C:\\Other\\x.txt\0\0", 20);
  // The 20 bytes of the earlier pair are 18 of path, its NUL and the NUL of the empty destination.
  // The NUL added here ends the whole list, so appending has to put new pairs before it, or
  // readers would stop at the old end.
  WriteRegistryValue(HKEY_LOCAL_MACHINE, kSessionManager, "PendingFileRenameOperations",
                     REG_MULTI_SZ, earlier + '\0');

  // The record keeps the name as the caller spelled it, not as the file is spelled on disk; just
  // the drive letter is raised to upper case.
  ASSERT_TRUE(MoveFileExA("c:\\data\\OLD.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // The destination is the file the previous pair deletes, so the two pairs depend on their order.
  // MOVEFILE_REPLACE_EXISTING survives in the list as the "!" before the destination.
  ASSERT_TRUE(MoveFileExA("C:\\Data\\new.tmp", "C:\\Data\\old.dll",
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  // The source need not exist yet; a relative name is made full.
  ASSERT_TRUE(MoveFileExA("Later\\a.txt", "C:\\Data\\b.txt", MOVEFILE_DELAY_UNTIL_REBOOT));

  DWORD type = REG_NONE;
  const std::string expected = earlier + std::string("\\??\\C:\\data\\OLD.dll\0\0", 21) +
                               std::string("\\??\\C:\\Data\\new.tmp\0", 20) +
                               std::string("!\\??\\C:\\Data\\old.dll\0", 21) +
                               std::string("\\??\\C:\\Later\\a.txt\0", 19) +
                               std::string("\\??\\C:\\Data\\b.txt\0", 18) + '\0';
  EXPECT_EQ(Pending(&type), expected);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  // Nothing happens before the restart.
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\old.dll"), "old");
  EXPECT_TRUE(machine_.FileExists("C:\\Data\\new.tmp"));
}

// A refused call must leave no trace in the list, since a half-written pair would shift source and
// destination for everything behind it.
TEST_F(RebootTest, DelayedMoveRefusals) {
  EXPECT_FALSE(
      MoveFileExA("C:\\a.txt", "C:\\b.txt", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Wildcards are not valid in a name, and this is noticed when the call is made, not at the
  // restart.
  EXPECT_FALSE(MoveFileExA("C:\\a?.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(Pending(), "");

  // The 9x family has no delayed moves at all.
  SetWindows(machine_, "98");
  // The file is there, so the failure below cannot come from a missing source.
  machine_.WriteFile("C:\\a.txt", "a");
  EXPECT_FALSE(MoveFileExA("C:\\a.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_EQ(Pending(), "");
  EXPECT_TRUE(machine_.FileExists("C:\\a.txt"));
}

TEST_F(RebootTest, RestartRunsThePendingOperationsInOrder) {
  machine_.WriteFile("C:\\Data\\deleted.txt", "x");
  // Writing a file and removing it again leaves its folder behind, empty. A delayed deletion
  // removes a folder just when it is empty.
  machine_.WriteFile("C:\\Data\\Empty\\.keep", "");
  std::filesystem::remove(machine_.Host("C:\\Data\\Empty\\.keep"));
  machine_.WriteFile("C:\\Data\\locked.dll", "old");
  machine_.WriteFile("C:\\Data\\new.tmp", "new");
  machine_.WriteFile("C:\\Data\\kept.dll", "kept");
  machine_.WriteFile("C:\\Data\\other.tmp", "other");
  machine_.WriteFile("C:\\Data\\moved.tmp", "moved");
  // The lock stands for a file that cannot be replaced while Windows runs, which is the usual
  // reason for a delayed move.
  winsim::SetFileInUse("C:\\Data\\locked.dll", FileUse::kLocked);

  ASSERT_TRUE(MoveFileExA("C:\\Data\\deleted.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA("C:\\Data\\Empty", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA("C:\\Data\\new.tmp", "C:\\Data\\locked.dll",
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  // Without MOVEFILE_REPLACE_EXISTING an existing destination is left alone.
  ASSERT_TRUE(
      MoveFileExA("C:\\Data\\other.tmp", "C:\\Data\\kept.dll", MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(
      MoveFileExA("C:\\Data\\moved.tmp", "C:\\Data\\fresh.dll", MOVEFILE_DELAY_UNTIL_REBOOT));

  // The list is worked through from front to back. The refused move to kept.dll sits before the
  // one to fresh.dll, so the checks below also show that one failure does not stop the rest.
  winsim::RebootMachine();

  EXPECT_FALSE(machine_.FileExists("C:\\Data\\deleted.txt"));
  EXPECT_FALSE(machine_.FileExists("C:\\Data\\Empty"));
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\locked.dll"), "new");
  EXPECT_FALSE(machine_.FileExists("C:\\Data\\new.tmp"));
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\kept.dll"), "kept");
  // A move that is refused keeps its source as well as its destination.
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\other.tmp"), "other");
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\fresh.dll"), "moved");
  EXPECT_EQ(Pending(), "");
  // The restart ends every use of the file, which is why new.tmp could take its place.
  EXPECT_EQ(winsim::FileInUse("C:\\Data\\locked.dll"), FileUse::kFree);
  EXPECT_EQ(winsim::JournalEntries("Reboot").size(), 1u);
}

// A folder on the way of a scheduled deletion exchanged for a link before the restart: the
// deletion is refused with one journal entry, and what lies behind the link stays. A folder that
// holds anything stays as RemoveDirectory leaves it.
TEST_F(RebootTest, ALinkLaidOnTheWayBeforeTheRestartLeadsNowhere) {
  machine_.WriteFile("C:\\Suite\\Sub\\own.dll", "own");
  machine_.WriteFile("C:\\Suite\\Full\\kept.txt", "kept");
  machine_.WriteFile("C:\\Other\\own.dll", "other");
  machine_.WriteFile("C:\\Other\\Deep\\own.dll", "other");
  // Sub\Deep\own.dll does not exist under Suite; after the exchange that path would reach the file
  // in Other through the link. Sub itself comes after the paths inside it, so the link is still in
  // place when they are tried.
  for (const char* path : {"C:\\Suite\\Sub\\own.dll", "C:\\Suite\\Sub\\Deep\\own.dll",
                           "C:\\Suite\\Sub", "C:\\Suite\\Full"})
    ASSERT_TRUE(MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) << path;
  // The exchange happens on the host's file system, behind the simulation's back. The real folder
  // is renamed out of the way, because the link needs its name.
  const std::string sub = machine_.Host("C:\\Suite\\Sub");
  std::filesystem::rename(sub, sub + ".moved");
  std::filesystem::create_directory_symlink(machine_.Host("C:\\Other"), sub);

  winsim::RebootMachine();

  EXPECT_EQ(machine_.ReadFile("C:\\Other\\own.dll"), "other");
  EXPECT_EQ(machine_.ReadFile("C:\\Other\\Deep\\own.dll"), "other");
  EXPECT_EQ(machine_.ReadFile("C:\\Suite\\Full\\kept.txt"), "kept");
  // The link itself, named by the last deletion, goes as the link.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(sub)));
  // Exactly two entries are expected: neither removing the link itself nor leaving the filled
  // folder Full in place adds one.
  std::vector<std::string> refused;
  for (const auto& entry : winsim::JournalEntries("PendingFileRenameOperations"))
    refused.push_back(entry.value("path", "") + ": " + entry.value("refused", ""));
  EXPECT_EQ(refused,
            (std::vector<std::string>{"C:\\Suite\\Sub\\own.dll: a link on the way",
                                      "C:\\Suite\\Sub\\Deep\\own.dll: a link on the way"}));
  // Refused operations are dropped with the rest, so they are not tried again at the next restart.
  EXPECT_EQ(Pending(), "");
}

TEST_F(RebootTest, RestartOfThe9xFamilyRunsWininit) {
  SetWindows(machine_, "ME");
  machine_.WriteFile("C:\\Data\\gone1.txt", "1");
  machine_.WriteFile("C:\\Data\\gone2.txt", "2");
  machine_.WriteFile("C:\\Data\\stays.txt", "s");
  machine_.WriteFile("C:\\Data\\driver.drv", "old");
  machine_.WriteFile("C:\\Data\\driver.tmp", "new");
  winsim::SetFileInUse("C:\\Data\\driver.drv", FileUse::kDeleteDenied);
  // Entries read destination=source, and NUL as destination deletes. Just the [Rename] section
  // counts: if [Other] were obeyed, stays.txt would end up holding "1", and if the line behind the
  // semicolon were, it would be gone. NUL occurs twice, so the section cannot be read into a map
  // with unique keys.
  const std::string wininit =
      "[Other]\r\nC:\\Data\\stays.txt=C:\\Data\\gone1.txt\r\n"
      "[Rename]\r\nNUL=C:\\Data\\gone1.txt\r\n; NUL=C:\\Data\\stays.txt\r\n"
      "NUL=C:\\Data\\gone2.txt\r\nC:\\Data\\driver.drv=C:\\Data\\driver.tmp\r\n";
  machine_.WriteFile("C:\\WINDOWS\\wininit.ini", wininit);

  winsim::RebootMachine();

  EXPECT_FALSE(machine_.FileExists("C:\\Data\\gone1.txt"));
  EXPECT_FALSE(machine_.FileExists("C:\\Data\\gone2.txt"));
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\stays.txt"), "s");
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\driver.drv"), "new");
  EXPECT_FALSE(machine_.FileExists("C:\\Data\\driver.tmp"));
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\wininit.ini"));
  // The file is renamed with its content unchanged, so a second restart finds no wininit.ini to
  // run.
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\wininit.bak"), wininit);
}

TEST_F(RebootTest, RunOnceValuesAreJournaledAndCleared) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRunOnce, "CvnTmpDelBat",
                    "C:\\WINDOWS\\command.com /C \"C:\\WINDOWS\\Temp\\unsttmp0.bat\"");
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRunOnce, "Second", "setup.exe /finish");

  winsim::RebootMachine();

  // Without a name the journal returns the entries of all calls, in order: the restart first, then
  // one per RunOnce value. The count is asserted first because the lines below index into the
  // result.
  const auto entries = winsim::JournalEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["call"], "Reboot");
  EXPECT_EQ(entries[1]["call"], "RunOnce");
  EXPECT_EQ(entries[1]["name"], "CvnTmpDelBat");
  EXPECT_EQ(entries[1]["command"],
            "C:\\WINDOWS\\command.com /C \"C:\\WINDOWS\\Temp\\unsttmp0.bat\"");
  EXPECT_EQ(entries[2]["name"], "Second");
  EXPECT_EQ(entries[2]["command"], "setup.exe /finish");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kRunOnce, "CvnTmpDelBat"), "");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kRunOnce, "Second"), "");
  // The values go, but their key stays for later programs to write to.
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kRunOnce));
}

}  // namespace

/*
 * Asks for system folders by numeric code on a simulated machine and compares each answer with the
 * path expected of that Windows release. A test arranges the running Windows, the registry or the
 * files first, then builds a SystemPath, and several go on to take the log lines to see whether
 * anything was reported. A folder that cannot be found gives an empty path and no log line, while
 * an invalid code logs one. Paths built with the constructor show the machine as it is now; those
 * from OfRun keep their first answer until RemovalGuard::Reset.
 */
#include <climits>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "RunningWindows.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "removal/RemovalGuard.h"
#include "common/SystemPath.h"
#include "winsim/Failures.h"
#include "winsim/Paths.h"

namespace {

using namespace winsim::testing;

// Used under HKEY_CURRENT_USER for one user's folders and under HKEY_LOCAL_MACHINE for common
// ones, such as Common Programs.
const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Lies under HKEY_USERS; Windows 98 takes its all-users Desktop and Programs from here.
const char kDefaultShellFolders[] =
    ".DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class SystemPathTest : public LoggedMachineFixture {
 protected:
  // Builds a new path on each call, so a changed registry value shows at once, unlike with OfRun.
  static std::string Full(int code, bool allUsers = true) {
    return SystemPath(code, allUsers).GetFullPath();
  }

  static void DeleteValue(HKEY root, const char* key, const char* name) {
    HKEY opened = nullptr;
    // A failed ASSERT leaves only this helper, which has to return void for it; the calling test
    // goes on.
    ASSERT_EQ(RegOpenKeyExA(root, key, 0, KEY_ALL_ACCESS, &opened), ERROR_SUCCESS) << key;
    RegDeleteValueA(opened, name);
    RegCloseKey(opened);
  }
};

// The folders a run remembers stay as it found them until the next run starts (the removal
// guard's reset), which finds them on the machine again.
TEST_F(SystemPathTest, TheRunsFoldersAreAskedAgainByTheNextRun) {
  // An earlier test in the same process may already have asked for code 3, so the memory is
  // emptied before the first folder is written.
  RemovalGuard::Reset();
  WriteRegistryText(HKEY_CURRENT_USER, kShellFolders, "Desktop", "C:\\First\\Desktop");
  EXPECT_EQ(SystemPath::OfRun(3, false).GetDirectory(), "C:\\First\\Desktop");
  WriteRegistryText(HKEY_CURRENT_USER, kShellFolders, "Desktop", "C:\\Second\\Desktop");
  // The registry already names C:\Second, yet the run keeps C:\First; the freshly built path after
  // it proves that the change did arrive.
  EXPECT_EQ(SystemPath::OfRun(3, false).GetDirectory(), "C:\\First\\Desktop");
  EXPECT_EQ(Full(3, false), "C:\\Second\\Desktop");
  RemovalGuard::Reset();
  EXPECT_EQ(SystemPath::OfRun(3, false).GetDirectory(), "C:\\Second\\Desktop");
}

TEST_F(SystemPathTest, EveryCodeOnXPNT4And98) {
  const char* const systems[] = {"XP", "NT4", "98"};
  // Code 12 chooses the driver version folder by system, 3 on XP and 2 on NT 4, while codes 25 and
  // 26 name 3 and 2 outright. Windows 98 has no spool tree, so codes 11, 12, 13, 16 and 17 all
  // give its SYSTEM folder. Codes 0, 2, 10 and 28 depend on the program or the current directory
  // and have a test of their own.
  const struct {
    int code;
    bool allUsers;
    const char* expected[3];  // per system, in that order
  } cases[] = {
      {1,
       true,
       {"C:\\Program Files\\Common Files", "C:\\Program Files\\Common Files",
        "C:\\Program Files\\Common Files"}},
      {3,
       false,
       {"C:\\Documents and Settings\\Anna\\Desktop", "C:\\WINNT\\Profiles\\Anna\\Desktop",
        "C:\\WINDOWS\\Desktop"}},
      {3,
       true,
       {"C:\\Documents and Settings\\All Users\\Desktop", "C:\\WINNT\\Profiles\\All Users\\Desktop",
        "C:\\WINDOWS\\Desktop"}},
      {4,
       true,
       {"C:\\WINDOWS\\Driver Cache\\i386\\driver.CAB", "C:\\WINNT\\Driver Cache\\i386\\driver.CAB",
        "C:\\WINDOWS\\Driver Cache\\i386\\driver.CAB"}},
      {5,
       true,
       {"C:\\WINDOWS\\Driver Cache\\i386", "C:\\WINNT\\Driver Cache\\i386",
        "C:\\WINDOWS\\Driver Cache\\i386"}},
      {6,
       true,
       {"C:\\WINDOWS\\Driver Cache\\i386", "C:\\WINNT\\Driver Cache\\i386",
        "C:\\WINDOWS\\Driver Cache\\i386"}},
      {7,
       true,
       {"C:\\WINDOWS\\Driver Cache\\amd64", "C:\\WINNT\\Driver Cache\\amd64",
        "C:\\WINDOWS\\Driver Cache\\amd64"}},
      {8,
       true,
       {"C:\\WINDOWS\\Driver Cache\\x64", "C:\\WINNT\\Driver Cache\\x64",
        "C:\\WINDOWS\\Driver Cache\\x64"}},
      {9, true, {"C:\\WINDOWS\\Fonts", "C:\\WINNT\\Fonts", "C:\\WINDOWS\\Fonts"}},
      {11,
       true,
       {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86",
        "C:\\WINNT\\system32\\spool\\drivers\\w32x86", "C:\\WINDOWS\\SYSTEM"}},
      {12,
       true,
       {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3",
        "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2", "C:\\WINDOWS\\SYSTEM"}},
      {13,
       true,
       {"C:\\WINDOWS\\system32\\spool\\prtprocs\\w32x86",
        "C:\\WINNT\\system32\\spool\\prtprocs\\w32x86", "C:\\WINDOWS\\SYSTEM"}},
      {14, true, {"C:\\Program Files", "C:\\Program Files", "C:\\Program Files"}},
      {15,
       true,
       {"C:\\Documents and Settings\\Anna\\SendTo", "C:\\WINNT\\Profiles\\Anna\\SendTo",
        "C:\\WINDOWS\\SendTo"}},
      {16,
       true,
       {"C:\\WINDOWS\\system32\\spool", "C:\\WINNT\\system32\\spool", "C:\\WINDOWS\\SYSTEM"}},
      {17,
       true,
       {"C:\\WINDOWS\\system32\\spool\\drivers", "C:\\WINNT\\system32\\spool\\drivers",
        "C:\\WINDOWS\\SYSTEM"}},
      {18,
       false,
       {"C:\\Documents and Settings\\Anna\\Start Menu\\Programs",
        "C:\\WINNT\\Profiles\\Anna\\Start Menu\\Programs", "C:\\WINDOWS\\Start Menu\\Programs"}},
      {18,
       true,
       {"C:\\Documents and Settings\\All Users\\Start Menu\\Programs",
        "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs",
        "C:\\WINDOWS\\Start Menu\\Programs"}},
      {19, true, {"C:\\WINDOWS\\system32", "C:\\WINNT\\system32", "C:\\WINDOWS\\SYSTEM"}},
      {20, true, {"C:\\WINDOWS\\Inf", "C:\\WINNT\\Inf", "C:\\WINDOWS\\Inf"}},
      {21, true, {"C:", "C:", "C:"}},
      {22, true, {"C:\\WINDOWS\\Temp", "C:\\WINNT\\Temp", "C:\\WINDOWS\\Temp"}},
      {23, true, {"C:\\WINDOWS", "C:\\WINNT", "C:\\WINDOWS"}},
      {24,
       true,
       {"C:\\WINDOWS\\system32\\spool\\drivers\\Win40\\0",
        "C:\\WINNT\\system32\\spool\\drivers\\Win40\\0", "C:\\WINDOWS\\Win40\\0"}},
      {25,
       true,
       {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3",
        "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3", "C:\\WINDOWS\\SYSTEM\\3"}},
      {26,
       true,
       {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2",
        "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2", "C:\\WINDOWS\\SYSTEM\\2"}},
      // NT 4 and the 9x family keep no common application data.
      {27, true, {"C:\\Documents and Settings\\All Users\\Application Data", "", ""}},
      {29,
       true,
       {"C:\\Documents and Settings\\Anna\\My Documents", "C:\\WINNT\\Profiles\\Anna\\Personal",
        "C:\\My Documents"}},
  };
  // The outer loop goes over the systems, so the machine is switched three times rather than once
  // per case; the same index then picks the column of expected paths.
  for (size_t system = 0; system < 3; ++system) {
    SetRunningWindows(machine_, systems[system]);
    for (const auto& c : cases)
      EXPECT_EQ(Full(c.code, c.allUsers), c.expected[system])
          << systems[system] << " code " << c.code << (c.allUsers ? " all users" : "");
  }
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(SystemPathTest, ProgramAndCurrentDirectories) {
  // The test program lies outside the machine: its folder is the root of drive Z:, which has no
  // parent to climb to. (A program deeper on a drive: see the system-variable tests.)
  for (const char* windows : {"XP", "98"}) {
    SetRunningWindows(machine_, windows);
    EXPECT_EQ(Full(10), "Z:") << windows;
    EXPECT_EQ(Full(0), "Z:") << windows;
    EXPECT_EQ(Full(28), "Z:") << windows;
  }
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS\\Temp"));
  EXPECT_EQ(Full(2), "C:\\WINDOWS\\Temp");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  EXPECT_EQ(Full(2), "C:");
}

TEST_F(SystemPathTest, SixtyFourBitWindowsUsesItsDriverCacheAndThe32BitProgramFiles) {
  for (const char* windows : {"XP", "2003"}) {
    SetRunningWindows(machine_, windows, true);
    // Code 5 follows the width of Windows: the same XP gives i386 in its 32-bit form.
    EXPECT_EQ(Full(5), "C:\\WINDOWS\\Driver Cache\\x64") << windows;
    // Detected as Server 2003 (XP x64 is built on it): the driver version 3 folder.
    EXPECT_EQ(Full(12), "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3") << windows;
    EXPECT_EQ(Full(14), "C:\\Program Files (x86)") << windows;
    EXPECT_EQ(Full(1), "C:\\Program Files (x86)\\Common Files") << windows;
  }
}

TEST_F(SystemPathTest, DriverCabinetTakesTheFirstThatExists) {
  const char kX64[] = "C:\\WINDOWS\\Driver Cache\\x64\\driver.CAB";
  const char kAmd64[] = "C:\\WINDOWS\\Driver Cache\\amd64\\driver.CAB";
  const char kI386[] = "C:\\WINDOWS\\Driver Cache\\i386\\driver.CAB";
  // On 64-bit Windows the cabinet in the i386 folder goes by another name, driver32.CAB, so a
  // driver.CAB lying there is not taken for it.
  const char kI386Only32[] = "C:\\WINDOWS\\Driver Cache\\i386\\driver32.CAB";
  const struct {
    bool is64;
    std::vector<const char*> files;
    const char* cabinet;
  } cases[] = {
      {true, {kX64, kAmd64}, kX64},
      {true, {kAmd64}, kAmd64},
      {true, {kAmd64, kI386Only32}, kAmd64},
      // Neither 64-bit cabinet: the 32-bit one, whether it exists or not.
      {true, {kI386Only32}, kI386Only32},
      {true, {}, kI386Only32},
      {true, {kI386}, kI386Only32},
      // 32-bit Windows looks no further than its own cache.
      {false, {kX64, kI386Only32}, kI386},
  };
  for (const auto& c : cases) {
    // Cabinets of the case before must go: the x64 one from the first case would otherwise win in
    // the second, which expects amd64.
    std::filesystem::remove_all(machine_.Host("C:\\WINDOWS\\Driver Cache"));
    SetRunningWindows(machine_, "XP", c.is64);
    for (const char* file : c.files) machine_.WriteFile(file, "cab");
    std::string label = c.is64 ? "64-bit:" : "32-bit:";
    for (const char* file : c.files) label += std::string(" ") + file;
    const SystemPath cabinet(4, false);
    EXPECT_EQ(cabinet.GetFullPath(), c.cabinet) << label;
  }
  // A directory named like the cabinet counts as the cabinet.
  std::filesystem::remove_all(machine_.Host("C:\\WINDOWS\\Driver Cache"));
  SetRunningWindows(machine_, "XP", true);
  std::filesystem::create_directories(machine_.Host(kAmd64));
  EXPECT_EQ(Full(4), kAmd64);
}

TEST_F(SystemPathTest, AllUsersFoldersOn9xAreTheDefaultUsers) {
  SetRunningWindows(machine_, "98");
  // The two values need paths of their own. In the 98 column of the big table, codes 3 and 18 give
  // the same folder with and without all users, which could not show which key was read.
  WriteRegistryText(HKEY_USERS, kDefaultShellFolders, "Desktop", "C:\\Default\\Desktop");
  WriteRegistryText(HKEY_USERS, kDefaultShellFolders, "Programs", "C:\\Default\\Programs");
  EXPECT_EQ(Full(3, true), "C:\\Default\\Desktop");
  EXPECT_EQ(Full(18, true), "C:\\Default\\Programs");
  EXPECT_EQ(Full(3, false), "C:\\WINDOWS\\Desktop");
  EXPECT_EQ(Full(18, false), "C:\\WINDOWS\\Start Menu\\Programs");
}

TEST_F(SystemPathTest, MissingFoldersGiveEmptyPathsWithoutALogLine) {
  DeleteValue(HKEY_CURRENT_USER, kShellFolders, "Personal");
  DeleteValue(HKEY_CURRENT_USER, kShellFolders, "Desktop");
  DeleteValue(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs");
  DeleteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
              "ProgramFilesDir");
  // Each pair depends on one deleted value: 29 on Personal, 3 on the user's Desktop, 18 on Common
  // Programs and 14 on ProgramFilesDir.
  for (const auto& [code, allUsers] :
       {std::pair{29, true}, std::pair{3, false}, std::pair{18, true}, std::pair{14, true}}) {
    const SystemPath path(code, allUsers);
    EXPECT_FALSE(path.HasDirectory()) << code;
    EXPECT_FALSE(path.HasFileName()) << code;
  }
  // Code 11 asks the printer API rather than the registry, so its failure has to be provoked in
  // the call itself.
  winsim::FailNextCall("GetPrinterDriverDirectoryA", ERROR_ACCESS_DENIED);
  EXPECT_EQ(Full(11), "");
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(SystemPathTest, InvalidCodesLogAndGiveAnEmptyPath) {
  // 29 is the highest valid code, so 30 is the first one past the end; the negative codes cover
  // the other side.
  for (int code : {30, 31, -1, INT_MIN}) {
    const SystemPath path(code, true);
    EXPECT_FALSE(path.HasDirectory()) << code;
    EXPECT_FALSE(path.HasFileName()) << code;
    // Taking the lines also removes them, so each round sees only the line of its own code and a
    // second line would fail the comparison.
    EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"SystemPath::ctor: invalid path code " +
                                                       std::to_string(code)});
  }
  EXPECT_EQ(SystemPath().GetFullPath(), "");
  EXPECT_TRUE(TakeLogLines().empty());
}

}  // namespace

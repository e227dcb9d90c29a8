#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "common/system/Launcher.h"
#include "common/system/Mutex.h"
#include "common/system/SystemControl.h"
#include "winsim/Clock.h"
#include "winsim/Journal.h"
#include "winsim/Processes.h"

namespace {

using winsim::testing::MachineFixture;
using winsim::testing::SetWindows;

class LauncherTest : public MachineFixture {
 protected:
  nlohmann::json LastStart(const char* call = "CreateProcess") {
    const auto entries = winsim::JournalEntries(call);
    return entries.empty() ? nlohmann::json() : entries.back();
  }
};

TEST_F(LauncherTest, CommandLinesThatCannotStart) {
  EXPECT_EQ(LaunchProgramNoWait("", false, nullptr, 0, 0),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LaunchProgramNoWait("   ", false, nullptr, 0, 0),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
}

TEST_F(LauncherTest, BatchFilesRunThroughTheCommandInterpreter) {
  const struct {
    const char* windows;
    const char* commandLine;
    const char* interpreterLine;
  } cases[] = {
      {"XP", "C:\\Tools\\clean.bat /all",
       "C:\\WINDOWS\\system32\\cmd.exe /C \"C:\\Tools\\clean.bat /all\""},
      {"XP", "\"C:\\My Tools\\Clean.Bat\" x",
       "C:\\WINDOWS\\system32\\cmd.exe /C \"\"C:\\My Tools\\Clean.Bat\" x\""},
      {"98", "C:\\Tools\\clean.bat", "C:\\WINDOWS\\Command.com /C C:\\Tools\\clean.bat"},
  };
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    winsim::SetProgramOutcome("clean.bat", 3);
    DWORD exitCode = 0;
    // A batch file is waited for even when the caller does not ask for it.
    Launcher launcher;
    DWORD errorCode = 99;
    launcher.LaunchProgram(c.commandLine, false, false, false, nullptr, 0, 0, errorCode, exitCode,
                           false);
    EXPECT_EQ(errorCode, 0u) << c.commandLine;
    EXPECT_EQ(exitCode, 3u) << c.commandLine;
    EXPECT_EQ(LastStart("system")["commandLine"], c.interpreterLine) << c.commandLine;
  }
}

TEST_F(LauncherTest, ProgramsStartWithTheirShowCommandFlagsAndDirectory) {
  machine_.WriteFile("C:\\Tools\\readme.txt", "");
  EXPECT_EQ(
      LaunchProgramNoWait("C:\\Tools\\tool.exe -q", true, nullptr, 0,
                          CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS | DETACHED_PROCESS),
      0u);
  nlohmann::json start = LastStart();
  EXPECT_EQ(start["commandLine"], "C:\\Tools\\tool.exe -q");
  EXPECT_EQ(start["creationFlags"], 0x228);
  EXPECT_EQ(start["showCommand"], SW_SHOWNA);
  EXPECT_EQ(start["startupFlags"], STARTF_USESHOWWINDOW | STARTF_USEPOSITION);
  EXPECT_EQ(start["directory"], "C:\\Tools");
  // The caller's directory comes back afterwards.
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_STREQ(current, "C:\\");

  // Without a directory part the current directory stays.
  LaunchProgramNoWait("tool.exe", true, nullptr, SW_SHOW, 0);
  EXPECT_EQ(LastStart()["directory"], "C:\\");
  EXPECT_EQ(LastStart()["showCommand"], SW_SHOW);
}

TEST_F(LauncherTest, WaitingReturnsTheExitCode) {
  winsim::SetProgramOutcome("setup.exe", 1603);
  DWORD exitCode = 0;
  EXPECT_EQ(LaunchProgramAndWait("C:\\setup.exe", false, exitCode, false, nullptr, 0, 0, false),
            0u);
  EXPECT_EQ(exitCode, 1603u);
}

TEST_F(LauncherTest, APumpingWaitTicksOncePerSecond) {
  struct CountingLauncher : Launcher {
    int ticks = 0;
    void onWaitTick() override { ++ticks; }
  } launcher;
  winsim::SetManualClock(true);
  winsim::SetProgramOutcome("slow.exe", 0, 3500);
  DWORD errorCode = 1;
  DWORD exitCode = 1;
  launcher.LaunchProgram("C:\\slow.exe", true, true, false, nullptr, 0, 0, errorCode, exitCode,
                         false);
  EXPECT_EQ(errorCode, 0u);
  EXPECT_EQ(launcher.ticks, 3);
}

TEST_F(LauncherTest, LimitedTokenOnlyFromXPOn) {
  const struct {
    const char* windows;
    bool token;
  } cases[] = {{"2000", false}, {"XP", true}, {"Vista", true}};
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    HANDLE token = GetLimitedUserToken();
    EXPECT_EQ(token != nullptr, c.token) << c.windows;
    if (!token) continue;
    LaunchProgramNoWait("C:\\tool.exe", false, token, 0, 0);
    EXPECT_EQ(LastStart()["token"], "SaferNormalUser") << c.windows;
    CloseHandle(token);
  }
}

TEST_F(LauncherTest, MutexNamesAreGlobalFrom2000On) {
  const struct {
    const char* windows;
    const char* otherName;  // what another program must open to see it
  } cases[] = {{"98", "Single"}, {"NT4", "Single"}, {"XP", "Global\\Single"}};
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    Mutex first("Single");
    EXPECT_FALSE(first.AlreadyExisted()) << c.windows;
    Mutex second("Single");
    EXPECT_TRUE(second.AlreadyExisted()) << c.windows;
    HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, c.otherName);
    EXPECT_NE(other, nullptr) << c.windows;
    if (other) CloseHandle(other);
  }
}

TEST_F(LauncherTest, AdministratorCheckAndReboot) {
  const struct {
    const char* windows;
    bool admin;
    bool expected;
  } cases[] = {{"XP", true, true}, {"XP", false, false}, {"98", false, true}};
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    machine_.SetFacts({{"isAdmin", c.admin}});
    EXPECT_EQ(IsUserAdmin(), c.expected) << c.windows << " " << c.admin;
  }
  SetWindows(machine_, "XP");
  RebootComputer();
  const auto reboots = winsim::JournalEntries("ExitWindowsEx");
  ASSERT_EQ(reboots.size(), 1u);
  EXPECT_EQ(reboots[0]["flags"], EWX_FORCE | EWX_REBOOT);
}

}  // namespace

/*
 * Tests starting programs, named mutexes, the administrator check, limited tokens, rebooting and
 * WinHelp on a simulated machine. A test sets the Windows version, the outcome of a program or a
 * call that is to fail, then makes the call and checks its result, the log and the journal in
 * which the machine records starts and reboots. Waits that pump messages run on a manual clock and
 * take their messages from two global lists through hooks. Those hooks are set outside the
 * fixture, so the teardown takes them out again.
 */
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/system/Launcher.h"
#include "common/system/Mutex.h"
#include "common/system/SystemControl.h"
#include "winsim/Clock.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/MessagePump.h"
#include "winsim/Processes.h"

namespace {

using winsim::testing::LoggedMachineFixture;
using winsim::testing::SetWindows;

class LauncherTest : public LoggedMachineFixture {
 protected:
  void TearDown() override {
    // Done here and not at the end of a test, so that it also happens when a failed assertion ends
    // the test early.
    winsim::SetMessagePump(nullptr, nullptr);
    LoggedMachineFixture::TearDown();
  }

  // Gives a null value when the journal has no such entry. Looking up a key in it gives null
  // again, so a comparison fails instead of crashing.
  nlohmann::json LastStart(const char* call = "CreateProcess") {
    const auto entries = winsim::JournalEntries(call);
    return entries.empty() ? nlohmann::json() : entries.back();
  }
};

TEST_F(LauncherTest, CommandLinesThatCannotStart) {
  EXPECT_EQ(LaunchProgramNoWait("", false, nullptr, 0, 0),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Blanks alone are not the same as an empty line: they pass the first check and fail because no
  // program is found. Neither gets as far as CreateProcess.
  EXPECT_EQ(LaunchProgramNoWait("   ", false, nullptr, 0, 0),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
}

TEST_F(LauncherTest, BatchFilesRunThroughTheCommandInterpreter) {
  // For cmd.exe the whole line gets one more pair of quotes, even if it has quotes already: "C:\My
  // Tools\Clean.Bat" x becomes ""C:\My Tools\Clean.Bat" x". Command.com gets the line as it is.
  // The ending is recognized in any case, as Clean.Bat shows.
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
    // Starts at 99, so a launch that never sets the error code does not look like a success.
    DWORD errorCode = 99;
    launcher.LaunchProgram(c.commandLine, false, false, false, nullptr, 0, 0, errorCode, exitCode,
                           false);
    EXPECT_EQ(errorCode, 0u) << c.commandLine;
    EXPECT_EQ(exitCode, 3u) << c.commandLine;
    // Batch files show up in the journal under "system" and not under "CreateProcess".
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
  // 0x200 for the new process group, 0x20 for normal priority and 0x8 for the detached process:
  // the caller's flags arrive unchanged.
  EXPECT_EQ(start["creationFlags"], 0x228);
  // A show command of 0 is replaced by SW_SHOWNA. SW_HIDE is 0 as well, so it cannot be asked for
  // this way.
  EXPECT_EQ(start["showCommand"], SW_SHOWNA);
  EXPECT_EQ(start["startupFlags"], STARTF_USESHOWWINDOW | STARTF_USEPOSITION);
  // The program starts in its own folder, taken from the path in the command line.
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
  // The return value only tells whether the start worked; the program's own result comes back
  // through exitCode.
  EXPECT_EQ(exitCode, 1603u);
}

TEST_F(LauncherTest, FailedStartsAndDirectoryChanges) {
  // A failed start reports the system's code; nothing is waited for.
  DWORD exitCode = 99;
  // Not a handle of anything, so starting with it as the token fails.
  HANDLE noToken = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7777));
  EXPECT_EQ(LaunchProgramAndWait("C:\\tool.exe", true, exitCode, false, noToken, 0, 0, false),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Reset from 99 even though nothing ran. A caller has to look at the returned error first, as an
  // exit code of 0 alone does not mean success.
  EXPECT_EQ(exitCode, 0u);
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());

  // A directory that cannot be entered is logged, and the program starts all the same.
  EXPECT_EQ(LaunchProgramNoWait("C:\\Missing\\tool.exe", true, nullptr, 0, 0), 0u);
  EXPECT_EQ(TakeLogLines(),
            (std::vector<std::string>{"Launch:LaunchProgram: could not change dirs to C:\\Missing",
                                      "\tError code 2"}));
  EXPECT_EQ(LastStart()["directory"], "C:\\");
}

// Messages queued for the waiting thread, and those the wait dispatched.
std::vector<MSG> g_queued;
// Globals, because the pump hooks are plain functions without a context argument. Each case clears
// both lists before it runs.
std::vector<UINT> g_dispatched;

// Stands in for PeekMessage: without PM_REMOVE the message stays at the front and is found again
// by the next call. The window and the message range are ignored.
BOOL PeekQueued(LPMSG message, HWND, UINT, UINT, UINT removeFlags) {
  if (g_queued.empty()) return FALSE;
  *message = g_queued.front();
  if (removeFlags & PM_REMOVE) g_queued.erase(g_queued.begin());
  return TRUE;
}

LRESULT RecordDispatch(const MSG* message) {
  g_dispatched.push_back(message->message);
  return 0;
}

TEST_F(LauncherTest, APumpingWaitDispatchesOnlyPaintingWhenAsked) {
  constexpr UINT kClick = 0x0201;  // WM_LBUTTONDOWN
  const struct {
    bool paintOnly;
    std::vector<UINT> dispatched;
  } cases[] = {
      {false, {WM_PAINT, kClick, WM_PAINT}},
      {true, {WM_PAINT, WM_PAINT}},  // the click is taken and dropped
  };
  // The 1500 ms that slow.exe runs pass on the simulated clock.
  winsim::SetManualClock(true);
  winsim::SetMessagePump(PeekQueued, RecordDispatch);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paintOnly ? "paint only" : "all");
    g_queued.clear();
    for (UINT message : {static_cast<UINT>(WM_PAINT), kClick, static_cast<UINT>(WM_PAINT)}) {
      MSG queued = {};
      queued.message = message;
      g_queued.push_back(queued);
    }
    g_dispatched.clear();
    winsim::SetProgramOutcome("slow.exe", 0, 1500);
    DWORD exitCode = 1;
    EXPECT_EQ(
        LaunchProgramAndWait("C:\\slow.exe", true, exitCode, false, nullptr, 0, 0, c.paintOnly),
        0u);
    EXPECT_EQ(exitCode, 0u);
    // Empty in the paint-only case too: a click left in the queue would still reach its window
    // after the wait.
    EXPECT_TRUE(g_queued.empty());
    EXPECT_EQ(g_dispatched, c.dispatched);
  }
}

TEST_F(LauncherTest, APumpingWaitTicksOncePerSecond) {
  // onWaitTick is the hook that a pumping wait calls on the launcher, so a subclass can count the
  // calls.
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
  // For a run of 3500 ms the ticks fall at 1000, 2000 and 3000; the last half second adds none.
  EXPECT_EQ(launcher.ticks, 3);
}

TEST_F(LauncherTest, LimitedTokenOnlyFromXPOn) {
  const struct {
    const char* windows;
    bool token;
  } cases[] = {{"2000", false}, {"XP", true}, {"Vista", true}};
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    // Null on Windows 2000 is a normal answer and not an error, so callers must be ready to go on
    // without a token.
    HANDLE token = GetLimitedUserToken();
    EXPECT_EQ(token != nullptr, c.token) << c.windows;
    if (!token) continue;
    LaunchProgramNoWait("C:\\tool.exe", false, token, 0, 0);
    EXPECT_EQ(LastStart()["token"], "SaferNormalUser") << c.windows;
    // The token belongs to the caller, and LaunchProgramNoWait does not close it.
    CloseHandle(token);
  }
}

TEST_F(LauncherTest, LimitedTokenFailures) {
  const struct {
    const char* function;
    std::vector<std::string> log;
  } cases[] = {
      {"LoadLibraryA", {"RunProgramAction::GetLimitedUserToken(): cannot load advapi32.dll!"}},
      {"SaferCreateLevel", {}},
      {"SaferComputeTokenFromLevel", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    winsim::FailNextCall(c.function, ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetLimitedUserToken(), nullptr);
    // Only the library that cannot be loaded is logged. When one of the two Safer calls fails, the
    // null result is the only sign.
    EXPECT_EQ(TakeLogLines(), c.log);
  }
}

TEST_F(LauncherTest, MutexNamesAreGlobalFrom2000On) {
  const struct {
    const char* windows;
    const char* otherName;  // what another program must open to see it
  } cases[] = {{"98", "Single"}, {"NT4", "Single"}, {"XP", "Global\\Single"}};
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    // 98 and NT4 use the same plain name, so the NT4 round finds it free only if nothing of the 98
    // round is left.
    Mutex first("Single");
    EXPECT_FALSE(first.AlreadyExisted()) << c.windows;
    Mutex second("Single");
    EXPECT_TRUE(second.AlreadyExisted()) << c.windows;
    // Opened by its full name and not through Mutex, as another program would do it.
    HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, c.otherName);
    EXPECT_NE(other, nullptr) << c.windows;
    if (other) CloseHandle(other);
  }
}

TEST_F(LauncherTest, MutexWaitTakesItWhenFreeInTimeOrLeftByAnOwnerThatEnded) {
  Mutex mutex("Busy");
  EXPECT_TRUE(mutex.Wait(0));
  EXPECT_TRUE(mutex.Release());
  // Windows counts the waits of an owner, so this failure also shows that the constructor did not
  // take the mutex: otherwise a second release would succeed.
  EXPECT_FALSE(mutex.Release());  // no longer owned

  // Another thread takes it and ends without giving it back.
  std::promise<void> taken;
  std::promise<void> done;
  // This has to be another thread, since a mutex belongs to a thread and a wait by its owner
  // succeeds at once. The promises set the order: taken is set once the thread owns it, and done
  // lets the thread end.
  std::thread owner([&] {
    HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\Busy");
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    taken.set_value();
    done.get_future().wait();
    // Closing the handle does not give the mutex back; it is abandoned when the thread ends.
    CloseHandle(other);
  });
  taken.get_future().wait();
  EXPECT_FALSE(mutex.Wait(0));  // time-out
  done.set_value();
  owner.join();
  // A wait that times out is an ordinary answer and leaves nothing in the log.
  EXPECT_TRUE(TakeLogLines().empty());
  // Its owner ended without giving it back: it is this thread's now, once, and that is logged.
  EXPECT_TRUE(mutex.Wait(0));
  EXPECT_EQ(
      TakeLogLines(),
      std::vector<std::string>{
          "Mutex::Wait: Global\\Busy was abandoned by an owner that ended; it is owned now."});
  EXPECT_TRUE(mutex.Release());
  EXPECT_FALSE(mutex.Release());
}

TEST_F(LauncherTest, AMutexThatCannotBeMadeIsLoggedAndNeverTaken) {
  winsim::FailNextCall("CreateMutexA", ERROR_ACCESS_DENIED);
  Mutex mutex("Single");
  // False here does not prove that the mutex was made: a failed creation gives the same answer as
  // a new name.
  EXPECT_FALSE(mutex.AlreadyExisted());
  EXPECT_FALSE(mutex.Wait(0));
  EXPECT_FALSE(mutex.Release());
  EXPECT_EQ(TakeLogLines(),
            (std::vector<std::string>{"Mutex::ctor: Could not get a handle to the mutex.",
                                      "\tMutex name: Global\\Single", "\tError code: 5"}));
}

TEST_F(LauncherTest, AdministratorCheckAndReboot) {
  // On 98 the answer is yes whatever the account, as the 9x family does not tell administrators
  // apart.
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
  // The NT family needs the shutdown privilege enabled first; the 9x family has none.
  winsim::SetManualClock(true);
  // The journal keeps the reboot of the first round, so the expected number grows by one each
  // time.
  size_t count = 0;
  for (const char* windows : {"XP", "98"}) {
    SetWindows(machine_, windows);
    RebootComputer();
    const auto reboots = winsim::JournalEntries("ExitWindowsEx");
    ASSERT_EQ(reboots.size(), ++count) << windows;
    EXPECT_EQ(reboots.back()["flags"], EWX_FORCE | EWX_REBOOT) << windows;
  }
}

TEST_F(LauncherTest, AnAdministratorWhoseTokenCannotBeReadIsNone) {
  machine_.SetFacts({{"isAdmin", true}});
  // Shows that the answer is yes without a failure, so the no answers below come from the failing
  // calls.
  ASSERT_TRUE(IsUserAdmin());
  for (const char* function :
       {"OpenProcessToken", "GetTokenInformation", "AllocateAndInitializeSid"}) {
    winsim::FailNextCall(function, ERROR_ACCESS_DENIED);
    // A check that cannot be completed counts as no, whichever of the three steps fails.
    EXPECT_FALSE(IsUserAdmin()) << function;
  }
}

TEST_F(LauncherTest, WinHelpGetsTheFileAsGiven) {
  // HELP_CONTEXT opens a topic by number, and that number, 42, has to arrive in the data argument.
  ShowWinHelp(nullptr, "C:\\Config\\Help\\Suite.hlp", HELP_CONTEXT, 42);
  const auto calls = winsim::JournalEntries("WinHelp");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["file"], "C:\\Config\\Help\\Suite.hlp");
  EXPECT_EQ(calls[0]["command"], HELP_CONTEXT);
  EXPECT_EQ(calls[0]["data"], 42);
}

}  // namespace

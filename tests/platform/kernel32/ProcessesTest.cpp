/*
 * Checks how the simulated Windows machine starts, times, journals and ends programs, by making
 * the Win32 calls and comparing handles, error codes and journal entries. A launch runs in one of
 * two ways. It can be simulated, with exit code and run time taken from SetProgramOutcome, or it
 * can run on the host when the executable was copied into the machine. The journal's "run" field
 * tells the two apart. Most tests choose outcomes first, launch with Start, collect the code with
 * ExitCodeAfterWait and give both handles back with Close. The clock is simulated as well, so long
 * run times cost little real time.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <wincrt.h>

#include "HostFolder.h"
#include "MachineFixture.h"
#include "winsim/Clock.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/Processes.h"

namespace {

using winsim::testing::MachineFixture;
using winsim::testing::TestMachine;

// Starts a command line the way the program's launcher does.
BOOL Start(const std::string& commandLine, PROCESS_INFORMATION* info, DWORD flags = 0,
           const char* directory = nullptr, DWORD startupFlags = STARTF_USESHOWWINDOW,
           WORD show = SW_SHOWNA) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = startupFlags;
  // The show command counts only when STARTF_USESHOWWINDOW is among the startup flags. Without
  // that flag the value is still passed here, and the journal is expected to hold null for it.
  startup.wShowWindow = show;
  // CreateProcessA takes a writable command line, so it gets a private copy. The caller's string
  // stays intact for later comparison with the journal.
  std::string line = commandLine;
  *info = PROCESS_INFORMATION{};
  // With no application name, the program has to be found from the start of the command line. That
  // lookup is what several tests below are about.
  return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, directory,
                        &startup, info);
}

// A successful start hands the caller two handles, and both must be closed. The values in info
// stay as they were, so a test can still read the process id or try the stale handles.
void Close(const PROCESS_INFORMATION& info) {
  EXPECT_TRUE(CloseHandle(info.hThread));
  EXPECT_TRUE(CloseHandle(info.hProcess));
}

// Waits for the end and gives the exit code.
DWORD ExitCodeAfterWait(const PROCESS_INFORMATION& info) {
  // The wait has to come first: asked about a running process, GetExitCodeProcess succeeds and
  // gives STILL_ACTIVE instead of an exit code.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  // No test expects 12345, so a call that left the variable untouched could not pass for a real
  // exit code such as 0.
  DWORD code = 12345;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  return code;
}

// Works on the machine_ that MachineFixture provides, and adds a way to put a real host executable
// at a Windows path.
class ProcessesTest : public MachineFixture {
 protected:
  // Copies the test's child executable into the machine.
  void InstallChild(const std::string& windowsPath) {
    const std::filesystem::path host = machine_.Host(windowsPath);
    // The copy needs an existing folder. It also throws if the file is already there, so each path
    // can be installed once per machine.
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(WINSIM_CHILD, host);
    // The host starts the copy as a real program, so it needs the execute permission.
    chmod(host.c_str(), 0755);
  }
};

TEST_F(ProcessesTest, LaunchesAreJournaledWithFlagsDirectoryShowCommandAndToken) {
  struct Case {
    const char* commandLine;
    DWORD flags;
    const char* directory;
    DWORD startupFlags;
    WORD show;
    const char* program;
    // Held as JSON so that a case can expect null, which the journal shows when the startup flags
    // carry no show command.
    nlohmann::json showCommand;
    const char* journaledDirectory;
  };
  // The directory column differs from the input on purpose: "c:\windows" is journaled in the
  // folder's own spelling, "C:\WINDOWS", and a null directory becomes the caller's current one,
  // "C:\".
  const Case cases[] = {
      {"rundll32.exe printui.dll,PrintUIEntry /k /n\"P1\"", 0x228, "c:\\windows",
       STARTF_USESHOWWINDOW | STARTF_USEPOSITION, SW_SHOWNA, "rundll32.exe", SW_SHOWNA,
       "C:\\WINDOWS"},
      {"\"C:\\Program Files\\Suite\\setup.exe\" /c:\"msiinst /delayrebootq\"", IDLE_PRIORITY_CLASS,
       nullptr, 0, SW_HIDE, "C:\\Program Files\\Suite\\setup.exe", nullptr, "C:\\"},
      {"C:\\WINDOWS\\Temp\\cvntemp.bat", IDLE_PRIORITY_CLASS, "C:\\WINDOWS\\Temp",
       STARTF_USESHOWWINDOW, SW_HIDE, "C:\\WINDOWS\\Temp\\cvntemp.bat", SW_HIDE,
       "C:\\WINDOWS\\Temp"},
  };
  machine_.WriteFile("C:\\WINDOWS\\Temp\\cvntemp.bat", "@echo off\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    PROCESS_INFORMATION info;
    ASSERT_TRUE(Start(c.commandLine, &info, c.flags, c.directory, c.startupFlags, c.show));
    EXPECT_EQ(ExitCodeAfterWait(info), 0u);  // nothing chosen: exit code 0 at once
    Close(info);
    // The journal grows with each case, so the newest entry belongs to the launch just made.
    const nlohmann::json entry = winsim::JournalEntries("CreateProcess").back();
    EXPECT_EQ(entry["function"], "CreateProcessA");
    EXPECT_EQ(entry["commandLine"], c.commandLine);
    EXPECT_EQ(entry["program"], c.program);
    EXPECT_EQ(entry["creationFlags"], c.flags);
    EXPECT_EQ(entry["startupFlags"], c.startupFlags);
    EXPECT_EQ(entry["showCommand"], c.showCommand);
    EXPECT_EQ(entry["directory"], c.journaledDirectory);
    EXPECT_EQ(entry["token"], "none");
    EXPECT_EQ(entry["run"], "simulated");
    // Closing the handles does not touch the id stored in info, so it can still be compared here.
    EXPECT_EQ(entry["processId"], info.dwProcessId);
  }
  // A batch file started directly is journaled, never run by a host shell.
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\Temp\\cvntemp.out"));
}

TEST(ProgramOutcomeTest, OutcomesAreFoundByProgramNameWithoutRegardToCase) {
  struct Case {
    const char* chosenFor;
    const char* commandLine;
  };
  // The name an outcome is chosen for matches with or without the extension, in either case, and
  // whether or not the command line gives a folder or quotes.
  const Case cases[] = {
      {"MSIEXEC", "msiexec /i \"C:\\Setup\\suite.msi\" /q"},
      {"msiexec", "\"C:\\WINDOWS\\system32\\MsiExec.exe\" /x {1234}"},
      {"msiexec.exe", "C:\\WINDOWS\\system32\\msiexec /q"},
      {"expand", "expand.exe -r C:\\a.cab C:\\Temp"},
      {"CvnTemp.bat", "C:\\WINDOWS\\Temp\\cvntemp.bat"},
      // A batch file run by the interpreter is known by its own name ...
      {"unsttmp0", "C:\\WINDOWS\\system32\\cmd.exe /C \"\"C:\\My Temp\\UnstTmp0.Bat\" arg\""},
      // ... and falls back to the interpreter's when it has no outcome of its own.
      {"cmd", "C:\\WINDOWS\\system32\\cmd.exe /C \"C:\\other.bat\""},
  };
  // The code rises from 20 to 26 over the seven cases. A default of 0 or the outcome of a previous
  // case would therefore fail the comparison.
  DWORD code = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // Declared inside the loop, so each case has its own machine and the previous one is destroyed
    // before the next is built.
    TestMachine machine;
    winsim::SetProgramOutcome(c.chosenFor, code);
    PROCESS_INFORMATION info;
    ASSERT_TRUE(Start(c.commandLine, &info));
    EXPECT_EQ(ExitCodeAfterWait(info), code);
    Close(info);
    ++code;
  }
}

TEST_F(ProcessesTest, ChosenRunTimePassesOnTheClockWhileTheLaunchWaits) {
  // With the clock under manual control the waits themselves move simulated time, which is why the
  // elapsed time can be compared exactly below.
  winsim::SetManualClock(true);
  winsim::SetClockSpeed(1000);
  winsim::SetProgramOutcome("msiexec", ERROR_SUCCESS_REBOOT_REQUIRED, 3500);
  const DWORD started = GetTickCount();
  PROCESS_INFORMATION info;
  ASSERT_TRUE(Start("msiexec /i suite.msi /q", &info));
  // The launcher's pumping wait: one-second waits until the program has ended.
  int timeouts = 0;
  DWORD result = WAIT_TIMEOUT;
  // The program runs 3500 ms: the waits ending at 1000, 2000 and 3000 time out, and the fourth
  // returns after another 500. That makes three time-outs and not four.
  while ((result = WaitForSingleObject(info.hProcess, 1000)) == WAIT_TIMEOUT) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    ++timeouts;
  }
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_EQ(timeouts, 3);
  // The last wait must stop at the program's end. Had it used up its whole second, the difference
  // would be 4000. Unsigned subtraction also stays right if the tick count wraps.
  EXPECT_EQ(GetTickCount() - started, 3500u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_SUCCESS_REBOOT_REQUIRED));
  // The thread handle signals with the process.
  EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
  Close(info);
}

TEST_F(ProcessesTest, ClockRunsFastOrByHandAndMovesSimulatedPrograms) {
  // At this speed the ten-minute sleep below takes about 6 ms of real time, since 600000 / 100000
  // is 6.
  winsim::SetClockSpeed(100000);
  const DWORD before = GetTickCount();
  Sleep(10 * 60 * 1000);  // ten simulated minutes
  // The clock keeps running between the calls here, so only a lower bound can be checked.
  EXPECT_GE(GetTickCount() - before, 10u * 60 * 1000);

  winsim::SetManualClock(true);
  winsim::SetProgramOutcome("expand", 0, 60000);
  PROCESS_INFORMATION info;
  ASSERT_TRUE(Start("expand a.cab", &info));
  // A wait of 0 only polls and lets no simulated time pass, so the program is still running.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Advancing by exactly the chosen run time is enough: a program of 60000 ms has ended at 60000.
  winsim::AdvanceClock(60000);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);
  Close(info);
}

TEST_F(ProcessesTest, CrtSystemIsJournaledAndNeverReachesTheHostShell) {
  winsim::SetProgramOutcome("unsttmp0.bat", 4);
  EXPECT_EQ(system("echo hello> C:\\shell.txt"), 0);
  // The interpreter's command line is searched for the batch file it runs, so the result is the 4
  // chosen for unsttmp0.bat, not the default 0.
  EXPECT_EQ(system("C:\\WINDOWS\\system32\\cmd.exe /C \"C:\\Suite\\unsttmp0.bat arg\""), 4);
  // A null command asks whether an interpreter exists, and nonzero means yes. It starts nothing
  // and leaves no journal entry, hence two entries below for three calls.
  EXPECT_NE(system(nullptr), 0);
  EXPECT_FALSE(machine_.FileExists("C:\\shell.txt"));
  const auto calls = winsim::JournalEntries("system");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["commandLine"], "echo hello> C:\\shell.txt");
  EXPECT_EQ(calls[1]["directory"], "C:\\");
  // These runs are journaled under "system" alone and are not counted a second time as process
  // launches.
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
}

TEST_F(ProcessesTest, FailedStartsReportWindowsErrorCodes) {
  PROCESS_INFORMATION info;
  // Clears the last error so that the code checked below must come from the failed start.
  SetLastError(0);
  EXPECT_FALSE(Start("rundll32.exe x", &info, 0, "C:\\Missing"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

  // Arms a single failure for the named function; the start right after it uses it up.
  winsim::FailNextCall("CreateProcessA", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Start("rundll32.exe x", &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // With neither an application name nor a command line there is no program to look for.
  EXPECT_FALSE(CreateProcessA(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  char line[] = "msiexec /x";
  // 0x4444 was not returned by any call here, so it must be refused as a token before anything
  // starts.
  EXPECT_FALSE(CreateProcessAsUserA(reinterpret_cast<HANDLE>(0x4444), nullptr, line, nullptr,
                                    nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // None of the four refused starts may leave an entry: the journal lists launches that happened.
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
  // The next start goes through again.
  ASSERT_TRUE(Start("rundll32.exe x", &info));
  Close(info);
}

TEST_F(ProcessesTest, ExecutableInsideTheMachineRunsWithArgumentsSplitByWindowsRules) {
  InstallChild("C:\\Program Files\\Tools\\child.exe");
  std::filesystem::create_directories(machine_.Host("C:\\Work"));
  PROCESS_INFORMATION info;
  // The quoted path holds blanks but stays one argument. The rest mixes plain backslashes, escaped
  // quotes and doubled backslashes before a closing quote.
  ASSERT_TRUE(Start(R"("C:\Program Files\Tools\child.exe" plain "two words" back\slash )"
                    R"("say \"hi\"" "trail\\" x\\\"y exit=7)",
                    &info, 0, "C:\\Work"));
  EXPECT_EQ(ExitCodeAfterWait(info), 7u);
  Close(info);
  EXPECT_EQ(machine_.ReadFile("C:\\Work\\child-out.txt"),
            "plain\ntwo words\nback\\slash\nsay \"hi\"\ntrail\\\nx\\\"y\nexit=7\nroot=" +
                machine_.Root() + "\n");
  EXPECT_EQ(winsim::JournalEntries("CreateProcess").back()["run"], "host");

  // Unquoted with blanks in its folder and without ".exe": found as Windows finds it, and run
  // in the caller's current directory. The program itself splits its line at every blank.
  ASSERT_TRUE(Start(R"(C:\Program Files\Tools\child exit=3)", &info));
  EXPECT_EQ(ExitCodeAfterWait(info), 3u);
  Close(info);
  // Split at blanks, the line gives "C:\Program" as the program name, so the first argument the
  // child reports is "Files\Tools\child". Finding the program and splitting its arguments are
  // separate steps.
  EXPECT_EQ(machine_.ReadFile("C:\\child-out.txt"),
            "Files\\Tools\\child\nexit=3\nroot=" + machine_.Root() + "\n");
  EXPECT_EQ(winsim::JournalEntries("CreateProcess").back()["program"],
            "C:\\Program Files\\Tools\\child.exe");
}

TEST_F(ProcessesTest, TerminateEndsRunningProgramsWithTheGivenCode) {
  InstallChild("C:\\Tools\\child.exe");
  // A run time of ten simulated minutes keeps the program from ending by itself before it is
  // terminated.
  winsim::SetProgramOutcome("msiexec", 0, 600000);
  PROCESS_INFORMATION simulated;
  PROCESS_INFORMATION host;
  ASSERT_TRUE(Start("msiexec /i a.msi", &simulated));
  ASSERT_TRUE(Start("C:\\Tools\\child.exe wait", &host));
  // The simulated program and the host process must look the same to the caller, so both go
  // through identical checks.
  for (const PROCESS_INFORMATION* info : {&simulated, &host}) {
    EXPECT_EQ(WaitForSingleObject(info->hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(TerminateProcess(info->hProcess, 42));
    EXPECT_EQ(ExitCodeAfterWait(*info), 42u);
    // The handle is still valid, but a process that has ended cannot be terminated again; the
    // refusal is access denied, not invalid handle.
    EXPECT_FALSE(TerminateProcess(info->hProcess, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    Close(*info);
  }
}

TEST_F(ProcessesTest, HandlesAreCheckedByKindAndCloseOnce) {
  PROCESS_INFORMATION info;
  ASSERT_TRUE(Start("rundll32.exe x", &info));
  DWORD code = 0;
  // A thread handle is valid in itself but of the wrong kind here, and the reverse holds for
  // SetThreadPriority with the process handle below.
  EXPECT_FALSE(GetExitCodeProcess(info.hThread, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(SetThreadPriority(info.hThread, THREAD_PRIORITY_IDLE));
  EXPECT_FALSE(SetThreadPriority(info.hProcess, THREAD_PRIORITY_IDLE));
  Close(info);
  // Close left the old values in info, so this is a second close of the same handle and must fail.
  EXPECT_FALSE(CloseHandle(info.hProcess));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(nullptr));

  // The current process: a pseudo handle that is always valid and still running.
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Closing the pseudo handle succeeds and has no effect, as there is no real handle behind it.
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

// Thread body whose return value becomes the thread's exit code. The parameter points at the
// starter's DWORD, which must live until the thread has ended.
DWORD WINAPI AddOne(LPVOID parameter) {
  return *static_cast<DWORD*>(parameter) + 1;
}

TEST_F(ProcessesTest, ThreadHandlesSignalAtTheEndWithTheExitCode) {
  DWORD value = 41;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, AddOne, &value, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  // Besides making the exit code final, this wait keeps value, a local of this function, alive for
  // as long as the thread may read it.
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(CommandLineSplitTest, FollowsTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> arguments;
  };
  // Backslashes are special only before a quote: a\\"b c" gives a\b c, with the quote opening a
  // quoted part, while a\\\"b gives a\"b with a literal quote. An empty pair of quotes is an empty
  // argument, but an empty line has no arguments.
  const Case cases[] = {
      {"", {}},
      {"prog", {"prog"}},
      {"prog  a\tb ", {"prog", "a", "b"}},
      {R"("C:\Program Files\x.exe" "a b" c)", {"C:\\Program Files\\x.exe", "a b", "c"}},
      {R"(C:\dir\x.exe a\b a\\b)", {"C:\\dir\\x.exe", "a\\b", "a\\\\b"}},
      {R"(x \"a\" "\"b\"")", {"x", "\"a\"", "\"b\""}},
      {R"(x a\\"b c" d)", {"x", "a\\b c", "d"}},
      {R"(x a\\\"b c)", {"x", "a\\\"b", "c"}},
      {R"(x "trail\\" next)", {"x", "trail\\", "next"}},
      {R"(x "" a"b"c)", {"x", "", "abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(winsim::SplitCommandLine(c.line), c.arguments);
  }
}

}  // namespace

namespace {

TEST_F(ProcessesTest, NothingRunsFromZOrThroughALinkOutOfTheMachine) {
  const winsim::testing::HostFolder onZ(winsim::testing::HostFolder::ProgramFolder());
  const winsim::testing::HostFolder outside(std::filesystem::temp_directory_path().string());
  // Both folders get a working, executable child, so a refusal below cannot come from a missing
  // file or permission.
  for (const std::string& folder : {onZ.Path(), outside.Path()}) {
    std::filesystem::copy_file(WINSIM_CHILD, folder + "/child.exe");
    chmod((folder + "/child.exe").c_str(), 0755);
  }
  // Taken after the copies and before the starts, so any later difference would come from a
  // program that ran.
  const auto onZBefore = onZ.Snapshot();
  const auto outsideBefore = outside.Snapshot();
  const std::string drive = machine_.Root() + "/drive_c";
  // One link redirects a whole folder and the other a single file; both lead to the child outside
  // the machine.
  std::filesystem::create_symlink(outside.Path(), drive + "/Out");
  std::filesystem::create_symlink(outside.Path() + "/child.exe", drive + "/linked.exe");
  InstallChild("C:\\Bin\\child.exe");
  std::filesystem::create_symlink(drive + "/Bin", drive + "/Inside");
  // The three lines reach the outside child through drive Z, through the linked folder and through
  // the linked file. The last one leaves out ".exe", so the check must also hold for a name
  // completed during the search.
  for (const std::string& line :
       {"Z:\\" + onZ.Name() + "\\child.exe exit=5", std::string("C:\\Out\\child.exe exit=5"),
        std::string("C:\\linked exit=5")}) {
    PROCESS_INFORMATION info;
    EXPECT_FALSE(Start(line, &info)) << line;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << line;
  }
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
  // No directory was given, so a child that ran would have left its output in C:\, the current
  // directory.
  EXPECT_FALSE(machine_.FileExists("C:\\child-out.txt"));
  EXPECT_EQ(onZ.Snapshot(), onZBefore);
  EXPECT_EQ(outside.Snapshot(), outsideBefore);

  // A link that stays inside the machine leads to a program that runs.
  PROCESS_INFORMATION info;
  ASSERT_TRUE(Start("C:\\Inside\\child.exe exit=5", &info));
  EXPECT_EQ(ExitCodeAfterWait(info), 5u);
  Close(info);
  EXPECT_EQ(winsim::JournalEntries("CreateProcess").back()["run"], "host");
}

}  // namespace

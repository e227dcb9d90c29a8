/*
 * Starts programs and batch files, optionally waiting for them while the calling thread keeps
 * handling its window messages. LaunchProgram does the work: it takes the program from the command
 * line's first token, may switch to its directory, and then uses system() for a batch file or a
 * CreateProcess call for anything else. The two free functions wrap it for the plain cases, with
 * and without waiting. GetLimitedUserToken makes a token that can be passed in to start a program
 * with normal user rights.
 */
#include "Launcher.h"

#include "common/DebugLog.h"
#include "common/OSInfo.h"
#include "common/PathObject.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"

#include <wincrt.h>

namespace {

constexpr DWORD kPumpInterval = 1000;

bool IsBatchFile(const CStdString& program) {
  // Only ".bat" in any case counts; a ".cmd" file takes the CreateProcess path.
  return program.Right(4).CompareNoCase(".BAT") == 0;
}

// The command interpreter's line for a batch file.
CStdString BatchCommandLine(const CStdString& commandLine) {
  CStdString line;
  if (OSInfo().Is9x()) {
    PathObject interpreter = SystemPath(SystemPath::kWindowsDirectory);
    interpreter.SetFileName("Command.com");
    line.Format("%s /C %s", interpreter.GetFullPath().c_str(), commandLine.c_str());
  } else {
    PathObject interpreter = SystemPath(SystemPath::kSystemDirectory);
    interpreter.SetFileName("cmd.exe");
    // cmd.exe strips one outer pair of quotes after /C, so the extra pair protects the quotes
    // inside: "C:\my dir\a.bat" x still arrives with its path quoted.
    line = interpreter.GetFullPath() + " /C \"" + commandLine + "\"";
  }
  return line;
}

// Takes the thread's queued messages; with paintOnly only WM_PAINT is dispatched.
void PumpMessages(bool paintOnly) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (paintOnly) {
      // A window's WM_PAINT keeps coming back until the window has painted, so it must be
      // dispatched. The other messages are taken from the queue and dropped, which discards user
      // input during the wait.
      if (message.message == WM_PAINT) DispatchMessageA(&message);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

// errorCode tells whether the start worked, and exitCode is what the program returned. The options
// wait, pump, paintOnly, token, showCommand and creationFlags apply only to the CreateProcess
// path; a batch file runs through system(), which returns when it has ended.
void Launcher::LaunchProgram(const CStdString& commandLine, bool wait, bool pump,
                             bool changeDirectory, HANDLE token, WORD showCommand,
                             DWORD creationFlags, DWORD& errorCode, DWORD& exitCode,
                             bool paintOnly) {
  errorCode = 0;
  exitCode = 0;
  if (commandLine.empty()) {
    errorCode = ERROR_INVALID_PARAMETER;
    return;
  }
  CStdString first;
  StringTokenizer tokens(commandLine, ' ', StringTokenizer::kStripQuotes);
  if (!tokens.NextToken(first) || first.empty()) {
    errorCode = ERROR_FILE_NOT_FOUND;
    return;
  }
  // The first token, without its quotes, serves only to find the directory and recognise a batch
  // file; the full command line is what gets launched.
  const PathObject program(first);
  const bool batch = IsBatchFile(first);

  char savedDirectory[MAX_PATH] = "";
  if (changeDirectory) {
    GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
    if (program.HasDirectory() && !SetCurrentDirectoryA(program.GetDirectory().c_str())) {
      // Saved before logging can overwrite it. A failed change is only logged, and the launch goes
      // on from the current directory.
      const DWORD error = GetLastError();
      GetDebugLog() << "Launch:LaunchProgram: could not change dirs to " << program.GetDirectory()
                    << std::endl;
      GetDebugLog() << "\tError code " << error << std::endl;
    }
  }

  if (batch) {
    exitCode = static_cast<DWORD>(system(BatchCommandLine(commandLine).c_str()));
  } else {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USEPOSITION;
    startup.dwX = 1;
    startup.dwY = 1;
    // Zero means "not given" and becomes SW_SHOWNA. Since SW_HIDE is also zero, a hidden window
    // cannot be requested this way.
    startup.wShowWindow = showCommand == 0 ? static_cast<WORD>(SW_SHOWNA) : showCommand;
    PROCESS_INFORMATION process = {};
    // CreateProcess takes a writable command line, so it gets a copy and the caller's string stays
    // untouched.
    CStdString writable = commandLine;
    const BOOL started =
        token ? CreateProcessAsUserA(token, nullptr, &writable[0], nullptr, nullptr, FALSE,
                                     creationFlags, nullptr, nullptr, &startup, &process)
              : CreateProcessA(nullptr, &writable[0], nullptr, nullptr, FALSE, creationFlags,
                               nullptr, nullptr, &startup, &process);
    if (!started) {
      errorCode = GetLastError();
    } else {
      if (wait) {
        if (pump) {
          // The wait returns as soon as the process ends and otherwise times out each second. A
          // program running 3.5 seconds gives about three rounds of messages and onWaitTick.
          while (WaitForSingleObject(process.hProcess, kPumpInterval) == WAIT_TIMEOUT) {
            PumpMessages(paintOnly);
            onWaitTick();
          }
        } else {
          WaitForSingleObject(process.hProcess, INFINITE);
        }
        GetExitCodeProcess(process.hProcess, &exitCode);
      }
      // Closing the handles does not end the program; without wait it simply runs on, and exitCode
      // stays 0.
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }

  // Also reached after a failed start. The child inherits the directory current at its creation,
  // so restoring it here does not affect the child.
  if (changeDirectory) SetCurrentDirectoryA(savedDirectory);
}

DWORD LaunchProgramNoWait(const CStdString& commandLine, bool changeDirectory, HANDLE token,
                          WORD showCommand, DWORD creationFlags) {
  Launcher launcher;
  DWORD errorCode = 0;
  DWORD exitCode = 0;
  launcher.LaunchProgram(commandLine, false, false, changeDirectory, token, showCommand,
                         creationFlags, errorCode, exitCode, false);
  // Only the start error is passed on: 0 means the program was started, not that it succeeded.
  return errorCode;
}

DWORD LaunchProgramAndWait(const CStdString& commandLine, bool pump, DWORD& exitCode,
                           bool changeDirectory, HANDLE token, WORD showCommand,
                           DWORD creationFlags, bool paintOnly) {
  Launcher launcher;
  DWORD errorCode = 0;
  launcher.LaunchProgram(commandLine, true, pump, changeDirectory, token, showCommand,
                         creationFlags, errorCode, exitCode, paintOnly);
  // Check this result before exitCode, which is also 0 when the program never started.
  return errorCode;
}

// Returns nullptr when no token can be made, which LaunchProgram takes as a request to start
// without one. A token that is returned belongs to the caller, who has to close it.
HANDLE GetLimitedUserToken() {
  if (!OSInfo().IsXPOrLater()) return nullptr;
  using CreateLevel = BOOL (*)(DWORD, DWORD, DWORD, SAFER_LEVEL_HANDLE*, LPVOID);
  using ComputeToken = BOOL (*)(SAFER_LEVEL_HANDLE, HANDLE, PHANDLE, DWORD, LPVOID);
  using CloseLevel = BOOL (*)(SAFER_LEVEL_HANDLE);
  // The library stays loaded for the rest of the process.
  HMODULE advapi = LoadLibraryA("Advapi32.dll");
  if (!advapi) {
    GetDebugLog() << "RunProgramAction::GetLimitedUserToken(): cannot load advapi32.dll!"
                  << std::endl;
    return nullptr;
  }
  auto find = [advapi](const char* name) {
    return reinterpret_cast<void (*)()>(GetProcAddress(advapi, name));
  };
  auto createLevel = reinterpret_cast<CreateLevel>(find("SaferCreateLevel"));
  if (!createLevel) {
    GetDebugLog() << "RunProgramAction::GetLimitedUserToken(): cannot get SaferCreateLevel "
                     "function!"
                  << std::endl;
    return nullptr;
  }
  auto computeToken = reinterpret_cast<ComputeToken>(find("SaferComputeTokenFromLevel"));
  if (!computeToken) {
    GetDebugLog() << "RunProgramAction::GetLimitedUserToken(): cannot get "
                     "SaferComputeTokenFromLevel function!"
                  << std::endl;
    return nullptr;
  }
  auto closeLevel = reinterpret_cast<CloseLevel>(find("SaferCloseLevel"));
  if (!closeLevel) {
    GetDebugLog() << "RunProgramAction::GetLimitedUserToken(): cannot get SaferCloseLevel "
                     "function!"
                  << std::endl;
    return nullptr;
  }
  SAFER_LEVEL_HANDLE level = nullptr;
  if (!createLevel(SAFER_SCOPEID_USER, SAFER_LEVELID_NORMALUSER, 0, &level, nullptr))
    return nullptr;
  HANDLE token = nullptr;
  // With no input token given, the restricted token is derived from the caller's own.
  if (computeToken(level, nullptr, &token, 0, nullptr)) return token;
  closeLevel(level);
  return nullptr;
}

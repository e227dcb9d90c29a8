// Starting other programs: waiting for them or not, keeping the window messages flowing while
// waiting, optionally under a limited user token.
#pragma once

#include <windows.h>

#include "common/StdString.h"

class Launcher {
 public:
  Launcher() = default;
  virtual ~Launcher() = default;

  // Starts the command line. errorCode is 0 on success, else a Windows error code; exitCode is
  // the program's exit code when it was waited for, else 0. A batch file runs through the
  // command interpreter and is always waited for.
  virtual void LaunchProgram(const CStdString& commandLine, bool wait, bool pump,
                             bool changeDirectory, HANDLE token, WORD showCommand,
                             DWORD creationFlags, DWORD& errorCode, DWORD& exitCode,
                             bool paintOnly);

 protected:
  // Called once after every second of a pumping wait.
  virtual void onWaitTick() {}
};

// LaunchProgram without waiting; returns the error code.
DWORD LaunchProgramNoWait(const CStdString& commandLine, bool changeDirectory, HANDLE token,
                          WORD showCommand, DWORD creationFlags);
// LaunchProgram waiting for the program; returns the error code.
DWORD LaunchProgramAndWait(const CStdString& commandLine, bool pump, DWORD& exitCode,
                           bool changeDirectory, HANDLE token, WORD showCommand,
                           DWORD creationFlags, bool paintOnly);

// A primary token of the normal-user level (XP and later), or null; the caller closes it.
HANDLE GetLimitedUserToken();

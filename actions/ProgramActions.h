// Actions that start programs and libraries, drive services, wait for a service or a mutex, and
// ask for a reboot.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "Action.h"
#include "common/StdString.h"
#include "common/system/Launcher.h"

class RebootAlertAction : public Action {
 public:
  bool Perform() override;
  bool equals(const Action& other) const override;
};

// Freezes its action set while a service is not running.
class WaitAction : public Action {
 public:
  // operation ("SERVICE"), service name.
  explicit WaitAction(std::vector<CStdString> parameters);
  bool Perform() override;
  bool wantsFreeze() override { return notRunning_; }
  bool equals(const Action& other) const override;

 private:
  int operation_ = 0;
  CStdString serviceName_;
  bool notRunning_ = false;
};

class ServiceAction : public Action {
 public:
  static constexpr int kNone = -1;
  static constexpr int kCreate = 0;
  static constexpr int kDelete = 1;
  static constexpr int kRecycle = 2;
  static constexpr int kSetDescription = 3;
  static constexpr int kStart = 4;
  static constexpr int kStop = 5;

  // operation, service name, then by operation: Start: "FALSE" to start at a pending reboot;
  // SetDescription: the text; Recycle: the pause in milliseconds; Create: desired access,
  // service type, start type (hexadecimal), executable, description, dependencies ("A|B").
  explicit ServiceAction(std::vector<CStdString> parameters);
  bool Perform() override;
  // A service that could not be deleted stops its set: the steps after it in an uninstall set
  // remove what tells that the component is installed, and the next run must find it so to
  // delete the service again.
  bool isFatalFailure() override { return serviceRemains_; }
  bool equals(const Action& other) const override;

  bool createService();
  bool deleteService();
  // With defer, a pending reboot leaves the service for the next start.
  bool startService(bool defer);
  bool stopService();
  bool setDesc();

  // The dependencies as the service manager takes them: each name ended by a NUL, one more NUL.
  const std::string& dependencies() const { return dependencies_; }
  DWORD desiredAccess() const { return desiredAccess_; }

 private:
  int operation_ = kNone;
  CStdString serviceName_;
  DWORD serviceType_ = 0;
  DWORD startType_ = 0;
  DWORD desiredAccess_ = 0;
  CStdString binaryPath_;
  std::string dependencies_;
  CStdString description_;
  int pauseMilliseconds_ = 0;
  bool deferAtReboot_ = true;
  bool serviceRemains_ = false;  // the last deletion failed
};

// Calls a named export of a library with one text argument; the library stays loaded until the
// action ends.
class RunLibAction : public Action {
 public:
  // library path, export name, argument.
  explicit RunLibAction(std::vector<CStdString> parameters);
  ~RunLibAction() override;
  bool Perform() override;
  bool equals(const Action& other) const override;

 private:
  CStdString libraryPath_;
  CStdString functionName_;
  CStdString argument_;
  CStdString fileName_;
  HMODULE module_ = nullptr;
};

class RunProgramAction : public Action {
 public:
  static constexpr int kRunAndWait = 0;
  static constexpr int kDetached = 1;
  static constexpr int kRunLater = 2;

  // program, mode ("TRUE", "FALSE", "RunLater"), weight, arguments. asUser starts the program
  // with the limited user token.
  RunProgramAction(std::vector<CStdString> parameters, bool asUser);
  bool Perform() override;
  bool equals(const Action& other) const override;

  bool launch();
  // Advances the host's progress by the count, never by more than the weight left, which
  // shrinks by as much: the set's advance after the action completes the total.
  void advanceProgress(int count);

 private:
  CStdString program_;  // quoted
  CStdString arguments_;
  CStdString fileName_;
  int mode_ = kRunLater;
  bool asUser_ = false;
};

// Advances its action's progress once a second while the program runs.
class RunProgramLauncher : public Launcher {
 public:
  explicit RunProgramLauncher(RunProgramAction& action) : action_(action) {}

 protected:
  void onWaitTick() override { action_.advanceProgress(1); }

 private:
  RunProgramAction& action_;
};

// Holds a named mutex for a time when it can be had within half a second.
class MutexAction : public Action {
 public:
  // operation ("Create"), mutex name, hold time in milliseconds.
  explicit MutexAction(std::vector<CStdString> parameters);
  bool Perform() override;
  bool equals(const Action& other) const override;

 private:
  int operation_ = -1;
  CStdString name_;
  int holdMilliseconds_ = 0;
};

// Installs a Windows Installer package through msiexec, after the installer's own set-up
// program when one is named.
class MsiPackageInstallAction : public Action {
 public:
  // set-up program and package, or the package alone.
  explicit MsiPackageInstallAction(std::vector<CStdString> parameters);
  bool Perform() override;
  bool equals(const Action& other) const override;

  // The msiexec command line for the package.
  CStdString packageCommand() const;

 private:
  CStdString setupProgram_;
  CStdString package_;
  bool skipSetup_ = false;
};

// Waits given as C atoi numbers: a negative one is no wait, not an endless one.
DWORD WaitMilliseconds(int milliseconds);

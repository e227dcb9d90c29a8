/*
 * Runs the installation steps that reach outside the suite: services, library functions, programs,
 * mutexes and Windows Installer packages. Constructors turn positional text parameters into
 * fields, and Perform later acts on them, logging what failed and returning false. The global
 * RebootRequired links the actions: the reboot alert and the package installation set it, and a
 * deferrable service start that comes later then skips its work. The order in which the actions
 * run therefore matters.
 */
#include "ProgramActions.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/DebugLog.h"
#include "common/PathObject.h"
#include "common/Reboot.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/system/Mutex.h"
#include "common/system/Registry.h"
#include "common/system/ServiceControl.h"
#include "common/system/SpoolerControl.h"
#include "datamodel/UninstallLog.h"

namespace {

// Creation flags of every start: DETACHED_PROCESS, NORMAL_PRIORITY_CLASS and
// CREATE_NEW_PROCESS_GROUP.
constexpr DWORD kCreationFlags = 0x228;
// Shows a started program's window without activating it, so the current window keeps the focus.
constexpr WORD kShowNoActivate = SW_SHOWNA;
constexpr DWORD kExitRebootRequired = 3010;

// The spooler goes through SpoolerControl instead of the general ServiceControl; the callers
// branch on this test.
bool IsSpooler(const CStdString& name) {
  return name.CompareNoCase("Spooler") == 0;
}

// Accepts the number with or without its prefix: "0x10" and "10" both give 16. Text without
// hexadecimal digits gives 0.
DWORD Hexadecimal(CStdString text) {
  text.Replace("0x", "");
  return static_cast<DWORD>(std::strtol(text.c_str(), nullptr, 16));
}

}  // namespace

// Keeps a negative number from turning into a huge unsigned wait: -1 would become INFINITE and
// Sleep would not return. Zero and below give 0.
DWORD WaitMilliseconds(int milliseconds) {
  return milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0;
}

bool RebootAlertAction::Perform() {
  GetDebugLog() << "! Reboot Required: Forced reboot by component install - Reboot action. "
                   "Inside RebootAlertAction::Perform."
                << std::endl;
  // Only records the need for a reboot; nothing is restarted here.
  RebootRequired = true;
  return true;
}

// There are no parameters to compare, so two alerts are equal by type alone.
bool RebootAlertAction::equals(const Action& other) const {
  return dynamic_cast<const RebootAlertAction*>(&other) != nullptr;
}

WaitAction::WaitAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 2);
  if (parameters[0].CompareNoCase("SERVICE") == 0) {
    operation_ = 1;
  } else {
    GetDebugLog() << "WaitAction::ctor: Invalid operation: " << parameters[0] << std::endl;
  }
  serviceName_ = parameters[1];
}

// Does not pause: it asks once whether the service runs and keeps the answer in notRunning_. The
// result is true either way, so a stopped service does not fail the action.
bool WaitAction::Perform() {
  notRunning_ = false;
  if (operation_ != 1) return true;
  if (IsSpooler(serviceName_)) {
    notRunning_ = !SpoolerControl().isRunning();
  } else {
    notRunning_ =
        !ServiceControl(serviceName_, CStdString(), ServiceControl::kManagerAccess).isRunning();
  }
  return true;
}

bool WaitAction::equals(const Action& /*other*/) const {
  return false;
}

// The meaning of the parameters from the third on depends on the operation: it is the defer flag
// for Start, the text for SetDescription, the pause for Recycle and the access mask for Create.
ServiceAction::ServiceAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 8);
  const CStdString& operation = parameters[0];
  serviceName_ = parameters[1];
  if (operation.CompareNoCase("Delete") == 0) {
    operation_ = kDelete;
    weight_ = 5;
  } else if (operation.CompareNoCase("Start") == 0) {
    operation_ = kStart;
    weight_ = 15;
    // Only the word "FALSE" turns deferral off; an empty or unknown text leaves the start
    // deferrable.
    deferAtReboot_ = parameters[2].CompareNoCase("FALSE") != 0;
  } else if (operation.CompareNoCase("Stop") == 0) {
    operation_ = kStop;
    weight_ = 15;
  } else if (operation.CompareNoCase("SetDescription") == 0) {
    operation_ = kSetDescription;
    weight_ = 2;
    description_ = parameters[2];
  } else if (operation.CompareNoCase("Recycle") == 0) {
    operation_ = kRecycle;
    weight_ = 50;
    pauseMilliseconds_ = std::atoi(parameters[2].c_str());
    deferAtReboot_ = false;
  } else if (operation.CompareNoCase("Create") == 0) {
    operation_ = kCreate;
    weight_ = 10;
    desiredAccess_ = Hexadecimal(parameters[2]);
    serviceType_ = Hexadecimal(parameters[3]);
    startType_ = Hexadecimal(parameters[4]);
    binaryPath_ = parameters[5];
    description_ = parameters[6];
    std::vector<CStdString> names;
    // Builds the list form the service manager expects, each name ended by a zero and the list by
    // one more: "RpcSs|Tcpip" becomes "RpcSs\0Tcpip\0\0".
    StringTokenizer(parameters[7], '|').Tokenize(names);
    for (const CStdString& name : names) {
      // An empty name, as in "A||B", would put two zeros in a row and end the list before B.
      if (name.IsEmpty()) continue;
      dependencies_ += name;
      dependencies_ += '\0';
    }
  }
  // Added for every operation, so dependencies_ holds at least one zero and reads as an empty list
  // when no names were given.
  dependencies_ += '\0';
}

bool ServiceAction::Perform() {
  switch (operation_) {
    case kCreate:
      return createService();
    case kDelete:
      return deleteService();
    case kStart:
      return startService(deferAtReboot_);
    case kStop:
      return stopService();
    case kSetDescription:
      return setDesc();
    case kRecycle:
      // A service that could not be stopped is not started again, and the action fails.
      if (!stopService()) return false;
      Sleep(WaitMilliseconds(pauseMilliseconds_));
      // Passes false so that a pending reboot does not leave the service stopped after the
      // recycle.
      return startService(false);
    default:
      return false;
  }
}

bool ServiceAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const ServiceAction*>(&other);
  return same && same->serviceName_.CompareNoCase(serviceName_.c_str()) == 0;
}

bool ServiceAction::createService() {
  ServiceControl service(serviceName_, CStdString(), ServiceControl::kCreateAccess);
  if (!service.Create(serviceName_, binaryPath_, desiredAccess_, serviceType_, startType_,
                      dependencies_.data())) {
    GetDebugLog() << "ServiceAction::createService: Could not create service " << serviceName_
                  << "." << std::endl;
    return false;
  }
  // The service exists by now, so a description that cannot be set is logged by setDesc but does
  // not fail the creation.
  if (!description_.IsEmpty()) setDesc();
  return true;
}

bool ServiceAction::deleteService() {
  ServiceControl service(serviceName_, CStdString(), ServiceControl::kManagerAccess);
  // A service already gone needs no deletion: a removal run again after an interrupted one
  // meets it so.
  serviceRemains_ = !service.isMissing() && !service.Delete(false);
  if (!serviceRemains_) return true;
  GetDebugLog() << "ServiceAction::deleteService: Could not delete service " << serviceName_ << "."
                << std::endl;
  return false;
}

bool ServiceAction::startService(bool defer) {
  // A deferred start counts as success, so a pending reboot does not fail the action. Both
  // conditions are needed: a start marked "FALSE" is tried even then.
  if (RebootRequired && defer) {
    GetDebugLog() << "ServiceAction::startService: Could not start service " << serviceName_
                  << " due to reboot." << std::endl;
    return true;
  }
  const bool started =
      IsSpooler(serviceName_)
          ? SpoolerControl().StartPrinting()
          : ServiceControl(serviceName_, CStdString(), ServiceControl::kManagerAccess).start();
  if (started) return true;
  GetDebugLog() << "ServiceAction::startService: Could not start service " << serviceName_ << "."
                << std::endl;
  return false;
}

bool ServiceAction::stopService() {
  bool stopped = false;
  if (IsSpooler(serviceName_)) {
    stopped = SpoolerControl().StopPrinting();
  } else {
    ServiceControl service(serviceName_, CStdString(), ServiceControl::kManagerAccess);
    // A service that is not installed counts as stopped, so a removal can go on without it.
    stopped = service.isMissing() || service.stop(false);
  }
  if (stopped) return true;
  GetDebugLog() << "ServiceAction::stopService: Could not stop service " << serviceName_ << "."
                << std::endl;
  return false;
}

bool ServiceAction::setDesc() {
  if (ServiceControl(serviceName_, CStdString(), ServiceControl::kManagerAccess)
          .SetDescription(description_))
    return true;
  GetDebugLog() << "ServiceAction::setDesc: Failed to set the description for " << serviceName_
                << " service." << std::endl;
  return false;
}

RunLibAction::RunLibAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 3);
  libraryPath_ = parameters[0];
  functionName_ = parameters[1];
  argument_ = parameters[2];
  fileName_ = PathObject(libraryPath_).GetFileName();
}

// The library stays loaded after Perform and is released here, so the object must outlive any use
// of the library's code.
RunLibAction::~RunLibAction() {
  if (module_) FreeLibrary(module_);
}

bool RunLibAction::Perform() {
  // The exports take one text and clean up after the call themselves (cdecl).
  using TextFunction = int (*)(const char*);
  // A second run lets go of the library loaded by the first, which keeps one FreeLibrary for each
  // LoadLibrary.
  if (module_) FreeLibrary(module_);
  module_ = LoadLibraryA(libraryPath_.c_str());
  if (!module_) {
    const DWORD error = GetLastError();
    GetDebugLog() << "RunLibAction::Perform: could not load the DLL" << fileName_ << "."
                  << " (error code: " << error << ")" << std::endl;
    return false;
  }
  const auto lookUp = [this](const char* name) {
    return reinterpret_cast<TextFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  };
  // The export is optional: a library that has it is told the name of this program's log file
  // before the real function runs, and one without it is simply called.
  if (TextFunction setupLog = lookUp("SetupDebugLog")) {
    // Held in a local variable so that the text behind c_str() lives until the call has returned.
    const CStdString logFile = DebugBufLog::FileName();
    setupLog(logFile.c_str());
  }
  TextFunction function = lookUp(functionName_.c_str());
  if (!function) {
    GetDebugLog() << "RunLibAction::Perform: Call to the function " << functionName_ << " failed."
                  << std::endl;
    return false;
  }
  // The export answers in the manner of a BOOL: zero is failure, anything else success.
  if (function(argument_.c_str()) != 0) return true;
  GetDebugLog() << "RunLibAction::Perform: The function " << functionName_ << " failed."
                << std::endl;
  return false;
}

bool RunLibAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const RunLibAction*>(&other);
  return same && same->libraryPath_.CompareNoCase(libraryPath_.c_str()) == 0 &&
         same->argument_.CompareNoCase(argument_.c_str()) == 0 &&
         same->functionName_.CompareNoCase(functionName_.c_str()) == 0 &&
         same->fileName_.CompareNoCase(fileName_.c_str()) == 0;
}

RunProgramAction::RunProgramAction(std::vector<CStdString> parameters, bool asUser)
    : asUser_(asUser) {
  parameters = FitParameters(std::move(parameters), 4);
  // The quotes keep a path with spaces together as one program name when launch appends the
  // arguments.
  program_ = "\"" + parameters[0] + "\"";
  fileName_ = PathObject(parameters[0]).GetFileName();
  weight_ = std::atoi(parameters[2].c_str());
  arguments_ = parameters[3];
  // "TRUE" waits for the program and "FALSE" does not; any other text, even an empty one, leaves
  // the start to the host.
  if (parameters[1].CompareNoCase("TRUE") == 0) {
    mode_ = kRunAndWait;
  } else if (parameters[1].CompareNoCase("FALSE") == 0) {
    mode_ = kDetached;
  } else {
    mode_ = kRunLater;
  }
}

bool RunProgramAction::Perform() {
  if (launch()) return true;
  GetDebugLog() << "RunProgramAction::Perform: could not run " << fileName_ << "." << std::endl;
  return false;
}

bool RunProgramAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const RunProgramAction*>(&other);
  return same && same->mode_ == mode_ && same->program_.CompareNoCase(program_.c_str()) == 0 &&
         same->arguments_.CompareNoCase(arguments_.c_str()) == 0 &&
         same->fileName_.CompareNoCase(fileName_.c_str()) == 0;
}

// Spends weight_ as a budget, so the action cannot report more than its share. With a weight of
// 10, a call with 4 advances 4 and leaves 6, and a call with 9 then advances only 6. Without a
// host the budget stays untouched.
void RunProgramAction::advanceProgress(int count) {
  if (!CurrentGuiTransfer) return;
  const int units = std::min(count, weight_);
  if (units <= 0) return;
  CurrentGuiTransfer->advance(units);
  weight_ -= units;
}

bool RunProgramAction::launch() {
  const CStdString commandLine = program_ + " " + arguments_;
  // The host receives the command line and nothing is started here. The result is true even
  // without a host, when the request is not sent.
  if (mode_ == kRunLater) {
    if (CurrentGuiTransfer) CurrentGuiTransfer->sendRequest(5, commandLine, -1);
    return true;
  }
  // The token belongs to this function and is closed after the start; null means the program is
  // not started under a separate token.
  HANDLE token = asUser_ ? GetLimitedUserToken() : nullptr;
  DWORD error = 0;
  if (mode_ == kRunAndWait) {
    // The program may change the log file: it gets what was recorded so far, and the log reads
    // it back afterwards. A log that was never loaded holds no more than the file, and saving
    // it would wipe the file.
    UninstallLog& log = GlobalUninstallLog();
    const bool loaded = log.isLoaded();
    if (loaded) log.Save();
    DWORD exitCode = 0;
    RunProgramLauncher(*this).LaunchProgram(commandLine, true, true, true, token, kShowNoActivate,
                                            kCreationFlags, error, exitCode, false);
    // Runs only after the program has ended, and uses the state noted before the start, so a log
    // that was not loaded then is not loaded now.
    if (loaded) log.Load(false, false);
  } else {
    error = LaunchProgramNoWait(commandLine, true, token, kShowNoActivate, kCreationFlags);
  }
  if (token) CloseHandle(token);
  // The launch error alone decides: a program that started but ended with a non-zero exit code
  // still counts as run.
  return error == 0;
}

MutexAction::MutexAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 3);
  if (parameters[0].CompareNoCase("Create") == 0) {
    operation_ = 0;
  } else {
    GetDebugLog() << "MutexAction::ctor: Invalid operation: " << parameters[0] << std::endl;
  }
  name_ = parameters[1];
  holdMilliseconds_ = std::atoi(parameters[2].c_str());
}

// Holds the named mutex for the given time, so that others who wait for it are kept back
// meanwhile. If it is not obtained within 500 ms, the pause is skipped and the action still
// succeeds.
bool MutexAction::Perform() {
  if (operation_ != 0) return true;
  Mutex mutex(name_);
  if (mutex.Wait(500)) Sleep(WaitMilliseconds(holdMilliseconds_));
  return true;
}

bool MutexAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const MutexAction*>(&other);
  return same && same->operation_ == operation_ && same->name_.CompareNoCase(name_.c_str()) == 0 &&
         same->holdMilliseconds_ == holdMilliseconds_;
}

MsiPackageInstallAction::MsiPackageInstallAction(std::vector<CStdString> parameters) {
  weight_ = 1;
  parameters = FitParameters(std::move(parameters), 2);
  // With one parameter it is the package. With two, the first is the setup program of Windows
  // Installer and the package moves to second place.
  skipSetup_ = parameters[1].IsEmpty();
  if (skipSetup_) {
    package_ = parameters[0];
  } else {
    setupProgram_ = parameters[0];
    package_ = parameters[1];
  }
}

bool MsiPackageInstallAction::equals(const Action& /*other*/) const {
  return false;
}

CStdString MsiPackageInstallAction::packageCommand() const {
  CStdString location = Registry().ReadValueAsString(
      "HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Installer", "InstallerLocation");
  // Removes a closing backslash, so that the join below does not double it: "C:\Inst\" gives
  // "C:\Inst\msiexec".
  location.TrimRight('\\');
  // Without the installer's own folder, msiexec of the system folder installs the package.
  CStdString program;
  if (location.IsEmpty()) {
    PathObject system = SystemPath(SystemPath::kSystemDirectory);
    system.SetFileName("msiexec.exe");
    program = system.GetFullPath();
  } else {
    program = location + "\\msiexec";
  }
  // Program and package are quoted separately because either path may hold spaces. /i installs,
  // and /q does so without a user interface.
  return "\"" + program + "\" /i \"" + package_ + "\" /q";
}

// Runs up to two steps in order: the setup of Windows Installer, unless skipped, and then the
// package that depends on it. A failed first step ends the action before the package is tried.
bool MsiPackageInstallAction::Perform() {
  // A step fails when its program does not start or ends with an exit code other than success
  // (0) or success that needs a reboot (3010).
  const auto failed = [](DWORD error, DWORD exitCode) {
    // The launch error is checked first, since an exit code means nothing for a program that did
    // not start. Exit codes 0 and 3010 pass, while 1603, for example, fails.
    return error != 0 || (exitCode != 0 && exitCode != kExitRebootRequired);
  };
  DWORD setupExit = 0;
  if (!skipSetup_) {
    // The setup is told to put off its reboot, so that the package can still be installed in this
    // run.
    const DWORD error =
        LaunchProgramAndWait(setupProgram_ + " /c:\"msiinst /delayrebootq\"", true, setupExit, true,
                             nullptr, kShowNoActivate, kCreationFlags, false);
    if (failed(error, setupExit)) {
      GetDebugLog() << "Failed to install Windows Installer (error code "
                    << (error ? error : setupExit) << ")" << std::endl;
      return false;
    }
  }
  DWORD packageExit = 0;
  const DWORD error = LaunchProgramAndWait(packageCommand(), true, packageExit, true, nullptr,
                                           kShowNoActivate, kCreationFlags, false);
  if (failed(error, packageExit)) {
    GetDebugLog() << "Failed to install " << PathObject(package_).GetFileName() << " (error code "
                  << (error ? error : packageExit) << ")" << std::endl;
    return false;
  }
  // Either step can ask for the reboot. When the setup was skipped, setupExit is still 0 and only
  // the package counts.
  if (setupExit == kExitRebootRequired || packageExit == kExitRebootRequired) {
    GetDebugLog() << "! Reboot Required: Due to MSI installation. Inside "
                     "MsiPackageInstallAction::Perform."
                  << std::endl;
    RebootRequired = true;
  }
  return true;
}

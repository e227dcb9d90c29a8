// Runs the suite's engine library ("engine.dll" beside the program) for one uninstall: the
// exports in their fixed order, on a worker thread while the GUI shows progress, or on the
// calling thread when there is nothing to show.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <windows.h>

#include <wx/thread.h>

#include "common/PathObject.h"
#include "common/StdString.h"

// The loaded engine library; each call looks its export up by name.
class InstallEngine {
 public:
  explicit InstallEngine(const CStdString& path);
  ~InstallEngine();
  InstallEngine(const InstallEngine&) = delete;
  InstallEngine& operator=(const InstallEngine&) = delete;

  bool IsLoaded() const { return module_ != nullptr; }

  void SetupGuiIpc();
  void SetLanguageA(const CStdString& language);
  void SetTestMode(int mode);
  bool DoUninstallA(const CStdString& scriptPath, const CStdString& defines,
                    const CStdString& logFile);
  bool GetRebootAlert();
  bool ValidateScriptA(const CStdString& scriptPath);

 private:
  bool loadTheDll(const CStdString& path);
  FARPROC ourGetProcAddress(const char* name);

  HMODULE module_ = nullptr;
};

// What engine runs report back: the reboot alert of the last run that ended, and whether a run
// on a thread of its own is still going. The application and every engine thread hold it
// together, so a thread that outlives the application still writes to live memory.
class EngineRunState {
 public:
  bool GetRebootAlert() const;
  void SetRebootAlert(bool alert);

  // Counted from the making of an engine thread until that thread has stored its answer.
  void BeginRun();
  void EndRun();
  bool IsRunning() const;
  // Returns once no run is going.
  void WaitUntilIdle() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable idle_;
  bool rebootAlert_ = false;
  int running_ = 0;
};

// What one engine run needs.
class EngineRunParams {
 public:
  EngineRunParams(const PathObject& enginePath, const PathObject& scriptPath,
                  const CStdString& language, const CStdString& defines);

  // The engine call sequence; stores the reboot alert in the state and returns the result of
  // the uninstall.
  bool Run(EngineRunState& state);

 private:
  PathObject scriptPath_;
  PathObject enginePath_;
  CStdString language_;
  CStdString defines_;
};

// The worker thread of a GUI run. It keeps the run's state alive until it has stored its answer,
// whoever else still holds it. When the run is over it has the main thread end the progress
// window: the run's own (the registry id of the popup it shows), else the popup that holds the
// gauge.
class EngineThread : public wxThread {
 public:
  EngineThread(std::unique_ptr<EngineRunParams> params, const CStdString& gaugeName, bool joinable,
               std::shared_ptr<EngineRunState> state, int progressWindowId = -1);
  ~EngineThread() override;

  // Set as the last step of the run; a waiting caller may then join the thread.
  bool HasFinished() const { return finished_; }

 protected:
  ExitCode Entry() override;

 private:
  std::unique_ptr<EngineRunParams> params_;
  CStdString gaugeName_;
  std::shared_ptr<EngineRunState> state_;
  int progressWindowId_;
  std::atomic<bool> finished_{false};
};

// Runs the suite's engine library ("engine.dll" beside the program) for one uninstall: the
// exports in their fixed order, on a worker thread while the GUI shows progress, or on the
// calling thread when there is nothing to show.
#pragma once

#include <memory>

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

// What one engine run needs.
class EngineRunParams {
 public:
  EngineRunParams(const PathObject& enginePath, const PathObject& scriptPath,
                  const CStdString& language, const CStdString& defines);

  // The engine call sequence; stores the reboot alert in *rebootAlert and returns the result of
  // the uninstall.
  bool Run(bool* rebootAlert);

 private:
  PathObject scriptPath_;
  PathObject enginePath_;
  CStdString language_;
  CStdString defines_;
};

// The worker thread of a GUI run.
class EngineThread : public wxThread {
 public:
  EngineThread(std::unique_ptr<EngineRunParams> params, const CStdString& gaugeName, bool joinable,
               bool* rebootAlert);

 protected:
  ExitCode Entry() override;

 private:
  std::unique_ptr<EngineRunParams> params_;
  CStdString gaugeName_;
  bool* rebootAlert_;
};

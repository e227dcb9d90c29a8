// The uninstaller's application object: start-up, the choice between the script-file run and
// the GUI run, the exit request and the exit.
#pragma once

#include <memory>
#include <vector>

#include "common/IniFile.h"
#include "common/StdString.h"
#include "common/VariableMap.h"
#include "common/system/Mutex.h"
#include "datamodel/UninstallLog.h"
#include "EngineRunner.h"
#include "IpcGui.h"
#include "UninstallScript.h"
#include "gui/BaseApp.h"

class FrameWindow;

class UninstallApp : public BaseApp, public UninstallScript::Host {
 public:
  UninstallApp();
  ~UninstallApp() override;

  bool OnInit() override;
  int OnExit() override;
  void ExitApp(bool prompt) override;
  bool OnExitRequest() override;

  // The arguments exactly as the process received them (bytes in the ANSI code page); the
  // toolkit's own copy went through the host's locale.
  static void SetArguments(std::vector<CStdString> arguments);
  // Whether start-up ended in OnInit, and the exit code OnExit gave then.
  static bool StartUpRefused() { return startUpRefused_; }
  static int ExitCode() { return exitCode_; }

  const CStdString& GetLanguage() const { return language_; }
  const CStdString& GetBaseName() const { return baseName_; }
  const CStdString& GetDefinesText() const { return definesText_; }
  VariableMap& GetVariables() override { return *variables_; }
  std::vector<CStdString>& GetExitPrograms() { return exitPrograms_; }
  bool IsSilent() const { return silent_; }
  IniFile& GetScriptData() override { return scriptData_; }
  UninstallLog& GetUninstallLog() override { return uninstallLog_; }
  bool GetRebootAlert() const override { return engineRuns_->GetRebootAlert(); }
  // "engine.dll" in the program's directory.
  PathObject GetEnginePath() const override;
  UninstallScript& GetScriptExtension() { return scriptExtension_; }
  // What the engine runs report; a run that did not wait has ended once it is idle.
  EngineRunState& GetEngineRuns() { return *engineRuns_; }

  // The main frame from the element "MAIN" of the template "ROOT", shown unless an exit was
  // requested meanwhile; nothing without that element.
  void createMainFrame();
  FrameWindow* GetMainFrame() const { return mainFrame_; }
  // Back to the state of a GUI run that has just started: no engine ran, no exit was asked for,
  // the quit question is asked. Tests share one application object among their runs.
  void ResetRunState();

  // The progress channel of the last GUI run; null before the first.
  IpcGui* GetProgressChannel() const { return progressChannel_.get(); }

  // One engine run (see EngineRunner.h): with GUI controls named and useGui set, on a worker
  // thread that the caller waits for (wait) or that runs on its own, reporting through a new
  // progress channel; otherwise on this thread.
  void runEngine(const CStdString& progressWindow, const CStdString& gauge,
                 const CStdString& statusControl, const CStdString& secondGauge, bool wait,
                 bool useGui) override;

 protected:
  // The toolkit skips OnExit when OnInit fails; the exit still runs here.
  bool CallOnInit() override;
  // A script-file run (/I: or /S:) shows no window: it starts without the toolkit's windowing,
  // so that it also runs where there is no display.
  bool Initialize(int& count, wxChar** values) override;
  void CleanUp() override;

 private:
  bool parseCommandLine();
  bool ownsSingleInstance();
  // Names and writes the silent run's script; false, said on stderr and in the journal, when it
  // cannot be written.
  bool writeSilentScript();
  bool runScriptFile();
  bool startGui();
  bool buildTemplates();
  // The language list's choice: the texts of that language, and the main frame built again
  // from the templates in it (the windows take their texts when the templates load).
  void changeLanguage(const CStdString& code);
  // The box that says a close is refused while the removal is under way.
  void refuseExit();

  static std::vector<CStdString> arguments_;
  static bool startUpRefused_;
  static int exitCode_;

  // The uninstall script; its file name, once set, is the file the engine gets.
  IniFile scriptData_{false};
  // Shared with the engine threads, which may outlive this object.
  std::shared_ptr<EngineRunState> engineRuns_;
  std::vector<CStdString> exitPrograms_;
  // The progress channel of the last GUI run, open until the next one or the end.
  std::unique_ptr<IpcGui> progressChannel_;
  std::unique_ptr<VariableMap> variables_;
  // Loaded by the script preparation at start-up.
  UninstallLog uninstallLog_{2};
  CStdString language_;
  CStdString baseName_ = "uninstall";
  CStdString definesText_;
  bool silent_ = false;
  bool exitRequested_ = false;
  // Set once an engine run has started: from then on something may have been removed.
  bool engineRan_ = false;
  bool allowSeveralInstances_ = false;
  bool withoutWindows_ = false;
  // Owned by the toolkit's window tree.
  FrameWindow* mainFrame_ = nullptr;
  // Held by the running instance from start-up to OnExit.
  Mutex singleInstance_;
  // The script's own commands and references, over this application.
  UninstallScript scriptExtension_{*this};
};

wxDECLARE_APP(UninstallApp);

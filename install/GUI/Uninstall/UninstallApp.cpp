#include "UninstallApp.h"

#include <windows.h>

#include "CommandLine.h"
#include "common/DebugLog.h"
#include "gui/MessageDialog.h"

namespace {

const char kVersion[] = "10.5.0";
const char kHeaderTitle[] = "Uninstall GUI";
const char kHeaderDescription[] = "Uninstaller interface. Gather uninstall info from user.";
const char kFooterTitle[] = "Uninstallation GUI";
const long kStyleInformationOk = 0x804;

CStdString ProgramDirectory() {
  char path[MAX_PATH * 4] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  CStdString directory(path);
  const int slash = directory.ReverseFind('\\');
  return slash < 0 ? CStdString() : directory.Left(slash);
}

CStdString CurrentDirectory() {
  char path[MAX_PATH * 4] = "";
  GetCurrentDirectoryA(sizeof path, path);
  return CStdString(path);
}

}  // namespace

std::vector<CStdString> UninstallApp::arguments_;
bool UninstallApp::startUpRefused_ = false;
int UninstallApp::exitCode_ = 0;

UninstallApp::UninstallApp() : variables_(std::make_unique<VariableMap>()) {}

UninstallApp::~UninstallApp() = default;

void UninstallApp::SetArguments(std::vector<CStdString> arguments) {
  arguments_ = std::move(arguments);
}

bool UninstallApp::CallOnInit() {
  if (OnInit()) return true;
  startUpRefused_ = true;
  exitCode_ = OnExit();
  return false;
}

bool UninstallApp::parseCommandLine() {
  const std::vector<CStdString> switches(arguments_.size() > 1 ? arguments_.begin() + 1
                                                               : arguments_.end(),
                                         arguments_.end());
  const UninstallCommandLine line =
      ParseUninstallCommandLine(switches, ProgramDirectory(), CurrentDirectory());
  if (!line.logFile.empty()) GetDebugLog().SetFile(line.logFile);
  scriptFileName_ = line.scriptFile;
  language_ = line.language;
  baseName_ = line.baseName;
  definesText_ = line.definesText;
  silent_ = line.silent;
  allowSeveralInstances_ = line.allowSeveralInstances;
  for (const auto& define : line.defines) (*variables_)[define.first] = define.second;
  return true;
}

bool UninstallApp::OnInit() {
  parseCommandLine();
  GetDebugLog().WriteHeader(arguments_.empty() ? CStdString() : arguments_[0], kVersion,
                            kHeaderTitle, kHeaderDescription);
  if (!scriptFileName_.empty()) return runScriptFile();
  return startGui();
}

bool UninstallApp::runScriptFile() {
  GetDebugLog() << "Gui bypassed by script file input." << std::endl;
  GetDebugLog().WriteFooter(kFooterTitle);
  return false;
}

bool UninstallApp::startGui() {
  // Neither the GUI script nor the window templates can be loaded.
  GetDebugLog() << "UninstallApp::OnInit: buildTemplates() failed." << std::endl;
  MessageDialog box(nullptr, CStdString("%BuildTemplateErrorMessage%"),
                    CStdString("%InstallErrorTitle%"), kStyleInformationOk);
  box.ShowModal();
  return false;
}

int UninstallApp::OnExit() { return BaseApp::OnExit(); }

void UninstallApp::ExitApp(bool prompt) {
  BaseApp::ExitApp(prompt);
  exitRequested_ = true;
}

bool UninstallApp::OnExitRequest() {
  if (exitPrompt_) {
    MessageDialog box(nullptr, CStdString("%Uninstall.CancelRusure%"),
                      CStdString("%Uninstall.CancelRusureTitle%"), 0x8a);
    if (box.ShowModal() == wxID_NO) return false;
  }
  GetDebugLog().WriteFooter(kFooterTitle);
  return true;
}

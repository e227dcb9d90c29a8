#include "UninstallApp.h"

#include <windows.h>

#include <wx/image.h>

#include <cstdio>
#include <string>

#include "CommandLine.h"
#include "EngineRunner.h"
#include "ScriptPreparation.h"
#include "IpcGui.h"
#include "common/DebugLog.h"
#include "common/MainThreadQueue.h"
#include "common/NlsFile.h"
#include "common/Reboot.h"
#include "common/SystemPath.h"
#include "common/system/Launcher.h"
#include "common/system/SystemControl.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"
#include "gui/ControlData.h"
#include "gui/MessageDialog.h"
#include "gui/StyleTranslation.h"
#include "gui/WindowRegistry.h"
#include "gui/Windows.h"
#include "gui/script/ScriptControl.h"
#include "winsim/Journal.h"

namespace {

const char kVersion[] = "10.5.0";
const char kHeaderTitle[] = "Uninstall GUI";
const char kHeaderDescription[] = "Uninstaller interface. Gather uninstall info from user.";
const char kFooterTitle[] = "Uninstallation GUI";
const long kStyleInformationOk = 0x804;
const long kStyleExclamationOk = 0x101;
const long kStyleYesNoDefaultNo = 0x8a;
const char kSingleInstanceName[] = "{7C2D9E41-B6F3-4A58-9E07-13B8D4C6F2A9-InstallGui}";
constexpr DWORD kSingleInstanceWait = 500;
constexpr DWORD kExitProgramFlags =
    CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS | DETACHED_PROCESS;
const char kScriptFileName[] = "uninstall.isf";
const char kEngineFileName[] = "engine.dll";

CStdString Directory(int code) {
  return SystemPath(code).GetDirectory();
}

// Names the script "uninstall.isf" in the temporary directory, with its version, and writes it;
// false with the last error set when it could not be written.
bool NameAndWriteScript(IniFile& script) {
  PathObject file = SystemPath(SystemPath::kTempDirectory);
  file.SetFileName(kScriptFileName);
  script.SetFileName(file.GetFullPath());
  script.SetValue("Version", "ScriptVersion", kVersion);
  return script.Write(file.GetFullPath());
}

// A run without windows that cannot write or read its script removes nothing, and would say so
// only to a debug log that may not be kept: it says so on stderr and in the machine's journal.
void ReportScriptFailure(const char* where, const char* use, const CStdString& file, DWORD error) {
  std::string reason = GetSystemErrorText(error);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  if (reason.empty()) reason = "Windows error " + std::to_string(error);
  std::fprintf(stderr, "UninstallApp::%s: cannot %s the script %s: %s\n", where, use, file.c_str(),
               reason.c_str());
  std::fflush(stderr);
  winsim::JournalAppend({{"call", "ScriptUnusable"},
                         {"use", use},
                         {"file", file.c_str()},
                         {"error", error},
                         {"reason", reason}});
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(UninstallApp);

std::vector<CStdString> UninstallApp::arguments_;
bool UninstallApp::startUpRefused_ = false;
int UninstallApp::exitCode_ = 0;

UninstallApp::UninstallApp()
    : engineRuns_(std::make_shared<EngineRunState>()),
      variables_(std::make_unique<VariableMap>()),
      singleInstance_(kSingleInstanceName) {}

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

bool UninstallApp::Initialize(int& count, wxChar** values) {
  const std::vector<CStdString> switches(
      arguments_.size() > 1 ? arguments_.begin() + 1 : arguments_.end(), arguments_.end());
  const UninstallCommandLine line = ParseUninstallCommandLine(switches, "", "");
  withoutWindows_ = line.silent || !line.scriptFile.empty();
  return withoutWindows_ ? InitializeWithoutWindows(count, values)
                         : BaseApp::Initialize(count, values);
}

void UninstallApp::CleanUp() {
  if (withoutWindows_)
    CleanUpWithoutWindows();
  else
    BaseApp::CleanUp();
}

bool UninstallApp::parseCommandLine() {
  const std::vector<CStdString> switches(
      arguments_.size() > 1 ? arguments_.begin() + 1 : arguments_.end(), arguments_.end());
  const UninstallCommandLine line = ParseUninstallCommandLine(
      switches, Directory(SystemPath::kProgramDirectory), Directory(SystemPath::kCurrentDirectory));
  if (!line.logFile.empty()) GetDebugLog().SetFile(line.logFile);
  if (!line.scriptFile.empty()) {
    // The engine gets the named file even when it could not be read.
    if (!scriptData_.Read(line.scriptFile))
      ReportScriptFailure("parseCommandLine", "read", line.scriptFile, GetLastError());
    scriptData_.SetFileName(line.scriptFile);
  }
  language_ = line.language;
  baseName_ = line.baseName;
  definesText_ = line.definesText;
  silent_ = line.silent;
  allowSeveralInstances_ = line.allowSeveralInstances;
  ApplyDefines(line, *variables_);
  return true;
}

bool UninstallApp::OnInit() {
  parseCommandLine();
  GetDebugLog().WriteHeader(arguments_.empty() ? CStdString() : arguments_[0], kVersion,
                            kHeaderTitle, kHeaderDescription);
  ProductIni::Initialize(language_, variables_.get(), true, nullptr);
  language_ = NlsFile::GetLanguage();
  if (!ProductIni::IsPlatformSupported()) {
    GetDebugLog() << "UninstallApp::OnInit: OS not supported. Halting GUI." << std::endl;
    MessageDialog box(nullptr, GetNlsString("MSG_INVALID_OS"), GetNlsString("ERROR_TITLE"),
                      kStyleExclamationOk);
    box.ShowModal();
    return false;
  }
  if (!IsUserAdmin()) {
    MessageDialog box(nullptr, GetNlsString("Uninstall.NotAdmin"),
                      GetNlsString("Uninstall.UNINST_ERROR_TITLE"), kStyleExclamationOk);
    box.ShowModal();
    return false;
  }
  SpoolerPrinters spooler;
  ScriptPreparation(scriptData_, uninstallLog_, &spooler).prepareUninstallScript();
  if (silent_ && !writeSilentScript()) {
    // What lies at the script's path is not this run's choice: nothing runs on it.
    GetDebugLog().WriteFooter(kFooterTitle);
    return false;
  }
  if (!scriptData_.GetFileName().empty()) {
    // A second instance of a script-file run ends without a word.
    if (!ownsSingleInstance()) return false;
    return runScriptFile();
  }
  if (!ownsSingleInstance()) {
    MessageDialog box(nullptr, GetNlsString("NoMultipleInstance"), GetNlsString("ERROR_TITLE"),
                      kStyleExclamationOk);
    box.ShowModal();
    return false;
  }
  return startGui();
}

bool UninstallApp::ownsSingleInstance() {
  return allowSeveralInstances_ || singleInstance_.Wait(kSingleInstanceWait);
}

bool UninstallApp::writeSilentScript() {
  if (NameAndWriteScript(scriptData_)) return true;
  ReportScriptFailure("writeSilentScript", "write", scriptData_.GetFileName(), GetLastError());
  return false;
}

bool UninstallApp::runScriptFile() {
  GetDebugLog() << "Gui bypassed by script file input." << std::endl;
  // The engine reads the uninstall log, the catalogue and the script itself: this process's
  // models of them, read to prepare the script, go first, so that the two never stand in memory
  // together.
  uninstallLog_.Clear();
  DriversIni::Reset();
  scriptData_.Clear();
  runEngine("", "", "", "", false, false);
  GetDebugLog().WriteFooter(kFooterTitle);
  // Neither a reboot nor the exit programs follow a script-file run.
  return false;
}

PathObject UninstallApp::GetEnginePath() const {
  PathObject path = SystemPath(SystemPath::kProgramDirectory);
  path.SetFileName(kEngineFileName);
  return path;
}

void UninstallApp::runEngine(const CStdString& progressWindow, const CStdString& gauge,
                             const CStdString& statusControl, const CStdString& secondGauge,
                             bool wait, bool useGui) {
  const bool hasControls = !progressWindow.empty() || !gauge.empty() || !statusControl.empty();
  const PathObject enginePath = GetEnginePath();
  if (scriptData_.GetFileName().empty()) NameAndWriteScript(scriptData_);
  engineRan_ = true;

  // Loaded for the whole call; a worker thread that outlives it holds its own load.
  InstallEngine engine(enginePath.GetFullPath());
  auto params = std::make_unique<EngineRunParams>(enginePath, PathObject(scriptData_.GetFileName()),
                                                  language_, definesText_);
  GetDebugLog() << "Calling engine with script : " << scriptData_.GetFileName() << std::endl;
  GetDebugLog() << "Output log file: " << GetDebugLog().GetFile() << std::endl;

  if (!useGui || !hasControls) {
    params->Run(*engineRuns_);
    return;
  }
  // The last run's channel gives way; a second server elsewhere leaves this run without
  // progress.
  progressChannel_.reset();
  progressChannel_ = std::make_unique<IpcGui>(gauge, statusControl, secondGauge, false);
  progressChannel_->Initialize(false);
  // Without its engine nothing is removed, and no engine says how the run ended: the status
  // says it failed, as the engine does.
  if (!engine.IsLoaded()) progressChannel_->HandleRequest({kIpcStatusText, "%Engine.Failed%", 0});

  std::unique_ptr<PopupWindow> popup;
  if (!progressWindow.empty() && !wait) {
    popup = std::make_unique<PopupWindow>(GetTopWindow(), progressWindow, this);
    // Closed by the engine's end alone: closed earlier, its page would come back while the
    // removal goes on. A close asked for meanwhile is refused with a word.
    popup->KeepOpenUntilEnd([this] { refuseExit(); });
  }
  auto* thread =
      new EngineThread(std::move(params), gauge, wait, engineRuns_, popup ? popup->GetId() : -1);
  if (thread->Run() != wxTHREAD_NO_ERROR) {
    GetDebugLog() << "UninstallApp::runEngine: cannot start the engine thread." << std::endl;
    delete thread;
    return;
  }
  if (wait) {
    // The windows' changes are made here while the engine runs.
    GetMainThreadQueue().RunUntil([thread] { return thread->HasFinished(); });
    thread->Wait();
    delete thread;
  } else if (popup) {
    // Ended by the engine thread, also when the run is over before the loop starts.
    popup->ShowModal();
  }
}

bool UninstallApp::startGui() {
  wxInitAllImageHandlers();
  const bool scriptLoaded = ScriptControl::Initialize(this, &scriptExtension_, baseName_ + ".cgf");
  if (!scriptLoaded)
    GetDebugLog() << "UninstallApp::OnInit: ScriptControl::Initialize() failed." << std::endl;
  const bool templatesBuilt = buildTemplates();
  // Without the main window's element no window would ever show and nothing could end the
  // process; a template file that did not load whole (a page file cut short) would show blank
  // pages whose buttons still run the removal. Either ends start-up before anything is shown.
  if (!templatesBuilt || !GetTemplateElement("ROOT", "MAIN")) {
    GetDebugLog() << "UninstallApp::OnInit: buildTemplates() failed." << std::endl;
    MessageDialog box(nullptr, ResolveText("%BuildTemplateErrorMessage%"),
                      ResolveText("%InstallErrorTitle%"), kStyleInformationOk);
    box.ShowModal();
    return false;
  }
  createMainFrame();
  return true;
}

bool UninstallApp::buildTemplates() {
  PathObject file = SystemPath(SystemPath::kProgramDirectory).GetParent();
  file.AppendDirectory("Config");
  file.SetFileName(baseName_ + ".xml");
  return BuildTemplates(file);
}

void UninstallApp::createMainFrame() {
  const ControlTemplate* element = GetTemplateElement("ROOT", "MAIN");
  if (!element) return;
  const CStdString title = element->data ? ResolveText(element->data->GetText()) : CStdString();
  const wxSize size(element->width, element->height);
  // A wizard keeps the size its pages were laid out for: a smaller frame would cut off its
  // buttons, a larger one show nothing more. The frame keeps its resize border (the toolkit
  // sizes a frame without one by its empty content) and is held by its size limits instead.
  constexpr long kFixedSize = wxMAXIMIZE_BOX;
  mainFrame_ =
      new FrameWindow(this, *element, title, wxPoint(element->x, element->y), size,
                      (element->style == -1 ? wxDEFAULT_FRAME_STYLE
                                            : TranslateStyle(StyleTarget::kFrame, element->style)) &
                          ~kFixedSize);
  mainFrame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == mainFrame_) mainFrame_ = nullptr;
    event.Skip();
  });
  mainFrame_->Bind(wxEventTypeTag<wxCommandEvent>(UninstallScript::kChangeLanguageEvent),
                   [this](wxCommandEvent& event) {
                     // After the script run that asked: the frame that runs it goes.
                     const CStdString code(event.GetString().ToStdString());
                     CallAfter([this, code] { changeLanguage(code); });
                   });
  mainFrame_->SetClientSize(size);
  mainFrame_->SetMinClientSize(size);
  mainFrame_->SetMaxClientSize(size);
  mainFrame_->Centre(wxBOTH);
  if (!exitRequested_) mainFrame_->Show();
  // The first focus goes to the default button, as a wizard gives it; the toolkit would give it
  // to the first control that takes one, where a plain text control (a heading in some
  // languages) shows an insertion caret.
  if (wxWindow* button = WindowRegistry::GetDefaultButton()) button->SetFocus();
  SetTopWindow(mainFrame_);
}

void UninstallApp::ResetRunState() {
  exitRequested_ = false;
  engineRan_ = false;
  exitPrompt_ = true;
}

void UninstallApp::changeLanguage(const CStdString& code) {
  if (!mainFrame_ || code.empty() || code.CompareNoCase(language_.c_str()) == 0) return;
  if (!NlsFile::SwitchLanguage(code)) return;
  language_ = NlsFile::GetLanguage();
  (*variables_)["CurrentLanguage"] = language_;
  // The old frame's windows leave the registry before the new ones take their names; the
  // application does not end with it.
  FrameWindow* old = mainFrame_;
  mainFrame_ = nullptr;
  SetExitOnFrameDelete(false);
  delete old;
  GetWindowHistory().clear();
  buildTemplates();
  createMainFrame();
  SetExitOnFrameDelete(true);
}

int UninstallApp::OnExit() {
  progressChannel_.reset();
  // Boxes still waiting for this thread take their default answers.
  GetMainThreadQueue().Close();
  // Harmless when it was never owned.
  singleInstance_.Release();
  return BaseApp::OnExit();
}

void UninstallApp::ExitApp(bool prompt) {
  // Set first: a refused request clears it again, so that a frame made later (a language
  // switch) still shows.
  exitRequested_ = true;
  BaseApp::ExitApp(prompt);
}

void UninstallApp::refuseExit() {
  GetDebugLog() << "UninstallApp::OnExitRequest: refused while the removal is under way"
                << std::endl;
  MessageDialog box(nullptr, ResolveText("%Uninstall.RemovalUnderWay%"),
                    ResolveText("%Uninstall.CancelRusureTitle%"), kStyleInformationOk);
  box.ShowModal();
}

bool UninstallApp::OnExitRequest() {
  if (engineRuns_->IsRunning()) {
    // Ending now would leave the removal half done; the program can be left once it has ended.
    refuseExit();
    exitRequested_ = false;
    return false;
  }
  if (exitPrompt_) {
    // Once the engine ran, the uninstallation's own question (which says that nothing has been
    // removed yet) is no longer true: the program's plain question asks instead.
    MessageDialog box(nullptr,
                      ResolveText(engineRan_ ? "%CancelRusure%" : "%Uninstall.CancelRusure%"),
                      ResolveText("%Uninstall.CancelRusureTitle%"), kStyleYesNoDefaultNo);
    if (box.ShowModal() == wxID_NO) {
      exitRequested_ = false;
      return false;
    }
  }
  GetDebugLog().WriteFooter(kFooterTitle);
  if (RebootRequired) {
    RebootComputer();
    return true;
  }
  // Each program starts in its own directory, shown without activation; failures are skipped.
  for (const CStdString& program : exitPrograms_)
    LaunchProgramNoWait(program, true, nullptr, 0, kExitProgramFlags);
  return true;
}

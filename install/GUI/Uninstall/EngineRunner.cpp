#include "EngineRunner.h"

#include <wx/app.h>
#include <wx/gauge.h>

#include "common/DebugLog.h"
#include "common/MainThreadQueue.h"
#include "gui/AviWindow.h"
#include "gui/WindowRegistry.h"
#include "gui/Windows.h"

namespace {

// The engine's exports, cdecl with ANSI strings.
using VoidFunction = void (*)();
using TextFunction = void (*)(const char*);
using IntFunction = void (*)(int);
using UninstallFunction = bool (*)(const char*, const char*, const char*);
using BoolFunction = bool (*)();
using ValidateFunction = bool (*)(const char*);

// Through a generic function pointer type, as exports are looked up untyped.
template <class Function>
Function As(FARPROC address) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

InstallEngine::InstallEngine(const CStdString& path) {
  loadTheDll(path);
}

InstallEngine::~InstallEngine() {
  if (module_) FreeLibrary(module_);
}

bool InstallEngine::loadTheDll(const CStdString& path) {
  module_ = LoadLibraryA(path.c_str());
  if (module_) return true;
  const DWORD error = GetLastError();
  GetDebugLog() << "InstallEngine::loadTheDll: could not load " << path << std::endl;
  GetDebugLog() << " (error code: " << error << ")" << std::endl;
  return false;
}

FARPROC InstallEngine::ourGetProcAddress(const char* name) {
  if (!module_) {
    GetDebugLog() << "InstallEngine::ourGetProcAddress: DLL has not been loaded." << std::endl;
    return nullptr;
  }
  return GetProcAddress(module_, name);
}

void InstallEngine::SetupGuiIpc() {
  if (auto function = As<VoidFunction>(ourGetProcAddress("SetupGuiIpc"))) function();
}

void InstallEngine::SetLanguageA(const CStdString& language) {
  if (auto function = As<TextFunction>(ourGetProcAddress("SetLanguageA")))
    function(language.c_str());
}

void InstallEngine::SetTestMode(int mode) {
  if (auto function = As<IntFunction>(ourGetProcAddress("SetTestMode"))) function(mode);
}

bool InstallEngine::DoUninstallA(const CStdString& scriptPath, const CStdString& defines,
                                 const CStdString& logFile) {
  auto function = As<UninstallFunction>(ourGetProcAddress("DoUninstallA"));
  return function && function(scriptPath.c_str(), defines.c_str(), logFile.c_str());
}

bool InstallEngine::GetRebootAlert() {
  auto function = As<BoolFunction>(ourGetProcAddress("GetRebootAlert"));
  return function && function();
}

bool InstallEngine::ValidateScriptA(const CStdString& scriptPath) {
  auto function = As<ValidateFunction>(ourGetProcAddress("ValidateScriptA"));
  return function && function(scriptPath.c_str());
}

bool EngineRunState::GetRebootAlert() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return rebootAlert_;
}

void EngineRunState::SetRebootAlert(bool alert) {
  std::lock_guard<std::mutex> guard(mutex_);
  rebootAlert_ = alert;
}

void EngineRunState::BeginRun() {
  std::lock_guard<std::mutex> guard(mutex_);
  ++running_;
}

void EngineRunState::EndRun() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    --running_;
  }
  idle_.notify_all();
}

bool EngineRunState::IsRunning() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return running_ > 0;
}

void EngineRunState::WaitUntilIdle() const {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

EngineRunParams::EngineRunParams(const PathObject& enginePath, const PathObject& scriptPath,
                                 const CStdString& language, const CStdString& defines)
    : scriptPath_(scriptPath), enginePath_(enginePath), language_(language), defines_(defines) {}

bool EngineRunParams::Run(EngineRunState& state) {
  InstallEngine engine(enginePath_.GetFullPath());
  engine.SetupGuiIpc();
  engine.SetLanguageA(language_);
  engine.SetTestMode(1);
  const bool result =
      engine.DoUninstallA(scriptPath_.GetFullPath(), defines_, GetDebugLog().GetFile());
  state.SetRebootAlert(engine.GetRebootAlert());
  return result;
}

EngineThread::EngineThread(std::unique_ptr<EngineRunParams> params, const CStdString& gaugeName,
                           bool joinable, std::shared_ptr<EngineRunState> state,
                           int progressWindowId)
    : wxThread(joinable ? wxTHREAD_JOINABLE : wxTHREAD_DETACHED),
      params_(std::move(params)),
      gaugeName_(gaugeName),
      state_(std::move(state)),
      progressWindowId_(progressWindowId) {
  state_->BeginRun();
}

EngineThread::~EngineThread() {
  // A thread that never ran ends its run here.
  if (state_) state_->EndRun();
}

wxThread::ExitCode EngineThread::Entry() {
  params_->Run(*state_);
  params_.reset();
  // The windows belong to the main thread; the end comes after every change the engine asked
  // for, and a window whose modal loop has not started yet ends as soon as it starts.
  GetMainThreadQueue().Post([gaugeName = gaugeName_, id = progressWindowId_] {
    auto* popup = dynamic_cast<PopupWindow*>(WindowRegistry::GetWindow(id));
    if (!popup) {
      wxWindow* gauge = WindowRegistry::GetWindowByName(gaugeName);
      if (dynamic_cast<wxGauge*>(gauge) && gauge->GetParent())
        popup = dynamic_cast<PopupWindow*>(gauge->GetParent()->GetParent());
    }
    if (!popup) return;
    // Its animation shows the removal going on, which has ended.
    StopAnimations(popup);
    popup->RequestEnd(wxID_OK);
    if (wxWindow* parent = popup->GetParent()) parent->Refresh();
  });
  wxWakeUpIdle();
  // The last use of the state: whoever waits for the run may go on once it has ended.
  state_->EndRun();
  state_.reset();
  finished_ = true;
  GetMainThreadQueue().Wake();
  return nullptr;
}

#include "EngineRunner.h"

#include <wx/app.h>

#include "common/DebugLog.h"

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

EngineRunParams::EngineRunParams(const PathObject& enginePath, const PathObject& scriptPath,
                                 const CStdString& language, const CStdString& defines)
    : scriptPath_(scriptPath), enginePath_(enginePath), language_(language), defines_(defines) {}

bool EngineRunParams::Run(bool* rebootAlert) {
  InstallEngine engine(enginePath_.GetFullPath());
  engine.SetupGuiIpc();
  engine.SetLanguageA(language_);
  engine.SetTestMode(1);
  const bool result =
      engine.DoUninstallA(scriptPath_.GetFullPath(), defines_, GetDebugLog().GetFile());
  *rebootAlert = engine.GetRebootAlert();
  return result;
}

EngineThread::EngineThread(std::unique_ptr<EngineRunParams> params, const CStdString& gaugeName,
                           bool joinable, bool* rebootAlert)
    : wxThread(joinable ? wxTHREAD_JOINABLE : wxTHREAD_DETACHED),
      params_(std::move(params)),
      gaugeName_(gaugeName),
      rebootAlert_(rebootAlert) {}

wxThread::ExitCode EngineThread::Entry() {
  params_->Run(rebootAlert_);
  params_.reset();
  // Wake the main thread's message wait.
  wxWakeUpIdle();
  return nullptr;
}

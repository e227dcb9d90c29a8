#include "MessageActions.h"

#include <utility>

#include <windows.h>

#include "common/DebugLog.h"
#include "common/OSInfo.h"
#include "common/system/PrinterOp.h"
#include "common/system/ServiceControl.h"

namespace {

// The engine's exports remove their own arguments (the Windows convention).
using RegisterProc = LONG(WINAPI*)(LONG);
using UninstallProc = LONG(WINAPI*)(LONG, LONG, LONG);
using UnregisterProc = LONG(WINAPI*)(LONG);

constexpr DWORD kEngineServiceAccess = 0x34;

template <class Proc>
Proc Export(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

WindowsMessageAction::WindowsMessageAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 2);
  if (parameters[0].CompareNoCase("Broadcast") == 0)
    operation_ = kBroadcast;
  else
    GetDebugLog() << "WindowsMessageAction::ctor: Invalid operation: " << parameters[0]
                  << std::endl;
  alias_ = parameters[1];
}

CStdString WindowsMessageAction::MessageName(const CStdString& alias) {
  if (alias.CompareNoCase("ShutdownApps") == 0)
    return "UWM_SHUTDOWN_APP-{3F6A90C2-7B15-4e2d-8C63-5E91B7A03F64}";
  return CStdString();
}

bool WindowsMessageAction::Perform() {
  if (operation_ != kBroadcast) return true;
  const CStdString name = MessageName(alias_);
  if (name.empty()) return true;
  const UINT message = RegisterWindowMessageA(name.c_str());
  // Whoever does not answer in time is not waited for.
  SendMessageTimeoutA(HWND_BROADCAST, message, 0, 0, SMTO_ABORTIFHUNG, 100, nullptr);
  return true;
}

bool WindowsMessageAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const WindowsMessageAction*>(&other);
  return same && same->operation_ == operation_ && same->alias_.CompareNoCase(alias_.c_str()) == 0;
}

PostMessageAction::PostMessageAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 3);
  const char* modes[] = {"DISPLAY", "LOG", "DISPLAYLOG"};
  for (int i = 0; i < 3; ++i)
    if (parameters[0].CompareNoCase(modes[i]) == 0) mode_ = i;
  caption_ = parameters[1];
  text_ = parameters[2];
}

bool PostMessageAction::postMessage() {
  const bool display = mode_ == kDisplay || mode_ == kDisplayLog;
  if (display && !CurrentGuiTransfer) {
    GetDebugLog() << "PostMessageAction::postMessage: GuiTransfer is NULL and there is a message "
                     "to be displayed."
                  << std::endl;
    return false;
  }
  if (display) CurrentGuiTransfer->showMessage(caption_, text_);
  if (mode_ == kLog || mode_ == kDisplayLog)
    GetDebugLog() << caption_ << ": " << text_ << std::endl;
  return true;
}

bool PostMessageAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const PostMessageAction*>(&other);
  return same && same->mode_ == mode_ && same->caption_.CompareNoCase(caption_.c_str()) == 0 &&
         same->text_.CompareNoCase(text_.c_str()) == 0;
}

BidiUnstAction::BidiUnstAction(std::vector<CStdString> parameters) {
  weight_ = 20;
  parameters = FitParameters(std::move(parameters), 1);
  library_ = PathObject(parameters[0]);
}

CStdString BidiUnstAction::findUsbPrinter() {
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!PrinterOp::EnumLocalPrinters(buffer, count)) return CStdString();
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    CStdString port = printers[i].pPortName ? printers[i].pPortName : "";
    port.MakeUpper();
    if (port.Left(3) == "USB" && printers[i].pPrinterName) return printers[i].pPrinterName;
  }
  return CStdString();
}

bool BidiUnstAction::fail() {
  failed_ = true;
  return false;
}

bool BidiUnstAction::Perform() {
  if (OSInfo().Is9x()) {
    const CStdString printer = findUsbPrinter();
    if (!printer.empty()) {
      GetDebugLog() << "BidiUnstAction::Perform: cannot uninstall Bidi becuase of USB printer: "
                    << printer << std::endl;
      return fail();
    }
  }
  const CStdString path = library_.GetFullPath();
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    const DWORD error = GetLastError();
    GetDebugLog() << "BidiUnstAction::Perform: Failed to find DQM DLL." << std::endl;
    GetDebugLog() << "\tDLL Path: " << path << std::endl;
    GetDebugLog() << "\tLoadLibraryEx error: " << error << std::endl;
    return fail();
  }
  LONG outcome = -1;
  if (auto registerApp = Export<RegisterProc>(module, "DqmRegisterApp")) {
    const LONG handle = registerApp(-1);
    if (auto uninstall = Export<UninstallProc>(module, "DqmUninstallLCS"))
      outcome = uninstall(handle, 0, 0);
    if (auto unregister = Export<UnregisterProc>(module, "DqmUnregisterApp")) unregister(handle);
  }
  FreeLibrary(module);
  if (outcome != 0) {
    GetDebugLog() << "BidiUnstAction::Perform: DqmUninstall returned code " << outcome << std::endl;
    return fail();
  }
  // The engine's service lets go of the printers only after a moment.
  Sleep(1000);
  ServiceControl("cvndqms", CStdString(), kEngineServiceAccess).stop(false);
  Sleep(2000);
  return true;
}

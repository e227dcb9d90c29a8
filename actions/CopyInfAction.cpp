/*
 * Hands a driver INF to the Windows setup library, which copies it into the system under a name of
 * its own choosing. Perform can first require a real catalog, then loads the library, makes the
 * call and turns its outcome into log entries and the name that getCopiedInfName returns. An INF
 * that is already present counts as success.
 */
#include "CopyInfAction.h"

#include <windows.h>

#include <cstdlib>
#include <utility>

#include "common/DebugLog.h"
#include "common/IniFile.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/TextFile.h"
#include "datamodel/UninstallLog.h"

namespace {

constexpr DWORD kMediaTypePath = 1;  // SPOST_PATH
constexpr DWORD kNoOverwrite = 0x8;  // SP_COPY_NOOVERWRITE
constexpr DWORD kFileExists = 80;    // ERROR_FILE_EXISTS

using CopyOemInf = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD, DWORD, LPSTR, DWORD, PDWORD, LPSTR*);

}  // namespace

CopyInfAction::CopyInfAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 4);
  inf_ = PathObject(parameters[0]);
  // Only a value that reads as the number 1 turns the test on; empty or other text leaves it off.
  catalogTest_ = std::atoi(parameters[1].c_str()) == 1;
  sourceMedia_ = parameters[3];
}

std::unique_ptr<Action> CopyInfAction::Make(std::vector<CStdString> parameters) {
  return std::make_unique<CopyInfAction>(std::move(parameters));
}

bool CopyInfAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const CopyInfAction*>(&other);
  return same && same->inf_ == inf_;
}

bool CopyInfAction::checkCatalog() const {
  CStdString catalogName;
  if (!QuickReadIniString(inf_.GetFullPath(), "Version", "CatalogFile", catalogName) ||
      catalogName.IsEmpty())
    return false;
  PathObject catalog = inf_;
  catalog.SetFileName(catalogName);
  const std::vector<CStdString> lines = ReadTextLines(catalog.GetFullPath());
  if (lines.empty()) return false;
  CStdString first = lines.front();
  first.Trim();
  return !first.IsEmpty() && first != GetNlsString("DummyCATString");
}

bool CopyInfAction::Perform() {
  const OSInfo os;
  if (!os.Is2000OrLater()) return false;
  if (catalogTest_ && !checkCatalog()) return false;
  HMODULE setupApi = LoadLibraryA("setupapi.dll");
  if (!setupApi) return false;
  const auto copy = reinterpret_cast<CopyOemInf>(
      reinterpret_cast<void (*)()>(GetProcAddress(setupApi, "SetupCopyOEMInfA")));
  // From here on each way out has to free the library.
  if (!copy) {
    FreeLibrary(setupApi);
    return false;
  }
  const CStdString infPath = inf_.GetFullPath();
  char copied[MAX_PATH] = "";
  const BOOL done = copy(infPath.c_str(), sourceMedia_.IsEmpty() ? nullptr : sourceMedia_.c_str(),
                         kMediaTypePath, kNoOverwrite, copied, MAX_PATH, nullptr, nullptr);
  // The code is read right after the call, since the logging below could change it.
  const DWORD error = GetLastError();
  GetDebugLog() << "CopyInfAction::Perform: SetupCopyOemInf of " << infPath << " ended with code "
                << error << std::endl;
  bool result = true;
  // The call is told not to overwrite, so "file exists" means that the INF was installed earlier.
  if (done || error == kFileExists) {
    const CStdString name = copied;
    if (!os.IsVista()) {
      logItem(UninstallLog::kFile, CStdString(), name);
      CStdString pnf = name;
      // Lowering the case first lets the replacement match any spelling: "OEM5.INF" becomes
      // "oem5.pnf".
      pnf.MakeLower();
      pnf.Replace(".inf", ".pnf");
      logItem(UninstallLog::kFile, CStdString(), pnf);
    }
    // On Vista the name is kept only if this call did the copying; elsewhere an INF found in place
    // gives its name too.
    if (!(os.IsVista() && !done)) copiedInfName_ = name;
  } else {
    GetDebugLog() << "CopyInfAction::Perform: SetupCopyOemInf of " << infPath
                  << " failed with code " << error << std::endl;
    result = false;
  }
  FreeLibrary(setupApi);
  return result;
}

// The suite's engine library as this system knows it: it reads the uninstall script, takes the
// logs of older releases into the uninstall log, logs what the script marks for removal, removes
// the marked printers and drivers with the ports and monitors they alone used and the marked
// components with what the uninstall log records for them, and answers whether a reboot is needed.
//
// A define "REBOOT=1" in the defines text makes the run ask for a reboot, so the uninstaller's
// handling of that answer can be seen on the demo machine.
#include <mutex>
#include <string>
#include <vector>

#include "ComponentRemoval.h"
#include "EngineExports.h"
#include "LegacyLogs.h"
#include "SpoolerRemoval.h"
#include "common/DebugLog.h"
#include "common/IniFile.h"
#include "common/StringTokenizer.h"

namespace {

// The codes of the uninstall script: "2" remove, "3" busy (pending jobs).
const char kRemove[] = "2";

std::mutex g_stateMutex;
// Lines of the calls before the run: the log file is only named by DoUninstallA.
std::vector<CStdString> g_earlyLines;
CStdString g_language;
int g_testMode = 0;
bool g_rebootAlert = false;

bool DefinesAskForReboot(const CStdString& definesText) {
  StringTokenizer lines(definesText, '\n');
  CStdString line;
  while (lines.NextToken(line))
    if (line.CompareNoCase("REBOOT=1") == 0) return true;
  return false;
}

// Logs every entry of a section that the script marks for removal.
void LogRemovals(const IniFile& script, const char* sectionName, const char* what) {
  IniSection* section = script.FindSection(sectionName);
  if (!section) return;
  CStdString key;
  CStdString value;
  for (section->Reset(); section->GetCurrentValue(key, value); section->Next()) {
    if (value == kRemove)
      GetDebugLog() << "Engine::DoUninstallA: remove " << what << " " << key << std::endl;
  }
}

}  // namespace

void SetupGuiIpc() {
  std::lock_guard<std::mutex> guard(g_stateMutex);
  g_earlyLines.push_back("Engine::SetupGuiIpc");
}

void SetLanguageA(const char* language) {
  std::lock_guard<std::mutex> guard(g_stateMutex);
  g_language = language ? language : "";
  g_earlyLines.push_back("Engine::SetLanguageA: " + g_language);
}

void SetTestMode(int mode) {
  std::lock_guard<std::mutex> guard(g_stateMutex);
  g_testMode = mode;
  g_earlyLines.push_back("Engine::SetTestMode: " + std::to_string(mode));
}

bool DoUninstallA(const char* scriptPath, const char* definesText, const char* logPath) {
  const CStdString script = scriptPath ? scriptPath : "";
  const CStdString defines = definesText ? definesText : "";
  // The engine keeps its own log stream; it writes to the file the uninstaller names.
  GetDebugLog().SetFile(logPath ? logPath : "");
  {
    std::lock_guard<std::mutex> guard(g_stateMutex);
    for (const CStdString& line : g_earlyLines) GetDebugLog() << line << std::endl;
    g_earlyLines.clear();
    // A run that fails asks for no reboot, whatever an earlier run answered.
    g_rebootAlert = false;
  }
  GetDebugLog() << "Engine::DoUninstallA: script " << script << std::endl;
  GetDebugLog() << "Engine::DoUninstallA: defines " << defines << std::endl;
  GetDebugLog() << "Engine::DoUninstallA: log " << (logPath ? logPath : "") << std::endl;

  IniFile data(false);
  if (!data.Read(script)) {
    GetDebugLog() << "Engine::DoUninstallA: cannot read the uninstall script " << script
                  << std::endl;
    return false;
  }
  LegacyLogs::TakeOver();
  LogRemovals(data, "Uninstall", "component");
  LogRemovals(data, "Printers", "printer");
  LogRemovals(data, "Drivers", "driver");
  SpoolerRemoval(data).Run();
  ComponentRemoval(data).Run();

  std::lock_guard<std::mutex> guard(g_stateMutex);
  g_rebootAlert = DefinesAskForReboot(defines);
  return true;
}

bool GetRebootAlert() {
  std::lock_guard<std::mutex> guard(g_stateMutex);
  GetDebugLog() << "Engine::GetRebootAlert: " << (g_rebootAlert ? 1 : 0) << std::endl;
  return g_rebootAlert;
}

bool ValidateScriptA(const char* scriptPath) {
  IniFile data(false);
  if (!scriptPath || !data.Read(scriptPath)) return false;
  return !data.GetValue("Version", "ScriptVersion").empty();
}

// The suite's engine library as this system knows it: it reads the uninstall script, takes the
// logs of older releases into the uninstall log, logs what the script marks for removal, removes
// the marked printers and drivers with the ports and monitors they alone used and the marked
// components with what the uninstall log records for them, and answers whether a reboot is needed:
// when the removal left something for the reboot (RebootRequired of the library's own copy).
//
// A define "REBOOT=1" in the defines text makes the run ask for a reboot too, so the
// uninstaller's handling of that answer can be seen on the demo machine.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include <win_eventlog.h>

#include "ComponentRemoval.h"
#include "EngineExports.h"
#include "RemovalProgress.h"
#include "RemovalReport.h"
#include "ScriptCodes.h"
#include "SpoolerRemoval.h"
#include "datamodel/UninstallLog.h"
#include "common/DebugLog.h"
#include "common/FullDisk.h"
#include "common/IniFile.h"
#include "common/Reboot.h"
#include "removal/HeldFolders.h"
#include "removal/RemovalGuard.h"
#include "common/StringTokenizer.h"
#include "common/system/IpcHandler.h"

namespace {

using script_codes::kRemove;

std::mutex g_stateMutex;
// Lines of the calls before the run: the log file is only named by DoUninstallA.
std::vector<CStdString> g_earlyLines;
CStdString g_language;
int g_testMode = 0;
bool g_rebootAlert = false;
// The uninstaller's progress window, opened by SetupGuiIpc; null when there is none to report to.
std::unique_ptr<IpcClient> g_progress;

void Report(int type, const CStdString& text, int value) {
  if (g_progress) g_progress->SendRequest(type, text, value);
}

// The sections whose marked entries the run removes, with the word that names an entry in the
// log and the language text that says so on the progress page as the entry goes.
const struct {
  const char* section;
  const char* what;
  const char* status;
} kRemovals[] = {{"Uninstall", "component", "%Engine.RemovingComponent% "},
                 {"Printers", "printer", "%Engine.RemovingPrinter% "},
                 {"Drivers", "driver", "%Engine.RemovingDriver% "}};

// The status texts are references into the uninstaller's language files, which it resolves in
// the language it speaks; the last one says how the run ended (RemovalReport).
const char kStatusFailed[] = "%Engine.Failed%";

// The report of the [Uninstall] entries in their order, made of what went.
RemovalReport Outcome(const IniFile& script, const SpoolerRemoval& spooler,
                      const ComponentRemoval& components) {
  RemovalReport report;
  RemovalReport::Part printers{"Printers"};
  RemovalReport::Part drivers{"Drivers"};
  spooler.Report(report, printers, drivers);
  std::vector<CStdString> keys;
  if (IniSection* section = script.FindSection("Uninstall")) keys = SectionKeys(*section);
  report.AddEntries(keys, printers, drivers, components.Outcomes());
  return report;
}

// The event source under which the run reports to the system's event log.
const char kEventSource[] = "Uninstall";

// A disk that filled during the run leaves what it kept from going for the next run: said once,
// in the debug log and in the system's event log, which an administrator reads after a silent
// run (whose exit code is always 0).
void ReportFullDisk(int itemsLeft) {
  CStdString message;
  message.Format("the disk is full; items that stay for the next run: %d", itemsLeft);
  GetDebugLog() << "Engine::DoUninstallA: " << message << std::endl;
  HANDLE source = RegisterEventSourceA(nullptr, kEventSource);
  if (!source) {
    GetDebugLog() << "Engine::ReportFullDisk: RegisterEventSource failed with error "
                  << GetLastError() << std::endl;
    return;
  }
  LPCSTR strings[] = {message.c_str()};
  if (!ReportEventA(source, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr))
    GetDebugLog() << "Engine::ReportFullDisk: ReportEvent failed with error " << GetLastError()
                  << std::endl;
  DeregisterEventSource(source);
}

bool DefinesAskForReboot(const CStdString& definesText) {
  StringTokenizer lines(definesText, '\n');
  CStdString line;
  while (lines.NextToken(line))
    if (line.CompareNoCase("REBOOT=1") == 0) return true;
  return false;
}

// The keys of a section that the script marks for removal.
std::vector<CStdString> MarkedEntries(const IniFile& script, const char* sectionName) {
  std::vector<CStdString> keys;
  IniSection* section = script.FindSection(sectionName);
  if (!section) return keys;
  CStdString key;
  CStdString value;
  for (section->Reset(); section->GetCurrentValue(key, value); section->Next())
    if (value == kRemove) keys.push_back(key);
  return keys;
}

}  // namespace

void SetupGuiIpc() {
  std::lock_guard<std::mutex> guard(g_stateMutex);
  g_earlyLines.push_back("Engine::SetupGuiIpc");
  // Without a progress window the run reports nothing.
  g_progress = std::make_unique<IpcClient>();
  if (!g_progress->Initialize(true)) g_progress.reset();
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
    Report(kIpcMessage, "Uninstall\nThe uninstall script cannot be read: " + script, 0);
    Report(kIpcStatusText, kStatusFailed, 0);
    g_progress.reset();
    return false;
  }
  // Each run reads the folders Windows keeps from the machine it removes from, once.
  RemovalGuard::Reset();
  FullDisk::Forget();
  UninstallLog& log = ComponentRemoval::LoadLog();
  std::vector<RemovalProgress::Section> sections;
  for (const auto& removal : kRemovals) {
    // A partly chosen component has its step and status as a whole one has.
    const std::vector<CStdString> keys = removal.section == kRemovals[0].section
                                             ? ComponentRemoval::Entries(data)
                                             : MarkedEntries(data, removal.section);
    for (const CStdString& key : keys)
      GetDebugLog() << "Engine::DoUninstallA: remove " << removal.what << " " << key << std::endl;
    sections.push_back({removal.section, removal.status, static_cast<int>(keys.size())});
  }
  RemovalProgress progress(std::move(sections), Report);
  progress.Start();
  // Each folder the removal works in is opened once for the run and held while it lasts.
  std::optional<RemovalRun> run(std::in_place);
  SpoolerRemoval spooler(data, log, &progress);
  spooler.Run();
  ComponentRemoval components(data, &progress);
  components.Run();
  run.reset();
  if (FullDisk::Met()) {
    const std::unique_ptr<UninstallLog> recorded = ComponentRemoval::RecordedLog();
    ReportFullDisk(spooler.ItemsLeft(*recorded) + components.ItemsLeft(*recorded));
  }
  progress.Finish();

  bool rebootAlert = false;
  {
    std::lock_guard<std::mutex> guard(g_stateMutex);
    // What is in use now waits for the reboot, which the uninstaller must hear of.
    g_rebootAlert = DefinesAskForReboot(defines) || RebootRequired;
    rebootAlert = g_rebootAlert;
  }
  RemovalReport report = Outcome(data, spooler, components);
  report.SetRestart(rebootAlert);
  Report(kIpcStatusText, report.Text(), 0);
  g_progress.reset();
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

#include "SpoolerRemoval.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include <windows.h>

#include "RemovalProgress.h"
#include "ScriptCodes.h"
#include "actions/CustomFactory.h"
#include "actions/PortAction.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/FullDisk.h"
#include "common/SortedList.h"
#include "common/StringTokenizer.h"
#include "common/system/PrinterComponent.h"
#include "common/system/PrinterOp.h"
#include "datamodel/UninstallLog.h"

namespace {

using script_codes::kBusy;
using script_codes::kRemove;

bool Holds(const std::vector<CStdString>& names, const CStdString& name) {
  return std::any_of(names.begin(), names.end(), [&](const CStdString& entry) {
    return entry.CompareNoCase(name.c_str()) == 0;
  });
}

void AddOnce(std::vector<CStdString>& names, const CStdString& name) {
  if (!name.empty() && !Holds(names, name)) names.push_back(name);
}

// The first of each name in a list, found by its name without regard to case.
template <class Item, class NameOf>
std::unordered_map<std::string, const Item*> ByName(const std::vector<Item>& items,
                                                    const NameOf& nameOf) {
  std::unordered_map<std::string, const Item*> index;
  for (const Item& item : items) index.emplace(FoldedAscii(nameOf(item)), &item);
  return index;
}

template <class Item>
const Item* Find(const std::unordered_map<std::string, const Item*>& index,
                 const CStdString& name) {
  const auto found = index.find(FoldedAscii(name));
  return found == index.end() ? nullptr : found->second;
}

// The log's pseudo components of what removed printers and drivers leave behind; never listed
// under [Install], so they are no component and count as no item's user.
const char kPendingPorts[] = "PendingPorts";
const char kPendingMonitors[] = "PendingMonitors";
const char kPendingDriverFiles[] = "PendingDriverFiles";

int PendingType(const char* kind) {
  return kind == kPendingDriverFiles ? UninstallLog::kFile : UninstallLog::kSpecial;
}

bool PerformAction(const char* keyword, std::vector<CStdString> parameters) {
  std::unique_ptr<Action> action = CustomFactory().makeAction(keyword, std::move(parameters));
  return action && action->Perform();
}

}  // namespace

void SpoolerRemoval::Run() {
  takePending();
  removePrinters();
  removeDrivers();
  removePorts();
  removeMonitors();
  removeDriverFiles();
}

void SpoolerRemoval::Names::AddOnce(const CStdString& name) {
  if (!name.empty() && folded_.insert(name)) list_.push_back(name);
}

bool SpoolerRemoval::Names::Holds(const CStdString& name) const {
  return folded_.contains(name);
}

int SpoolerRemoval::ItemsLeft(const UninstallLog& recorded) const {
  int count = failed_;
  for (const char* kind : {kPendingPorts, kPendingMonitors, kPendingDriverFiles}) {
    CStdStringList names;
    recorded.getItems(PendingType(kind), kind, names);
    count += static_cast<int>(names.size());
  }
  return count;
}

void SpoolerRemoval::takePending() {
  for (const char* kind : {kPendingPorts, kPendingMonitors, kPendingDriverFiles}) {
    CStdStringList names;
    log_.getItems(PendingType(kind), kind, names);
    Names& into = kind == kPendingPorts      ? ports_
                  : kind == kPendingMonitors ? monitors_
                                             : driverFiles_;
    for (const CStdString& name : names) {
      GetDebugLog() << "SpoolerRemoval::takePending: " << kind << " " << name
                    << " left by an earlier run" << std::endl;
      into.AddOnce(name);
    }
  }
}

void SpoolerRemoval::record(const char* kind, const CStdString& name) {
  if (!name.empty()) log_.addItem(PendingType(kind), kind, name);
}

void SpoolerRemoval::strike(const char* kind, const CStdString& name) {
  log_.removeItem(PendingType(kind), kind, name);
}

void SpoolerRemoval::save() {
  if (!log_.Save()) {
    FullDisk::Note(GetLastError());
    GetDebugLog() << "SpoolerRemoval::save: the uninstall log could not be written" << std::endl;
  }
}

SpoolerRemoval::Names SpoolerRemoval::marked(const char* sectionName, const char* what) const {
  Names names;
  IniSection* section = script_.FindSection(sectionName);
  if (!section) return names;
  CStdString key;
  CStdString value;
  for (section->Reset(); section->GetCurrentValue(key, value); section->Next()) {
    if (value == kRemove) {
      names.AddOnce(key);
    } else if (value == kBusy) {
      GetDebugLog() << "SpoolerRemoval::Run: " << what << " " << key
                    << " has print jobs waiting, left alone" << std::endl;
    }
  }
  return names;
}

std::vector<SpoolerRemoval::Printer> SpoolerRemoval::localPrinters() {
  std::vector<Printer> printers;
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!PrinterOp::EnumLocalPrinters(buffer, count)) {
    GetDebugLog() << "SpoolerRemoval::localPrinters: EnumPrinters failed with error "
                  << GetLastError() << std::endl;
    return printers;
  }
  const auto* records = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!records[i].pPrinterName) continue;
    Printer printer{
        records[i].pPrinterName, records[i].pDriverName ? records[i].pDriverName : "", {}};
    StringTokenizer ports(records[i].pPortName ? records[i].pPortName : "", ',');
    CStdString port;
    while (ports.NextToken(port)) AddOnce(printer.ports, port);
    printers.push_back(printer);
  }
  return printers;
}

std::vector<SpoolerRemoval::Entry> SpoolerRemoval::installedDrivers() {
  std::vector<Entry> drivers;
  DWORD needed = 0;
  DWORD count = 0;
  if (EnumPrinterDriversA(nullptr, nullptr, 3, nullptr, 0, &needed, &count) || needed == 0)
    return drivers;
  std::vector<BYTE> buffer(needed, 0);
  if (!EnumPrinterDriversA(nullptr, nullptr, 3, buffer.data(), needed, &needed, &count)) {
    GetDebugLog() << "SpoolerRemoval::installedDrivers: EnumPrinterDrivers failed with error "
                  << GetLastError() << std::endl;
    return drivers;
  }
  const auto* records = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!records[i].pName) continue;
    Entry driver{records[i].pName, records[i].pMonitorName ? records[i].pMonitorName : "", {}};
    for (const char* file : {records[i].pDriverPath, records[i].pDataFile, records[i].pConfigFile,
                             records[i].pHelpFile})
      if (file && *file) AddOnce(driver.files, file);
    for (const char* file = records[i].pDependentFiles; file && *file;
         file += std::strlen(file) + 1)
      AddOnce(driver.files, file);
    drivers.push_back(driver);
  }
  return drivers;
}

std::vector<SpoolerRemoval::Entry> SpoolerRemoval::installedPorts(bool* listed) {
  std::vector<Entry> ports;
  std::vector<BYTE> buffer;
  DWORD count = 0;
  *listed = PortAction::OurEnumPorts(buffer, count) == 0;
  if (!*listed) return ports;
  const auto* records = reinterpret_cast<const PORT_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].pPortName)
      ports.push_back(
          {records[i].pPortName, records[i].pMonitorName ? records[i].pMonitorName : "", {}});
  }
  return ports;
}

void SpoolerRemoval::removePrinters() {
  const Names names = marked("Printers", "printer");
  if (names.Empty()) return;
  std::vector<Printer> going;
  for (const Printer& printer : localPrinters())
    if (names.Holds(printer.name)) going.push_back(printer);
  if (going.empty()) return;
  // Their ports are found by nothing else once they are gone: recorded (and the log written
  // once) before the first of them goes. Their drivers stay known to the catalogue or the log
  // while they are installed.
  for (const Printer& printer : going)
    for (const CStdString& port : printer.ports) record(kPendingPorts, port);
  save();
  for (const Printer& printer : going) {
    if (progress_) progress_->Removing("Printers", printer.name);
    if (removePrinter(printer.name)) {
      // The removed printer's driver and ports go too once nothing else needs them.
      drivers_.AddOnce(printer.driver);
      for (const CStdString& port : printer.ports) ports_.AddOnce(port);
    }
    if (progress_) progress_->Removed("Printers");
  }
}

bool SpoolerRemoval::removePrinter(const CStdString& name) {
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(name.c_str()), &handle, &defaults)) {
    GetDebugLog() << "SpoolerRemoval::removePrinters: OpenPrinter of " << name
                  << " failed with error " << GetLastError() << std::endl;
    return false;
  }
  const bool deleted = DeletePrinter(handle) != FALSE;
  const DWORD error = GetLastError();
  ClosePrinter(handle);
  if (!deleted) {
    FullDisk::Note(error);
    ++failed_;
    GetDebugLog() << "SpoolerRemoval::removePrinters: DeletePrinter of " << name
                  << " failed with error " << error << std::endl;
    return false;
  }
  GetDebugLog() << "SpoolerRemoval::removePrinters: removed printer " << name << std::endl;
  return true;
}

void SpoolerRemoval::removeDrivers() {
  const Names markedDrivers = marked("Drivers", "driver");
  for (const CStdString& driver : markedDrivers.List()) drivers_.AddOnce(driver);
  if (drivers_.Empty()) return;
  const std::vector<Printer> printers = localPrinters();
  const std::vector<Entry> installed = installedDrivers();
  const auto userOf = ByName(printers, [](const Printer& printer) { return printer.driver; });
  const auto recordOf = ByName(installed, [](const Entry& entry) { return entry.name; });
  // Each as it was asked for, with the spooler's record of it.
  std::vector<std::pair<CStdString, const Entry*>> going;
  for (const CStdString& driver : drivers_.List()) {
    if (const Printer* user = Find(userOf, driver)) {
      GetDebugLog() << "SpoolerRemoval::removeDrivers: driver " << driver
                    << " is still used by printer " << user->name << ", kept" << std::endl;
      continue;
    }
    if (const Entry* record = Find(recordOf, driver)) going.emplace_back(driver, record);
  }
  if (going.empty()) return;
  // The spooler deletes the files after the driver and reports no file it could not delete:
  // they and the monitors are recorded (and the log written once) before the first driver goes.
  for (const auto& [driver, record] : going) {
    for (const CStdString& file : record->files) {
      this->record(kPendingDriverFiles, file);
      driverFiles_.AddOnce(file);
    }
    this->record(kPendingMonitors, record->monitor);
  }
  save();
  for (const auto& [driver, record] : going) {
    // A driver kept for its printers, or not installed, is counted when the run ends.
    const bool marked = markedDrivers.Holds(driver);
    if (progress_ && marked) progress_->Removing("Drivers", driver);
    if (DeletePrinterDriverExA(nullptr, nullptr, const_cast<LPSTR>(driver.c_str()),
                               DPD_DELETE_UNUSED_FILES, 0)) {
      GetDebugLog() << "SpoolerRemoval::removeDrivers: removed driver " << driver << std::endl;
      monitors_.AddOnce(record->monitor);
    } else {
      const DWORD error = GetLastError();
      FullDisk::Note(error);
      ++failed_;
      GetDebugLog() << "SpoolerRemoval::removeDrivers: DeletePrinterDriverEx of " << driver
                    << " failed with error " << error << std::endl;
    }
    if (progress_ && marked) progress_->Removed("Drivers");
  }
}

void SpoolerRemoval::removePorts() {
  if (ports_.Empty()) return;
  const std::vector<Printer> printers = localPrinters();
  bool listed = false;
  const std::vector<Entry> installed = installedPorts(&listed);
  std::unordered_map<std::string, const Printer*> userOf;
  for (const Printer& printer : printers)
    for (const CStdString& port : printer.ports) userOf.emplace(FoldedAscii(port), &printer);
  // A port already gone needs nothing more (when the spooler could tell); one a printer still
  // uses is that printer's.
  if (listed) {
    const auto present = ByName(installed, [](const Entry& port) { return port.name; });
    for (const CStdString& name : ports_.List())
      if (!Find(present, name)) strike(kPendingPorts, name);
  }
  for (const Entry& port : installed) {
    if (!ports_.Holds(port.name)) continue;
    if (const Printer* user = Find(userOf, port.name)) {
      GetDebugLog() << "SpoolerRemoval::removePorts: port " << port.name
                    << " is still used by printer " << user->name << ", kept" << std::endl;
      strike(kPendingPorts, port.name);
      continue;
    }
    // A monitor without a configuration interface takes the plain call.
    if (!PerformAction("Port", {"Delete", port.name, port.monitor}) &&
        !DeletePortA(nullptr, nullptr, const_cast<LPSTR>(port.name.c_str()))) {
      const DWORD error = GetLastError();
      FullDisk::Note(error);
      ++failed_;
      GetDebugLog() << "SpoolerRemoval::removePorts: DeletePort of " << port.name
                    << " failed with error " << error << std::endl;
      continue;
    }
    GetDebugLog() << "SpoolerRemoval::removePorts: removed port " << port.name << std::endl;
    strike(kPendingPorts, port.name);
  }
}

void SpoolerRemoval::removeMonitors() {
  if (monitors_.Empty()) return;
  const std::vector<Entry> drivers = installedDrivers();
  const auto userOf = ByName(drivers, [](const Entry& driver) { return driver.monitor; });
  for (const CStdString& monitor : monitors_.List()) {
    if (const Entry* user = Find(userOf, monitor)) {
      GetDebugLog() << "SpoolerRemoval::removeMonitors: monitor " << monitor
                    << " is still named by driver " << user->name << ", kept" << std::endl;
      strike(kPendingMonitors, monitor);
      continue;
    }
    // Also for a monitor that seems gone: the deletion starts the spooler again, which a run
    // killed while it had the spooler stopped left so, and only a running spooler tells.
    PerformAction("Monitor", {"Delete", monitor});
    // Gone only when the spooler answers and lists it no more.
    DWORD needed = 0;
    DWORD count = 0;
    EnumMonitorsA(nullptr, 1, nullptr, 0, &needed, &count);
    const bool gone = needed != 0 && !MonitorAction({"Create", monitor}).monitorExists();
    GetDebugLog() << "SpoolerRemoval::removeMonitors: " << (gone ? "removed" : "kept")
                  << " monitor " << monitor << std::endl;
    if (gone) strike(kPendingMonitors, monitor);
  }
}

void SpoolerRemoval::removeDriverFiles() {
  if (driverFiles_.Empty()) return;
  Names used;
  for (const Entry& driver : installedDrivers())
    for (const CStdString& file : driver.files) used.AddOnce(file);
  for (const CStdString& file : driverFiles_.List()) {
    // A file another driver still uses is that driver's.
    if (!used.Holds(file) && FileOp::Exists(PathObject(file))) {
      // A file in use is scheduled for the reboot, which counts as removed.
      if (!FileOp::Remove(PathObject(file), 0) && FileOp::Exists(PathObject(file))) {
        GetDebugLog() << "SpoolerRemoval::removeDriverFiles: " << file
                      << " could not be deleted, left for the next run" << std::endl;
        continue;
      }
      GetDebugLog() << "SpoolerRemoval::removeDriverFiles: removed " << file << std::endl;
    }
    strike(kPendingDriverFiles, file);
  }
}

void SpoolerRemoval::Report(RemovalReport& report, RemovalReport::Part& printers,
                            RemovalReport::Part& drivers) const {
  const std::vector<Printer> present = localPrinters();
  const std::vector<Entry> installed = installedDrivers();
  const auto printerNamed = ByName(present, [](const Printer& printer) { return printer.name; });
  const auto userOf = ByName(present, [](const Printer& printer) { return printer.driver; });
  const auto driverNamed = ByName(installed, [](const Entry& entry) { return entry.name; });
  CStdString key;
  CStdString value;
  // A busy printer's driver stays with it, and the printer's line says so. A printer is chosen
  // by its own mark or by the printers' entry in [Uninstall] (the tree writes a busy one "0"):
  // one that was not chosen stays whatever its queue holds.
  Names busy;
  const bool allPrinters = script_.GetValue("Uninstall", "Printers") == kRemove;
  if (IniSection* section = script_.FindSection("Printers")) {
    for (section->Reset(); section->GetCurrentValue(key, value); section->Next()) {
      const bool marked = value == kRemove;
      const Printer* printer = Find(printerNamed, key);
      if (!printer) {
        printers.went = printers.went || marked || allPrinters;
      } else if ((marked || allPrinters) && !PrinterComponent::IsQueueEmpty(printer->name)) {
        report.AddBusyPrinter({printer->name, printer->driver});
        busy.AddOnce(printer->name);
        printers.failed = true;
      } else if (marked) {
        report.AddFailedName(printer->name);
        printers.failed = true;
      } else {
        printers.unchosenStays = true;
      }
    }
  }
  if (IniSection* section = script_.FindSection("Drivers")) {
    for (section->Reset(); section->GetCurrentValue(key, value); section->Next()) {
      const bool chosen = value == kRemove;
      const Entry* driver = Find(driverNamed, key);
      if (!driver) {
        drivers.went = drivers.went || chosen;
        continue;
      }
      if (!chosen) {
        drivers.unchosenStays = true;
        continue;
      }
      drivers.failed = true;
      const Printer* user = Find(userOf, driver->name);
      if (!user) {
        report.AddFailedName(driver->name);
      } else if (!busy.Holds(user->name)) {
        report.AddDriverInUse({driver->name, user->name});
      }
    }
  }
}

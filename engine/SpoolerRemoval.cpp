#include "SpoolerRemoval.h"

#include <algorithm>
#include <cstring>

#include <windows.h>

#include "actions/CustomFactory.h"
#include "actions/PortAction.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/SortedList.h"
#include "common/StringTokenizer.h"
#include "common/system/PrinterOp.h"
#include "datamodel/UninstallLog.h"

namespace {

// The codes of the uninstall script: "2" remove, "3" busy (pending jobs).
const char kRemove[] = "2";
const char kBusy[] = "3";

bool Holds(const std::vector<CStdString>& names, const CStdString& name) {
  return std::any_of(names.begin(), names.end(), [&](const CStdString& entry) {
    return entry.CompareNoCase(name.c_str()) == 0;
  });
}

void AddOnce(std::vector<CStdString>& names, const CStdString& name) {
  if (!name.empty() && !Holds(names, name)) names.push_back(name);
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
  save();
}

void SpoolerRemoval::takePending() {
  for (const char* kind : {kPendingPorts, kPendingMonitors, kPendingDriverFiles}) {
    CStdStringList names;
    log_.getItems(PendingType(kind), kind, names);
    std::vector<CStdString>& into = kind == kPendingPorts      ? ports_
                                    : kind == kPendingMonitors ? monitors_
                                                               : driverFiles_;
    for (const CStdString& name : names) {
      GetDebugLog() << "SpoolerRemoval::takePending: " << kind << " " << name
                    << " left by an earlier run" << std::endl;
      AddOnce(into, name);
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
  if (!log_.Save())
    GetDebugLog() << "SpoolerRemoval::save: the uninstall log could not be written" << std::endl;
}

std::vector<CStdString> SpoolerRemoval::marked(const char* sectionName, const char* what) const {
  std::vector<CStdString> names;
  IniSection* section = script_.FindSection(sectionName);
  if (!section) return names;
  CStdString key;
  CStdString value;
  for (section->Reset(); section->GetCurrentValue(key, value); section->Next()) {
    if (value == kRemove) {
      names.push_back(key);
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
  const std::vector<CStdString> names = marked("Printers", "printer");
  if (names.empty()) return;
  for (const Printer& printer : localPrinters()) {
    if (!Holds(names, printer.name)) continue;
    // Its ports are found by nothing else once it is gone; its driver stays known to the
    // catalogue or the log while it is installed.
    for (const CStdString& port : printer.ports) record(kPendingPorts, port);
    save();
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(printer.name.c_str()), &handle, &defaults)) {
      GetDebugLog() << "SpoolerRemoval::removePrinters: OpenPrinter of " << printer.name
                    << " failed with error " << GetLastError() << std::endl;
      continue;
    }
    const bool deleted = DeletePrinter(handle) != FALSE;
    const DWORD error = GetLastError();
    ClosePrinter(handle);
    if (!deleted) {
      GetDebugLog() << "SpoolerRemoval::removePrinters: DeletePrinter of " << printer.name
                    << " failed with error " << error << std::endl;
      continue;
    }
    GetDebugLog() << "SpoolerRemoval::removePrinters: removed printer " << printer.name
                  << std::endl;
    // The removed printer's driver and ports go too once nothing else needs them.
    AddOnce(drivers_, printer.driver);
    for (const CStdString& port : printer.ports) AddOnce(ports_, port);
  }
}

void SpoolerRemoval::removeDrivers() {
  for (const CStdString& driver : marked("Drivers", "driver")) AddOnce(drivers_, driver);
  if (drivers_.empty()) return;
  const std::vector<Printer> printers = localPrinters();
  const std::vector<Entry> installed = installedDrivers();
  for (const CStdString& driver : drivers_) {
    const auto user = std::find_if(printers.begin(), printers.end(), [&](const Printer& printer) {
      return printer.driver.CompareNoCase(driver.c_str()) == 0;
    });
    if (user != printers.end()) {
      GetDebugLog() << "SpoolerRemoval::removeDrivers: driver " << driver
                    << " is still used by printer " << user->name << ", kept" << std::endl;
      continue;
    }
    const auto record = std::find_if(installed.begin(), installed.end(), [&](const Entry& entry) {
      return entry.name.CompareNoCase(driver.c_str()) == 0;
    });
    if (record == installed.end()) continue;
    // The spooler deletes the files after the driver and reports no file it could not delete.
    for (const CStdString& file : record->files) {
      this->record(kPendingDriverFiles, file);
      AddOnce(driverFiles_, file);
    }
    this->record(kPendingMonitors, record->monitor);
    save();
    if (!DeletePrinterDriverExA(nullptr, nullptr, const_cast<LPSTR>(driver.c_str()),
                                DPD_DELETE_UNUSED_FILES, 0)) {
      GetDebugLog() << "SpoolerRemoval::removeDrivers: DeletePrinterDriverEx of " << driver
                    << " failed with error " << GetLastError() << std::endl;
      continue;
    }
    GetDebugLog() << "SpoolerRemoval::removeDrivers: removed driver " << driver << std::endl;
    AddOnce(monitors_, record->monitor);
  }
}

void SpoolerRemoval::removePorts() {
  if (ports_.empty()) return;
  const std::vector<Printer> printers = localPrinters();
  bool listed = false;
  const std::vector<Entry> installed = installedPorts(&listed);
  // A port already gone needs nothing more (when the spooler could tell); one a printer still
  // uses is that printer's.
  for (const CStdString& name : listed ? ports_ : std::vector<CStdString>{}) {
    const bool present = std::any_of(installed.begin(), installed.end(), [&](const Entry& port) {
      return port.name.CompareNoCase(name.c_str()) == 0;
    });
    if (!present) strike(kPendingPorts, name);
  }
  for (const Entry& port : installed) {
    if (!Holds(ports_, port.name)) continue;
    const auto user = std::find_if(printers.begin(), printers.end(), [&](const Printer& printer) {
      return Holds(printer.ports, port.name);
    });
    if (user != printers.end()) {
      GetDebugLog() << "SpoolerRemoval::removePorts: port " << port.name
                    << " is still used by printer " << user->name << ", kept" << std::endl;
      strike(kPendingPorts, port.name);
      continue;
    }
    // A monitor without a configuration interface takes the plain call.
    if (!PerformAction("Port", {"Delete", port.name, port.monitor}) &&
        !DeletePortA(nullptr, nullptr, const_cast<LPSTR>(port.name.c_str()))) {
      GetDebugLog() << "SpoolerRemoval::removePorts: DeletePort of " << port.name
                    << " failed with error " << GetLastError() << std::endl;
      continue;
    }
    GetDebugLog() << "SpoolerRemoval::removePorts: removed port " << port.name << std::endl;
    strike(kPendingPorts, port.name);
  }
}

void SpoolerRemoval::removeMonitors() {
  if (monitors_.empty()) return;
  const std::vector<Entry> drivers = installedDrivers();
  for (const CStdString& monitor : monitors_) {
    const auto user = std::find_if(drivers.begin(), drivers.end(), [&](const Entry& driver) {
      return driver.monitor.CompareNoCase(monitor.c_str()) == 0;
    });
    if (user != drivers.end()) {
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
  if (driverFiles_.empty()) return;
  std::vector<CStdString> used;
  for (const Entry& driver : installedDrivers())
    for (const CStdString& file : driver.files) AddOnce(used, file);
  for (const CStdString& file : driverFiles_) {
    // A file another driver still uses is that driver's.
    if (!Holds(used, file) && FileOp::Exists(PathObject(file))) {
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

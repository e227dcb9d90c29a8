// Removes the printers and drivers that the uninstall script marks for removal from the local
// spooler, then the ports and port monitors that they alone used and the drivers' files that no
// other driver uses. What a printer or driver leaves behind is recorded in the uninstall log
// before the printer or driver goes, and struck only once it is gone, so that a run that ends
// half way (killed, or a step failing) leaves it to the next run.
#pragma once

#include <vector>

#include "common/IniFile.h"
#include "common/StdString.h"

class UninstallLog;

class SpoolerRemoval {
 public:
  SpoolerRemoval(const IniFile& script, UninstallLog& log) : script_(script), log_(log) {}

  void Run();

 private:
  struct Printer {
    CStdString name;
    CStdString driver;
    std::vector<CStdString> ports;
  };
  // A driver or a port, with the monitor it names (and a driver's files).
  struct Entry {
    CStdString name;
    CStdString monitor;
    std::vector<CStdString> files;
  };

  // The keys of the section marked for removal; a busy entry is logged and left alone.
  std::vector<CStdString> marked(const char* section, const char* what) const;
  void removePrinters();
  void removeDrivers();
  void removePorts();
  void removeMonitors();
  void removeDriverFiles();
  // The leftovers an earlier run recorded and did not strike.
  void takePending();
  // Records a leftover of this kind (a pseudo component of the log) before its owner goes.
  void record(const char* kind, const CStdString& name);
  void strike(const char* kind, const CStdString& name);
  void save();

  static std::vector<Printer> localPrinters();
  // The installed drivers of this environment with the monitor each names.
  static std::vector<Entry> installedDrivers();
  // *listed is false when the spooler could not list them.
  static std::vector<Entry> installedPorts(bool* listed);

  const IniFile& script_;
  UninstallLog& log_;
  // What the removed printers and drivers leave behind to check.
  std::vector<CStdString> drivers_;
  std::vector<CStdString> ports_;
  std::vector<CStdString> monitors_;
  std::vector<CStdString> driverFiles_;
};

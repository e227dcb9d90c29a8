// Removes the printers and drivers that the uninstall script marks for removal from the local
// spooler, then the ports and port monitors that they alone used and the drivers' files that no
// other driver uses. What a printer or driver leaves behind is recorded in the uninstall log
// before the printer or driver goes, and struck only once it is gone, so that a run that ends
// half way (killed, or a step failing) leaves it to the next run.
#pragma once

#include <string>
#include <vector>

#include "RemovalReport.h"
#include "common/IniFile.h"
#include "common/NameSet.h"
#include "common/StdString.h"

class RemovalProgress;
class UninstallLog;

class SpoolerRemoval {
 public:
  // progress hears of each marked printer and driver as it goes (null: nobody listens).
  SpoolerRemoval(const IniFile& script, UninstallLog& log, RemovalProgress* progress)
      : script_(script), log_(log), progress_(progress) {}

  // What it strikes from the log at its end is written with the next write of the log (the
  // component removal's, which follows it): a run killed before that leaves the log naming what
  // is gone already, and the next run strikes it as gone.
  void Run();
  // After the run: what of the script's printers and drivers went and what stays, and why (a
  // busy printer with its driver, a driver a printer still uses, what the spooler kept). The
  // parts are those of the [Uninstall] entries "Printers" and "Drivers".
  void Report(RemovalReport& report, RemovalReport::Part& printers,
              RemovalReport::Part& drivers) const;
  // What stays for a later run: the printers, drivers and ports whose deletion failed, and the
  // ports, monitors and driver files the log (as read from the disk) still records.
  int ItemsLeft(const UninstallLog& recorded) const;

 private:
  struct Printer {
    CStdString name;
    CStdString driver;
    std::vector<CStdString> ports;
  };
  // Names in the order first added, each once without regard to case.
  class Names {
   public:
    // An empty name is not added.
    void AddOnce(const CStdString& name);
    bool Holds(const CStdString& name) const;
    const std::vector<CStdString>& List() const { return list_; }
    bool Empty() const { return list_.empty(); }

   private:
    std::vector<CStdString> list_;
    NameSet folded_;
  };
  // A driver or a port, with the monitor it names (and a driver's files).
  struct Entry {
    CStdString name;
    CStdString monitor;
    std::vector<CStdString> files;
  };

  // The keys of the section marked for removal; a busy entry is logged and left alone.
  Names marked(const char* section, const char* what) const;
  void removePrinters();
  bool removePrinter(const CStdString& name);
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
  RemovalProgress* progress_;
  // Printers, drivers and ports whose deletion failed.
  int failed_ = 0;
  // What the removed printers and drivers leave behind to check.
  Names drivers_;
  Names ports_;
  Names monitors_;
  Names driverFiles_;
};

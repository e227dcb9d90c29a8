// Removes the printers and drivers that the uninstall script marks for removal from the local
// spooler, then the ports and port monitors that they alone used.
#pragma once

#include <vector>

#include "common/IniFile.h"
#include "common/StdString.h"

class SpoolerRemoval {
 public:
  explicit SpoolerRemoval(const IniFile& script) : script_(script) {}

  void Run();

 private:
  struct Printer {
    CStdString name;
    CStdString driver;
    std::vector<CStdString> ports;
  };
  // A driver or a port, with the monitor it names.
  struct Entry {
    CStdString name;
    CStdString monitor;
  };

  // The keys of the section marked for removal; a busy entry is logged and left alone.
  std::vector<CStdString> marked(const char* section, const char* what) const;
  void removePrinters();
  void removeDrivers();
  void removePorts();
  void removeMonitors();

  static std::vector<Printer> localPrinters();
  // The installed drivers of this environment with the monitor each names.
  static std::vector<Entry> installedDrivers();
  static std::vector<Entry> installedPorts();

  const IniFile& script_;
  // What the removed printers and drivers leave behind to check.
  std::vector<CStdString> drivers_;
  std::vector<CStdString> ports_;
  std::vector<CStdString> monitors_;
};

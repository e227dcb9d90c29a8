// Copies what the suite installed into the uninstall script before any window is shown: the
// components the uninstall log records for this product, and the suite's printers and printer
// drivers on the computer.
#pragma once

#include <utility>
#include <vector>

#include "common/IniFile.h"
#include "common/StdString.h"

class UninstallLog;

// The spooler's answers that the preparation needs.
class InstalledPrinters {
 public:
  struct Printer {
    CStdString name;
    CStdString driver;
  };
  virtual ~InstalledPrinters() = default;
  // The printer drivers of the local computer for its own environment, in enumeration order.
  virtual std::vector<CStdString> GetDrivers() = 0;
  // The local and connected printers.
  virtual std::vector<Printer> GetPrinters() = 0;
  // True also when the printer cannot be opened.
  virtual bool IsQueueEmpty(const CStdString& printer) = 0;
};

// The answers of the local spooler.
class SpoolerPrinters : public InstalledPrinters {
 public:
  std::vector<CStdString> GetDrivers() override;
  std::vector<Printer> GetPrinters() override;
  bool IsQueueEmpty(const CStdString& printer) override;
};

class ScriptPreparation {
 public:
  // printers may be null: then no printer or driver is listed.
  ScriptPreparation(IniFile& script, UninstallLog& log, InstalledPrinters* printers);

  // Loads the log with the product's qualifier, then writes [Uninstall], [Printers], [Drivers]
  // and the component sections.
  void prepareUninstallScript();
  void addPrintersAndDrivers();
  void writeLogComponentsToScript(const std::vector<CStdString>& components, bool firstLevel);
  static void splitAtComma(const CStdString& text, CStdString& first, CStdString& second);

 private:
  IniFile& script_;
  UninstallLog& log_;
  InstalledPrinters* printers_;
  CStdString productKey_;
};

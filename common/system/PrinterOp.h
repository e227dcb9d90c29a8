// Printer queries of the local spooler: printers by driver, printer and share names, installed
// drivers, a unique share name, the Windows test page.
#pragma once

#include <map>
#include <vector>

#include <windows.h>

#include "common/StdString.h"

class PrinterOp {
 public:
  // Enters every local printer whose driver is one of the names (without regard to case), with
  // its port; true when at least one was found.
  static bool FindPrintersByDriver(std::map<CStdString, CStdString>& printersToPorts,
                                   const std::vector<CStdString>& drivers);
  // Appends every local printer's name and every share name that is not empty; false only when
  // the printers cannot be listed.
  static bool GetPrintersAndShares(std::vector<CStdString>& printers,
                                   std::vector<CStdString>& shares);
  // Appends the names of the drivers installed for this program's environment; false when
  // there are none to list.
  static bool GetInstalledDrivers(std::vector<CStdString>& drivers);
  // A share name like wanted that none of the existing ones equals (without regard to case):
  // ".2", ".3" ... after it, at most 80 characters. Always true.
  static bool ValidateShareName(const std::vector<CStdString>& existing, const CStdString& wanted,
                                CStdString& result);
  // From Windows 2000 on, asks the printer UI to print the Windows test page.
  static void PrintWindowsTestPage(const CStdString& printer);

  // The local printers as PRINTER_INFO_2A records in buffer; false (with the last error) when
  // they cannot be listed. None is a success with count 0.
  static bool EnumLocalPrinters(std::vector<BYTE>& buffer, DWORD& count);
  // The same for the printers that the EnumPrintersA flags name.
  static bool EnumPrinters(DWORD flags, std::vector<BYTE>& buffer, DWORD& count);
};

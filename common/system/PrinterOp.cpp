#include "PrinterOp.h"

#include <cstdio>

#include "common/DebugLog.h"
#include "common/OSInfo.h"

namespace {

// Windows refuses longer share names; names over 12 characters are out of reach of MS-DOS.
constexpr size_t kMaxShareName = 80;
constexpr int kTruncatedShareName = 76;
constexpr size_t kDosShareName = 12;

// The next candidate after a share name that is taken.
CStdString NextShareName(const CStdString& taken) {
  const size_t dot = taken.rfind('.');
  if (dot == std::string::npos || dot == 0) return taken + ".2";
  const CStdString tail = taken.Mid(static_cast<int>(dot + 1));
  if (tail.empty()) return taken + "2";
  int number = 0;
  if (std::sscanf(tail.c_str(), "%d", &number) != 1) return taken + ".2";
  CStdString next;
  // Counted in a wider type: the name's number may be the largest an int holds.
  next.Format("%s.%lld", taken.Left(static_cast<int>(dot)).c_str(),
              static_cast<long long>(number) + 1);
  return next;
}

}  // namespace

bool PrinterOp::EnumLocalPrinters(std::vector<BYTE>& buffer, DWORD& count) {
  return EnumPrinters(PRINTER_ENUM_LOCAL, buffer, count);
}

bool PrinterOp::EnumPrinters(DWORD flags, std::vector<BYTE>& buffer, DWORD& count) {
  DWORD needed = 0;
  count = 0;
  buffer.clear();
  if (EnumPrintersA(flags, nullptr, 2, nullptr, 0, &needed, &count)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  buffer.assign(needed, 0);
  return EnumPrintersA(flags, nullptr, 2, buffer.data(), needed, &needed, &count) != FALSE;
}

bool PrinterOp::FindPrintersByDriver(std::map<CStdString, CStdString>& printersToPorts,
                                     const std::vector<CStdString>& drivers) {
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!EnumLocalPrinters(buffer, count)) return false;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  bool found = false;
  for (DWORD i = 0; i < count; ++i)
    for (const CStdString& driver : drivers)
      if (printers[i].pDriverName && driver.CompareNoCase(printers[i].pDriverName) == 0) {
        printersToPorts[printers[i].pPrinterName] =
            printers[i].pPortName ? printers[i].pPortName : "";
        found = true;
        break;
      }
  return found;
}

bool PrinterOp::GetPrintersAndShares(std::vector<CStdString>& printers,
                                     std::vector<CStdString>& shares) {
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!EnumLocalPrinters(buffer, count)) return false;
  const auto* records = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    printers.push_back(records[i].pPrinterName);
    if (records[i].pShareName && *records[i].pShareName) shares.push_back(records[i].pShareName);
  }
  return true;
}

bool PrinterOp::GetInstalledDrivers(std::vector<CStdString>& drivers) {
  DWORD needed = 0;
  DWORD count = 0;
  EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed, 0);
  if (EnumPrinterDriversA(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count)) {
    const auto* records = reinterpret_cast<const DRIVER_INFO_1A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) drivers.push_back(records[i].pName);
  }
  return true;
}

bool PrinterOp::ValidateShareName(const std::vector<CStdString>& existing, const CStdString& wanted,
                                  CStdString& result) {
  result = wanted;
  for (;;) {
    if (result.size() > kMaxShareName) {
      result = wanted.Left(kTruncatedShareName);
      GetDebugLog() << "PrinterOp::ValidateShareName(): The share name exceeds 80 characters. "
                       "Truncating to accomodate Microsoft restrictions."
                    << std::endl;
      GetDebugLog() << "PrinterOp::ValidateShareName(): New Share name : " << result << std::endl;
      continue;
    }
    bool taken = false;
    for (const CStdString& name : existing)
      if (result.CompareNoCase(name.c_str()) == 0) {
        taken = true;
        break;
      }
    if (!taken) break;
    result = NextShareName(result);
  }
  if (result.size() > kDosShareName)
    GetDebugLog() << "PrinterOp::ValidateShareName(): This sharename " << result
                  << " is over 12 characters and may not be accessible from some MS-DOS "
                     "workstations."
                  << std::endl;
  return true;
}

void PrinterOp::PrintWindowsTestPage(const CStdString& printer) {
  if (!OSInfo().Is2000OrLater()) return;
  const CStdString parameters = "printui.dll,PrintUIEntry /k /n\"" + printer + "\"";
  ShellExecuteA(nullptr, "open", "rundll32.exe", parameters.c_str(), nullptr, SW_HIDE);
}

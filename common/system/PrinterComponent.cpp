#include "PrinterComponent.h"

#include <vector>

#include <windows.h>

#include "common/DebugLog.h"

bool PrinterComponent::IsQueueEmpty(const CStdString& printer) {
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(printer.c_str()), &handle, &defaults)) {
    GetDebugLog() << "PrinterComponent::IsQueueEmpty: OpenPrinter returned " << GetLastError()
                  << std::endl;
    return true;
  }
  DWORD needed = 0;
  DWORD returned = 0;
  if (!EnumJobsA(handle, 0, 1, 1, nullptr, 0, &needed, &returned) && needed) {
    std::vector<BYTE> buffer(needed, 0);
    if (!EnumJobsA(handle, 0, 1, 1, buffer.data(), needed, &needed, &returned)) {
      GetDebugLog() << "PrinterComponent::IsQueueEmpty: EnumJobs returned " << GetLastError()
                    << std::endl;
      returned = 0;
    }
  }
  if (!ClosePrinter(handle))
    GetDebugLog() << "PrinterComponent::IsQueueEmpty: ClosePrinter returned " << GetLastError()
                  << std::endl;
  return returned == 0;
}

#include "SpoolerControl.h"

#include "common/DebugLog.h"
#include "common/OSInfo.h"
#include "common/system/PrinterOp.h"

namespace {

// A paused printer's job is read again this often, at most this many times.
constexpr DWORD kJobPollMilliseconds = 100;
constexpr int kJobPolls = 50;
constexpr DWORD kSpoolerPollMilliseconds = 100;

}  // namespace

SpoolerControl::SpoolerControl() : ServiceControl("spooler") {}

bool SpoolerControl::pausePrinters() {
  return controlPrinters(PRINTER_CONTROL_PAUSE);
}

bool SpoolerControl::resumePrinters() {
  return controlPrinters(PRINTER_CONTROL_RESUME);
}

DWORD SpoolerControl::controlPrinter(const CStdString& name, DWORD command) {
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(name.c_str()), &printer, &defaults)) return GetLastError();
  const DWORD error = SetPrinterA(printer, 0, nullptr, command) ? 0 : GetLastError();
  ClosePrinter(printer);
  return error;
}

bool SpoolerControl::controlPrinters(DWORD command) {
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!PrinterOp::EnumLocalPrinters(buffer, count)) {
    GetDebugLog() << "SpoolerControl::controlPrinters: EnumPrinters failed with code "
                  << GetLastError() << std::endl;
    return true;
  }
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  std::vector<CStdString> paused;
  bool result = true;
  for (DWORD i = 0; i < count && result; ++i) {
    const CStdString name = printers[i].pPrinterName;
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE printer = nullptr;
    if (!OpenPrinterA(printers[i].pPrinterName, &printer, &defaults)) {
      GetDebugLog() << "SpoolerControl::controlPrinters: OpenPrinter of " << name
                    << " failed with code " << GetLastError() << std::endl;
      continue;
    }
    if (SetPrinterA(printer, 0, nullptr, command)) {
      if (command == PRINTER_CONTROL_PAUSE) {
        // A printer the user had paused stays paused whatever happens next.
        if (!(printers[i].Status & PRINTER_STATUS_PAUSED)) paused.push_back(name);
        waitOnCurrentJob(printer);
      }
      Sleep(500);
    } else {
      const DWORD error = GetLastError();
      if (error == ERROR_INVALID_PARAMETER && OSInfo().IsVista() &&
          (printers[i].Attributes & PRINTER_ATTRIBUTE_FAX)) {
        GetDebugLog() << "SpoolerControl::controlPrinters: SetPrinter of " << name
                      << " failed with code " << error
                      << ". Its a Fax printer(Vista) proceed with rest of the printers."
                      << std::endl;
      } else {
        GetDebugLog() << "SpoolerControl::controlPrinters: SetPrinter of " << name
                      << " failed with code " << error << std::endl;
        result = false;
      }
    }
    ClosePrinter(printer);
  }
  // A pause that failed half way must not leave the printers before it paused.
  if (!result && !paused.empty()) {
    GetDebugLog() << "SpoolerControl::controlPrinters: resuming the " << paused.size()
                  << " printers paused before the failure." << std::endl;
    resumeNamed(paused);
  }
  if (command == PRINTER_CONTROL_PAUSE) pausedByUs_ = result ? paused : std::vector<CStdString>();
  return result;
}

void SpoolerControl::resumeNamed(const std::vector<CStdString>& names) {
  for (const CStdString& name : names) {
    const DWORD error = controlPrinter(name, PRINTER_CONTROL_RESUME);
    if (error)
      GetDebugLog() << "SpoolerControl::controlPrinters: SetPrinter of " << name
                    << " failed with code " << error << std::endl;
  }
}

void SpoolerControl::waitOnCurrentJob(HANDLE printer) {
  DWORD needed = 0;
  DWORD returned = 0;
  if (EnumJobsA(printer, 0, 1, 1, nullptr, 0, &needed, &returned)) return;
  std::vector<BYTE> buffer;
  for (int reads = 0;; ++reads) {
    if (buffer.size() < needed) buffer.assign(needed, 0);
    if (!EnumJobsA(printer, 0, 1, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                   &returned)) {
      GetDebugLog() << "SpoolerControl::waitOnCurrentJob: EnumJobs failed with code "
                    << GetLastError() << std::endl;
      return;
    }
    if (returned == 0) return;
    const auto* job = reinterpret_cast<const JOB_INFO_1A*>(buffer.data());
    if (job->Status == 0 || (job->Status & (JOB_STATUS_PAUSED | JOB_STATUS_ERROR))) return;
    if (reads == kJobPolls) {
      GetDebugLog() << "SpoolerControl::waitOnCurrentJob: Job could not be paused on printer "
                    << (job->pPrinterName ? job->pPrinterName : "") << std::endl;
      return;
    }
    Sleep(kJobPollMilliseconds);
  }
}

bool SpoolerControl::waitForSpooler(bool stopping, DWORD limitSeconds) {
  const DWORD started = GetTickCount();
  while (GetTickCount() - started < limitSeconds * 1000) {
    DWORD needed = 0;
    DWORD returned = 0;
    SetLastError(0);
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    const DWORD error = GetLastError();
    const bool answers = error == 0 || error == ERROR_INSUFFICIENT_BUFFER;
    if (answers != stopping) return true;
    Sleep(kSpoolerPollMilliseconds);
  }
  return false;
}

bool SpoolerControl::StopPrinting() {
  if (!pausePrinters()) return false;
  if (!stop(true) || !waitForSpooler(true, 10)) {
    // The spooler still prints: what this stop paused or stopped runs again.
    GetDebugLog() << "SpoolerControl::StopPrinting: the spooler did not stop; resuming the "
                  << pausedByUs_.size() << " printers paused for it." << std::endl;
    resumeNamed(pausedByUs_);
    pausedByUs_.clear();
    if (isRunning()) startDependents();
    return false;
  }
  GetDebugLog() << "SpoolerControl::StopPrinting: Printing has been stopped." << std::endl;
  return true;
}

bool SpoolerControl::StartPrinting() {
  if (!start() || !waitForSpooler(false, 10)) return false;
  resumePrinters();
  GetDebugLog() << "SpoolerControl::StartPrinting: Printing has been resumed." << std::endl;
  return true;
}

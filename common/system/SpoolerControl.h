// The print spooler as a service, with stopping and restarting printing as a whole: every local
// printer is paused before the spooler stops and resumed after it runs again.
#pragma once

#include <vector>

#include "common/system/ServiceControl.h"

class SpoolerControl : public ServiceControl {
 public:
  SpoolerControl();

  // Pauses every printer, stops the spooler with its dependents and waits up to 10 seconds for
  // it to stop answering. When the spooler does not stop, the printers this paused are resumed
  // and its stopped dependents started again.
  bool StopPrinting();
  // Starts the spooler (its dependents follow), waits up to 10 seconds for it to answer and
  // resumes every printer.
  bool StartPrinting();

  bool pausePrinters();
  bool resumePrinters();

 protected:
  // Sends the command (PRINTER_CONTROL_PAUSE or _RESUME) to every local printer. A printer that
  // refuses a pause ends it, and those paused before it are resumed.
  bool controlPrinters(DWORD command);
  // After a pause: waits up to 5 seconds for the printer's current job to pause or stop.
  void waitOnCurrentJob(HANDLE printer);
  // Waits up to limitSeconds for the spooler to stop answering (stopping) or to answer.
  bool waitForSpooler(bool stopping, DWORD limitSeconds);

 private:
  // Sends a command to one printer by name; its error, or 0.
  static DWORD controlPrinter(const CStdString& name, DWORD command);
  // Resumes the printers of these names, logging each that refuses.
  static void resumeNamed(const std::vector<CStdString>& names);

  // The printers the last pause paused that were not paused before it.
  std::vector<CStdString> pausedByUs_;
};

// The printer component's question that the uninstaller asks directly: whether a printer's
// queue holds jobs (busy printers are kept).
#pragma once

#include "common/StdString.h"

class PrinterComponent {
 public:
  // True when the printer has no job, and also when it cannot be opened.
  static bool IsQueueEmpty(const CStdString& printer);
};

// Re-adding an installed printer driver after its record changed (another monitor, for one).
#pragma once

#include <vector>

#include <windows.h>

#include "common/PathObject.h"

class DriverComponent {
 public:
  // Re-adds the driver of a DRIVER_INFO_3A or DRIVER_INFO_6A record (level 3 or 6), its files
  // first made present in the printer-driver directory on the NT family. A driver of another
  // Windows's version is left alone and counts as done.
  static bool UpdatePrinterDriver(BYTE* record, DWORD level);

  // The record's files: the dependent files (a bare name lies in the driver version
  // directory), then for level 6 the help, configuration, data and driver files.
  static std::vector<PathObject> getDriverFiles(const DRIVER_INFO_3A& record, DWORD level);
};

// Whether the uninstall log records a printer driver as the suite's.
#pragma once

#include "common/StdString.h"

class UninstallLog;

// which: 1 the driver list "DriverListNew", 0 the older "DriverList", -1 either; a count above
// 0 under the driver's name in the list's special values makes the driver the suite's.
bool IsDriverListed(const CStdString& driver, const UninstallLog& log, int which);

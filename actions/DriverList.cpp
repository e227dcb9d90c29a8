/*
 * Tests whether a driver has a positive count in the uninstall log; for -1 the newer list is asked
 * first.
 */
#include "DriverList.h"

#include <cstdlib>

#include "datamodel/UninstallLog.h"

bool IsDriverListed(const CStdString& driver, const UninstallLog& log, int which) {
  if ((which == 1 || which == -1) &&
      std::atoi(log.getSpecialValue("DriverListNew", driver).c_str()) > 0)
    return true;
  if (which == 0 || which == -1)
    return std::atoi(log.getSpecialValue("DriverList", driver).c_str()) > 0;
  return false;
}

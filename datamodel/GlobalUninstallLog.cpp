#include "GlobalUninstallLog.h"

#include "UninstallLog.h"

// Constructs the log on the first call and returns that same object afterwards.
UninstallLog& GlobalUninstallLog() {
  static UninstallLog log(2);
  return log;
}

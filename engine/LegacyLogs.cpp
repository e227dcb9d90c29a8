#include "LegacyLogs.h"

#include "common/DebugLog.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

namespace LegacyLogs {

bool TakeOver(UninstallLog& log, const PathObject& productFile, bool productRead) {
  // A run with nothing to take over leaves the log file as it is.
  if (!UninstallLog::hasLegacyLogs()) return false;
  CStdString productKey;
  // Without the product's qualifier the product's own sections could not be told apart.
  if (!productRead || !ProductIni::GetProductKey(productKey) || productKey.IsEmpty()) {
    GetDebugLog() << "LegacyLogs::TakeOver: no product key in " << productFile.GetFullPath()
                  << ", legacy logs left alone" << std::endl;
    return false;
  }
  log.setQualifier(productKey);
  // The import is written as a log of its own would be, whatever an earlier run in this process
  // marked; the mark stays for the run's own write.
  const bool markedEmpty = log.getLogIsEmpty();
  log.setLogIsEmpty(false);
  const bool written = log.Load(true, true);
  log.setLogIsEmpty(markedEmpty);
  if (written) return true;
  log.Clear();
  return false;
}

}  // namespace LegacyLogs

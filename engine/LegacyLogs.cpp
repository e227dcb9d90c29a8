#include "LegacyLogs.h"

#include "common/DebugLog.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

namespace LegacyLogs {

bool TakeOver() {
  // A run with nothing to take over leaves the log file as it is.
  if (!UninstallLog::hasLegacyLogs()) return true;
  PathObject product = ProductIni::GetConfigDirectory();
  product.SetFileName("product.ini");
  CStdString productKey;
  // Without the product's qualifier the product's own sections could not be told apart.
  if (!ProductIni::Read(product.GetFullPath()) || !ProductIni::GetProductKey(productKey) ||
      productKey.IsEmpty()) {
    GetDebugLog() << "LegacyLogs::TakeOver: no product key in " << product.GetFullPath()
                  << ", legacy logs left alone" << std::endl;
    return false;
  }
  UninstallLog log(2);
  log.setQualifier(productKey);
  log.Load(true, true);
  return true;
}

}  // namespace LegacyLogs

// The uninstall logs that older releases of the suite left ("CvnFiles.usr", "Cvnfiles.log" and
// the registry log): the engine takes them into "CvnFiles.ulf" before it removes anything, so
// what they list is known from then on, and they are gone once the log holds them.
#pragma once

#include "common/PathObject.h"

class UninstallLog;

namespace LegacyLogs {

// When there are any, loads the log from its file with the legacy logs imported under the
// product's qualifier and commits the import; the run then works on that log, read once. False,
// leaving the log empty for its owner to load, when there are none, when the product
// configuration (read or not, as productRead says) names no product, or when the log could not
// be written (the legacy logs then stay for the next run).
bool TakeOver(UninstallLog& log, const PathObject& productFile, bool productRead);

}  // namespace LegacyLogs

// The uninstall logs that older releases of the suite left ("CvnFiles.usr", "Cvnfiles.log" and
// the registry log): the engine takes them into "CvnFiles.ulf" before it removes anything, so
// what they list is known from then on, and they are gone once the log holds them.
#pragma once

namespace LegacyLogs {

// When there are any, imports the legacy logs into the uninstall log under the product's
// qualifier and commits the import. False when the product configuration names no product.
bool TakeOver();

}  // namespace LegacyLogs

// Batch files started on the machine. They never run while the program runs; a batch file
// started without an outcome chosen for it carries out its deletions ("del", "rmdir") when the
// starting process exits, as one started at idle priority does once the program has ended and
// its files are free. Each command is journaled ("BatchCommand").
#pragma once

#include <string>

namespace winsim {

bool IsBatchFile(const std::string& windowsPath);
// Runs the batch file's deletions (winsim::RunBatchFileDeletions) when this process exits.
void RunBatchFileAtExit(const std::string& windowsPath);

}  // namespace winsim

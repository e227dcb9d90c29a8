// The system's "expand.exe" as the simulator runs it when no test chose its outcome: it takes
// files out of a cabinet ("expand CABINET -F:NAME DESTINATION") with libmspack.
#pragma once

#include <string>
#include <vector>

namespace winsim::setupapi {

// Whether the program of a start is expand (by file name, with or without ".exe").
bool IsExpandProgram(const std::string& programName);
// Runs expand with its arguments (the program's own first); relative paths are taken from the
// directory. Exit code 0 when every named file was written, 1 otherwise. An entry whose name
// would lead outside the destination (a root, a drive or "..") is never written.
unsigned RunExpandProgram(const std::vector<std::string>& arguments, const std::string& directory);

}  // namespace winsim::setupapi

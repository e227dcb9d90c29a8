// What every spooler call checks first: the print server it names, and that the spooler runs.
#pragma once

#include "windows.h"

namespace winsim {

// The local print server: null, empty or the computer's own name (leading backslashes allowed).
bool IsLocalPrintServer(LPCSTR name);
// A failure queued for the function, a stopped spooler (RPC_S_SERVER_UNAVAILABLE) or, when
// server is given, another print server (RPC_S_SERVER_UNAVAILABLE): false with the last error.
bool SpoolerCallStarts(const char* function);
bool SpoolerCallStarts(const char* function, LPCSTR server);

}  // namespace winsim

// Print-spooler functions of the simulated Windows: the directories where printer drivers and
// print processors are installed.
#pragma once

#include "win_error.h"
#include "win_types.h"

// The driver directory of an environment, level 1 only. Environments: "Windows NT x86",
// "Windows x64" and "Windows 4.0" on the NT family, "Windows 4.0" on the 9x family; null is the
// caller's own (this 32-bit program's "Windows NT x86", or "Windows 4.0" on the 9x family). On
// the NT family the directory is <system directory>\spool\drivers\w32x86 ("x64", "WIN40" for
// the others), on the 9x family the system directory. pName names the local computer: null,
// empty or its own name (with or without leading backslashes). *pcbNeeded is the size in bytes
// with the terminating NUL; a smaller cbBuf fails with ERROR_INSUFFICIENT_BUFFER. An unknown
// environment fails with ERROR_INVALID_ENVIRONMENT, another level with ERROR_INVALID_LEVEL.
BOOL WINAPI GetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                       LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);
// The same for print processors: <system directory>\spool\prtprocs\w32x86 ... on the NT family,
// the system directory on the 9x family.
BOOL WINAPI GetPrintProcessorDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                        LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded);

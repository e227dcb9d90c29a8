// The C runtime's file calls with Windows semantics: paths are Windows paths on the simulated
// computer, and text mode turns "\n" into "\r\n" on write and back on read, as the Windows C
// runtime does. Include it after the standard headers in files that open files by path.
#pragma once

#include <cstdio>

FILE* WinCrtOpen(const char* path, const char* mode);

#define fopen WinCrtOpen

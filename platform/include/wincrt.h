// The C runtime's file calls with Windows semantics: paths are Windows paths on the simulated
// computer, and text mode turns "\n" into "\r\n" on write and back on read, as the Windows C
// runtime does. Include it after the standard headers in files that open files by path.
#pragma once

#include <cstdio>

FILE* WinCrtOpen(const char* path, const char* mode);

#define fopen WinCrtOpen

// The C runtime's system(): the command interpreter is a program Windows would start, so the
// command is journaled ("system") and finishes with the outcome the machine chose; nothing
// reaches the host's shell.
int WinCrtSystem(const char* command);

#define system(command) WinCrtSystem(command)

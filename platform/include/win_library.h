// Libraries of the simulated Windows: system libraries (kernel32, advapi32 ...) resolve to the
// platform's own tables of functions.
#pragma once

#include "win_error.h"
#include "win_types.h"

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

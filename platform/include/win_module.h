// Libraries of the simulated Windows. A library file on the machine is an ELF shared object
// under its Windows name and loads with dlopen; system library names (kernel32, setupapi.dll
// ...) are the layer's own tables and are looked up first.
//
// A name without a path is searched for as Windows does with safe search on: the program's
// directory, the system directory, the 16-bit system directory ("system" in the Windows
// directory), the Windows directory, the current directory, then the directories of PATH (the
// machine's fact "environment": {"PATH": "C:\\Tools;..."}). A name without an extension gets
// ".dll"; a trailing "." means the name has none.
#pragma once

#include "win_types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
// hFile must be null; of the flags only LOAD_WITH_ALTERED_SEARCH_PATH is simulated (it changes
// where a library's own dependencies are found, which the host's loader decides here).
HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// Null: the program itself; otherwise only system libraries are found by name.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);

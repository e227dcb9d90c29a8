// The platform's tables of system-library functions: what LoadLibraryA, GetModuleHandleA and
// GetProcAddress find for names such as "kernel32" or "ADVAPI32.DLL". A library or function
// may exist only on some Windows versions, as on a real computer.
#pragma once

#include <string>

#include "../win_types.h"

namespace winsim {

// Tells whether a function exists on the machine's Windows (empty: always).
using SystemFunctionPresent = bool (*)();

// Adds a function to a system library's table ("advapi32.dll", "SetEntriesInAclA", address).
// The platform registers its own exports this way; a later registration of the same name wins.
void RegisterSystemFunction(const std::string& library, const std::string& name, FARPROC address,
                            SystemFunctionPresent present = nullptr);

// The handle of a system library by its name or path, matched on the file name without regard
// to case, ".dll" optional; null when the name is no system library.
HMODULE FindSystemLibrary(const std::string& name);
// True for a handle that FindSystemLibrary gave.
bool IsSystemLibrary(HMODULE module);
// The function of a system library that exists on the machine's Windows, or null.
FARPROC FindSystemFunction(HMODULE module, const std::string& name);

}  // namespace winsim

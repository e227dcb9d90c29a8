// System libraries of the simulated Windows (kernel32, advapi32, setupapi.dll ...): the layer's
// own tables of functions, looked up before any library file on the machine.
#pragma once

#include "windows.h"

// The module of a system library, given the name LoadLibraryA received (bare or with a path,
// with or without ".dll"); null when the name is not a system library's.
HMODULE FindSystemLibrary(const char* name);
// A function of a system library module; null when the module is not a system library's or
// has no such function.
FARPROC FindSystemProc(HMODULE module, const char* name);

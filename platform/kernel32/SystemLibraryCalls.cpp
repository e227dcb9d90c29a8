// GetModuleHandleA: the program itself, or a system library (see winsim/SystemLibraries.h).
#include <dlfcn.h>

#include "windows.h"
#include "winsim/SystemLibraries.h"

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  // The program itself.
  if (!lpModuleName) return dlopen(nullptr, RTLD_LAZY);
  if (HMODULE module = winsim::FindSystemLibrary(lpModuleName)) return module;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

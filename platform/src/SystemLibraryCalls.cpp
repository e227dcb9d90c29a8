// LoadLibraryA, FreeLibrary, GetModuleHandleA and GetProcAddress for system libraries (see
// winsim/SystemLibraries.h). Library files in the machine are not loaded here.
#include <dlfcn.h>

#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/SystemLibraries.h"

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  unsigned code = 0;
  if (winsim::TakeFailure("LoadLibraryA", &code)) {
    SetLastError(code);
    return nullptr;
  }
  if (!lpLibFileName || !*lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (HMODULE module = winsim::FindSystemLibrary(lpLibFileName)) return module;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (winsim::IsSystemLibrary(hLibModule)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  // The program itself.
  if (!lpModuleName) return dlopen(nullptr, RTLD_LAZY);
  if (HMODULE module = winsim::FindSystemLibrary(lpModuleName)) return module;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  unsigned code = 0;
  if (winsim::TakeFailure("GetProcAddress", &code)) {
    SetLastError(code);
    return nullptr;
  }
  if (!winsim::IsSystemLibrary(hModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Lookups by ordinal (a value below 65536 in place of the name) find nothing here.
  if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (FARPROC function = winsim::FindSystemFunction(hModule, lpProcName)) return function;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// A library that links its own copy of the platform, as the engine does: the module tests load
// it and delete files through that copy.
#include "windows.h"

extern "C" __attribute__((visibility("default"))) DWORD DeleteThroughOwnPlatform(LPCSTR path) {
  return DeleteFileA(path) ? 0 : GetLastError();
}

// Stand-ins while the tables of the system libraries are not linked: no name is a system
// library's. Weak, so that the real ones win wherever both are linked; delete this file when
// the tables arrive, as a static library would not pull them in past these.
#include "SystemLibraries.h"

__attribute__((weak)) HMODULE FindSystemLibrary(const char* /*name*/) {
  return nullptr;
}

__attribute__((weak)) FARPROC FindSystemProc(HMODULE /*module*/, const char* /*name*/) {
  return nullptr;
}

// GetUserNameA: the user named by the machine's facts.
#include <cstring>
#include <string>

#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

using winsim::Machine;
using winsim::TakeInjectedFailure;

BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (TakeInjectedFailure("GetUserNameA")) return FALSE;
  const std::string name =
      winsim::AnsiFromUtf8(Machine::Get().Fact<std::string>("userName", winsim::kDefaultUserName));
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), needed);
  *pcbBuffer = needed;
  return TRUE;
}

// The platform functions' side of winsim::FailNextCall.
#pragma once

#include "windows.h"
#include "winsim/Failures.h"

namespace winsim {

// True, with the queued code as the last error, when a test made this call fail.
inline bool FailsNow(const char* function) {
  unsigned code = 0;
  if (!TakeFailure(function, &code)) return false;
  SetLastError(code);
  return true;
}

}  // namespace winsim

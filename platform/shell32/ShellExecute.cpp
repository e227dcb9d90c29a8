// Shell opens: journal entries, since nothing may start on the host.
#include <cstdint>

#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/Text.h"

namespace {

std::string Utf8OrEmpty(LPCSTR text) {
  return winsim::Utf8FromAnsi(text ? text : "");
}

}  // namespace

HINSTANCE WINAPI ShellExecuteA(HWND /*hwnd*/, LPCSTR lpOperation, LPCSTR lpFile,
                               LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd) {
  unsigned failure = 0;
  // Windows answers an error code of 32 or less in place of the instance handle.
  if (winsim::TakeFailure("ShellExecuteA", &failure))
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(failure));
  winsim::JournalAppend({{"call", "ShellExecute"},
                         {"operation", Utf8OrEmpty(lpOperation)},
                         {"file", Utf8OrEmpty(lpFile)},
                         {"parameters", Utf8OrEmpty(lpParameters)},
                         {"directory", Utf8OrEmpty(lpDirectory)},
                         {"showCommand", nShowCmd}});
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}

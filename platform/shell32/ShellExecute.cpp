// ShellExecuteA: a journal entry, since nothing the shell would open may reach the host.
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/Text.h"

namespace {

std::string Utf8(LPCSTR text) {
  return text ? winsim::Utf8FromAnsi(text) : std::string();
}

}  // namespace

HINSTANCE WINAPI ShellExecuteA(HWND /*hwnd*/, LPCSTR lpOperation, LPCSTR lpFile,
                               LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd) {
  // Its result is an error code below 33, not the last error.
  unsigned code = 0;
  if (winsim::TakeFailure("ShellExecuteA", &code))
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(code));
  winsim::JournalAppend({{"call", "ShellExecute"},
                         {"operation", Utf8(lpOperation)},
                         {"file", Utf8(lpFile)},
                         {"parameters", Utf8(lpParameters)},
                         {"directory", Utf8(lpDirectory)},
                         {"show", nShowCmd}});
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}

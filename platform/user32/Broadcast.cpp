// SendMessageTimeoutA: the setting-change broadcasts that programs send after changing the
// environment or other system settings. No window on the machine answers them.
#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Text.h"

LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, DWORD_PTR* lpdwResult) {
  if (lpdwResult) *lpdwResult = 0;
  if (hWnd != HWND_BROADCAST) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  nlohmann::json entry = {{"call", "SendMessageTimeout"},
                          {"window", "broadcast"},
                          {"message", Msg},
                          {"wParam", static_cast<uint64_t>(wParam)},
                          {"flags", fuFlags},
                          {"timeout", uTimeout}};
  // The setting change names the changed section as a text.
  if (Msg == WM_WININICHANGE && lParam)
    entry["text"] = winsim::Utf8FromAnsi(reinterpret_cast<const char*>(lParam));
  else
    entry["lParam"] = static_cast<int64_t>(lParam);
  winsim::JournalAppend(entry);
  return 1;
}

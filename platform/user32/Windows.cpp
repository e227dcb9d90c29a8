// The top-level windows of the machine's running programs.
#include <algorithm>
#include <cstring>

#include "machine/RunningPrograms.h"
#include "windows.h"

namespace {

// The common failure for an unknown handle; callers that return a number pass its FALSE on as 0.
BOOL Missing() {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

}  // namespace

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const winsim::programs::Window& window : winsim::programs::ListWindows())
    if (!lpEnumFunc(window.handle, lParam)) break;
  return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  winsim::programs::Window window;
  if (!winsim::programs::FindWindowByHandle(hWnd, &window)) return Missing();
  // Written only once the window is found: an unknown handle leaves the caller's variable as it
  // was.
  if (lpdwProcessId) *lpdwProcessId = window.process;
  // One thread per simulated program.
  return window.process + 1;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  winsim::programs::Window window;
  if (!lpString || nMaxCount <= 0) return 0;
  // Terminated before the lookup, so a caller that ignores the result still reads an empty string
  // for an unknown window.
  lpString[0] = '\0';
  if (!winsim::programs::FindWindowByHandle(hWnd, &window)) return Missing();
  // nMaxCount includes the NUL: with 5, the title "Setup" is cut to "Setu" and 4 is returned.
  const size_t length = std::min(window.title.size(), static_cast<size_t>(nMaxCount - 1));
  std::memcpy(lpString, window.title.data(), length);
  lpString[length] = '\0';
  return static_cast<int>(length);
}

// Unlike the other lookups, an unknown handle just gives FALSE here, with the last error left
// alone.
BOOL WINAPI IsWindowVisible(HWND hWnd) {
  winsim::programs::Window window;
  return winsim::programs::FindWindowByHandle(hWnd, &window) && window.visible;
}

BOOL WINAPI GetWindowInfo(HWND hwnd, PWINDOWINFO pwi) {
  winsim::programs::Window window;
  if (!pwi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!winsim::programs::FindWindowByHandle(hwnd, &window)) return Missing();
  // cbSize keeps the caller's value; all the rest is cleared, and since only the style is filled
  // in, the rectangles stay zero.
  std::memset(reinterpret_cast<char*>(pwi) + sizeof pwi->cbSize, 0,
              sizeof *pwi - sizeof pwi->cbSize);
  pwi->dwStyle = window.visible ? WS_VISIBLE : 0;
  return TRUE;
}

// The desktop window and the screen's device context: the one display the simulation has.
#include "windows.h"
#include "winsim/Display.h"

namespace winsim {

// Handles no other object of the platform hands out.
HWND DesktopWindowHandle() {
  return reinterpret_cast<HWND>(0xD35C);
}
HDC ScreenDeviceContext() {
  return reinterpret_cast<HDC>(0xD3DC);
}

}  // namespace winsim

HWND WINAPI GetDesktopWindow(void) {
  return winsim::DesktopWindowHandle();
}

HDC WINAPI GetWindowDC(HWND hWnd) {
  if (hWnd && hWnd != winsim::DesktopWindowHandle()) return nullptr;
  return winsim::ScreenDeviceContext();
}

int WINAPI ReleaseDC(HWND /*hWnd*/, HDC hDC) {
  return hDC == winsim::ScreenDeviceContext() ? 1 : 0;
}

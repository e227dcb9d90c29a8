// The simulated screen: its desktop window and device context, and its resolution from the
// machine's fact "screenDpi" (logical pixels per inch, default 96).
#pragma once

#include "../win_types.h"

namespace winsim {

constexpr int kDefaultScreenDpi = 96;

HWND DesktopWindowHandle();
HDC ScreenDeviceContext();

}  // namespace winsim

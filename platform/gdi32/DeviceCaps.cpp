// GetDeviceCaps: the screen's logical resolution from the machine's facts.
#include "windows.h"
#include "winsim/Display.h"
#include "winsim/Machine.h"

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  if (hdc != winsim::ScreenDeviceContext()) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return winsim::Machine::Get().Fact<int>("screenDpi", winsim::kDefaultScreenDpi);
    default:
      return 0;
  }
}

// The wizard frame's button row as the demo's template lays it out, and how a picture of the
// frame shows whether a button takes clicks.
#pragma once

#include "XSession.h"

namespace winsim::testing {

// Where a click lands on Next, and the row of the buttons.
constexpr int kButtonRow = 417;
constexpr int kNextX = 386;
// The buttons' left edges and their top.
constexpr int kBackLeft = 250;
constexpr int kNextLeft = 342;
constexpr int kCancelLeft = 440;
constexpr int kButtonTop = 404;

// Whether the button (its left edge in the frame) draws its caption dark, as an enabled one
// does; a disabled one draws it grey.
inline bool DrawnEnabled(const WindowPicture& picture, int left) {
  constexpr long kDark = 0x60;
  for (int y = kButtonTop + 4; y < kButtonTop + 22; ++y) {
    for (int x = left + 4; x < left + 84; ++x) {
      const long colour = picture.At(x, y);
      if (colour >= 0 && (colour >> 16) < kDark && ((colour >> 8) & 0xFF) < kDark &&
          (colour & 0xFF) < kDark)
        return true;
    }
  }
  return false;
}

}  // namespace winsim::testing

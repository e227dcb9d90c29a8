#include <gtest/gtest.h>

#include <windows.h>

#include "MachineFixture.h"

namespace {

using namespace winsim::testing;

class DeviceCapsTest : public MachineFixture {};

TEST_F(DeviceCapsTest, TheScreensResolutionComesFromTheFacts) {
  HWND desktop = GetDesktopWindow();
  ASSERT_NE(desktop, nullptr);
  HDC dc = GetWindowDC(desktop);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  machine_.SetFacts({{"screenDpi", 144}});
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 144);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 144);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES + 1), 0);
  EXPECT_EQ(ReleaseDC(desktop, dc), 1);
  // Only the screen has a context here.
  EXPECT_EQ(GetWindowDC(reinterpret_cast<HWND>(0x1234)), nullptr);
  EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(0x1234), LOGPIXELSX), 0);
}

}  // namespace

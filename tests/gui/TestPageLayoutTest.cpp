#include <gtest/gtest.h>

#include "gui/PrintTestPage.h"

namespace {

TEST(TestPageLayoutTest, PictureCentredAsLargeAsItFitsWithItsBorder) {
  const struct {
    int pageWidth, pageHeight, imageWidth, imageHeight;
    double scale;
    int originX, originY;
  } cases[] = {
      // 400 by 200 of graphic: the width decides (12 against 32).
      {4800, 6400, 300, 100, 12, 600, 2600},
      // The height decides; the width is centred.
      {1000, 300, 100, 100, 1.5, 75 + 350, 75},
      // No picture: a graphic of the border alone.
      {500, 800, 0, 0, 5, 250, 250 + 150},
  };
  for (const auto& c : cases) {
    const TestPageLayout layout =
        LayOutTestPage(c.pageWidth, c.pageHeight, c.imageWidth, c.imageHeight);
    EXPECT_DOUBLE_EQ(layout.scale, c.scale) << c.pageWidth;
    EXPECT_EQ(layout.originX, c.originX) << c.pageWidth;
    EXPECT_EQ(layout.originY, c.originY) << c.pageWidth;
  }
}

}  // namespace

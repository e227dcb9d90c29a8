/*
 * Draws each frame as a grid of palette indexes, compresses it and packs the frames into one clip
 * in memory. Every frame starts from a blank canvas and depends only on its number. Later shapes
 * cover earlier ones, so the drawing order matters.
 */
#include "RemovalAnimation.h"

#include "AviFiles.h"

namespace demo {
namespace {

// These values index the clip's palette, so both lists must keep the same order.
enum Colour : uint8_t { kWhite, kInk, kPaper, kBin, kBinDark };

class Canvas {
 public:
  Canvas() : pixels_(kRemovalAnimationWidth * kRemovalAnimationHeight, kWhite) {}
  void Fill(int left, int top, int width, int height, uint8_t colour) {
    // Pixels outside the canvas are skipped, so shapes may overlap its edge.
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x)
        if (x >= 0 && x < kRemovalAnimationWidth && y >= 0 && y < kRemovalAnimationHeight)
          pixels_[y * kRemovalAnimationWidth + x] = colour;
  }
  // A filled box with a one-pixel border.
  void Box(int left, int top, int width, int height, uint8_t fill, uint8_t border) {
    Fill(left, top, width, height, border);
    Fill(left + 1, top + 1, width - 2, height - 2, fill);
  }
  const FramePixels& Pixels() const { return pixels_; }

 private:
  FramePixels pixels_;
};

// The suite's box at the left, the bin at the right, and the page on its way between them.
FramePixels Frame(int number) {
  Canvas canvas;
  canvas.Box(8, 14, 44, 34, kPaper, kInk);
  canvas.Fill(14, 22, 32, 3, kInk);
  canvas.Fill(14, 30, 24, 3, kInk);
  canvas.Box(226, 18, 34, 36, kBin, kBinDark);
  canvas.Fill(222, 12, 42, 5, kBinDark);
  for (int x = 234; x < 256; x += 7) canvas.Fill(x, 22, 2, 28, kBinDark);
  // The page rises, flies right and drops into the bin.
  const int step = number % kRemovalAnimationFrames;
  const int x = 56 + step * 14;
  // Steps 0, 5, 6 and 11 lift by 0, 10, 12 and 2, which puts the page's top at 16, 11, 10 and 25.
  const int lift =
      step < kRemovalAnimationFrames / 2 ? step * 2 : (kRemovalAnimationFrames - step) * 2;
  canvas.Box(x, 16 - lift + step, 18, 24, kPaper, kInk);
  canvas.Fill(x + 3, 21 - lift + step, 12, 2, kInk);
  canvas.Fill(x + 3, 26 - lift + step, 9, 2, kInk);
  return canvas.Pixels();
}

}  // namespace

std::string RemovalAnimation() {
  AviClipSpec clip;
  clip.width = kRemovalAnimationWidth;
  clip.height = kRemovalAnimationHeight;
  // Twelve frames of 0.12 seconds make a round of 1.44 seconds.
  clip.microSecondsPerFrame = 120000;
  clip.rle = true;
  clip.palette = {0xFFFFFF, 0x303030, 0xE8F0FF, 0x9CB4C8, 0x4A6478};
  for (int number = 0; number < kRemovalAnimationFrames; ++number)
    clip.frames.push_back(RleFrame(Frame(number), clip.width, clip.height));
  return MakeAviClip(clip);
}

}  // namespace demo

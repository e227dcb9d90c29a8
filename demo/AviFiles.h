// Small AVI clips, as the animation window plays them: 8-bit frames with a palette (by default
// grey: index i is the colour i, i, i), stored uncompressed or RLE-8, optionally with a sound
// stream. The demo's removal animation and the animation tests are made with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// One frame's palette indices, rows from the top.
using FramePixels = std::vector<uint8_t>;

struct AviClipSpec {
  int width = 2;
  int height = 2;
  uint32_t microSecondsPerFrame = 100000;
  bool rle = false;
  bool withSound = false;
  // 0xRRGGBB by index; the missing entries are grey.
  std::vector<uint32_t> palette;
  // Each frame chunk's bytes as stored.
  std::vector<std::string> frames;
};

// A frame as stored: uncompressed rows from the bottom, padded to four bytes.
std::string PlainFrame(const FramePixels& pixels, int width, int height);
// A whole frame in RLE-8: runs of one colour, rows from the bottom.
std::string RleFrame(const FramePixels& pixels, int width, int height);
std::string MakeAviClip(const AviClipSpec& spec);

}  // namespace demo

// Small AVI clips for the animation tests: 8-bit frames with a grey palette (index i is the
// colour i, i, i), stored uncompressed or RLE-8, optionally with a sound stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winsim::testing {

// One frame's palette indices, rows from the top.
using FramePixels = std::vector<uint8_t>;

struct AviClipSpec {
  int width = 2;
  int height = 2;
  uint32_t microSecondsPerFrame = 100000;
  bool rle = false;
  bool withSound = false;
  // Each frame chunk's bytes as stored.
  std::vector<std::string> frames;
};

// A frame as stored: uncompressed rows from the bottom, padded to four bytes.
std::string PlainFrame(const FramePixels& pixels, int width, int height);
// A whole frame in RLE-8: every pixel a run of one, rows from the bottom.
std::string RleFrame(const FramePixels& pixels, int width, int height);
std::string MakeAviClip(const AviClipSpec& spec);

}  // namespace winsim::testing

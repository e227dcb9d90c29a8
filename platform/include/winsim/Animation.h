// The animation window's clips: silent AVI files of uncompressed (8 or 24 bits per pixel) or
// RLE-8 frames, the kind the Windows animation window plays; and the frame an animation window
// shows at the machine's clock, for the toolkit that draws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win_types.h"

namespace winsim {

struct AviClip {
  int width = 0;
  int height = 0;
  uint32_t microSecondsPerFrame = 0;
  // Each frame's pixels as 0xRRGGBB, rows from the top.
  std::vector<std::vector<uint32_t>> frames;
};

// The most pixels a clip may hold over all its frames: an animation is small, and a header
// must not make a few bytes ask for gigabytes.
constexpr uint64_t kMaxClipPixels = 4u << 20;

// False, with the reason, for anything but one video stream of a kind above with at least one
// frame (a clip with sound, a damaged chunk, a frame that does not fit ...).
bool ReadAviClip(const std::string& bytes, AviClip* clip, std::string* reason);

// The frame an animation window (MCIWndCreateA) shows now: its size and pixels. False when it
// shows nothing (its file did not open, or the window is unknown).
bool AnimationFrame(HWND window, int* width, int* height, std::vector<uint32_t>* pixels);
// The number of the frame it shows now; -1 when it shows nothing.
int AnimationFrameNumber(HWND window);

}  // namespace winsim

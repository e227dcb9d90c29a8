// Animation clips: the reader, and the animation window that opens the clip as a file of the
// machine and steps through its frames. A clip that reads holds only whole frames of a size in
// range, never more pixels than the bound.
#include <cstdlib>
#include <string>

#include <windows.h>

#include "FuzzMachine.h"
#include "winsim/Animation.h"
#include "winsim/Clock.h"

namespace {

const char kInput[] = "C:\\Fuzz\\input.avi";

}  // namespace

void fuzz::PrepareTarget() {
  winsim::SetManualClock(true);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  winsim::AviClip clip;
  std::string reason;
  const bool read = winsim::ReadAviClip(bytes, &clip, &reason);
  if (read) {
    if (clip.width <= 0 || clip.height <= 0 || clip.frames.empty()) abort();
    const size_t pixels = static_cast<size_t>(clip.width) * clip.height;
    if (pixels * clip.frames.size() > winsim::kMaxClipPixels) abort();
    for (const auto& frame : clip.frames)
      if (frame.size() != pixels) abort();
  } else if (reason.empty()) {
    abort();
  }

  const CStdString path = fuzz::WriteInput(kInput, data, size);
  HWND window = MCIWndCreateA(reinterpret_cast<HWND>(1), nullptr, 0x5000C00A, path.c_str());
  if (!window || (MCIWndGetDeviceID(window) != 0) != read) abort();
  if (read) {
    MCI_PLAY_PARMS play{};
    mciSendCommandA(MCIWndGetDeviceID(window), MCI_PLAY, MCI_DGV_PLAY_REPEAT,
                    reinterpret_cast<DWORD_PTR>(&play));
    for (size_t step = 0; step <= clip.frames.size(); ++step) {
      const int frame = winsim::AnimationFrameNumber(window);
      if (frame < 0 || static_cast<size_t>(frame) >= clip.frames.size()) abort();
      winsim::AdvanceClock(clip.microSecondsPerFrame / 1000 + 1);
    }
  }
  MCIWndDestroy(window);
  return 0;
}

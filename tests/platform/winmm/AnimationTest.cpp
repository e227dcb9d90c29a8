/*
 * Checks the reading of AVI clips and their playing in an animation window. The first tests build
 * clips in memory and hand them to ReadAviClip, to fix how plain and run-length coded frames
 * become pixels and which clips are refused. The window tests put a clip on the simulated machine,
 * open it with MCIWndCreateA and control it by MCI commands. Time there moves only through
 * AdvanceClock, so the frame showing at each step is exact.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "AviFiles.h"
#include "MachineFixture.h"
#include "winsim/Animation.h"
#include "winsim/Clock.h"

namespace {

using namespace winsim::testing;
using namespace demo;

// Puts the level into red, green and blue alike: 30 gives 0x1E1E1E.
constexpr uint32_t kGrey(uint8_t level) {
  return (static_cast<uint32_t>(level) << 16) | (static_cast<uint32_t>(level) << 8) | level;
}

// Three frames of 3 by 2 pixels: frame n has the level 10 * (n + 1) in its top-left pixel.
std::vector<FramePixels> ThreeFrames() {
  std::vector<FramePixels> frames;
  for (uint8_t n = 0; n < 3; ++n)
    frames.push_back({static_cast<uint8_t>(10 * (n + 1)), 1, 2, 3, 4, 5});
  return frames;
}

TEST(AviClipTest, PlainAndRleFramesReadTopDown) {
  // Both encodings of the same frames must give the same pixels.
  for (bool rle : {false, true}) {
    AviClipSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.rle = rle;
    for (const FramePixels& frame : ThreeFrames())
      spec.frames.push_back(rle ? RleFrame(frame, 3, 2) : PlainFrame(frame, 3, 2));
    winsim::AviClip clip;
    std::string reason;
    ASSERT_TRUE(winsim::ReadAviClip(MakeAviClip(spec), &clip, &reason)) << reason;
    EXPECT_EQ(clip.width, 3);
    EXPECT_EQ(clip.height, 2);
    // The spec sets no rate, so this is its default: 100 ms a frame, which the playing test below
    // counts on.
    EXPECT_EQ(clip.microSecondsPerFrame, 100000u);
    ASSERT_EQ(clip.frames.size(), 3u);
    // All six levels differ, so the row order shows: read bottom row first, the frame would start
    // with 3, 4, 5.
    EXPECT_EQ(clip.frames[2],
              (std::vector<uint32_t>{kGrey(30), kGrey(1), kGrey(2), kGrey(3), kGrey(4), kGrey(5)}))
        << rle;
  }
}

TEST(AviClipTest, RleFramesChangeOnlyWhatTheyName) {
  AviClipSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.rle = true;
  spec.frames.push_back(RleFrame({1, 1, 1, 2, 2, 2}, 3, 2));
  // Move two right on the bottom row, one pixel of level 9, end; then an empty chunk repeats.
  spec.frames.push_back(std::string("\0\2\2\0\1\x09\0\1", 8));
  spec.frames.push_back(std::string());
  winsim::AviClip clip;
  std::string reason;
  ASSERT_TRUE(winsim::ReadAviClip(MakeAviClip(spec), &clip, &reason)) << reason;
  ASSERT_EQ(clip.frames.size(), 3u);
  // Run-length coding starts at the bottom left. Two steps right from there is the last pixel in
  // top-down order, which turns from 2 to 9 while the other five keep their levels.
  const std::vector<uint32_t> changed{kGrey(1), kGrey(1), kGrey(1), kGrey(2), kGrey(2), kGrey(9)};
  EXPECT_EQ(clip.frames[1], changed);
  EXPECT_EQ(clip.frames[2], changed);
}

TEST(AviClipTest, RefusesWhatTheAnimationWindowDoesNotPlay) {
  AviClipSpec good;
  good.frames.push_back(PlainFrame({1, 2, 3, 4}, 2, 2));
  const std::string clip = MakeAviClip(good);
  // The bad specs are copies of the good one with one change each, so a refusal comes from that
  // change.
  AviClipSpec sound = good;
  sound.withSound = true;
  AviClipSpec empty = good;
  empty.frames.clear();
  AviClipSpec shortFrame = good;
  // Three bytes can't fill the four pixels of a 2 by 2 frame.
  shortFrame.frames = {std::string(3, '\1')};
  std::string cut = clip;
  // Byte 4 is the low byte of the size that follows the RIFF tag.
  cut[4] = '\xff';  // the RIFF size runs past the file: cut to it, the content still reads
  const struct {
    const char* what;
    std::string bytes;
    bool reads;
  } cases[] = {
      {"a good clip", clip, true},
      {"a clip with sound", MakeAviClip(sound), false},
      {"no frames", MakeAviClip(empty), false},
      {"a short frame", MakeAviClip(shortFrame), false},
      {"another format", "RIFF\4\0\0\0WAVE", false},
      {"a chunk past its list", clip.substr(0, clip.size() - 3), false},
      {"a RIFF size past the file", cut, true},
  };
  for (const auto& c : cases) {
    winsim::AviClip read;
    std::string reason;
    EXPECT_EQ(winsim::ReadAviClip(c.bytes, &read, &reason), c.reads) << c.what << ": " << reason;
    // A refusal must also say why.
    if (!c.reads) {
      EXPECT_FALSE(reason.empty()) << c.what;
    }
  }
}

class AnimationTest : public MachineFixture {
 protected:
  void SetUp() override {
    // With the manual clock the tests don't depend on how fast they run. The setting lasts beyond
    // the fixture, so TearDown resets it.
    winsim::SetManualClock(true);
    AviClipSpec spec;
    spec.width = 3;
    spec.height = 2;
    for (const FramePixels& frame : ThreeFrames()) spec.frames.push_back(PlainFrame(frame, 3, 2));
    machine_.WriteFile("C:\\Clips\\search.avi", MakeAviClip(spec));
  }
  void TearDown() override { winsim::ResetClock(); }

  HWND parent_ = reinterpret_cast<HWND>(0x1234);
};

TEST_F(AnimationTest, PlaysInALoopOnTheMachineClock) {
  HWND window = MCIWndCreateA(parent_, nullptr, 0x5000C00A, "C:\\Clips\\search.avi");
  ASSERT_NE(window, nullptr);
  const UINT device = MCIWndGetDeviceID(window);
  ASSERT_NE(device, 0u);
  // Opening a clip shows its first frame but doesn't start it.
  EXPECT_EQ(winsim::AnimationFrameNumber(window), 0);
  MCI_PLAY_PARMS play{};
  ASSERT_EQ(
      mciSendCommandA(device, MCI_PLAY, MCI_DGV_PLAY_REPEAT, reinterpret_cast<DWORD_PTR>(&play)),
      0u);
  // The times add up to 50, 100, 200, 300 and 550 ms. At 100 ms a frame and three frames in a
  // loop, the last is 550 / 100 = 5, and 5 mod 3 gives frame 2.
  const struct {
    uint64_t advance;
    int frame;
  } steps[] = {{50, 0}, {50, 1}, {100, 2}, {100, 0}, {250, 2}};
  for (const auto& step : steps) {
    winsim::AdvanceClock(step.advance);
    EXPECT_EQ(winsim::AnimationFrameNumber(window), step.frame) << step.advance;
  }
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(winsim::AnimationFrame(window, &width, &height, &pixels));
  EXPECT_EQ(width, 3);
  // Frame 2 carries the level 10 * (2 + 1) = 30 in its top-left pixel.
  EXPECT_EQ(pixels[0], kGrey(30));

  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_LENGTH;
  EXPECT_EQ(
      mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)),
      0u);
  // The length is counted in frames here, not in milliseconds.
  EXPECT_EQ(status.dwReturn, 3u);

  // Stopped, it keeps its frame; back home it shows the first.
  EXPECT_EQ(mciSendCommandA(device, MCI_STOP, 0, 0), 0u);
  // A clip still playing would reach 650 ms here and show frame 0 again.
  winsim::AdvanceClock(100);
  EXPECT_EQ(winsim::AnimationFrameNumber(window), 2);
  EXPECT_EQ(MCIWndHome(window), 0);
  EXPECT_EQ(winsim::AnimationFrameNumber(window), 0);

  EXPECT_EQ(MCIWndDestroy(window), 0);
  // The device closes with its window, so its number is no longer valid.
  EXPECT_EQ(mciSendCommandA(device, MCI_STOP, 0, 0),
            static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
}

TEST_F(AnimationTest, AFileThatDoesNotOpenShowsNothing) {
  machine_.WriteFile("C:\\Clips\\broken.avi", "RIFF");
  // For a missing file and a broken one alike the window is still made. Only the device number 0
  // and the frame number -1 show the failure, and the window still has to be destroyed.
  for (const char* file : {"C:\\Clips\\missing.avi", "C:\\Clips\\broken.avi"}) {
    HWND window = MCIWndCreateA(parent_, nullptr, 0x5000C00A, file);
    ASSERT_NE(window, nullptr) << file;
    EXPECT_EQ(MCIWndGetDeviceID(window), 0u) << file;
    EXPECT_EQ(winsim::AnimationFrameNumber(window), -1) << file;
    EXPECT_EQ(MCIWndDestroy(window), 0);
  }
  // With a null parent no window is made at all, although this file is a good one.
  EXPECT_EQ(MCIWndCreateA(nullptr, nullptr, 0, "C:\\Clips\\search.avi"), nullptr);
}

}  // namespace

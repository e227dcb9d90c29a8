// The removal's own window in a person's hands during a long removal: the real program on the
// demo machine enlarged, on a display of the test's own, with and without a window manager,
// driven by the pointer and the keyboard through the X server's test extension. Nothing but the
// removal's end closes that window, and no attempt to close it or the frame ends the removal.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DemoRun.h"
#include "MachineSnapshot.h"
#include "ScaledDemo.h"
#include "WaitUntil.h"
#include "WizardButtons.h"
#include "XSession.h"
#include "winsim/Failures.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::DemoMachineFixture;
using winsim::testing::DrawnEnabled;
using winsim::testing::kBackLeft;
using winsim::testing::kButtonRow;
using winsim::testing::kButtonTop;
using winsim::testing::kCancelLeft;
using winsim::testing::kDemoDefaultLog;
using winsim::testing::kNextLeft;
using winsim::testing::kNextX;
using winsim::testing::MachineSnapshot;
using winsim::testing::WaitUntil;
using winsim::testing::WindowPicture;
using winsim::testing::XSession;

// The demo enlarged by the smallest factor: components, printers and drivers that the removal
// of everything ticked takes.
constexpr int kFactor = 1;
// The removal waits at its first registry transaction until every attempt to close was made,
// however fast the build and the machine.
constexpr char kHeldCall[] = "CreateTransaction";
// Far beyond the start and the removal of the enlarged demo under the sanitizers on a loaded
// machine, within the test's time limit.
constexpr std::chrono::seconds kLongDeadline{240};

// The animation on the progress page, and the page's place in the frame.
constexpr int kAnimationLeft = 16;
constexpr int kAnimationTop = 16;
constexpr int kAnimationWidth = 272;
constexpr int kAnimationHeight = 60;
constexpr int kPageTop = 60;

// The engine's last line in the debug log, written once the removal is over.
constexpr char kRemovalOver[] = "Engine::GetRebootAlert: ";
// The animation's pixels in a picture of the window that shows the page, the page's top at top.
std::vector<long> AnimationPixels(const WindowPicture& picture, int top) {
  std::vector<long> pixels;
  for (int y = top + kAnimationTop; y < top + kAnimationTop + kAnimationHeight; ++y)
    for (int x = kAnimationLeft; x < kAnimationLeft + kAnimationWidth; ++x)
      pixels.push_back(picture.At(x, y));
  return pixels;
}

// What the removal of everything ticked takes from the enlarged part: its components' files
// and folders, its printers and their drivers.
bool EnlargedItem(const std::string& line) {
  return line.find("\\Corvane\\Bench\\Bench") != std::string::npos ||
         line.rfind("printer Bench ", 0) == 0 || line.rfind("driver Bench ", 0) == 0;
}

// Parameter: whether a window manager frames the windows (its close box and Alt+F4), or the
// test sends the close request that a close box sends.
class ProgressWindowTest : public DemoMachineFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DemoMachineFixture::SetUp();
    display_ = std::make_unique<XSession>(GetParam());
    ASSERT_TRUE(display_->Started()) << "the display did not start: " << display_->ServerMessages();
    // The demo machine laid again, enlarged.
    fs::remove_all(root_);
    bench::ScaledMachine machine;
    std::string error;
    ASSERT_TRUE(bench::ScaleDemoMachine(root_, kFactor, &machine, &error)) << error;
    program_ = machine.program;
    winsim::CallInterruption hold;
    hold.hold = kHeldCall;
    ASSERT_TRUE(winsim::CountCalls(root_, hold, &error)) << error;
  }
  void TearDown() override {
    // A program that a failed test left running ends here, before its display goes.
    if (processId_ > 0 && !ended_) {
      kill(processId_, SIGKILL);
      waitpid(processId_, nullptr, 0);
    }
    display_.reset();
    DemoMachineFixture::TearDown();
  }

  template <class Done>
  static bool Wait(Done done, std::chrono::steady_clock::duration deadline = kLongDeadline) {
    return WaitUntil(
        done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }, deadline);
  }
  std::vector<std::string> Windows() const { return XSession::Windows(processId_); }
  // Waits until the frame's picture shows what seen says.
  bool WaitForFrame(const std::function<bool(const WindowPicture&)>& seen) {
    return Wait([&] {
      const auto picture = XSession::Picture(frame_);
      return picture && seen(*picture);
    });
  }
  bool RemovalOver() const {
    return ReadFile(kDemoDefaultLog).find(kRemovalOver) != std::string::npos;
  }
  bool Ended() {
    ended_ = ended_ || UninstallerEnded(processId_, &exitCode_);
    return ended_;
  }
  // The close box of the window: the window manager's, or the request it sends.
  static bool CloseBox(const std::string& window) {
    return GetParam() ? XSession::ClickCloseBox(window) : XSession::RequestClose(window);
  }

  std::unique_ptr<XSession> display_;
  int processId_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
  std::string frame_;
};

// On the removal's window, its close box and Alt+F4, and the frame's close box behind it, all
// while the removal runs: the window stays until the removal has ended, the frame's Back and
// Cancel show disabled meanwhile, the program goes on, and everything ticked is gone. The
// animation that showed the removal going on stands still once it has ended.
TEST_P(ProgressWindowTest, NothingButTheRemovalsEndClosesItsWindow) {
  const std::set<std::string> before = MachineSnapshot(root_);
  processId_ = StartUninstaller({});
  ASSERT_GT(processId_, 0);
  ASSERT_TRUE(Wait([&] {
    const auto windows = Windows();
    if (windows.size() != 1) return false;
    frame_ = windows[0];
    return true;
  })) << "the uninstaller showed no window";

  // The welcome page, drawn, then the choice page, everything ticked, which shows Back enabled;
  // Next there starts the removal.
  ASSERT_TRUE(
      WaitForFrame([](const WindowPicture& picture) { return DrawnEnabled(picture, kNextLeft); }));
  ASSERT_TRUE(XSession::Click(frame_, kNextX, kButtonRow));
  ASSERT_TRUE(WaitForFrame([](const WindowPicture& picture) {
    return DrawnEnabled(picture, kBackLeft);
  })) << "the choice page did not come";
  ASSERT_TRUE(XSession::Click(frame_, kNextX, kButtonRow));
  std::string progress;
  ASSERT_TRUE(Wait([&] {
    for (const std::string& window : Windows())
      if (window != frame_) progress = window;
    return !progress.empty();
  })) << "the removal's window did not come";
  ASSERT_FALSE(RemovalOver());

  ASSERT_TRUE(WaitForFrame([](const WindowPicture& picture) {
    return !DrawnEnabled(picture, kBackLeft) && !DrawnEnabled(picture, kCancelLeft);
  }));
  ASSERT_FALSE(RemovalOver()) << "Back or Cancel showed enabled while the removal ran";
  ASSERT_TRUE(Wait([&] { return winsim::CallHeld(root_); }))
      << "the removal never reached " << kHeldCall;
  // Its animation plays.
  const auto first = XSession::Picture(progress);
  ASSERT_TRUE(first);
  EXPECT_TRUE(Wait([&] {
    const auto now = XSession::Picture(progress);
    return now && AnimationPixels(*now, 0) != AnimationPixels(*first, 0);
  })) << "the removal's animation does not play";

  ASSERT_TRUE(CloseBox(progress));
  ASSERT_TRUE(XSession::Key("alt+F4"));
  ASSERT_TRUE(CloseBox(frame_));
  // The program has two seconds for the attempts while the removal waits: a window that one of
  // them closed would go meanwhile.
  EXPECT_FALSE(Wait([&] { return Windows().size() != 2; }, std::chrono::seconds(2)))
      << "a window went while the removal ran";
  EXPECT_FALSE(RemovalOver());
  std::string error;
  ASSERT_TRUE(winsim::ReleaseHeldCall(root_, &error)) << error;

  // The window goes once the removal is over, and the program goes on.
  ASSERT_TRUE(Wait([&] { return Windows().size() == 1 || Ended(); }));
  EXPECT_TRUE(RemovalOver()) << "the removal's window went while the removal ran";
  ASSERT_FALSE(Ended()) << "the program ended with exit code " << exitCode_;
  ASSERT_EQ(Windows(), std::vector<std::string>{frame_});

  // The animation, back on the progress page in the frame (drawn with Next enabled), stands
  // still.
  ASSERT_TRUE(
      WaitForFrame([](const WindowPicture& picture) { return DrawnEnabled(picture, kNextLeft); }));
  const auto still = XSession::Picture(frame_);
  ASSERT_TRUE(still);
  for (int look = 0; look < 10; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto now = XSession::Picture(frame_);
    ASSERT_TRUE(now);
    ASSERT_EQ(AnimationPixels(*now, kPageTop), AnimationPixels(*still, kPageTop))
        << "the animation moves after the removal's end (look " << look << ")";
  }

  // Next, then Finish in its place, end the program.
  ASSERT_TRUE(Wait([&] {
    if (Ended()) return true;
    XSession::Click(frame_, kNextX, kButtonRow);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return false;
  })) << "the program did not end through its pages";
  EXPECT_EQ(exitCode_, 0);

  const std::set<std::string> after = MachineSnapshot(root_);
  size_t chosen = 0;
  std::vector<std::string> left;
  for (const std::string& line : before) {
    if (!EnlargedItem(line)) continue;
    ++chosen;
    if (after.count(line)) left.push_back(line);
  }
  EXPECT_GT(chosen, 0u);
  EXPECT_EQ(left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Displays, ProgressWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithAWindowManager" : "WithoutAWindowManager";
                         });

}  // namespace

// The removal's own window in a person's hands during a long removal: the real program on the
// demo machine enlarged, on a display of the test's own, with and without a window manager,
// driven by the pointer and the keyboard through the X server's test extension. Nothing but the
// removal's end closes that window; every attempt to close it or the frame meanwhile is refused
// with a box that says why, in the program's language, and the removal goes on whole.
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
#include "winsim/Text.h"
#include "DemoLanguages.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::DemoMachineFixture;
using winsim::testing::DrawnEnabled;
using winsim::testing::kBackLeft;
using winsim::testing::kButtonRow;
using winsim::testing::kCancelLeft;
using winsim::testing::kDemoDefaultLog;
using winsim::testing::kNextLeft;
using winsim::testing::kNextX;
using winsim::testing::kWaitDeadline;
using winsim::testing::MachineSnapshot;
using winsim::testing::Minus;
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
// machine, within the test's time limit. What follows a person's step at once (a box, a page,
// the window's end after the removal's) has the common deadline.
constexpr std::chrono::seconds kLongDeadline{240};

// The frame's width, for the places of a frame mirrored for a language written right to left.
constexpr int kFrameWidth = 540;
constexpr int kButtonWidth = 88;
// The animation on the progress page, and the page's place in the frame.
constexpr int kAnimationLeft = 16;
constexpr int kAnimationTop = 16;
constexpr int kAnimationWidth = 272;
constexpr int kAnimationHeight = 60;
constexpr int kPageTop = 60;
// A point of a window where a click hits no control: the pointer there gives it the keys.
constexpr int kQuietX = 4;
constexpr int kQuietY = 4;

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

// The UTF-8 text in a code page (iconv's name), as a language file holds it.
std::string InCodePage(const std::string& utf8, const char* codePage) {
  return demo_testing::Recoded(utf8, "UTF-8", codePage);
}

// A language of the demo, with or without a window manager (its close boxes and Alt+F4, or the
// request a close box sends), and the refusal's text and caption in that language (UTF-8).
struct CloseCase {
  const char* name;
  const char* language;
  const char* codePage;
  bool windowManager;
  bool mirrored;
  const char* text;
  const char* caption;
};

constexpr char kEnglishText[] =
    "The removal is under way and cannot be stopped.\nThe uninstaller can be closed once it has "
    "ended.";
constexpr char kEnglishCaption[] = "Quit Uninstall";
const CloseCase kCloseCases[] = {
    {"EnglishWithAWindowManager", "en", "CP1252", true, false, kEnglishText, kEnglishCaption},
    {"EnglishWithoutAWindowManager", "en", "CP1252", false, false, kEnglishText, kEnglishCaption},
    {"GermanWithAWindowManager", "de", "CP1252", true, false,
     "Die Entfernung läuft und kann nicht angehalten werden.\nDie Deinstallation kann beendet "
     "werden, sobald sie abgeschlossen ist.",
     "Deinstallation abbrechen"},
    {"HebrewWithAWindowManager", "he", "CP1255", true, true,
     "ההסרה מתבצעת כעת ולא ניתן לעצור אותה.\nניתן לסגור את תוכנית ההסרה לאחר שתסתיים.",
     "יציאה מההסרה"},
};

class ProgressWindowTest : public DemoMachineFixture,
                           public ::testing::WithParamInterface<CloseCase> {
 protected:
  void SetUp() override {
    DemoMachineFixture::SetUp();
    display_ = std::make_unique<XSession>(GetParam().windowManager);
    ASSERT_TRUE(display_->Started()) << "the display did not start: " << display_->ServerMessages();
    // The demo machine laid again, enlarged.
    fs::remove_all(root_);
    bench::ScaledMachine machine;
    std::string error;
    ASSERT_TRUE(bench::ScaleDemoMachine(root_, kFactor, &machine, &error)) << error;
    program_ = machine.program;
    // A person at the machine answers the boxes.
    SetFacts({{"unattended", false}});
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
    std::error_code ec;
    if (!undisturbed_.empty()) fs::remove_all(undisturbed_, ec);
    DemoMachineFixture::TearDown();
  }

  // The same enlarged machine after a removal of everything that nobody disturbed: the silent
  // run, which removes what the pages offer ticked.
  std::set<std::string> AfterAnUndisturbedRemoval() {
    const std::string root = root_;
    const std::string program = program_;
    undisturbed_ = root_ + "-undisturbed";
    bench::ScaledMachine machine;
    std::string error;
    EXPECT_TRUE(bench::ScaleDemoMachine(undisturbed_, kFactor, &machine, &error)) << error;
    root_ = undisturbed_;
    program_ = machine.program;
    EXPECT_EQ(RunUninstaller({"/S:"}), 0);
    std::set<std::string> after = MachineSnapshot(undisturbed_);
    root_ = root;
    program_ = program;
    return after;
  }

  template <class Done>
  static bool Wait(Done done, std::chrono::steady_clock::duration deadline = kWaitDeadline) {
    return WaitUntil(
        done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }, deadline);
  }
  std::vector<std::string> Windows() const { return XSession::Windows(processId_); }
  // The windows seen, for a failure's message.
  std::string Seen() const {
    std::string seen = std::to_string(Windows().size()) + " windows:";
    for (const std::string& window : Windows()) seen += " \"" + XSession::Title(window) + "\"";
    return seen + (RemovalOver() ? ", the removal over" : ", the removal not over");
  }
  // Waits until the frame's picture shows what seen says.
  bool WaitForFrame(const std::function<bool(const WindowPicture&)>& seen,
                    std::chrono::steady_clock::duration deadline = kWaitDeadline) {
    return Wait(
        [&] {
          const auto picture = XSession::Picture(frame_);
          return picture && seen(*picture);
        },
        deadline);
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
    return GetParam().windowManager ? XSession::ClickCloseBox(window)
                                    : XSession::RequestClose(window);
  }
  // A key for the window: the pointer on it first, where no control lies (without a window
  // manager the keys go to the window under the pointer; with one the click gives it the focus).
  static bool KeyFor(const std::string& window, const std::string& key) {
    return XSession::Click(window, kQuietX, kQuietY) && XSession::Key(key);
  }
  // Where a point of the frame laid out left to right stands in the case's frame.
  static int X(int x) { return GetParam().mirrored ? kFrameWidth - x : x; }
  static int ButtonLeft(int left) {
    return GetParam().mirrored ? kFrameWidth - left - kButtonWidth : left;
  }

  // The attempt to close brings the refusal's box in front of both windows, which Enter
  // answers; the journal then holds its text and caption in the case's language, and both
  // windows stay.
  void ExpectRefused(const std::function<bool()>& attempt, const char* what) {
    SCOPED_TRACE(what);
    const size_t before = Journal("MessageBox").size();
    ASSERT_TRUE(attempt());
    std::string box;
    ASSERT_TRUE(Wait([&] {
      for (const std::string& window : Windows())
        if (window != frame_ && window != progress_) box = window;
      return !box.empty();
    })) << "no box came; "
        << Seen();
    ASSERT_TRUE(KeyFor(box, "Return"));
    ASSERT_TRUE(Wait([&] { return Journal("MessageBox").size() == before + 1; }))
        << "the box was not answered; " << Seen();
    const auto shown = Journal("MessageBox").back();
    // The texts reach the box in the language's code page; the journal reads them in the
    // machine's.
    const CloseCase& c = GetParam();
    EXPECT_EQ(shown["text"], winsim::Utf8FromAnsi(InCodePage(c.text, c.codePage)));
    EXPECT_EQ(shown["caption"], winsim::Utf8FromAnsi(InCodePage(c.caption, c.codePage)));
    EXPECT_EQ(shown["answered"], "shown");
    ASSERT_TRUE(Wait([&] {
      const std::vector<std::string> windows = Windows();
      return std::set<std::string>(windows.begin(), windows.end()) ==
             std::set<std::string>{frame_, progress_};
    })) << "the box did not go, or a window went with it; "
        << Seen();
    EXPECT_FALSE(RemovalOver());
  }

  std::unique_ptr<XSession> display_;
  int processId_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
  std::string frame_;
  std::string progress_;
  std::string undisturbed_;
};

// On the removal's window its close box, Alt+F4 and Escape, and on the frame behind it its close
// box and Escape, all while the removal runs: each is refused by a box in the program's language
// that a person answers, the window stays until the removal has ended, the frame's Back and
// Cancel show disabled meanwhile, and the program goes on. The machine is then as after a
// removal that nobody disturbed. The animation that showed the removal going on stands still
// once it has ended.
TEST_P(ProgressWindowTest, EveryCloseDuringTheRemovalIsRefusedWithAWordAndTheRemovalGoesOn) {
  const CloseCase& c = GetParam();
  const std::set<std::string> before = MachineSnapshot(root_);
  processId_ = StartUninstaller({std::string("/L:") + c.language});
  ASSERT_GT(processId_, 0);
  ASSERT_TRUE(Wait(
      [&] {
        const auto windows = Windows();
        if (windows.size() != 1) return false;
        frame_ = windows[0];
        return true;
      },
      kLongDeadline))
      << "the uninstaller showed no window";

  // The welcome page, drawn, then the choice page, everything ticked, which shows Back enabled;
  // Next there starts the removal.
  ASSERT_TRUE(WaitForFrame(
      [](const WindowPicture& picture) { return DrawnEnabled(picture, ButtonLeft(kNextLeft)); },
      kLongDeadline));
  ASSERT_TRUE(XSession::Click(frame_, X(kNextX), kButtonRow));
  ASSERT_TRUE(WaitForFrame([](const WindowPicture& picture) {
    return DrawnEnabled(picture, ButtonLeft(kBackLeft));
  })) << "the choice page did not come";
  ASSERT_TRUE(XSession::Click(frame_, X(kNextX), kButtonRow));
  ASSERT_TRUE(Wait([&] {
    for (const std::string& window : Windows())
      if (window != frame_) progress_ = window;
    return !progress_.empty();
  })) << "the removal's window did not come; "
      << Seen();
  ASSERT_FALSE(RemovalOver());

  ASSERT_TRUE(WaitForFrame([](const WindowPicture& picture) {
    return !DrawnEnabled(picture, ButtonLeft(kBackLeft)) &&
           !DrawnEnabled(picture, ButtonLeft(kCancelLeft));
  }));
  ASSERT_FALSE(RemovalOver()) << "Back or Cancel showed enabled while the removal ran";
  ASSERT_TRUE(Wait([&] { return winsim::CallHeld(root_); }, kLongDeadline))
      << "the removal never reached " << kHeldCall;
  // Its animation plays (drawn at the other side in a mirrored window).
  if (!c.mirrored) {
    const auto first = XSession::Picture(progress_);
    ASSERT_TRUE(first);
    EXPECT_TRUE(Wait([&] {
      const auto now = XSession::Picture(progress_);
      return now && AnimationPixels(*now, 0) != AnimationPixels(*first, 0);
    })) << "the removal's animation does not play";
  }

  ExpectRefused([&] { return CloseBox(progress_); }, "the removal's window's close box");
  if (c.windowManager)
    ExpectRefused([&] { return KeyFor(progress_, "alt+F4"); }, "Alt+F4 on the removal's window");
  ExpectRefused([&] { return KeyFor(progress_, "Escape"); }, "Escape on the removal's window");
  ExpectRefused([&] { return CloseBox(frame_); }, "the frame's close box");
  ExpectRefused([&] { return KeyFor(frame_, "Escape"); }, "Escape on the frame");
  ASSERT_FALSE(HasFatalFailure());
  std::string error;
  ASSERT_TRUE(winsim::ReleaseHeldCall(root_, &error)) << error;

  // The window goes once the removal is over, and the program goes on.
  ASSERT_TRUE(Wait([&] { return RemovalOver() || Ended(); }, kLongDeadline))
      << "the removal did not end; " << Seen();
  ASSERT_TRUE(Wait([&] { return Windows().size() == 1 || Ended(); }))
      << "the removal's window stayed after the removal's end; " << Seen();
  ASSERT_FALSE(Ended()) << "the program ended with exit code " << exitCode_;
  ASSERT_EQ(Windows(), std::vector<std::string>{frame_});

  // The animation, back on the progress page in the frame (drawn with Next enabled), stands
  // still.
  ASSERT_TRUE(WaitForFrame(
      [](const WindowPicture& picture) { return DrawnEnabled(picture, ButtonLeft(kNextLeft)); }));
  if (!c.mirrored) {
    const auto still = XSession::Picture(frame_);
    ASSERT_TRUE(still);
    for (int look = 0; look < 10; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const auto now = XSession::Picture(frame_);
      ASSERT_TRUE(now);
      ASSERT_EQ(AnimationPixels(*now, kPageTop), AnimationPixels(*still, kPageTop))
          << "the animation moves after the removal's end (look " << look << ")";
    }
  }

  // Next, then Finish in its place, end the program.
  ASSERT_TRUE(Wait([&] {
    if (Ended()) return true;
    XSession::Click(frame_, X(kNextX), kButtonRow);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return false;
  })) << "the program did not end through its pages; "
      << Seen();
  EXPECT_EQ(exitCode_, 0);

  std::set<std::string> after = MachineSnapshot(root_);
  size_t enlarged = 0;
  for (const std::string& line : Minus(before, after)) enlarged += EnlargedItem(line);
  EXPECT_GT(enlarged, 0u);
  std::set<std::string> undisturbed = AfterAnUndisturbedRemoval();
  // The pages tick the connected scanner, which the silent run is not offered: its device and
  // keys are the one difference the choice makes, and stay out of the comparison.
  for (std::set<std::string>* machine : {&after, &undisturbed})
    for (auto line = machine->begin(); line != machine->end();)
      line = line->find("USB\\VID_1A2B&PID_0C01") != std::string::npos ? machine->erase(line)
                                                                       : std::next(line);
  EXPECT_EQ(Minus(after, undisturbed), std::vector<std::string>{});
  EXPECT_EQ(Minus(undisturbed, after), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Displays, ProgressWindowTest, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

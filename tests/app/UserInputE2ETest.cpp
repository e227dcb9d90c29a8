// The uninstaller in a person's hands: the real program on a fresh demo machine, on a display of
// the test's own without a window manager, driven only by the pointer and the keyboard through
// the X server's test extension. What the person meant is read from the screen (where the tree
// drew its boxes, whether they hold a tick) and from the machine afterwards.
#include <windows.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DemoRun.h"
#include "MachineSnapshot.h"
#include "WaitUntil.h"
#include "XSession.h"
#include "winsim/MessageBoxes.h"

namespace {

using winsim::testing::DemoMachineFixture;
using winsim::testing::MachineSnapshot;
using winsim::testing::Minus;
using winsim::testing::WaitUntil;
using winsim::testing::WindowPicture;
using winsim::testing::XSession;

// Places in the main frame as the demo's template lays them out.
constexpr int kButtonRow = 417;
constexpr int kNextX = 386;
constexpr int kCancelX = 484;
// The dotted focus frame the focused Next draws, three pixels inside its edge.
constexpr int kNextLeft = 342;
constexpr int kNextTop = 404;
constexpr long kFocusDot = 0x1E1E1E;
// The German entry of the language list on the welcome page.
constexpr int kGermanX = 48;
constexpr int kGermanY = 267;
// The tree's area in the frame: the page area's top plus the tree's place on the choice page.
constexpr int kTreeLeft = 16;
constexpr int kTreeTop = 104;
constexpr int kTreeRight = 346;
constexpr int kTreeBottom = 380;

// A check box the tree drew: its outer top-left corner, and whether it shows a tick.
struct DrawnBox {
  int x;
  int y;
  bool ticked;
};

// The boxes of the tree's state pictures (a 12-pixel square with a grey top and left line and a
// dark grey inner line), top to bottom.
std::vector<DrawnBox> TreeBoxes(const WindowPicture& picture) {
  constexpr long kGrey = 0x808080;
  constexpr long kDark = 0x404040;
  std::vector<DrawnBox> boxes;
  for (int y = kTreeTop; y < kTreeBottom; ++y) {
    for (int x = kTreeLeft; x < kTreeRight; ++x) {
      bool box = picture.At(x + 1, y + 1) == kDark;
      for (int i = 0; i < 12 && box; ++i)
        box = picture.At(x + i, y) == kGrey && picture.At(x, y + i) == kGrey;
      if (!box) continue;
      bool ticked = false;
      for (int dy = 2; dy < 11; ++dy)
        for (int dx = 2; dx < 11; ++dx) ticked = ticked || picture.At(x + dx, y + dy) == 0;
      boxes.push_back({x, y, ticked});
    }
  }
  return boxes;
}

// The boxes of the top-level items (the leftmost column), top to bottom.
std::vector<DrawnBox> TopLevel(const std::vector<DrawnBox>& boxes) {
  std::vector<DrawnBox> top;
  if (boxes.empty()) return top;
  const int left =
      std::min_element(boxes.begin(), boxes.end(), [](auto& a, auto& b) { return a.x < b.x; })->x;
  for (const DrawnBox& box : boxes)
    if (box.x == left) top.push_back(box);
  return top;
}

// The box of the top-level item at index; one outside the tree when the tree shows fewer.
DrawnBox TopBox(const std::vector<DrawnBox>& boxes, size_t index) {
  const std::vector<DrawnBox> top = TopLevel(boxes);
  return index < top.size() ? top[index] : DrawnBox{-1, -1, false};
}

// The boxes of the children of the top-level item at index, top to bottom.
std::vector<DrawnBox> ChildrenOf(const std::vector<DrawnBox>& boxes, size_t index) {
  const std::vector<DrawnBox> top = TopLevel(boxes);
  std::vector<DrawnBox> children;
  if (index >= top.size()) return children;
  const int end = index + 1 < top.size() ? top[index + 1].y : kTreeBottom;
  for (const DrawnBox& box : boxes)
    if (box.x > top[index].x && box.y > top[index].y && box.y < end) children.push_back(box);
  return children;
}

// Whether Next shows the dotted frame of the focus.
bool NextShowsFocus(const WindowPicture& picture) {
  int dots = 0;
  for (int x = kNextLeft + 3; x < kNextLeft + 85; ++x)
    dots += picture.At(x, kNextTop + 3) == kFocusDot ? 1 : 0;
  return dots >= 20;
}

// Whether the language list draws its selected entry (English, at first) in the colour of a
// focused list's selection.
bool LanguageListShowsFocus(const WindowPicture& picture) {
  constexpr long kFocusedSelection = 0x3584E4;
  return picture.At(kGermanX + 22, kGermanY + 13) == kFocusedSelection;
}

// The demo's top-level items on the choice page, as they stand in the tree.
enum TopItem : size_t { kPrinters, kDrivers, kPrinterTools, kQuickPrint, kSuiteFonts, kScanner };

// The lines of a machine snapshot of printers and drivers.
std::set<std::string> SpoolerLines(const std::vector<std::string>& lines) {
  std::set<std::string> spooler;
  for (const std::string& line : lines)
    if (line.rfind("printer ", 0) == 0 || line.rfind("driver ", 0) == 0) spooler.insert(line);
  return spooler;
}

class UserInputTest : public DemoMachineFixture {
 protected:
  void SetUp() override {
    DemoMachineFixture::SetUp();
    // A person at the machine answers the boxes.
    SetFacts({{"unattended", false}});
    ASSERT_TRUE(display_.Started()) << "Xvfb did not start: " << display_.ServerMessages();
  }
  void TearDown() override {
    // A program that a failed test left running ends here, before its display goes.
    if (processId_ > 0 && !ended_) {
      kill(processId_, SIGKILL);
      waitpid(processId_, nullptr, 0);
    }
    DemoMachineFixture::TearDown();
  }

  // Starts the uninstaller as a person does and waits for its frame.
  void Start() {
    processId_ = StartUninstaller({});
    ASSERT_GT(processId_, 0);
    ASSERT_TRUE(WaitForFrame()) << "the uninstaller showed no window; the display's server: "
                                << display_.ServerMessages();
  }
  // The program's one visible window, kept in frame_ (a language switch makes a new one).
  bool WaitForFrame() {
    return Wait([this] {
      const auto windows = XSession::Windows(processId_);
      if (windows.size() != 1) return false;
      frame_ = windows[0];
      return true;
    });
  }
  // Started, and Next to the choice page: the tree's boxes there.
  std::vector<DrawnBox> StartOnTheChoicePage() {
    Start();
    if (::testing::Test::HasFatalFailure()) return {};
    EXPECT_TRUE(Click(kNextX, kButtonRow));
    return WaitForTree();
  }
  // A second window of the program over the frame: the message box.
  bool WaitForBox(bool shown) {
    return Wait([this, shown] { return (XSession::Windows(processId_).size() == 2) == shown; });
  }
  // Waits until the frame's picture shows what seen says.
  bool WaitForPicture(const std::function<bool(const WindowPicture&)>& seen) {
    return Wait([&] {
      const auto picture = XSession::Picture(frame_);
      return picture && seen(*picture);
    });
  }
  // Waits until Next shows the focus: the frame is drawn and takes keys.
  bool WaitForFocusOnNext() { return WaitForPicture(NextShowsFocus); }
  template <class Done>
  static bool Wait(Done done) {
    return WaitUntil(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
  }

  // The tree's boxes once the frame shows the choice page with every item drawn.
  std::vector<DrawnBox> WaitForTree(const std::function<bool(const std::vector<DrawnBox>&)>& ok) {
    std::vector<DrawnBox> boxes;
    const bool shown = WaitForPicture([&](const WindowPicture& picture) {
      boxes = TreeBoxes(picture);
      return TopLevel(boxes).size() == 6 && ok(boxes);
    });
    EXPECT_TRUE(shown) << "the choice page did not show as expected; " << boxes.size()
                       << " boxes drawn";
    return boxes;
  }
  std::vector<DrawnBox> WaitForTree() {
    return WaitForTree([](const std::vector<DrawnBox>&) { return true; });
  }

  bool Click(int x, int y) { return XSession::Click(frame_, x, y); }
  // A click in the middle of a box the tree drew; then the boxes once they show the change.
  std::vector<DrawnBox> ClickBox(const DrawnBox& box,
                                 const std::function<bool(const std::vector<DrawnBox>&)>& changed) {
    EXPECT_TRUE(Click(box.x + 6, box.y + 6));
    return WaitForTree(changed);
  }
  // The pointer away from every window: keys reach the program by its keyboard focus alone.
  static void PointerAway() { ASSERT_TRUE(XSession::MovePointer(0, 0)); }

  // The exit code once the program has ended.
  int ExitCode() {
    int code = -1;
    if (!Wait([&] { return UninstallerEnded(processId_, &code); })) return -2;
    ended_ = true;
    return code;
  }

  // A scripted Yes for the next box, from a person who is done with the test.
  void AnswerNextBoxYes() {
    OnMachine(true);
    winsim::QueueMessageBoxAnswer("yes");
    OnMachine(false);
  }

  // Cancel brings the quit question, which Escape answers: the frame stays.
  void CancelThenEscape() {
    ASSERT_TRUE(Click(kCancelX, kButtonRow));
    ASSERT_TRUE(WaitForBox(true)) << "no question came";
    PointerAway();
    ASSERT_TRUE(XSession::Key("Escape"));
    ASSERT_TRUE(WaitForBox(false)) << "Escape left the question open";
    ASSERT_TRUE(WaitForFrame());
  }
  // The frame the German language made.
  bool WaitForGermanFrame() {
    return Wait([this] {
      return WaitForFrame() && XSession::Title(frame_) == "Corvane Printer Suite Deinstallation";
    });
  }

  // Cancel, answered Yes: the program ends; the boxes the run showed.
  std::vector<nlohmann::json> QuitWithCancel() {
    AnswerNextBoxYes();
    EXPECT_TRUE(Click(kCancelX, kButtonRow));
    EXPECT_EQ(ExitCode(), 0);
    return Journal("MessageBox");
  }

  // Next on the choice page starts the removal; Next on the progress page once it has ended,
  // then Finish in its place, which ends the program.
  void RemoveThroughThePages() {
    ASSERT_TRUE(Click(kNextX, kButtonRow));
    int code = -1;
    ASSERT_TRUE(Wait([&] {
      if (UninstallerEnded(processId_, &code)) return true;
      // Never while the removal's own window is up: the click would land on it.
      if (XSession::Windows(processId_).size() == 1) Click(kNextX, kButtonRow);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      return false;
    })) << "the program did not end through its pages";
    ended_ = true;
    EXPECT_EQ(code, 0);
  }

  XSession display_;
  int processId_ = -1;
  bool ended_ = false;
  std::string frame_;
};

// A click where the tree drew the box of "Printer drivers" unticks it and both drivers under
// it; Next then removes the printer the suite installed, and neither of the two drivers.
TEST_F(UserInputTest, AClickOnTheDriversBoxKeepsBothDriversAndNextRemovesThePrinter) {
  std::vector<DrawnBox> boxes = StartOnTheChoicePage();
  ASSERT_EQ(ChildrenOf(boxes, kDrivers).size(), 2u);
  const DrawnBox drivers = TopBox(boxes, kDrivers);
  ASSERT_TRUE(drivers.ticked);

  boxes = ClickBox(drivers,
                   [](const std::vector<DrawnBox>& now) { return !TopBox(now, kDrivers).ticked; });
  for (const DrawnBox& driver : ChildrenOf(boxes, kDrivers)) EXPECT_FALSE(driver.ticked);
  EXPECT_TRUE(TopBox(boxes, kPrinters).ticked);

  const std::set<std::string> before = MachineSnapshot(root_);
  ASSERT_NO_FATAL_FAILURE(RemoveThroughThePages());

  const std::set<std::string> after = MachineSnapshot(root_);
  EXPECT_EQ(SpoolerLines(Minus(before, after)),
            (std::set<std::string>{"driver Corvane LaserPro 5200 PCL6",
                                   "printer Corvane LaserPro 5200"}));
  EXPECT_EQ(after.count("driver Corvane ColorJet 300 PCL6"), 1u);
  EXPECT_EQ(after.count("driver Corvane LaserPro 5100 PS"), 1u);
}

// Suite fonts unticked set the printer tools free, and the print manager unticked leaves them
// partly ticked with the status monitor alone: the run removes the status monitor, and keeps
// the print manager, the tools' own settings and the fonts.
TEST_F(UserInputTest, APartlyTickedComponentLosesOnlyItsTickedPart) {
  std::vector<DrawnBox> boxes = StartOnTheChoicePage();
  ASSERT_EQ(ChildrenOf(boxes, kPrinterTools).size(), 2u);
  const DrawnBox fonts = TopBox(boxes, kSuiteFonts);
  ASSERT_TRUE(fonts.ticked);
  boxes = ClickBox(
      fonts, [](const std::vector<DrawnBox>& now) { return !TopBox(now, kSuiteFonts).ticked; });

  // The print manager first, the status monitor below it.
  const DrawnBox manager = ChildrenOf(boxes, kPrinterTools)[0];
  ASSERT_TRUE(manager.ticked);
  boxes = ClickBox(manager, [](const std::vector<DrawnBox>& now) {
    const std::vector<DrawnBox> tools = ChildrenOf(now, kPrinterTools);
    return tools.size() == 2 && !tools[0].ticked && tools[1].ticked;
  });
  EXPECT_TRUE(TopBox(boxes, kPrinterTools).ticked);  // partly

  const std::set<std::string> before = MachineSnapshot(root_);
  ASSERT_NO_FATAL_FAILURE(RemoveThroughThePages());
  const std::set<std::string> after = MachineSnapshot(root_);

  const std::string script = ReadFile("C:\\WINDOWS\\Temp\\uninstall.isf");
  EXPECT_NE(script.find("PrinterTools=1\r\n"), std::string::npos) << script;
  const std::string suite = "C:\\Program Files\\Corvane\\Printer Suite";
  for (const std::string& gone :
       {"folder " + suite + "\\StatusMonitor", "file " + suite + "\\StatusMonitor\\cvnmon.exe",
        std::string("service CvnStatusMon"),
        std::string("value HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                    "Run,CvnStatusMonitor")}) {
    EXPECT_EQ(before.count(gone), 1u) << gone;
    EXPECT_EQ(after.count(gone), 0u) << gone;
  }
  for (const char* kept : {"key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\PrintManager\\Settings",
                           "file C:\\WINDOWS\\cvntools.ini", "file C:\\WINDOWS\\Fonts\\cvnsym.ttf"})
    EXPECT_EQ(after.count(kept), 1u) << kept;
  const std::string log = ReadFile("C:\\WINDOWS\\system32\\CvnFiles.ulf");
  EXPECT_EQ(log.find("StatusMonitor,CorvanePrinterSuite=1"), std::string::npos);
  for (const char* entry :
       {"PrinterTools,CorvanePrinterSuite=1", "PrintManager,CorvanePrinterSuite=1", "SuiteFonts=1"})
    EXPECT_NE(log.find(entry), std::string::npos) << entry;
}

// A click on an item's label selects it and gives the tree the focus: Space then unticks that
// item, and neither Space nor Enter in the tree starts the removal.
TEST_F(UserInputTest, AClickOnALabelThenSpaceUnticksTheItemAndRemovesNothing) {
  const std::set<std::string> before = MachineSnapshot(root_);
  Start();
  ASSERT_TRUE(Click(kNextX, kButtonRow));
  const DrawnBox fonts = TopBox(WaitForTree(), kSuiteFonts);
  ASSERT_TRUE(fonts.ticked);

  ASSERT_TRUE(Click(fonts.x + 40, fonts.y + 6));
  ASSERT_TRUE(XSession::Key("space"));
  ASSERT_TRUE(XSession::Key("Return"));
  const std::vector<DrawnBox> boxes = WaitForTree(
      [](const std::vector<DrawnBox>& now) { return !TopBox(now, kSuiteFonts).ticked; });
  EXPECT_TRUE(TopBox(boxes, kPrinters).ticked);
  EXPECT_TRUE(TopBox(boxes, kDrivers).ticked);

  // Still on the choice page: Cancel asks, and the program ends without having removed anything.
  const auto boxesShown = QuitWithCancel();
  ASSERT_EQ(boxesShown.size(), 1u);
  EXPECT_EQ(boxesShown[0]["text"],
            "Are you sure you want to quit the uninstallation?\nNothing has been removed yet.");
  EXPECT_EQ(Minus(before, MachineSnapshot(root_)), std::vector<std::string>{});
}

// From Next, Tab reaches Cancel and then the language list, where the arrow keys choose a
// language; on the choice page Tab reaches the tree, where Space unticks its selected item.
TEST_F(UserInputTest, TabReachesTheLanguageListAndTheTree) {
  Start();
  PointerAway();
  ASSERT_TRUE(WaitForFocusOnNext()) << "the first focus is not on Next";
  // Typed at once, as a quick hand does: the page's text is passed by however soon the second
  // Tab comes.
  ASSERT_TRUE(XSession::Key("Tab"));
  ASSERT_TRUE(XSession::Key("Tab"));
  ASSERT_TRUE(WaitForPicture(LanguageListShowsFocus)) << "Tab, Tab did not reach the language list";
  ASSERT_TRUE(XSession::Key("Up"));
  ASSERT_TRUE(WaitForGermanFrame()) << XSession::Title(frame_);

  ASSERT_TRUE(WaitForFocusOnNext()) << "the German frame's focus is not on Next";
  ASSERT_TRUE(Click(kNextX, kButtonRow));
  ASSERT_TRUE(TopBox(WaitForTree(), kPrinters).ticked);
  PointerAway();
  ASSERT_TRUE(WaitForFocusOnNext()) << "the focus is not on Next on the choice page";
  ASSERT_TRUE(XSession::Key("Tab"));
  ASSERT_TRUE(XSession::Key("Tab"));
  ASSERT_TRUE(XSession::Key("space"));
  const std::vector<DrawnBox> boxes =
      WaitForTree([](const std::vector<DrawnBox>& now) { return !TopBox(now, kPrinters).ticked; });
  EXPECT_TRUE(TopBox(boxes, kDrivers).ticked);

  const auto shown = QuitWithCancel();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["caption"], "Deinstallation abbrechen");
}

// Escape on the quit question answers No: the program stays, and a language chosen afterwards
// still shows its frame (the refused request to quit is forgotten), where Escape answers the
// German question No again.
TEST_F(UserInputTest, EscapeOnTheQuitQuestionKeepsTheProgramAndItsFrame) {
  Start();
  ASSERT_NO_FATAL_FAILURE(CancelThenEscape());

  // German, chosen in the language list, makes a new frame, which shows.
  ASSERT_TRUE(Click(kGermanX, kGermanY));
  ASSERT_TRUE(WaitForGermanFrame()) << "the frame did not come back in German";

  ASSERT_NO_FATAL_FAILURE(CancelThenEscape());

  const auto shown = QuitWithCancel();
  ASSERT_EQ(shown.size(), 3u);
  const struct {
    const char* caption;
    int answer;
    const char* answered;
  } expected[] = {
      {"Quit Uninstall", IDNO, "shown"},
      {"Deinstallation abbrechen", IDNO, "shown"},
      {"Deinstallation abbrechen", IDYES, "scripted"},
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i]["caption"], expected[i].caption) << i;
    EXPECT_EQ(shown[i]["answer"], expected[i].answer) << i;
    EXPECT_EQ(shown[i]["answered"], expected[i].answered) << i;
  }
}

}  // namespace

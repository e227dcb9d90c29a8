// The uninstaller in a person's hands: the real program on a fresh demo machine, on a display of
// the test's own (without a window manager unless a test starts one), driven only by the
// pointer and the keyboard through the X server's test extension. What the person meant is read
// from the screen (where the tree drew its boxes, whether they hold a tick) and from the machine
// afterwards.
#include <windows.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "DemoRun.h"
#include "MachineSnapshot.h"
#include "WaitUntil.h"
#include "WizardButtons.h"
#include "XSession.h"
#include "winsim/MessageBoxes.h"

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
using winsim::testing::Minus;
using winsim::testing::WaitUntil;
using winsim::testing::WindowPicture;
using winsim::testing::XSession;

// Places in the main frame as the demo's template lays them out.
constexpr int kCancelX = 484;
// The buttons' dotted focus frames, three pixels inside their edges, as the toolkit draws a
// black dotted line: Next's in its template's focus colour, Cancel's (whose template gives the
// frame the face's colour) in black.
constexpr int kButtonWidth = 88;
constexpr int kFrameWidth = 540;
constexpr long kFocusDot = 0x1E1E1E;
// The German entry of the language list on the welcome page.
constexpr int kGermanX = 48;
constexpr int kGermanY = 267;
// The tree's area in the frame: the page area's top plus the tree's place on the choice page.
constexpr int kTreeLeft = 16;
constexpr int kTreeTop = 104;
constexpr int kTreeRight = 346;
constexpr int kTreeBottom = 380;
// The selected item's description beside the tree.
constexpr int kDescriptionLeft = 356;
constexpr int kDescriptionTop = 104;
constexpr int kDescriptionRight = 524;
constexpr int kDescriptionBottom = 304;
// The language list on the welcome page (left to right), and the texts above it.
constexpr int kListLeft = 16;
constexpr int kListTop = 260;
constexpr int kListWidth = 200;
constexpr int kListHeight = 80;
constexpr int kTextsBottom = 250;
// The colour of a focused list's selection.
constexpr long kFocusedSelection = 0x3584E4;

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

// Whether the button whose left edge is there (in a frame laid out left to right) shows the
// dotted frame of the focus in that colour; mirrored, the button stands at the other side.
bool ButtonShowsFocus(const WindowPicture& picture, int left, long dot, bool mirrored = false) {
  if (mirrored) left = kFrameWidth - left - kButtonWidth;
  int dots = 0;
  for (int x = left + 3; x < left + 85; ++x) dots += picture.At(x, kButtonTop + 3) == dot ? 1 : 0;
  return dots >= 20;
}
bool NextShowsFocus(const WindowPicture& picture) {
  return ButtonShowsFocus(picture, kNextLeft, kFocusDot);
}
bool CancelShowsFocus(const WindowPicture& picture) {
  return ButtonShowsFocus(picture, kCancelLeft, kFocusDot);
}

// Whether the language list draws its selected entry (English, at first) in the colour of a
// focused list's selection.
bool LanguageListShowsFocus(const WindowPicture& picture) {
  return picture.At(kGermanX + 22, kGermanY + 13) == kFocusedSelection;
}
// The same for the mirrored list of a language written right to left, wherever its entry is.
bool MirroredLanguageListShowsFocus(const WindowPicture& picture) {
  const int left = kFrameWidth - kListLeft - kListWidth;
  for (int y = kListTop; y < kListTop + kListHeight; ++y)
    for (int x = left; x < left + kListWidth; ++x)
      if (picture.At(x, y) == kFocusedSelection) return true;
  return false;
}

// The pixels of a rectangle of a picture, row by row.
std::vector<long> Region(const WindowPicture& picture, int left, int top, int right, int bottom) {
  std::vector<long> pixels;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) pixels.push_back(picture.At(x, y));
  return pixels;
}
std::vector<long> Description(const WindowPicture& picture) {
  return Region(picture, kDescriptionLeft, kDescriptionTop, kDescriptionRight, kDescriptionBottom);
}
// Whether a region shows text: a dark pixel.
bool ShowsText(const std::vector<long>& pixels) {
  return std::any_of(pixels.begin(), pixels.end(), [](long pixel) { return pixel == 0; });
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
  explicit UserInputTest(bool withWindowManager = false) : display_(withWindowManager) {}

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
  void Start(const std::vector<std::string>& arguments = {}) {
    processId_ = StartUninstaller(arguments);
    ASSERT_GT(processId_, 0);
    ASSERT_TRUE(WaitForFrame()) << "the uninstaller showed no window; the display's server: "
                                << display_.ServerMessages();
  }
  // Started, with the pointer away and the first focus on Next: keys go where the focus is.
  void StartWithFocusOnNext() {
    ASSERT_NO_FATAL_FAILURE(Start());
    PointerAway();
    ASSERT_TRUE(WaitForFocusOnNext()) << "the first focus is not on Next";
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

  bool ClickCancel() { return Click(kCancelX, kButtonRow); }

  // Cancel brings the quit question, which Escape answers: the frame stays.
  void CancelThenEscape() {
    ASSERT_TRUE(ClickCancel());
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
    EXPECT_TRUE(ClickCancel());
    EXPECT_EQ(ExitCode(), 0);
    return Journal("MessageBox");
  }
  // A key answered Yes: the key must bring the question, which then ends the program.
  std::vector<nlohmann::json> QuitWithKey(const std::string& key) {
    AnswerNextBoxYes();
    EXPECT_TRUE(XSession::Key(key));
    EXPECT_EQ(ExitCode(), 0);
    return Journal("MessageBox");
  }
  // The quit questions shown: each caption with its answer and who gave it.
  static void ExpectQuestions(const std::vector<nlohmann::json>& shown,
                              const std::vector<std::tuple<std::string, int, std::string>>& want) {
    ASSERT_EQ(shown.size(), want.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i]["caption"], std::get<0>(want[i])) << i;
      EXPECT_EQ(shown[i]["answer"], std::get<1>(want[i])) << i;
      EXPECT_EQ(shown[i]["answered"], std::get<2>(want[i])) << i;
    }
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
  ASSERT_NO_FATAL_FAILURE(StartWithFocusOnNext());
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

  ExpectQuestions(QuitWithCancel(), {{"Quit Uninstall", IDNO, "shown"},
                                     {"Deinstallation abbrechen", IDNO, "shown"},
                                     {"Deinstallation abbrechen", IDYES, "scripted"}});
}

// Escape on a wizard page is its Cancel: on the welcome page it asks the quit question (which
// Escape answers No), and on the choice page, with the focus in the tree, it asks again.
TEST_F(UserInputTest, EscapeOnAPageAsksTheQuitQuestion) {
  ASSERT_NO_FATAL_FAILURE(StartWithFocusOnNext());
  ASSERT_TRUE(XSession::Key("Escape"));
  ASSERT_TRUE(WaitForBox(true)) << "Escape on the welcome page asked nothing";
  ASSERT_TRUE(XSession::Key("Escape"));
  ASSERT_TRUE(WaitForBox(false)) << "Escape left the question open";

  ASSERT_TRUE(Click(kNextX, kButtonRow));
  const DrawnBox fonts = TopBox(WaitForTree(), kSuiteFonts);
  ASSERT_TRUE(Click(fonts.x + 40, fonts.y + 6));
  PointerAway();
  ExpectQuestions(QuitWithKey("Escape"),
                  {{"Quit Uninstall", IDNO, "shown"}, {"Quit Uninstall", IDYES, "scripted"}});
}

// The same on a desktop: a window manager hands the frame the focus back when a box goes.
class UserInputOnADesktopTest : public UserInputTest {
 protected:
  UserInputOnADesktopTest() : UserInputTest(true) {}
};

// The quit question reads Yes | No, as on Windows, with the focus on No, its default: Tab goes
// from No past the end to the text, then to Yes and from Yes to No, in the order they stand.
// Space presses the button Tab reached. On a desktop, where the box takes the keys.
TEST_F(UserInputOnADesktopTest, TheQuitQuestionReadsYesThenNoAndTabGoesFromYesToNo) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const struct {
    int tabs;
    int answer;
  } cases[] = {{0, IDNO}, {3, IDNO}, {2, IDYES}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tabs);
    ASSERT_TRUE(ClickCancel());
    ASSERT_TRUE(WaitForBox(true)) << "no question came";
    PointerAway();
    for (int tab = 0; tab < c.tabs; ++tab) ASSERT_TRUE(XSession::Key("Tab"));
    ASSERT_TRUE(XSession::Key("space"));
    const size_t asked = &c - cases + 1;
    ASSERT_TRUE(Wait([&] { return Journal("MessageBox").size() == asked; }))
        << "Space did not answer the question";
    EXPECT_EQ(Journal("MessageBox").back()["answer"], c.answer);
    if (c.answer == IDNO) ASSERT_TRUE(WaitForBox(false));
  }
  EXPECT_EQ(ExitCode(), 0);
}

// After No on the quit question the focus is back on Cancel, which shows it: Space then presses
// Cancel again (the question), not Next (the next page).
TEST_F(UserInputOnADesktopTest, AfterNoTheFocusIsBackOnCancel) {
  Start();
  ASSERT_NO_FATAL_FAILURE(CancelThenEscape());
  PointerAway();
  ASSERT_TRUE(WaitForPicture(CancelShowsFocus)) << "Cancel does not show the focus after No";
  ExpectQuestions(QuitWithKey("space"),
                  {{"Quit Uninstall", IDNO, "shown"}, {"Quit Uninstall", IDYES, "scripted"}});
}

// Tab from Next reaches Cancel, which draws its focus frame although its template gives the
// frame the colour of its face.
TEST_F(UserInputTest, CancelDrawsItsFocusWhenTabReachesIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithFocusOnNext());
  ASSERT_TRUE(XSession::Key("Tab"));
  ASSERT_TRUE(WaitForPicture(CancelShowsFocus)) << "Cancel does not show the focus after Tab";
  ExpectQuestions(QuitWithKey("space"), {{"Quit Uninstall", IDYES, "scripted"}});
}

// In Hebrew, whose texts are plain text controls, Tab from Next passes the heading and the
// welcome text by as in English and reaches the language list, and the texts look as before.
TEST_F(UserInputTest, InHebrewTabPassesTheTextsByToTheLanguageList) {
  processId_ = StartUninstaller({"/L:he"});
  ASSERT_GT(processId_, 0);
  ASSERT_TRUE(WaitForFrame());
  PointerAway();
  ASSERT_TRUE(WaitForPicture([](const WindowPicture& picture) {
    return ButtonShowsFocus(picture, kNextLeft, kFocusDot, true);
  })) << "the Hebrew frame's first focus is not on Next";
  const auto texts = [](const WindowPicture& picture) {
    return Region(picture, 0, 0, kFrameWidth, kTextsBottom);
  };
  // The texts once drawn: two pictures alike.
  std::vector<long> before;
  ASSERT_TRUE(WaitForPicture([&](const WindowPicture& picture) {
    std::vector<long> now = texts(picture);
    const bool drawn = ShowsText(now) && now == before;
    before = std::move(now);
    return drawn;
  }));
  ASSERT_TRUE(XSession::Key("Tab"));
  ASSERT_TRUE(XSession::Key("Tab"));
  ASSERT_TRUE(WaitForPicture(MirroredLanguageListShowsFocus))
      << "Tab, Tab did not reach the language list";
  EXPECT_TRUE(texts(*XSession::Picture(frame_)) == before) << "a text shows something new";
}

// A click on the box of Printer tools, greyed while Suite fonts holds it, selects the item: the
// description beside the tree is the one a click on its label shows, and its box stays ticked.
TEST_F(UserInputTest, AClickOnTheGreyedBoxSelectsTheItemAndKeepsItsTick) {
  Start();
  ASSERT_TRUE(Click(kNextX, kButtonRow));
  const std::vector<DrawnBox> boxes = WaitForTree();
  const DrawnBox tools = TopBox(boxes, kPrinterTools);
  const DrawnBox printers = TopBox(boxes, kPrinters);
  ASSERT_TRUE(tools.ticked);

  // The description of Printers (selected first), then that of Printer tools.
  std::vector<long> printersText;
  ASSERT_TRUE(WaitForPicture([&](const WindowPicture& picture) {
    printersText = Description(picture);
    return ShowsText(printersText);
  }));
  ASSERT_TRUE(Click(tools.x + 40, tools.y + 6));
  std::vector<long> toolsText;
  ASSERT_TRUE(WaitForPicture([&](const WindowPicture& picture) {
    toolsText = Description(picture);
    return ShowsText(toolsText) && toolsText != printersText;
  })) << "a click on the label of Printer tools changed no description";
  ASSERT_TRUE(Click(printers.x + 40, printers.y + 6));
  ASSERT_TRUE(WaitForPicture(
      [&](const WindowPicture& picture) { return Description(picture) == printersText; }));

  ASSERT_TRUE(Click(tools.x + 6, tools.y + 6));
  EXPECT_TRUE(WaitForPicture([&](const WindowPicture& picture) {
    return Description(picture) == toolsText;
  })) << "a click on the greyed box did not select its item";
  EXPECT_TRUE(TopBox(WaitForTree(), kPrinterTools).ticked);
}

// The text areas of the progress page's status and of the finish page in the frame (the page
// area's top plus the control's place), where a person selects a text to read it.
struct TextArea {
  int left;
  int top;
  int right;
  int bottom;
};
constexpr TextArea kStatusArea{16, 144, 524, 314};
constexpr TextArea kFinishArea{16, 68, 524, 264};
// The removal's end, far beyond what it takes; what follows it (the last status, the finish
// page) comes at once and has the common deadline.
constexpr std::chrono::seconds kRemovalDeadline{180};
// The engine's last line in the debug log, written once the removal is over.
constexpr char kRemovalOver[] = "Engine::GetRebootAlert: ";

// A removal through the pages in a language of the demo: unticking Quick print on the choice
// page, or keeping the default choice (the busy LaserPro 5100 greyed) and clicking Next again as
// soon as the page shows. The progress page's last status and the finish page say what went and
// what stayed, the busy printer with its driver by name. A language written right to left
// mirrors the frame: its buttons and texts stand at the other side.
struct ReportCase {
  const char* name;
  const char* language;
  bool untickQuickPrint;
  bool mirrored;
  const char* text;
};

const ReportCase kReportCases[] = {
    {"English", "en", true, false,
     "Part of the suite has been removed.\n"
     "Removed: Printers (in part), Printer drivers, Printer tools, Suite fonts, Corvane ScanDesk "
     "200 scanner.\n"
     "These printers have print jobs waiting and stay on this computer, with their drivers: "
     "Corvane LaserPro 5100 (Corvane LaserPro 5100 PCL6).\n"
     "Not chosen, so still on this computer: Quick print."},
    {"German", "de", false, false,
     "Ein Teil der Suite wurde entfernt.\n"
     "Entfernt: Drucker (teilweise), Druckertreiber, Druckerprogramme, Schnelldruck, Schriften "
     "der Suite, Scanner Corvane ScanDesk 200.\n"
     "Diese Drucker haben wartende Druckaufträge und bleiben mit ihren Treibern auf diesem "
     "Computer: Corvane LaserPro 5100 (Corvane LaserPro 5100 PCL6)."},
    {"Hebrew", "he", false, true,
     "חלק מהחבילה הוסר.\n"
     "הוסרו: מדפסות (בחלקו), מנהלי התקן של מדפסות, כלי מדפסת, הדפסה מהירה, הגופנים של החבילה, "
     "הסורק Corvane ScanDesk 200.\n"
     "למדפסות האלה ממתינות עבודות הדפסה, והן נשארות במחשב יחד עם מנהלי ההתקן שלהן: Corvane "
     "LaserPro 5100 (Corvane LaserPro 5100 PCL6)."},
};

class RemovalReportTest : public UserInputTest, public ::testing::WithParamInterface<ReportCase> {
 protected:
  // A slow double click, as a person may set it: two clicks on Next within five seconds are a
  // double click to the toolkit. A button takes its second press as a press all the same, as on
  // Windows.
  void SetUp() override {
    UserInputTest::SetUp();
    const fs::path settings =
        fs::path(root_).parent_path() / (fs::path(root_).filename().string() + "-gtk");
    fs::create_directories(settings / "gtk-3.0");
    std::ofstream(settings / "gtk-3.0" / "settings.ini")
        << "[Settings]\ngtk-double-click-time=5000\n";
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    settings_ = settings;
  }
  void TearDown() override {
    UserInputTest::TearDown();
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(settings_);
  }
  fs::path settings_;

  // Where a point of the frame laid out left to right stands in the case's frame.
  static int X(int x) { return GetParam().mirrored ? kFrameWidth - x : x; }
  static int ButtonLeft(int left) {
    return GetParam().mirrored ? kFrameWidth - left - kButtonWidth : left;
  }

  // Selects the text of the area from its start to its end, as a person does (from the first
  // line's start, at the right in a mirrored frame), and reads it once it is what was expected,
  // or the last text read when the wait ends.
  std::string WaitForText(const TextArea& area, const std::string& expected) {
    std::string text;
    WaitUntil(
        [&] {
          // Never while the removal's own window is up: the drag would land on it.
          if (XSession::Windows(processId_).size() != 1) return false;
          if (!XSession::Drag(frame_, X(area.left + 2), area.top + 2, X(area.right - 2),
                              area.bottom - 2))
            return false;
          text = XSession::SelectedText().value_or("");
          return text == expected;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    return text;
  }
  // The removal over (the engine's last line written), its window gone and Next enabled on the
  // progress page; the wait spans the whole removal, which under the sanitizers on a busy
  // machine takes longer than other waits.
  void WaitForTheRemovalsEnd() {
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(kDemoDefaultLog).find(kRemovalOver) != std::string::npos; },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }, kRemovalDeadline))
        << "the removal did not end";
    ASSERT_TRUE(WaitForPicture([this](const WindowPicture& picture) {
      return XSession::Windows(processId_).size() == 1 &&
             DrawnEnabled(picture, ButtonLeft(kNextLeft));
    })) << "the progress page does not let Next go on after the removal; "
        << XSession::Windows(processId_).size() << " windows";
  }
};

TEST_P(RemovalReportTest, TheLastStatusAndTheFinishPageSayWhatWentAndWhatStayed) {
  const ReportCase& report = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({std::string("/L:") + report.language}));
  ASSERT_TRUE(Click(X(kNextX), kButtonRow));
  if (report.mirrored) {
    // The choice page shows Back enabled.
    ASSERT_TRUE(WaitForPicture([](const WindowPicture& picture) {
      return DrawnEnabled(picture, ButtonLeft(kBackLeft));
    })) << "the choice page did not come";
  } else {
    const DrawnBox quickPrint = TopBox(WaitForTree(), kQuickPrint);
    if (report.untickQuickPrint) {
      ASSERT_TRUE(quickPrint.ticked);
      ClickBox(quickPrint,
               [](const std::vector<DrawnBox>& now) { return !TopBox(now, kQuickPrint).ticked; });
    }
  }
  ASSERT_TRUE(Click(X(kNextX), kButtonRow));
  // Once the page lets Next go on, the last status shows.
  ASSERT_NO_FATAL_FAILURE(WaitForTheRemovalsEnd());
  EXPECT_EQ(WaitForText(kStatusArea, report.text), report.text);
  ASSERT_TRUE(Click(X(kNextX), kButtonRow));
  EXPECT_EQ(WaitForText(kFinishArea, report.text), report.text);
  // Finish, in Next's place, ends the program.
  ASSERT_TRUE(Click(X(kNextX), kButtonRow));
  EXPECT_EQ(ExitCode(), 0);

  const std::set<std::string> after = MachineSnapshot(root_);
  EXPECT_EQ(after.count("printer Corvane LaserPro 5100"), 1u);
  EXPECT_EQ(after.count("driver Corvane LaserPro 5100 PCL6"), 1u);
  EXPECT_EQ(after.count("printer Corvane LaserPro 5200"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Demo, RemovalReportTest, ::testing::ValuesIn(kReportCases),
                         [](const ::testing::TestParamInfo<ReportCase>& each) {
                           return std::string(each.param.name);
                         });

}  // namespace

#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/splitter.h>

#include "ScriptFixture.h"
#include "ScriptTestApp.h"
#include "common/NlsFile.h"
#include "gui/SplitterPanes.h"
#include "gui/Windows.h"
#include "gui/WindowRegistry.h"

namespace {

using Lines = std::vector<std::string>;
using script_testing::ScriptFixture;

// A frame with two registered panels, "Left" and "Right", in a registered container "Body".
class WindowActionsGuiTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    WindowRegistry::Reset();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Main", wxDefaultPosition, wxSize(500, 400));
    body_ = Add("Body", new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(400, 300)));
    left_ = Add("Left", new wxPanel(body_, wxID_ANY, wxPoint(10, 10), wxSize(200, 120)));
    right_ = Add("Right", new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(50, 50)));
    right_->Hide();
    frame_->Show();
  }
  void TearDown() override {
    DestroyAndSettle(frame_);
    WindowRegistry::Reset();
    ScriptFixture::TearDown();
  }

  // Registers the window under the name and its id, as the factory does.
  static wxWindow* Add(const char* name, wxWindow* window) {
    const int id = WindowRegistry::Register(name);
    window->SetId(id);
    WindowRegistry::SetWindow(id, window);
    return window;
  }

  wxFrame* frame_ = nullptr;
  wxWindow* body_ = nullptr;
  wxWindow* left_ = nullptr;
  wxWindow* right_ = nullptr;
};

TEST_F(WindowActionsGuiTest, EnableShowAndMoveActOnTheNamedWindow) {
  LoadScript({"[Off]", "EnableWindow(left, false)", "ShowWindow(LEFT, no)",
              "MoveWindow(Left, 30, 40)", "[On]", "EnableWindow(Left, TRUE)",
              "ShowWindow(Left, true)"});
  RunSection("Off");
  EXPECT_FALSE(left_->IsEnabled());
  EXPECT_FALSE(left_->IsShown());
  EXPECT_EQ(left_->GetPosition(), wxPoint(30, 40));
  EXPECT_EQ(left_->GetSize(), wxSize(200, 120));
  RunSection("On");
  EXPECT_TRUE(left_->IsEnabled());
  EXPECT_TRUE(left_->IsShown());
}

TEST_F(WindowActionsGuiTest, MissingWindowsAndWrongCountsAreLogged) {
  LoadScript({"[S]", "EnableWindow(Gone, true)", "ShowWindow(Gone, true)", "SetFocus(Gone)",
              "EnableWindow(Left)", "ShowWindow(Left, true, x)", "SetFocus()", "ChangeWindow(Left)",
              "MoveWindow(Gone, 1, 2)"});
  EXPECT_EQ(RunnerLines(RunSection("S")),
            (Lines{"ScriptControl::RunScript:EnableWindow: Window is invalid : Gone",
                   "ScriptControl::RunScript:ShowWindow: Window is invalid : Gone",
                   "ScriptControl::RunScript:SetFocus: Control is invalid : Gone",
                   "ScriptControl::RunScript:EnableWindow: Invalid parameters.",
                   "ScriptControl::RunScript:ShowWindow: Invalid parameters.",
                   "ScriptControl::RunScript:SetFocus: Invalid parameters.",
                   "ScriptControl::RunScript:ChangeWindow: Invalid parameters."}));
}

TEST_F(WindowActionsGuiTest, ChangeWindowPutsTheWindowInTheTargetsPlace) {
  LoadScript({"[S]", "ChangeWindow(Right, Left)", "[Missing]", "ChangeWindow(Gone, Right)"});
  RunSection("S");
  EXPECT_FALSE(left_->IsShown());
  EXPECT_TRUE(right_->IsShown());
  EXPECT_EQ(right_->GetParent(), body_);
  EXPECT_EQ(right_->GetClientSize(), wxSize(200, 120));
  RunSection("Missing");
  EXPECT_TRUE(right_->IsShown());
}

// A splitter's panes: the first fills an empty splitter, the second splits it in its mode, a
// taken pane swaps its window; with capture the window that held the pane is
// remembered for "GoBack".
TEST_F(WindowActionsGuiTest, ChangeWindowFillsSplitterPanesAndRemembersWhatTheyHeld) {
  auto* split = static_cast<wxSplitterWindow*>(
      Add("Split", new wxSplitterWindow(body_, wxID_ANY, wxPoint(0, 0), wxSize(300, 200))));
  split->SetSplitMode(wxSPLIT_VERTICAL);
  wxWindow* other = Add("Other", new wxPanel(frame_, wxID_ANY));
  auto* tall = static_cast<wxSplitterWindow*>(
      Add("Tall", new wxSplitterWindow(body_, wxID_ANY, wxPoint(0, 0), wxSize(300, 200))));
  tall->SetSplitMode(wxSPLIT_HORIZONTAL);
  wxWindow* top = Add("Top", new wxPanel(tall, wxID_ANY));
  tall->Initialize(top);
  LoadScript(
      {"[Fill]", "ChangeWindow(Left, Split.left, capture)",
       "ChangeWindow(Right, Split.RIGHT, capture)", "[Swap]",
       "ChangeWindow(Other, Split.right, capture)", "ChangeWindow(Left, Split.left, capture)",
       "ChangeWindow(Right, Split.middle, capture)", "ChangeWindow(Right, Gone.left)", "[Back]",
       "GoBack()", "[Below]", "ChangeWindow(Other, Tall.bottom)"},
      &wxGetApp());
  std::vector<CStdString>& history = wxGetApp().GetWindowHistory();
  history.clear();

  RunSection("Fill");
  ASSERT_TRUE(split->IsSplit());
  EXPECT_EQ(split->GetWindow1(), left_);
  EXPECT_EQ(split->GetWindow2(), right_);
  EXPECT_EQ(split->GetSplitMode(), wxSPLIT_VERTICAL);
  EXPECT_EQ(right_->GetParent(), split);
  EXPECT_TRUE(right_->IsShown());
  EXPECT_TRUE(history.empty());  // both panes were empty

  RunSection("Swap");
  EXPECT_EQ(split->GetWindow2(), other);
  EXPECT_TRUE(other->IsShown());
  EXPECT_FALSE(right_->IsShown());
  EXPECT_EQ(split->GetWindow1(), left_);
  EXPECT_EQ(history, (std::vector<CStdString>{"Right,Split.right", "Left,Split.left"}));

  history.pop_back();
  RunSection("Back");
  EXPECT_EQ(split->GetWindow2(), right_);
  EXPECT_TRUE(right_->IsShown());
  EXPECT_FALSE(other->IsShown());
  EXPECT_TRUE(history.empty());

  RunSection("Below");
  ASSERT_TRUE(tall->IsSplit());
  EXPECT_EQ(tall->GetSplitMode(), wxSPLIT_HORIZONTAL);
  EXPECT_EQ(tall->GetWindow1(), top);
  EXPECT_EQ(tall->GetWindow2(), other);
}

// Under a right-to-left language a vertical split shows the toolkit's second window on the
// left; a horizontal one keeps its order.
TEST_F(WindowActionsGuiTest, MirroredSplitsSwapWhatTheUserSeesAsFirstAndSecond) {
  machine_.WriteFile("C:\\NLS\\ar.nls", "[Global]\nHello=Marhaba\n");
  NlsFile::LoadFile("C:\\NLS\\ar.nls", "ar");
  auto* split = new wxSplitterWindow(body_, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
  const struct {
    wxSplitMode mode;
    bool split;
    bool mirrored;
    wxWindow* first;
    wxWindow* firstWithFallback;
    wxWindow* second;
  } cases[] = {
      {wxSPLIT_VERTICAL, true, true, left_, left_, right_},
      {wxSPLIT_VERTICAL, false, true, nullptr, right_, right_},
      {wxSPLIT_HORIZONTAL, true, false, right_, right_, left_},
      {wxSPLIT_HORIZONTAL, false, false, right_, right_, nullptr},
  };
  left_->Reparent(split);
  right_->Reparent(split);
  for (const auto& c : cases) {
    if (split->IsSplit()) split->Unsplit(left_);
    split->SetSplitMode(c.mode);
    // The toolkit's first window is the right one, as a mirrored splitter lays it.
    if (c.split)
      split->SplitVertically(right_, left_, 100);
    else
      split->Initialize(right_);
    split->SetSplitMode(c.mode);
    EXPECT_EQ(IsSplitterMirrored(split), c.mirrored) << c.mode << c.split;
    EXPECT_EQ(GetSplitterFirstPane(split, false), c.first) << c.mode << c.split;
    EXPECT_EQ(GetSplitterFirstPane(split, true), c.firstWithFallback) << c.mode << c.split;
    EXPECT_EQ(GetSplitterSecondPane(split), c.second) << c.mode << c.split;
  }
  NlsFile::Reset();
}

// A page (a scrolled child window) gets the size as its scrollable area and keeps its own;
// any other window takes the size where it stands.
TEST_F(WindowActionsGuiTest, ResizeWindowSizesAPageInsideAndAnyOtherWindowOutside) {
  auto* page = static_cast<ChildWindow*>(
      Add("Page", new ChildWindow(frame_, nullptr, nullptr, wxPoint(5, 6), wxSize(100, 80), 0)));
  LoadScript({"[S]", "ResizeWindow(Left, 150, 90)", "ResizeWindow(page, 640, 480)",
              "ResizeWindow(Right, 1, 2, 3)", "ResizeWindow(Gone, 1, 2)", "ResizeWindow(Right)"});
  EXPECT_EQ(RunnerLines(RunSection("S")), Lines{});
  EXPECT_EQ(left_->GetSize(), wxSize(150, 90));
  EXPECT_EQ(left_->GetPosition(), wxPoint(10, 10));
  EXPECT_EQ(page->GetVirtualSize(), wxSize(640, 480));
  EXPECT_EQ(page->GetSize(), wxSize(100, 80));
  EXPECT_EQ(page->GetPosition(), wxPoint(5, 6));
  EXPECT_EQ(right_->GetSize(), wxSize(50, 50));
}

}  // namespace

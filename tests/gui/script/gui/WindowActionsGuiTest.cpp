#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>

#include "ScriptFixture.h"
#include "ScriptTestApp.h"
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

  static wxWindow* Add(const char* name, wxWindow* window) {
    WindowRegistry::SetWindow(WindowRegistry::Register(name), window);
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

}  // namespace

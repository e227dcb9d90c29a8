#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "WindowFixture.h"
#include "gui/CheckControls.h"
#include "gui/ControlData.h"
#include "gui/WindowEvents.h"

namespace {

using namespace winsim::testing;

// Input on a shown window, as the toolkit delivers it to the control.
class CheckControlInputGuiTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    for (int number : {kCheckboxCheckEventNumber, kRadioSelectEventNumber})
      parent_->Bind(wxEventTypeTag<wxCommandEvent>(number), [this](wxCommandEvent&) { ++events_; });
    parent_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++events_; });
    frame_->Show();
  }
  // Steps: d/u left button down/up inside, l the pointer leaves, e it comes back, S/s space
  // down/up, R Enter down, a the key "a" down and up.
  static void Play(wxWindow* control, const std::string& steps) {
    const auto mouse = [control](wxEventType type, int at) {
      wxMouseEvent event(type);
      event.SetPosition(wxPoint(at, at));
      event.SetEventObject(control);
      control->GetEventHandler()->ProcessEvent(event);
    };
    const auto key = [control](wxEventType type, int code) {
      wxKeyEvent event(type);
      event.m_keyCode = code;
      event.SetEventObject(control);
      control->GetEventHandler()->ProcessEvent(event);
    };
    for (char step : steps) {
      switch (step) {
        case 'd':
          mouse(wxEVT_LEFT_DOWN, 5);
          break;
        case 'u':
          mouse(wxEVT_LEFT_UP, 5);
          break;
        case 'l':
          mouse(wxEVT_LEAVE_WINDOW, -5);
          break;
        case 'e':
          mouse(wxEVT_ENTER_WINDOW, 5);
          break;
        case 'S':
          key(wxEVT_KEY_DOWN, WXK_SPACE);
          break;
        case 's':
          key(wxEVT_KEY_UP, WXK_SPACE);
          break;
        case 'R':
          key(wxEVT_KEY_DOWN, WXK_RETURN);
          break;
        case 'a':
          key(wxEVT_KEY_DOWN, 'A');
          key(wxEVT_KEY_UP, 'A');
          break;
        default:
          FAIL() << step;
      }
    }
  }
  int TakeEvents() {
    wxTheApp->ProcessPendingEvents();
    const int count = events_;
    events_ = 0;
    return count;
  }

  int events_ = 0;
};

// Each check control from its start state through one input: its value after it and how many
// events (CheckboxCheck, RadioSelect, button clicks) reached the window.
TEST_F(CheckControlInputGuiTest, InputChangesTheValueAndTellsTheWindow) {
  enum Kind { kCheck, kRadio, kButton };
  const struct {
    Kind kind;
    const char* steps;
    bool value;
    int events;
  } cases[] = {
      // The check box changes on the press and tells again on a release inside.
      {kCheck, "du", true, 2},
      {kCheck, "dlu", true, 1},
      {kCheck, "dleu", true, 2},
      {kCheck, "Ss", true, 2},
      {kCheck, "a", false, 0},
      {kCheck, "R", false, 0},
      // The radio button is chosen on a release inside only.
      {kRadio, "du", true, 1},
      {kRadio, "dlu", false, 0},
      {kRadio, "dleu", true, 1},
      {kRadio, "Ss", true, 1},
      {kRadio, "a", false, 0},
      // The push button clicks on a release inside, on Enter down and on space up.
      {kButton, "du", false, 1},
      {kButton, "dlu", false, 0},
      {kButton, "dleu", false, 1},
      {kButton, "R", false, 1},
      {kButton, "S", false, 0},
      {kButton, "Ss", false, 1},
      // A space that went down on another control presses nothing here.
      {kButton, "s", false, 0},
      {kButton, "a", false, 0},
  };
  ButtonData data;
  for (const auto& c : cases) {
    const int id = WindowRegistry::Register("Control");
    wxWindow* control = nullptr;
    CheckControl* check = nullptr;
    if (c.kind == kCheck)
      control = check = new CheckBox(parent_, id, "Box", wxPoint(0, 0), wxSize(100, 20), 0);
    else if (c.kind == kRadio)
      control = check = new RadioButton(parent_, id, "Radio", wxPoint(0, 0), wxSize(100, 20), 0);
    else
      control = new ExtButton(parent_, id, &data, wxPoint(0, 0), wxSize(80, 24), 0);
    TakeEvents();  // a check box tells its start
    Play(control, c.steps);
    if (check) {
      EXPECT_EQ(check->GetValue(), c.value) << c.kind << " " << c.steps;
    }
    EXPECT_EQ(TakeEvents(), c.events) << c.kind << " " << c.steps;
    if (control->HasCapture()) control->ReleaseMouse();
    delete control;
  }
}

// The push button's caption state: 4 disabled, else 1 focused plus 2 pressed inside.
TEST_F(CheckControlInputGuiTest, ButtonStateFollowsFocusPressAndEnable) {
  ButtonData data;
  auto* button = new ExtButton(parent_, WindowRegistry::Register("B"), &data, wxPoint(0, 0),
                               wxSize(80, 24), 0);
  EXPECT_EQ(button->StateIndex(), 0);
  Play(button, "S");
  EXPECT_EQ(button->StateIndex() & 2, 2);
  Play(button, "s");
  EXPECT_EQ(button->StateIndex() & 2, 0);
  button->Enable(false);
  EXPECT_EQ(button->StateIndex(), 4);
  TakeEvents();
}

// Hiding the default button moves the default look to the next default button, unless a
// button of that window has the focus.
TEST_F(CheckControlInputGuiTest, HidingTheDefaultMovesItsLookUnlessABesideButtonHasTheFocus) {
  ButtonData defaults;
  defaults.defaultButton = true;
  ButtonData plain;
  for (bool focusBeside : {false, true}) {
    auto* first = new ExtButton(parent_, WindowRegistry::Register("First"), &defaults,
                                wxPoint(0, 0), wxSize(80, 24), 0);
    auto* second = new ExtButton(parent_, WindowRegistry::Register("Second"), &defaults,
                                 wxPoint(90, 0), wxSize(80, 24), 0);
    auto* beside = new ExtButton(parent_, WindowRegistry::Register("Beside"), &plain,
                                 wxPoint(180, 0), wxSize(80, 24), 0);
    first->SetDefaultLook(true);
    if (focusBeside) {
      beside->SetFocus();
      while (wxTheApp->Pending()) wxTheApp->Dispatch();
      ASSERT_EQ(wxWindow::FindFocus(), beside);
    }
    first->Show(false);
    EXPECT_EQ(WindowRegistry::GetDefaultButton(), second) << focusBeside;
    EXPECT_EQ(first->GetDefaultLook(), focusBeside) << focusBeside;
    EXPECT_EQ(second->GetDefaultLook(), !focusBeside) << focusBeside;
    for (wxWindow* button : {static_cast<wxWindow*>(first), static_cast<wxWindow*>(second),
                             static_cast<wxWindow*>(beside)})
      delete button;
  }
}

}  // namespace

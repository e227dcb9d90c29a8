#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "gui/CheckControls.h"
#include "gui/Windows.h"

namespace {

using namespace winsim::testing;

// A window with an edit box, the default button "Go" and another button "Help".
class FocusGuiTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    SetWindowScript(&script_);
    ASSERT_NE(dynamic_cast<ChildWindow*>(
                  MakePage("  <EditBox ID=\"Name\"><SIZE>100,22</SIZE></EditBox>\n"
                           "  <Button ID=\"Go\" DEFAULT=\"true\"><CAPTION>Go</CAPTION></Button>\n"
                           "  <Button ID=\"Help\"><CAPTION>Help</CAPTION></Button>\n")),
              nullptr);
    script_.sections.clear();
  }

  static wxWindow* Get(const char* name) { return WindowRegistry::GetWindowByName(name); }
  static ExtButton* Go() { return static_cast<ExtButton*>(Get("Go")); }
  // The control takes the focus, as the toolkit would tell it.
  static void Focus(const char* name) {
    wxWindow* control = Get(name);
    wxFocusEvent event(wxEVT_SET_FOCUS, control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
  }
  static void PressEnter(const char* name) {
    wxWindow* control = Get(name);
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = WXK_RETURN;
    event.SetId(control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
  }

  SectionRecorder script_;
};

// "OnFocus" runs once per change of the focused control; a button of the default button's
// window takes the default look from it while focused.
TEST_F(FocusGuiTest, OnFocusRunsOncePerChangeAndFocusedButtonsTakeTheDefaultLook) {
  const struct {
    const char* focused;
    std::vector<std::string> sections;
    bool defaultLook;
  } steps[] = {
      {"Name", {"Page.Name.OnFocus"}, true},  {"Name", {}, true},
      {"Help", {"Page.Help.OnFocus"}, false}, {"Go", {"Page.Go.OnFocus"}, false},
      {"Name", {"Page.Name.OnFocus"}, true},
  };
  for (const auto& step : steps) {
    script_.sections.clear();
    Focus(step.focused);
    EXPECT_EQ(script_.sections, step.sections) << step.focused;
    EXPECT_EQ(Go()->GetDefaultLook(), step.defaultLook) << step.focused;
  }
}

// Enter outside a button clicks the enabled default button; on a button it is the button's own.
TEST_F(FocusGuiTest, EnterClicksTheEnabledDefaultButtonOutsideButtons) {
  PressEnter("Name");
  EXPECT_EQ(script_.sections, (std::vector<std::string>{"Page.Go.ButtonClick"}));
  script_.sections.clear();
  PressEnter("Help");
  EXPECT_EQ(script_.sections, (std::vector<std::string>{"Page.Help.ButtonClick"}));
  script_.sections.clear();
  Go()->Enable(false);
  PressEnter("Name");
  EXPECT_EQ(script_.sections, std::vector<std::string>{});
}

}  // namespace

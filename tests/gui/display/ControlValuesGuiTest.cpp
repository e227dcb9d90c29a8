/*
 * Checks what SetControlValue does to live controls, both in the widget and in the value
 * WindowRegistry holds for it. The fixture builds the controls from an XML template, adds one by
 * hand, and registers them so that the tests reach them by name. Each test sets a value, then
 * compares the widget's own state with the registry's value, since the two can differ, as with the
 * masked box. Steps within a test share the same controls and build on each other.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "WindowFixture.h"
#include "gui/BaseApp.h"
#include "gui/CheckControls.h"
#include "gui/ControlValues.h"
#include "gui/TextControls.h"

namespace {

using namespace winsim::testing;

// One of each control the script sets by value: a check box, two radio groups, a masked and a
// plain edit box, an HTML text and a plain text.
class ControlValuesGuiTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    WriteConfig("uninstall.xml",
                "<GUI>\n"
                " <CheckBox ID=\"Agree\"><CAPTION>Agree</CAPTION><SIZE>120,20</SIZE></CheckBox>\n"
                " <RadioButton ID=\"One\"><STYLE>RB_GROUP</STYLE></RadioButton>\n"
                " <RadioButton ID=\"Two\"></RadioButton>\n"
                " <RadioButton ID=\"Three\"></RadioButton>\n"
                " <RadioButton ID=\"Four\"><STYLE>RB_GROUP</STYLE></RadioButton>\n"
                " <RadioButton ID=\"Five\"></RadioButton>\n"
                " <EditBox ID=\"Address\"><MASK>IPADDRESS</MASK></EditBox>\n"
                " <EditBox ID=\"Name\"></EditBox>\n"
                " <StaticText ID=\"Info\"><CAPTION>x</CAPTION></StaticText>\n"
                "</GUI>\n");
    // A failed load ends SetUp here, and GoogleTest then skips the test body, so ROOT is not
    // looked up without its templates.
    ASSERT_TRUE(Load());
    CreateTemplateWindows(*Template("ROOT"), parent_, App(), windows_);
    // The template's StaticText becomes an HTML TextWindow, so the plain text control is made by
    // hand. Its id comes first because the constructor takes it; SetWindow then ties the window to
    // the name.
    const int id = WindowRegistry::Register("Plain");
    WindowRegistry::SetWindow(
        id, new StandardText(parent_, id, "", wxPoint(0, 0), wxSize(100, 20), wxTE_MULTILINE));
  }
  static CStdString Value(const char* name) {
    return WindowRegistry::GetValue(WindowRegistry::GetId(name));
  }
  template <typename Control>
  static Control* Get(const char* name) {
    // Gives null when the window found is not of the requested class.
    return dynamic_cast<Control*>(WindowRegistry::GetWindowByName(name));
  }
  // The radio buttons' states, "1" set and "0" clear, in order.
  static std::string Radios() {
    std::string states;
    for (const char* name : {"One", "Two", "Three", "Four", "Five"})
      states += Get<RadioButton>(name)->GetValue() ? '1' : '0';
    return states;
  }
  static std::string RadioValues() {
    std::string values;
    // Any value other than the exact words "true" and "false" becomes "?", which matches no
    // expected state string.
    for (const char* name : {"One", "Two", "Three", "Four", "Five"})
      values += Value(name) == "true" ? '1' : Value(name) == "false" ? '0' : '?';
    return values;
  }

  std::vector<wxWindow*> windows_;
};

TEST_F(ControlValuesGuiTest, CheckBoxTakesCheckWordsAndOtherwiseALabel) {
  // The order of rows matters: "%Hello%" expects false because the "0" before it cleared the box,
  // and the empty value still expects the label "Hello" from the row before.
  const struct {
    const char* value;
    bool checked;
    const char* stored;
    const char* label;
  } steps[] = {
      {"1", true, "true", "Agree"},         {"FALSE", false, "false", "Agree"},
      {"True", true, "true", "Agree"},      {"0", false, "false", "Agree"},
      {"%Hello%", false, "false", "Hello"},  // a label; the value stays
      {"", false, "false", "Hello"},         // an empty label changes nothing
  };
  auto* box = Get<CheckBox>("Agree");
  ASSERT_NE(box, nullptr);
  for (const auto& step : steps) {
    // The lower-case name reaches the control declared as "Agree".
    SetControlValue("agree", step.value);
    EXPECT_EQ(box->GetValue(), step.checked) << step.value;
    EXPECT_EQ(Value("Agree"), step.stored) << step.value;
    EXPECT_EQ(box->GetLabelCaption(), step.label) << step.value;
  }
}

// "true" selects the named button of its group only, "false" the group's first; each button's
// value follows its state.
TEST_F(ControlValuesGuiTest, RadioButtonsSetTheirWholeGroup) {
  // RB_GROUP opens a group, giving One to Three and Four to Five, each starting with its first
  // button set.
  ASSERT_EQ(Radios(), "10010");
  // Each row starts from the states the previous one left. "Two" set to "false" turns 01010 into
  // 10010: One takes over, while the second group keeps Four.
  const struct {
    const char* name;
    const char* value;
    const char* states;
  } steps[] = {
      {"Three", "true", "00110"}, {"Two", "1", "01010"},   {"Two", "false", "10010"},
      {"Five", "TRUE", "10001"},  {"Three", "0", "10001"}, {"Five", "false", "10010"},
  };
  for (const auto& step : steps) {
    SetControlValue(step.name, step.value);
    EXPECT_EQ(Radios(), step.states) << step.name << " " << step.value;
    EXPECT_EQ(RadioValues(), step.states) << step.name << " " << step.value;
  }
  // A value that is no check word replaces the caption and leaves the selection alone.
  SetControlValue("Four", "%Hello%");
  EXPECT_EQ(Get<RadioButton>("Four")->GetLabelCaption(), "Hello");
  EXPECT_EQ(Radios(), "10010");
}

// Text controls show the resolved value, which becomes their registry value; the masked box
// shows it through its mask.
TEST_F(ControlValuesGuiTest, TextControlsShowTheResolvedValue) {
  // The mask pads each part to three digits on display, while the registry keeps the text as
  // given.
  SetControlValue("Address", "10.0.0.1");
  EXPECT_EQ(Get<EditBox>("Address")->GetValue(), "010.000.000.001");
  EXPECT_EQ(Value("Address"), "10.0.0.1");
  SetControlValue("Name", "%Hello% you");
  EXPECT_EQ(Get<EditBox>("Name")->GetValue(), "Hello you");
  EXPECT_EQ(Value("Name"), "Hello you");
  SetControlValue("Plain", "%Software%");
  EXPECT_EQ(Get<StandardText>("Plain")->GetValue(), "Software");
  EXPECT_EQ(Value("Plain"), "Software");
  SetControlValue("Info", "<b>%Title%</b>");
  EXPECT_EQ(Get<TextWindow>("Info")->GetText(), "<b>Remove the suite</b>");
  EXPECT_EQ(Value("Info"), "<b>Remove the suite</b>");
}

}  // namespace

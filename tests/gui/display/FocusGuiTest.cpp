#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "../TemplateFixture.h"
#include "gui/BaseApp.h"
#include "gui/CheckControls.h"
#include "gui/ControlTemplate.h"
#include "gui/WindowScript.h"
#include "gui/Windows.h"

namespace {

using namespace winsim::testing;

// Records the event sections the windows parse (not their ".EnableControls" and ".Init").
class RecordingScript : public WindowScript {
 public:
  bool ParseSection(const CStdString& section) override {
    if (section.Find(".EnableControls") < 0 && section.Find(".Init") < 0)
      sections.push_back(section);
    return true;
  }
  bool RunQueued(wxWindow*) override { return true; }
  std::vector<std::string> sections;
};

// A window with an edit box, the default button "Go" and another button "Help".
class FocusGuiTest : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    SetWindowScript(&script_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
    parent_ = new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
    WriteConfig("uninstall.xml",
                "<GUI>\n"
                " <Window ID=\"Page\"><PROPERTIES><SIZE>300,200</SIZE></PROPERTIES>\n"
                "  <EditBox ID=\"Name\"><SIZE>100,22</SIZE></EditBox>\n"
                "  <Button ID=\"Go\" DEFAULT=\"true\"><CAPTION>Go</CAPTION></Button>\n"
                "  <Button ID=\"Help\"><CAPTION>Help</CAPTION></Button>\n"
                " </Window>\n"
                "</GUI>\n");
    ASSERT_TRUE(App()->BuildTemplates(PathObject(std::string(kConfig) + "\\uninstall.xml")));
    page_ = App()->GetTemplateElement("ROOT", "Page")->CreateWindow(parent_, App());
    ASSERT_NE(dynamic_cast<ChildWindow*>(page_), nullptr);
    script_.sections.clear();
  }
  void TearDown() override {
    SetWindowScript(nullptr);
    frame_->Destroy();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
    TemplateFixture::TearDown();
  }

  static BaseApp* App() { return static_cast<BaseApp*>(wxTheApp); }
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

  RecordingScript script_;
  wxFrame* frame_ = nullptr;
  wxPanel* parent_ = nullptr;
  wxWindow* page_ = nullptr;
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

#include <string>
#include <iterator>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/statbox.h>

#include "WindowFixture.h"
#include "gui/BaseApp.h"
#include "gui/CheckControls.h"
#include "gui/TextControls.h"
#include "gui/Windows.h"
#include "gui/ControlTemplate.h"
#include "gui/ControlValues.h"
#include "gui/WindowEvents.h"
#include "gui/Tree.h"

namespace {

using namespace winsim::testing;

class FactoryGuiTest : public WindowFixture {};

// Every kind the factory makes, from a small template, registered by name with its value.
TEST_F(FactoryGuiTest, MakesEveryKnownKindRegisteredByName) {
  WriteConfig("uninstall.xml",
              "<GUI>\n"
              " <GAUGE ID=\"Progress\"><POSITION>10,20</POSITION><SIZE>200,16</SIZE></GAUGE>\n"
              " <StaticBox ID=\"Frame\"><CAPTION>%Hello%</CAPTION><POSITION>5,50</POSITION>"
              "<SIZE>250,100</SIZE></StaticBox>\n"
              " <Tree ID=\"Choices\" ROOTNAME=\"Uninstall\"><POSITION>5,5</POSITION>"
              "<SIZE>200,150</SIZE></Tree>\n"
              " <Tree ID=\"Plain\"><POSITION>5,5</POSITION></Tree>\n"
              "</GUI>\n");
  ASSERT_TRUE(Load());
  const ControlTemplateList& list = *Template("ROOT");
  std::vector<wxWindow*> windows;
  CreateTemplateWindows(list, parent_, App(), windows);
  ASSERT_EQ(windows.size(), 4u);

  auto* gauge = dynamic_cast<wxGauge*>(windows[0]);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(WindowRegistry::GetWindowByName("progress"), gauge);
  EXPECT_EQ(gauge->GetId(), WindowRegistry::GetId("Progress"));
  EXPECT_EQ(gauge->GetRange(), 100);
  EXPECT_EQ(gauge->GetPosition(), wxPoint(10, 20));
  EXPECT_EQ(WindowRegistry::GetValue(gauge->GetId()), "");

  auto* box = dynamic_cast<wxStaticBox*>(windows[1]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowRegistry::GetWindowByName("FRAME"), box);
  EXPECT_EQ(box->GetLabel(), "Hello");
  EXPECT_EQ(WindowRegistry::GetValue(box->GetId()), "");

  auto* tree = dynamic_cast<Tree*>(windows[2]);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(WindowRegistry::GetWindowByName("choices"), tree);
  EXPECT_EQ(WindowRegistry::GetValue(tree->GetId()), "");
  EXPECT_EQ(tree->GetName(), "treeCtrl");
  EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "Uninstall");
  EXPECT_EQ(tree->Model().GetTreeData(TreeModel::kRoot)->name, "Uninstall");
  ASSERT_NE(tree->GetStateImageList(), nullptr);
  EXPECT_EQ(tree->GetStateImageList()->GetImageCount(), 5);
  EXPECT_EQ(tree->GetWindowStyleFlag() & (wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT),
            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
  EXPECT_EQ(dynamic_cast<Tree*>(windows[3])->Model().GetRootName(), "Root");
}

TEST_F(FactoryGuiTest, SetValueByNameFitsTheControlsClass) {
  ControlTemplate box;
  box.kind = kKindStaticBox;
  box.name = "Group";
  ControlTemplate gauge = box;
  gauge.kind = kKindGauge;
  gauge.name = "Progress";
  wxWindow* boxWindow = box.CreateWindow(parent_, App());
  ASSERT_NE(gauge.CreateWindow(parent_, App()), nullptr);
  SetControlValue("group", "%Hello% there");
  EXPECT_EQ(boxWindow->GetLabel(), "Hello there");
  EXPECT_EQ(WindowRegistry::GetValue(WindowRegistry::GetId("Group")), "Hello there");
  SetControlValue("Progress", "50");
  EXPECT_EQ(WindowRegistry::GetValue(WindowRegistry::GetId("Progress")), "");
  SetControlValue("Missing", "x");
  EXPECT_EQ(WindowRegistry::GetId("Missing"), -1);
}

TEST_F(FactoryGuiTest, NothingForKindThirteenOrAnEmptyName) {
  ControlTemplate nothing;
  nothing.kind = kKindNothing;
  nothing.name = "Spacer";
  EXPECT_EQ(nothing.CreateWindow(parent_, App()), nullptr);
  EXPECT_EQ(WindowRegistry::GetId("Spacer"), -1);

  ControlTemplate unnamed;
  unnamed.kind = kKindGauge;
  EXPECT_EQ(unnamed.CreateWindow(parent_, App()), nullptr);
}

TEST_F(FactoryGuiTest, RightToLeftLanguagesMirrorControlsInTheirParent) {
  machine_.WriteFile("C:\\Suite\\Config\\NLS\\ar.nls", "[Global]\nHello=Marhaba\n");
  NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\ar.nls", "ar");
  ControlTemplate control;
  control.kind = kKindGauge;
  control.name = "Progress";
  control.SetGeometry(10, 20, 50, 16);
  wxWindow* window = control.CreateWindow(parent_, App());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetPosition(), wxPoint(240, 20));
  EXPECT_EQ(window->GetLayoutDirection(), wxLayout_RightToLeft);
}

TEST_F(FactoryGuiTest, DemoTemplatesLoadIntoRootMainAndItsPages) {
  const std::string config =
      std::string(DEMO_DIR) + "/machine/drive_c/Program Files/Corvane/Printer Suite/Config/";
  for (const char* name : {"uninstall.xml", "pages.xml", "dialogs.xml"})
    WriteConfig(name, ReadHostFile(config + name));
  BaseApp* app = App();
  ASSERT_TRUE(app->BuildTemplates(PathObject(std::string(kConfig) + "\\uninstall.xml")));
  ASSERT_NE(app->GetTemplateElement("ROOT", "MAIN"), nullptr);
  for (const char* page : {"MAIN", "PageArea", "WelcomePage", "SelectPage", "ProgressPage",
                           "FinishPage", "DriverDialog", "OptionsDialog"})
    EXPECT_NE(app->GetTemplate(page), nullptr) << page;
  // The progress page's gauges come to life.
  std::vector<wxWindow*> windows;
  CreateTemplateWindows(*app->GetTemplate("ProgressPage"), parent_, app, windows);
  EXPECT_NE(dynamic_cast<wxGauge*>(WindowRegistry::GetWindowByName("TotalProgress")), nullptr);
}

// The text, button and check kinds and the window panel, each registered by name with its
// value.
TEST_F(FactoryGuiTest, MakesTextButtonCheckAndWindowKinds) {
  WriteConfig(
      "uninstall.xml",
      "<GUI>\n"
      " <StaticText ID=\"Info\"><CAPTION>%Hello%</CAPTION><SIZE>200,20</SIZE></StaticText>\n"
      " <EditBox ID=\"Address\"><MASK>IPADDRESS</MASK><SIZE>120,22</SIZE></EditBox>\n"
      " <EditBox ID=\"Name\"><CAPTION>abc</CAPTION><MAXSIZE>5</MAXSIZE></EditBox>\n"
      " <Button ID=\"Go\" DEFAULT=\"true\"><CAPTION>%Hello%</CAPTION><SIZE>88,26</SIZE></Button>\n"
      " <CheckBox ID=\"Agree\"><CAPTION>%Hello%</CAPTION><SIZE>120,20</SIZE></CheckBox>\n"
      " <RadioButton ID=\"One\"><STYLE>RB_GROUP</STYLE><SIZE>120,20</SIZE></RadioButton>\n"
      " <RadioButton ID=\"Two\"><SIZE>120,20</SIZE></RadioButton>\n"
      " <Window ID=\"Page\"><PROPERTIES><SIZE>100,50</SIZE></PROPERTIES></Window>\n"
      "</GUI>\n");
  ASSERT_TRUE(Load());
  std::vector<wxWindow*> windows;
  CreateTemplateWindows(*Template("ROOT"), parent_, App(), windows);
  ASSERT_EQ(windows.size(), 8u);
  const struct {
    const char* name;
    bool made;
    const char* value;
  } cases[] = {
      {"Info", dynamic_cast<TextWindow*>(windows[0]) != nullptr, ""},
      {"Address", dynamic_cast<EditBox*>(windows[1]) != nullptr, ""},
      {"Name", dynamic_cast<EditBox*>(windows[2]) != nullptr, "abc"},
      {"Go", dynamic_cast<ExtButton*>(windows[3]) != nullptr, ""},
      {"Agree", dynamic_cast<CheckBox*>(windows[4]) != nullptr, "false"},
      {"One", dynamic_cast<RadioButton*>(windows[5]) != nullptr, "true"},
      {"Two", dynamic_cast<RadioButton*>(windows[6]) != nullptr, "false"},
      {"Page", dynamic_cast<ChildWindow*>(windows[7]) != nullptr, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(cases[i].made) << cases[i].name;
    EXPECT_EQ(WindowRegistry::GetWindowByName(cases[i].name), windows[i]) << cases[i].name;
    EXPECT_EQ(windows[i]->GetId(), WindowRegistry::GetId(cases[i].name)) << cases[i].name;
    EXPECT_EQ(WindowRegistry::GetValue(windows[i]->GetId()), cases[i].value) << cases[i].name;
  }
  EXPECT_EQ(static_cast<TextWindow*>(windows[0])->GetText(), "Hello");
  EXPECT_EQ(static_cast<EditBox*>(windows[1])->GetValue(), "   .   .   .   ");
  EXPECT_EQ(WindowRegistry::GetDefaultButton(), windows[3]);
  EXPECT_EQ(static_cast<ChildWindow*>(windows[7])->GetWindowName(), "Page");
}

// Check boxes and radio buttons in their states: the value after each step and the events
// posted to the parent.
TEST_F(FactoryGuiTest, CheckControlsChangeStateAndTellTheirParent) {
  std::vector<std::pair<int, int>> events;  // (event number, value)
  for (int number : {kCheckboxCheckEventNumber, kRadioSelectEventNumber})
    parent_->Bind(wxEventTypeTag<wxCommandEvent>(number), [&events, number](wxCommandEvent& e) {
      events.emplace_back(number, e.GetInt());
    });
  const auto settle = [] {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
  };
  for (const char* stored : {"true", "TRUE"}) {
    const int id = WindowRegistry::Register("Box");
    WindowRegistry::SetValue(id, stored);
    CheckBox box(parent_, id, "Label", wxPoint(0, 0), wxSize(100, 20), 0);
    // Only "true" in this letter case starts it set; either way the parent hears the start.
    EXPECT_EQ(box.GetValue(), std::string(stored) == "true") << stored;
    events.clear();
    settle();
    EXPECT_EQ(
        events,
        (std::vector<std::pair<int, int>>{{kCheckboxCheckEventNumber, box.GetValue() ? 1 : 0}}));
    events.clear();
    const bool before = box.GetValue();
    box.SetValue(before);  // no change, no event
    box.SetValue(!before);
    settle();
    EXPECT_EQ(events,
              (std::vector<std::pair<int, int>>{{kCheckboxCheckEventNumber, before ? 0 : 1}}));
  }

  // Two groups: the third button of the first clears the others of its group only.
  std::vector<RadioButton*> radios;
  for (long style : {4L, 0L, 0L, 4L, 0L})
    radios.push_back(new RadioButton(parent_, WindowRegistry::Register("R"), "", wxPoint(0, 0),
                                     wxSize(50, 20), style));
  const auto values = [&radios] {
    std::string text;
    for (RadioButton* radio : radios) text += radio->GetValue() ? '1' : '0';
    return text;
  };
  EXPECT_EQ(values(), "10010");
  radios[1]->SetValue(true);
  EXPECT_EQ(values(), "01010");
  radios[2]->SetValue(true);
  EXPECT_EQ(values(), "00110");
  radios[4]->SetValue(true);
  EXPECT_EQ(values(), "00101");
  radios[3]->SetValue(true);  // a group start walks forward only
  EXPECT_EQ(values(), "00110");
  events.clear();
  radios[0]->NotifyParent();
  settle();
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{kRadioSelectEventNumber, 0}}));
}

TEST_F(FactoryGuiTest, AButtonClickRunsAtOnceAndTheDefaultLookFollowsVisibility) {
  std::vector<int> clicks;
  parent_->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent& e) { clicks.push_back(e.GetId()); });
  ButtonData data;
  data.defaultButton = true;
  const int first = WindowRegistry::Register("First");
  auto* one = new ExtButton(parent_, first, &data, wxPoint(0, 0), wxSize(80, 24), 0);
  auto* two = new ExtButton(parent_, WindowRegistry::Register("Second"), &data, wxPoint(90, 0),
                            wxSize(80, 24), 0);
  one->Click();
  EXPECT_EQ(clicks, std::vector<int>{first});  // processed at once, not queued
  EXPECT_EQ(WindowRegistry::GetDefaultButton(), one);
  one->Show(false);
  EXPECT_EQ(WindowRegistry::GetDefaultButton(), two);
  EXPECT_FALSE(one->GetDefaultLook());
  EXPECT_TRUE(two->GetDefaultLook());
  EXPECT_EQ(one->StateIndex(), 0);
  two->Enable(false);
  EXPECT_EQ(two->StateIndex(), 4);
}

// A window's child that a script moved elsewhere belongs to its new parent: destroying the
// window deletes it once, through that parent.
TEST_F(FactoryGuiTest, AMovedChildIsDeletedOnlyByItsNewParent) {
  WriteConfig("uninstall.xml",
              "<GUI>\n"
              " <Window ID=\"Page\"><PROPERTIES><SIZE>200,100</SIZE></PROPERTIES>\n"
              "  <Window ID=\"Holder\"><PROPERTIES><SIZE>100,50</SIZE></PROPERTIES></Window>\n"
              "  <GAUGE ID=\"Moved\"><SIZE>50,10</SIZE></GAUGE>\n"
              "  <GAUGE ID=\"Stays\"><SIZE>50,10</SIZE></GAUGE>\n"
              " </Window>\n"
              "</GUI>\n");
  ASSERT_TRUE(Load());
  ControlTemplate page = *FindControlTemplate(*Template("ROOT"), "Page");
  // The application makes the page's controls from its own copy of the templates.
  App()->BuildTemplates(PathObject(std::string(kConfig) + "\\uninstall.xml"));
  wxWindow* window = page.CreateWindow(parent_, App());
  ASSERT_NE(dynamic_cast<ChildWindow*>(window), nullptr);
  wxWindow* moved = WindowRegistry::GetWindowByName("Moved");
  wxWindow* holder = WindowRegistry::GetWindowByName("Holder");
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(holder, nullptr);
  moved->Reparent(holder);
  bool movedDestroyed = false;
  moved->Bind(wxEVT_DESTROY, [&movedDestroyed](wxWindowDestroyEvent& e) {
    movedDestroyed = true;
    e.Skip();
  });
  delete window;
  EXPECT_TRUE(movedDestroyed);
  EXPECT_EQ(WindowRegistry::GetId("Moved"), -1);
  EXPECT_EQ(WindowRegistry::GetId("Stays"), -1);
  EXPECT_EQ(WindowRegistry::GetId("Page"), -1);
}

}  // namespace

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/statbox.h>

#include "../TemplateFixture.h"
#include "gui/BaseApp.h"
#include "gui/ControlTemplate.h"
#include "gui/ControlValues.h"
#include "gui/Tree.h"

namespace {

using namespace winsim::testing;

class FactoryGuiTest : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
    parent_ = new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
  }
  void TearDown() override {
    frame_->Destroy();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
    TemplateFixture::TearDown();
  }

  static BaseApp* App() { return static_cast<BaseApp*>(wxTheApp); }

  wxFrame* frame_ = nullptr;
  wxPanel* parent_ = nullptr;
};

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
  for (const char* name : {"uninstall.xml", "pages.xml", "dialogs.xml", "welcome.txt"})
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

}  // namespace

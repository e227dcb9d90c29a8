#include <windows.h>

#include <string>

#include <wx/app.h>

#include "../../gui/TemplateFixture.h"
#include "PageSteps.h"
#include "common/DebugLog.h"
#include "gui/CheckControls.h"
#include "gui/Tree.h"
#include "gui/WindowRegistry.h"
#include "gui/Windows.h"
#include "gui/script/ScriptControl.h"
#include "install/GUI/Uninstall/UninstallApp.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"

namespace {

using namespace winsim::testing;
using app_testing::ButtonLabel;
using app_testing::Click;
using app_testing::PageShown;
using app_testing::Settle;

// The demo's own templates, script and English texts, with the main frame built from them.
class DemoPagesTest : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    const std::string config =
        std::string(DEMO_DIR) + "/machine/drive_c/Program Files/Corvane/Printer Suite/Config/";
    for (const char* name :
         {"uninstall.xml", "pages.xml", "dialogs.xml", "welcome.txt", "uninstall.cgf"})
      WriteConfig(name, ReadHostFile(config + name));
    WriteConfig("NLS\\en.nls", ReadHostFile(config + "NLS/en.nls"));
    NlsFile::LoadFile(std::string(kConfig) + "\\NLS\\en.nls", "en");
    GetDebugLog().SetFile("C:\\pages.log");
    // What start-up prepared: one component with a part.
    app().GetScriptData().SetValue("Uninstall", "PrinterTools", "2");
    app().GetScriptData().SetValue("PrinterTools", "StatusMonitor", "2");
    ASSERT_TRUE(ScriptControl::Initialize(&app(), &app().GetScriptExtension(),
                                          std::string(kConfig) + "\\uninstall.cgf"));
    ASSERT_TRUE(app().BuildTemplates(PathObject(std::string(kConfig) + "\\uninstall.xml")));
    app().createMainFrame();
    ASSERT_NE(app().GetMainFrame(), nullptr);
  }
  void TearDown() override {
    if (FrameWindow* frame = app().GetMainFrame()) {
      app().ExitApp(false);
      frame = app().GetMainFrame();
      if (frame) frame->Destroy();
    }
    Settle();
    app().ExitApp(true);
    app().GetScriptData().Clear();
    app().GetScriptData().SetFileName("");
    GetDebugLog().SetFile("");
    TemplateFixture::TearDown();
  }

  static UninstallApp& app() { return wxGetApp(); }
};

TEST_F(DemoPagesTest, NextLeadsThroughThePagesAndTheLastAsksBeforeItQuits) {
  EXPECT_TRUE(app().GetMainFrame()->IsShown());
  EXPECT_TRUE(PageShown("WelcomePage"));
  EXPECT_FALSE(WindowRegistry::GetWindowByName("Back")->IsEnabled());
  // The captions are HTML: the language file writes the "<" of Back as an entity.
  EXPECT_EQ(ButtonLabel("Back"), "< Back");

  for (const char* page : {"SelectPage", "ProgressPage", "FinishPage"}) {
    Click("Next");
    EXPECT_TRUE(PageShown(page)) << page;
    EXPECT_TRUE(WindowRegistry::GetWindowByName("Back")->IsEnabled()) << page;
    EXPECT_EQ(ButtonLabel("Back"), "< Back") << page;
    EXPECT_EQ(ButtonLabel("Next"), "Next >") << page;
    if (std::string(page) != "SelectPage") continue;
    // The choice page lists what start-up prepared, ticked.
    auto* tree = dynamic_cast<Tree*>(WindowRegistry::GetWindowByName("UninstallTree"));
    ASSERT_NE(tree, nullptr);
    const TreeModel::Item tools = tree->Model().FindItem("PrinterTools.StatusMonitor", false);
    ASSERT_NE(tools, TreeModel::kInvalid);
    EXPECT_EQ(tree->GetItemText(tree->ToId(tools)), "Status monitor");
    EXPECT_EQ(tree->Model().GetItemState(tools), TreeModel::kChecked);
    tree->Model().CheckItem(tools, false, true, false);
  }
  // Leaving the choice page wrote the choices into the script the engine was given.
  const std::string script = machine_.ReadFile("C:\\WINDOWS\\Temp\\uninstall.isf");
  EXPECT_NE(script.find("[Uninstall]\r\nPrinterTools=0\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("[PrinterTools]\r\nStatusMonitor=0\r\n"), std::string::npos) << script;
  Click("Back");
  EXPECT_TRUE(PageShown("ProgressPage"));
  EXPECT_FALSE(PageShown("FinishPage"));
  Click("Next");
  ASSERT_TRUE(PageShown("FinishPage"));

  // Answered No: the frame stays and no footer is written.
  winsim::QueueMessageBoxAnswer("no");
  Click("Next");
  ASSERT_NE(app().GetMainFrame(), nullptr);
  EXPECT_TRUE(app().GetMainFrame()->IsShown());
  EXPECT_FALSE(machine_.FileExists("C:\\pages.log") &&
               machine_.ReadFile("C:\\pages.log").find("* Finished Uninstallation GUI") !=
                   std::string::npos);

  winsim::QueueMessageBoxAnswer("yes");
  Click("Next");
  EXPECT_EQ(app().GetMainFrame(), nullptr);
  const auto boxes = winsim::JournalEntries("MessageBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1]["text"],
            "Are you sure you want to quit the uninstallation?\nNothing has been removed yet.");
  // The shown frame owns the box.
  EXPECT_EQ(boxes[1]["type"], MB_YESNO | MB_DEFBUTTON2);
  EXPECT_NE(machine_.ReadFile("C:\\pages.log").find("* Finished Uninstallation GUI : "),
            std::string::npos);
  EXPECT_EQ(app().OnExit(), 0);
}

TEST_F(DemoPagesTest, CancelAsksOnEveryPage) {
  Click("Next");
  winsim::QueueMessageBoxAnswer("no");
  Click("Cancel");
  EXPECT_TRUE(PageShown("SelectPage"));
  winsim::QueueMessageBoxAnswer("yes");
  Click("Cancel");
  EXPECT_EQ(app().GetMainFrame(), nullptr);
}

}  // namespace

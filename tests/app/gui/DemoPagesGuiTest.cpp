#include <windows.h>

#include <string>

#include <wx/app.h>

#include "../../gui/display/TreeClicks.h"
#include "DemoTemplates.h"
#include "PageSteps.h"
#include "gui/CheckControls.h"
#include "gui/Tree.h"
#include "gui/WindowRegistry.h"
#include "gui/Windows.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"

namespace {

using namespace winsim::testing;
using app_testing::ButtonLabel;
using app_testing::Click;
using app_testing::DemoTemplatesTest;
using app_testing::PageShown;
using app_testing::Settle;

// The demo's own templates, script and English texts, with the main frame built from them.
class DemoPagesTest : public DemoTemplatesTest {
 protected:
  void SetUp() override {
    DemoTemplatesTest::SetUp();
    // An earlier test of this process may have run the engine or closed its frame.
    app().ResetRunState();
    WriteConfig("NLS\\en.nls", DemoConfigText("NLS/en.nls"));
    NlsFile::LoadFile(std::string(kConfig) + "\\NLS\\en.nls", "en");
    // What start-up prepared: one component with two parts.
    app().GetScriptData().SetValue("Uninstall", "PrinterTools", "2");
    app().GetScriptData().SetValue("PrinterTools", "StatusMonitor", "2");
    app().GetScriptData().SetValue("PrinterTools", "PrintManager", "2");
    ASSERT_NO_FATAL_FAILURE(LoadDemoTemplates());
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
    DemoTemplatesTest::TearDown();
  }
};

bool Enabled(const char* window) {
  wxWindow* found = WindowRegistry::GetWindowByName(window);
  return found && found->IsEnabled();
}

bool Visible(const char* window) {
  wxWindow* found = WindowRegistry::GetWindowByName(window);
  return found && found->IsShown();
}

// Back and Next lead through the pages until the removal; then nothing leads back, and Finish
// in Next's place ends the program without asking.
TEST_F(DemoPagesTest, TheRemovalRunsBetweenTheChoiceAndTheFinishWhichEndsWithoutAsking) {
  EXPECT_TRUE(app().GetMainFrame()->IsShown());
  EXPECT_TRUE(PageShown("WelcomePage"));
  EXPECT_FALSE(Enabled("Back"));
  EXPECT_FALSE(Visible("Finish"));
  // The captions are HTML: the language file writes the "<" of Back as an entity.
  EXPECT_EQ(ButtonLabel("Back"), "< Back");
  EXPECT_EQ(ButtonLabel("Next"), "Next >");

  Click("Next");
  ASSERT_TRUE(PageShown("SelectPage"));
  EXPECT_TRUE(Enabled("Back"));
  Click("Back");
  EXPECT_TRUE(PageShown("WelcomePage"));
  Click("Next");
  ASSERT_TRUE(PageShown("SelectPage"));
  // The choice page lists what start-up prepared, ticked.
  auto* tree = dynamic_cast<Tree*>(WindowRegistry::GetWindowByName("UninstallTree"));
  ASSERT_NE(tree, nullptr);
  const TreeModel::Item tools = tree->Model().FindItem("PrinterTools.StatusMonitor", false);
  ASSERT_NE(tools, TreeModel::kInvalid);
  EXPECT_EQ(tree->GetItemText(tree->ToId(tools)), "Status monitor");
  EXPECT_EQ(tree->Model().GetItemState(tools), TreeModel::kChecked);
  tree->Model().CheckItem(tools, false, true, false);

  Click("Next");
  ASSERT_TRUE(PageShown("ProgressPage"));
  // Leaving the choice page wrote the choices into the script the engine was given.
  const std::string script = machine_.ReadFile("C:\\WINDOWS\\Temp\\uninstall.isf");
  EXPECT_NE(script.find("[Uninstall]\r\nPrinterTools=1\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("[PrinterTools]\r\nStatusMonitor=0\r\n"), std::string::npos) << script;
  // No engine lies beside this program (the installed road runs one): nothing is removed, and
  // the page says the removal failed.
  EXPECT_EQ(app_testing::TextShown("Status"),
            "The suite could not be removed. The log says what went wrong.");
  EXPECT_FALSE(Enabled("Back"));
  EXPECT_FALSE(Enabled("Cancel"));
  EXPECT_TRUE(Enabled("Next"));

  Click("Next");
  ASSERT_TRUE(PageShown("FinishPage"));
  EXPECT_FALSE(Enabled("Back"));
  EXPECT_FALSE(Visible("Next"));
  EXPECT_TRUE(Visible("Finish"));
  EXPECT_EQ(ButtonLabel("Finish"), "Finish");
  // Nothing waits for a restart: there is no choice to make.
  EXPECT_FALSE(Visible("RebootNow"));

  // "Show the log" opens the log as the program ends.
  app_testing::Choose("ShowLog");
  EXPECT_TRUE(winsim::JournalEntries("ShellExecute").empty());
  Click("Finish");
  EXPECT_EQ(app().GetMainFrame(), nullptr);
  EXPECT_TRUE(winsim::JournalEntries("MessageBox").empty());
  const auto opened = winsim::JournalEntries("ShellExecute");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["operation"], "open");
  EXPECT_EQ(opened[0]["file"], "C:\\WINDOWS\\Temp\\CvnUninst.log");
  EXPECT_NE(machine_.ReadFile("C:\\pages.log").find("* Finished Uninstallation GUI : "),
            std::string::npos);
  EXPECT_EQ(app().OnExit(), 0);
}

// The choice page selects its first item; the box beside the tree describes the selected item's
// part of the suite and says whether it goes, as the user selects and ticks with the pointer.
TEST_F(DemoPagesTest, TheChoicePageDescribesTheItemTheUserSelectsOrTicks) {
  Click("Next");
  ASSERT_TRUE(PageShown("SelectPage"));
  auto* tree = dynamic_cast<Tree*>(WindowRegistry::GetWindowByName("UninstallTree"));
  ASSERT_NE(tree, nullptr);
  Settle();
  const std::string tools =
      "The print manager and the status monitor, which watch the suite's printers.";
  EXPECT_EQ(WindowRegistry::GetValue(tree->GetId()), "PrinterTools");
  EXPECT_EQ(app_testing::TextShown("ItemDescription"), tools);
  EXPECT_EQ(app_testing::TextShown("ItemFate"), "Ticked: it will be removed.");

  const TreeModel::Item monitor = tree->Model().FindItem("PrinterTools.StatusMonitor", false);
  ASSERT_NE(monitor, TreeModel::kInvalid);
  ClickTreeItem(*tree, monitor, true);
  Settle();
  EXPECT_EQ(tree->Model().GetItemState(monitor), TreeModel::kUnchecked);
  EXPECT_EQ(WindowRegistry::GetValue(tree->GetId()), "PrinterTools.StatusMonitor");
  EXPECT_EQ(app_testing::TextShown("ItemDescription"), tools);
  EXPECT_EQ(app_testing::TextShown("ItemFate"), "Not ticked: it stays on the computer.");

  // With its other part unticked too, the group stays.
  ClickTreeItem(*tree, tree->Model().FindItem("PrinterTools.PrintManager", false), true);
  ClickTreeItem(*tree, tree->Model().FindItem("PrinterTools", false), false);
  Settle();
  EXPECT_EQ(WindowRegistry::GetValue(tree->GetId()), "PrinterTools");
  EXPECT_EQ(app_testing::TextShown("ItemFate"), "Not ticked: it stays on the computer.");
}

// Until the removal runs Cancel asks whether to quit; No keeps the frame and writes no footer.
TEST_F(DemoPagesTest, CancelAsksBeforeTheRemoval) {
  Click("Next");
  winsim::QueueMessageBoxAnswer("no");
  Click("Cancel");
  EXPECT_TRUE(PageShown("SelectPage"));
  EXPECT_FALSE(machine_.FileExists("C:\\pages.log") &&
               machine_.ReadFile("C:\\pages.log").find("* Finished Uninstallation GUI") !=
                   std::string::npos);
  winsim::QueueMessageBoxAnswer("yes");
  Click("Cancel");
  EXPECT_EQ(app().GetMainFrame(), nullptr);
  const auto boxes = winsim::JournalEntries("MessageBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1]["text"],
            "Are you sure you want to quit the uninstallation?\nNothing has been removed yet.");
}

// Escape in the frame is Cancel while Cancel can be pressed: it asks whether to quit; with
// Cancel disabled it asks nothing and the frame stays.
TEST_F(DemoPagesTest, EscapeIsCancelWhileCancelIsEnabled) {
  const auto escape = [] {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(app().GetMainFrame());
    app().GetMainFrame()->GetEventHandler()->ProcessEvent(key);
    Settle();
  };
  winsim::QueueMessageBoxAnswer("no");
  escape();
  auto boxes = winsim::JournalEntries("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["caption"], "Quit Uninstall");

  WindowRegistry::GetWindowByName("Cancel")->Enable(false);
  escape();
  EXPECT_EQ(winsim::JournalEntries("MessageBox").size(), 1u);
  EXPECT_NE(app().GetMainFrame(), nullptr);
}

}  // namespace

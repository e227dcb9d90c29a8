#include <string>
#include <vector>

#include <windows.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "ConditionFixture.h"
#include "ScriptTestApp.h"
#include "gui/ControlData.h"
#include "gui/Tree.h"
#include "gui/script/ScriptFile.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"

namespace {

using Lines = std::vector<std::string>;
using script_testing::ConditionFixture;
using Item = TreeModel::Item;

// The shown frame "Main" holding the shown panel "Welcome", the hidden panel "Finish" and the
// tree "Choices" with the groups Printers (Laser, Jet) and Drivers (PCL).
class WindowConditionsGuiTest : public ConditionFixture {
 protected:
  void SetUp() override {
    ConditionFixture::SetUp();
    frame_ = new wxFrame(nullptr, Register("Main"), "Main", wxDefaultPosition, wxSize(500, 400));
    Record("Main", frame_);
    Record("Welcome", new wxPanel(frame_, Register("Welcome")));
    wxPanel* finish = new wxPanel(frame_, Register("Finish"));
    finish->Hide();
    Record("Finish", finish);
    data_.rootName = "Uninstall";
    tree_ = new Tree(frame_, Register("Choices"), wxPoint(0, 0), wxSize(300, 300),
                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, &data_);
    Record("Choices", tree_);
    for (const char* path :
         {"Printers", "Printers.Laser", "Printers.Jet", "Drivers", "Drivers.PCL"})
      tree_->Model().AddItem(path, path, "", true, false, false);
    frame_->Show();
  }
  void TearDown() override {
    DestroyAndSettle(frame_);
    ConditionFixture::TearDown();
  }

  static int Register(const char* name) { return WindowRegistry::Register(name); }
  static void Record(const char* name, wxWindow* window) {
    WindowRegistry::SetWindow(WindowRegistry::GetId(name), window);
  }
  void Check(const char* path) {
    TreeModel& model = tree_->Model();
    model.CheckItem(model.FindItem(path, false), true, true, false);
  }

  TreeControlData data_;
  wxFrame* frame_ = nullptr;
  Tree* tree_ = nullptr;
};

TEST_F(WindowConditionsGuiTest, IsWindowActiveWantsBothShownAndTheWindowInTheContainer) {
  ExpectConditions({
      {"IsWindowActive(Welcome,Main)", true},
      {"IsWindowActive(welcome,MAIN)", true},
      {"IsWindowActive(Finish,Main)", false},
      {"IsWindowActive(Welcome,Finish)", false},
      {"IsWindowActive(Main,Welcome)", false},
      {"IsWindowActive(Missing,Main)", false},
      {"IsWindowActive(Welcome)", false},
  });
  EXPECT_TRUE(TakeLogLines().empty());
  // A splitter's pane needs the splitter window, which is not built yet.
  EXPECT_FALSE(Eval("IsWindowActive(Welcome,Split.left)"));
  EXPECT_EQ(TakeLogLines(),
            Lines{"ScriptBlock::evalCondition: IsWindowActive: No splitter window : Split.left"});
}

TEST_F(WindowConditionsGuiTest, TreeConditionsReadTheItemsCheckStates) {
  ExpectConditions({
      {"TreeNotChecked(Choices)", true},
      {"TreeNotChecked(Missing)", false},
      {"DoesTreeNodeExists(Choices,printers.laser)", true},
      {"DoesTreeNodeExists(Choices,Printers.Scanner)", false},
      {"DoesTreeNodeExists(Missing,Printers)", false},
      {"IsTreeItemChecked(Choices,Printers)", false},
  });
  Check("Printers.Laser");
  ExpectConditions({
      {"TreeNotChecked(Choices)", false},
      {"IsTreeItemChecked(Choices,Printers)", true},
      {"IsTreeItemFullChecked(Choices,Printers)", false},
      {"IsTreeItemChecked(Choices,Printers.Laser)", true},
      {"IsTreeItemFullChecked(Choices,Printers.Laser)", true},
      {"IsTreeItemChecked(Choices,Printers.Jet)", false},
      {"IsTreeItemChecked(Choices,Printers.Scanner)", false},
      {"IsTreeItemChecked(Missing,Printers)", false},
  });
  // With the tree alone, its selected item's path (its value) counts.
  WindowRegistry::SetValue(WindowRegistry::GetId("Choices"), "Printers.Laser");
  EXPECT_TRUE(Eval("IsTreeItemFullChecked(Choices)"));
  WindowRegistry::SetValue(WindowRegistry::GetId("Choices"), "Drivers.PCL");
  EXPECT_FALSE(Eval("IsTreeItemChecked(Choices)"));
}

// The boxes have no parent of their own; the test's frame, the top window, owns them.
TEST_F(WindowConditionsGuiTest, PromptMessageIsTrueForYesOrOk) {
  const struct {
    const char* condition;
    const char* answer;
    bool expected;
    unsigned type;
  } cases[] = {
      {"PromptMessage(%Missing.Text%,Title)", "yes", true, MB_YESNO},
      {"PromptMessage(Remove it?,Title,YesNo)", "no", false,
       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
      {"PromptMessage(Remove it?,Title,OkCancel)", "ok", true, MB_OKCANCEL},
      {"PromptMessage(Remove it?,Title,OkCancel)", "cancel", false, MB_OKCANCEL},
      {"PromptMessage(Remove it?,Title,Other)", "yes", true, MB_YESNO},
  };
  for (const auto& c : cases) {
    winsim::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(Eval(c.condition), c.expected) << c.condition;
    const auto boxes = winsim::JournalEntries("MessageBox");
    ASSERT_FALSE(boxes.empty()) << c.condition;
    EXPECT_EQ(boxes.back()["type"], c.type) << c.condition;
    EXPECT_EQ(boxes.back()["caption"], "Title") << c.condition;
  }
  EXPECT_EQ(winsim::JournalEntries("MessageBox")[0]["text"], "#Missing.Text#");
}

// Conditions are decided while the section is parsed: the question of a branch that is not
// taken is asked all the same.
TEST_F(WindowConditionsGuiTest, APromptInABranchNotTakenIsStillShown) {
  ScriptSection section;
  section.lines = {"if true()", "{", "Taken()", "} else", "{", "if PromptMessage(Asked,Title)", "{",
                   "Inner()",   "}", "}"};
  ScriptBlock block(&section, -1, nullptr, nullptr, nullptr);
  ASSERT_NE(block.Parse(), -1);
  std::vector<CStdString> actions;
  block.Execute(actions);
  EXPECT_EQ(actions, std::vector<CStdString>{"Taken"});
  const auto boxes = winsim::JournalEntries("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "Asked");
}

}  // namespace

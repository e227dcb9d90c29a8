#include <string>
#include <vector>

#include <windows.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/splitter.h>

#include "ConditionFixture.h"
#include "ScriptTestApp.h"
#include "gui/ControlData.h"
#include "gui/ListControls.h"
#include "gui/Tree.h"
#include "common/NlsFile.h"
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
}

// "Split" shows "Index" and "Page" side by side, "Hidden" holds the hidden "Note" alone; under
// a right-to-left language the toolkit's windows of the vertical split swap, the panes do not.
TEST_F(WindowConditionsGuiTest, IsWindowActiveOnASplitterAsksThePaneTheUserSees) {
  for (const char* language : {"en", "he"}) {
    machine_.WriteFile(std::string("C:\\NLS\\") + language + ".nls", "[Global]\nHello=x\n");
    NlsFile::LoadFile(std::string("C:\\NLS\\") + language + ".nls", language);
    auto* split = new SplitterWindow(frame_, Register("Split"), wxPoint(0, 0), wxSize(300, 200), 0,
                                     "splitterWindow");
    Record("Split", split);
    split->SetSplitMode(wxSPLIT_VERTICAL);
    auto* index = new wxPanel(split, Register("Index"));
    Record("Index", index);
    auto* page = new wxPanel(split, Register("Page"));
    Record("Page", page);
    ASSERT_TRUE(split->SplitVertically(index, page, 100));
    EXPECT_EQ(split->GetWindow1() == page, std::string(language) == "he");
    auto* hidden = new SplitterWindow(frame_, Register("Hidden"), wxPoint(0, 0), wxSize(300, 200),
                                      0, "splitterWindow");
    Record("Hidden", hidden);
    auto* note = new wxPanel(hidden, Register("Note"));
    Record("Note", note);
    hidden->Initialize(note);
    ExpectConditions({
        {"IsWindowActive(Index,Split.left)", true},
        {"IsWindowActive(Index,split.TOP)", true},
        {"IsWindowActive(Page,Split.right)", true},
        {"IsWindowActive(Page,Split.bottom)", true},
        {"IsWindowActive(Index,Split.right)", false},
        {"IsWindowActive(Page,Split.left)", false},
        {"IsWindowActive(Index,Split.middle)", false},
        {"IsWindowActive(Index,Missing.left)", false},
        {"IsWindowActive(Missing,Split.left)", false},
        {"IsWindowActive(Welcome,Main.left)", false},
    });
    // The only pane of an unsplit splitter is its first.
    ExpectConditions(
        {{"IsWindowActive(Note,Hidden.left)", true}, {"IsWindowActive(Note,Hidden.right)", false}});
    // Both the pane and the splitter must be shown.
    page->Hide();
    hidden->Hide();
    ExpectConditions({{"IsWindowActive(Page,Split.right)", false},
                      {"IsWindowActive(Index,Split.left)", true},
                      {"IsWindowActive(Note,Hidden.left)", false}});
    EXPECT_TRUE(TakeLogLines().empty()) << language;
    split->Destroy();
    hidden->Destroy();
  }
  NlsFile::Reset();
}

// "Printers" lists Laser, Jet and Referenced; values compare with the list's whole labels.
TEST_F(WindowConditionsGuiTest, CheckValueInAndNotinLookForTheWholeLabelInAList) {
  BoxData rows;
  rows.SetItems({"Laser|lpt1", "Jet|usb", "Referenced|net"});
  auto* list = new ListBox(frame_, Register("Printers"), &rows, wxPoint(0, 0), wxSize(200, 100), 0);
  Record("Printers", list);
  ASSERT_EQ(list->GetItemCount(), 3);
  SetControl("Jet", "Jet");
  SetControl("Part", "Lase");
  SetControl("Empty", "");
  ExpectConditions({
      {"CheckValue(Jet,in,Printers)", true},
      {"CheckValue(Jet,NOTIN,Printers)", false},
      {"CheckValue(Part,in,Printers)", false},
      {"CheckValue(Part,notin,Printers)", true},
      {"CheckValue(Empty,in,Printers)", false},
      {"CheckValue(Empty,notin,Printers)", true},
      {"CheckValue(#Ref,in,Printers)", true},
      {"CheckValue(Referenced,in,Printers)", false},
      {"CheckValue(Missing,notin,Printers)", true},
  });
  EXPECT_TRUE(TakeLogLines().empty());
  // A name that is no list control answers neither way.
  ExpectConditions({
      {"CheckValue(Jet,in,Choices)", false},
      {"CheckValue(Jet,notin,Choices)", false},
      {"CheckValue(Jet,notin,Nothing)", false},
  });
  EXPECT_TRUE(TakeLogLines().empty());
  list->Destroy();
}

// The tree counts its root and the five items below it.
TEST_F(WindowConditionsGuiTest, ItemCountsOfATreeCountEveryItem) {
  ExpectConditions({
      {"CheckLength(Choices,eq,6)", true},
      {"CheckSize(Choices,eq,6)", true},
      {"CheckSize(Choices,gt,10)", true},
  });
  tree_->Model().DeleteItem(tree_->Model().FindItem("Printers", false));
  ExpectConditions({{"CheckLength(Choices,eq,3)", true}});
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

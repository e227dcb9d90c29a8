#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>

#include "ScriptFixture.h"
#include "ScriptTestApp.h"
#include "common/IniFile.h"
#include "gui/ControlData.h"
#include "gui/Tree.h"
#include "gui/WindowRegistry.h"
#include "gui/script/ScriptTree.h"

namespace {

using Lines = std::vector<std::string>;
using script_testing::ScriptFixture;
using Item = TreeModel::Item;

// A frame with the registered tree "Choices" whose root is named "Uninstall".
class TreeActionsGuiTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    WindowRegistry::Reset();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Main", wxDefaultPosition, wxSize(500, 400));
    data_.rootName = "Uninstall";
    const int id = WindowRegistry::Register("Choices");
    tree_ = new Tree(frame_, id, wxPoint(0, 0), wxSize(300, 300),
                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, &data_);
    WindowRegistry::SetWindow(id, tree_);
  }
  void TearDown() override {
    DestroyAndSettle(frame_);
    WindowRegistry::Reset();
    ScriptFixture::TearDown();
  }

  Lines Run(const std::vector<std::string>& lines) {
    std::vector<std::string> script = {"[S]"};
    script.insert(script.end(), lines.begin(), lines.end());
    LoadScript(script);
    return RunnerLines(RunSection("S"));
  }
  TreeModel& Model() { return tree_->Model(); }
  Item Find(const char* path) { return Model().FindItem(path, false); }
  int State(const char* path) { return Model().GetItemState(Find(path)); }
  std::string Written(const char* section, const char* key,
                      const std::vector<CStdString>& filter = {}) {
    IniFile script;
    ScriptControl::WriteTree(script, Model(), TreeModel::kRoot, "Uninstall", filter, true);
    return script.GetValue(section, key);
  }

  TreeControlData data_;
  wxFrame* frame_ = nullptr;
  Tree* tree_ = nullptr;
};

TEST_F(TreeActionsGuiTest, AddTreeItemTakesItsFlagsByPosition) {
  const struct {
    const char* line;
    int attributes;
    int state;
  } cases[] = {
      {"AddTreeItem(Choices, A, Label, x)", TreeData::kCheckable, TreeModel::kUnchecked},
      {"AddTreeItem(Choices, A, Label, x, -, INDEPENDENT, childIndep)",
       TreeData::kCheckable | TreeData::kIndependent | TreeData::kChildIndep,
       TreeModel::kUnchecked},
      {"AddTreeItem(Choices, A, Label, x, -, no, no, noImage, expand, -)", 0, TreeModel::kNoState},
  };
  for (const auto& c : cases) {
    Model().DeleteChildren(TreeModel::kRoot);
    EXPECT_EQ(Run({c.line}), Lines{}) << c.line;
    const Item item = Find("A");
    ASSERT_NE(item, TreeModel::kInvalid) << c.line;
    EXPECT_EQ(Model().GetTreeData(item)->attributes, c.attributes) << c.line;
    EXPECT_EQ(Model().GetItemState(item), c.state) << c.line;
    EXPECT_EQ(Model().GetTreeData(item)->extra, "x") << c.line;
  }
  Model().DeleteChildren(TreeModel::kRoot);
  // Too many arguments, a wrong tree or an unresolved label add nothing.
  EXPECT_EQ(Run({"AddTreeItem(Choices, A, L, x, 5, 6, 7, 8, 9, 10, 11)",
                 "AddTreeItem(Missing, A, L, x)", "AddTreeItem(Choices, A, #bad, x)"}),
            Lines{"ScriptControl::RunScript:AddTreeItem: Unable to resolve script string : #bad"});
  EXPECT_TRUE(Model().GetChildren(TreeModel::kRoot).empty());
}

TEST_F(TreeActionsGuiTest, NumberedItemsAndToggleStopAtTheFirstGap) {
  Run({"AddTreeItem(Choices, Set, Set, x)", "AddTreeItem(Choices, Set.Item#, %Item.Label%, x)",
       "AddTreeItem(Choices, Set.Item#, One, x)", "AddTreeItem(Choices, Set.Item#, Two, x)"});
  EXPECT_NE(Find("Set.Item0"), TreeModel::kInvalid);
  EXPECT_EQ(tree_->GetItemText(tree_->ToId(Find("Set.Item0"))), "#Item.Label#");
  EXPECT_NE(Find("Set.Item2"), TreeModel::kInvalid);

  // Groups G0, G1 and G3 each hold an item "Opt"; G2 is missing.
  for (const char* group : {"G0", "G1", "G2", "G3"}) {
    Model().AddItem(group, group, "", true, false, false);
    Model().AddItem(std::string(group) + ".Opt", "Opt", "", true, false, false);
  }
  Model().DeleteItem(Find("G2"));
  Run({"CheckTreeItem(Choices, G0.Opt, true)", "ToggleTreeItems(Choices, G0.Opt, G#|Set)"});
  EXPECT_EQ(State("G0.Opt"), TreeModel::kChecked);
  EXPECT_EQ(State("G1.Opt"), TreeModel::kUnchecked);
  EXPECT_EQ(State("G3.Opt"), TreeModel::kUnchecked);
  Run({"CheckTreeItem(Choices, G0.Opt, false)", "ToggleTreeItems(Choices, G0.Opt, G#)"});
  EXPECT_EQ(State("G1.Opt"), TreeModel::kChecked);
  EXPECT_EQ(State("G3.Opt"), TreeModel::kUnchecked);
}

TEST_F(TreeActionsGuiTest, CheckingLeavesDisabledItemsUnlessTheWholeTreeIgnoresThem) {
  Run({"AddTreeItem(Choices, A, A, x)", "AddTreeItem(Choices, B, B, x)",
       "EnableTreeItem(Choices, B, false)", "CheckTreeItem(Choices, B, true)"});
  EXPECT_EQ(State("B"), TreeModel::kUnchecked);
  Run({"CheckEntireTree(Choices, true, no)"});
  EXPECT_EQ(State("A"), TreeModel::kChecked);
  EXPECT_EQ(State("B"), TreeModel::kUnchecked);
  Run({"CheckEntireTree(Choices, true, ignoreDisabled)"});
  EXPECT_EQ(State("B"), TreeModel::kChecked);
  EXPECT_FALSE(Model().IsItemDisabled(Find("B")));

  Run({"EnableTreeItem(Choices, A, true, unavailable)"});
  EXPECT_EQ(State("A"), TreeModel::kUnavailable);
  Run({"EnableTreeItem(Choices, A, true, available)", "EnableTreeItem(Choices, B, true, check)"});
  EXPECT_EQ(State("A"), TreeModel::kUnchecked);
}

TEST_F(TreeActionsGuiTest, HiddenAndReparentedItemsAreWrittenWhereTheScriptSays) {
  Run({"AddTreeItem(Choices, P, P, x)", "AddTreeItem(Choices, P.Manual, M, x)",
       "AddTreeItem(Choices, P.Kept, K, x)", "AddTreeItem(Choices, P.Shown, S, x)",
       "AddTreeItem(Choices, Q, Q, x)", "AddTreeItem(Choices, Q.Child, C, x)",
       "HideTreeItem(Choices, P.Manual)", "HideTreeItem(Choices, P.Kept, false)",
       "ReparentTreeItem(Choices, Q.Child, P, virtual)", "CheckTreeItem(Choices, P, true)",
       "CheckTreeItem(Choices, Q, true)"});
  EXPECT_EQ(Written("P", "Manual"), "2");
  EXPECT_EQ(Written("P", "Kept"), "0");
  // On screen the child stays under Q; the writer files it under P.
  EXPECT_EQ(Model().GetParent(Find("P.Child")), Find("Q"));
  EXPECT_EQ(Written("P", "Child"), "2");
  EXPECT_EQ(Written("Q", "Child"), "");

  Run({"ReparentTreeItem(Choices, P.Shown, Q, physical, keepPath)",
       "ReparentTreeItem(Choices, Q, Missing, physical, no, hideOnFail)"});
  const TreeData* hiddenQ = Model().GetTreeData(TreeModel::kRoot)->hiddenChildren.back().get();
  EXPECT_EQ(hiddenQ->name, "Q");
  ASSERT_EQ(hiddenQ->hiddenChildren.size(), 2u);
  EXPECT_EQ(hiddenQ->hiddenChildren[1]->virtualParent, "P");
}

TEST_F(TreeActionsGuiTest, FilteredSectionsTakeTheTextsTheScriptSet) {
  Run({"AddTreeItem(Choices, Paths, Paths, x)", "AddTreeItem(Choices, Paths.Target, Folder: %s, x)",
       "SetTreeItemText(Choices, Paths.Target, <tools>)", "SetTreeItemDep(Choices, Paths, Other)",
       "SetTreeItemAttrib(Choices, Paths, manualfullcheck)"});
  EXPECT_EQ(tree_->GetItemText(tree_->ToId(Find("Paths.Target"))), "Folder: C:\\Tools");
  EXPECT_EQ(Written("Paths", "Target", {"Paths"}), "C:\\Tools");
  const TreeData* data = Model().GetTreeData(Find("Paths"));
  EXPECT_EQ(data->dependencies, std::vector<CStdString>{"Other"});
  EXPECT_TRUE(data->HasAttributes(TreeData::kManualFullCheck));
}

TEST_F(TreeActionsGuiTest, SelectAndDeleteActOnTheNamedItem) {
  WindowRegistry::SetValue(tree_->GetId(), "Old");
  Run({"AddTreeItem(Choices, A, A, x)", "AddTreeItem(Choices, A.B, B, x)",
       "SelectTreeItem(Choices, A.B)"});
  EXPECT_EQ(tree_->GetSelection(), tree_->ToId(Find("A.B")));
  EXPECT_EQ(WindowRegistry::GetValue(tree_->GetId()), "");
  Run({"SelectTreeItem(Choices)"});
  EXPECT_EQ(tree_->GetSelection(), tree_->GetRootItem());
  Run({"DeleteTreeItem(Choices, A)"});
  EXPECT_EQ(Find("A"), TreeModel::kInvalid);
  EXPECT_EQ(Find("A.B"), TreeModel::kInvalid);
}

TEST_F(TreeActionsGuiTest, ExpandTreeItemOpensOnTrueAndClosesOnAnythingElse) {
  Run({"AddTreeItem(Choices, A, A, x)", "AddTreeItem(Choices, A.B, B, x)"});
  const wxTreeItemId a = tree_->ToId(Find("A"));
  const struct {
    const char* line;
    bool expanded;
  } cases[] = {
      {"ExpandTreeItem(Choices, A, TRUE)", true},
      {"ExpandTreeItem(Choices, A, no)", false},
      {"ExpandTreeItem(Choices, A, true)", true},
      {"ExpandTreeItem(Choices, A, false)", false},
      {"ExpandTreeItem(Choices, A, true, more)", false},  // a wrong count does nothing
      {"ExpandTreeItem(Choices, Missing, true)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run({c.line}), Lines{}) << c.line;
    EXPECT_EQ(tree_->IsExpanded(a), c.expanded) << c.line;
  }
}

// "SaveTree" empties the tree's value and selects the selected item again, so that the page's
// selection handler sees a new selection and stores the value anew.
TEST_F(TreeActionsGuiTest, SaveTreeRunsTheSelectionOfTheSelectedItemAgainWithTheValueEmptied) {
  Run({"AddTreeItem(Choices, A, A, x)", "AddTreeItem(Choices, A.B, B, x)"});
  std::vector<std::string> seen;  // "<item text>:<tree value>" at each selection event
  frame_->Bind(wxEVT_TREE_SEL_CHANGED, [&](wxTreeEvent& event) {
    seen.push_back(std::string(tree_->GetItemText(event.GetItem()).utf8_str()) + ":" +
                   WindowRegistry::GetValue(tree_->GetId()));
  });
  tree_->SelectItem(tree_->ToId(Find("A.B")));
  WindowRegistry::SetValue(tree_->GetId(), "A.B");
  seen.clear();
  EXPECT_EQ(Run({"SaveTree(Missing)", "SaveTree(Choices, more)"}), Lines{});
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(WindowRegistry::GetValue(tree_->GetId()), "A.B");
  EXPECT_EQ(Run({"SaveTree(Choices)"}), Lines{});
  EXPECT_EQ(tree_->GetSelection(), tree_->ToId(Find("A.B")));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "B:");
}

// The selected item's extra text "window;target" shows that window in the target's place.
TEST_F(TreeActionsGuiTest, ChangeTreeWindowShowsTheWindowTheSelectedItemNames) {
  wxPanel* place = new wxPanel(frame_, wxID_ANY, wxPoint(310, 0), wxSize(150, 90));
  wxPanel* page = new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(20, 20));
  for (const auto& [name, window] :
       {std::make_pair("Place", place), std::make_pair("Page", page)}) {
    const int id = WindowRegistry::Register(name);
    window->SetId(id);
    WindowRegistry::SetWindow(id, window);
  }
  page->Hide();
  frame_->Show();
  Run({"AddTreeItem(Choices, Plain, Plain, Page)", "AddTreeItem(Choices, Go, Go, Page;Place)"});

  Run({"ChangeTreeWindow(Choices)"});  // nothing selected
  tree_->SelectItem(tree_->ToId(Find("Plain")));
  Run({"ChangeTreeWindow(Choices)"});  // no ";" in the extra text
  EXPECT_TRUE(place->IsShown());
  EXPECT_FALSE(page->IsShown());

  tree_->SelectItem(tree_->ToId(Find("Go")));
  EXPECT_EQ(Run({"ChangeTreeWindow(Choices, more)", "ChangeTreeWindow(Missing)"}), Lines{});
  EXPECT_FALSE(page->IsShown());
  Run({"ChangeTreeWindow(Choices)"});
  EXPECT_FALSE(place->IsShown());
  EXPECT_TRUE(page->IsShown());
  EXPECT_EQ(page->GetClientSize(), wxSize(150, 90));
}

}  // namespace

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "gui/script/ScriptTree.h"

namespace {

using Item = TreeModel::Item;
using Names = std::vector<std::string>;

class ScriptTreeTest : public ::testing::Test {
 protected:
  Item Add(const char* path, bool checkable = true) {
    return tree_.AddItem(path, path, "", checkable, false, false);
  }
  Item Find(const char* path) { return tree_.FindItem(path, false); }
  void Check(const char* path, bool check = true) {
    tree_.CheckItem(Find(path), check, true, false);
  }
  void Write(const std::vector<CStdString>& filter = {}, bool fullStates = true) {
    ScriptControl::WriteTree(script_, tree_, TreeModel::kRoot, tree_.GetRootName(), filter,
                             fullStates);
  }
  std::string Value(const char* section, const char* key) { return script_.GetValue(section, key); }
  Names Sections() {
    Names names;
    for (const auto& section : script_.GetSections()) names.push_back(section->GetName());
    return names;
  }

  TreeModel tree_{"Uninstall"};
  IniFile script_;
};

TEST_F(ScriptTreeTest, EachItemWithChildrenFormsTheSectionOfItsKey) {
  Add("P");
  Add("P.Q");
  Add("R");
  Add("R.S");
  Add("R.T");
  Check("P");
  Check("R.S");
  Write();
  EXPECT_EQ(Sections(), (Names{"Uninstall", "P", "R"}));
  EXPECT_EQ(Value("Uninstall", "P"), "2");
  EXPECT_EQ(Value("P", "Q"), "2");
  EXPECT_EQ(Value("Uninstall", "R"), "1");
  EXPECT_EQ(Value("R", "S"), "2");
  EXPECT_EQ(Value("R", "T"), "0");
}

// The values of each state, with and without full states.
TEST_F(ScriptTreeTest, ValuesFollowTheStates) {
  const struct {
    int state;
    const char* full;
    const char* plain;
  } cases[] = {
      {TreeModel::kUnchecked, "0", "0"},
      {TreeModel::kChecked, "2", "1"},
      {TreeModel::kPartial, "1", "1"},
      {TreeModel::kUnavailable, "0", "0"},
  };
  for (const auto& c : cases) {
    for (bool fullStates : {true, false}) {
      TreeModel tree("Uninstall");
      tree.SetItemState(tree.AddItem("A", "A", "", true, false, false), c.state);
      IniFile script;
      ScriptControl::WriteTree(script, tree, TreeModel::kRoot, "Uninstall", {}, fullStates);
      EXPECT_EQ(script.GetValue("Uninstall", "A"), fullStates ? c.full : c.plain)
          << c.state << " " << fullStates;
    }
  }
}

TEST_F(ScriptTreeTest, WriteKeysFiltersVirtualParentsAndPlainItems) {
  Add("Printers");
  const Item printer = Add("Printers.Printer#");
  tree_.GetTreeData(printer)->writeKey = "Office Laser";
  tree_.SetItemState(printer, TreeModel::kUnavailable);
  Add("Texts");
  const Item text = tree_.AddItem("Texts.Path", "Folder: %s", "", true, false, false);
  tree_.SetItemText(text, "C:\\Suite");
  Add("Label", false);
  Add("Moved");
  tree_.GetTreeData(Find("Moved"))->SetVirtualParent("Printers");
  Check("Moved");
  Write({"Texts"});
  // A busy printer is written back as kept, by its own name.
  EXPECT_EQ(Value("Printers", "Office Laser"), "0");
  EXPECT_EQ(Value("Texts", "Path"), "C:\\Suite");
  CStdString unused;
  EXPECT_FALSE(script_.FindSection("Uninstall")->GetValue("Label", unused));
  EXPECT_EQ(Value("Printers", "Moved"), "2");
  EXPECT_EQ(Value("Uninstall", "Moved"), "");
}

// Hidden items count through the item that holds them and through their dependencies.
TEST_F(ScriptTreeTest, HiddenItemsAreWrittenWhenTheirHolderIsChosen) {
  const struct {
    const char* name;
    bool manual;
    bool checkHolder;
    bool checkDependency;
    const char* value;  // "" for no key
  } cases[] = {
      {"manual, holder and dependency checked", true, true, true, "2"},
      {"not manual", false, true, true, "0"},
      {"holder unchecked", true, false, true, ""},
      {"dependency unchecked", true, true, false, ""},
  };
  for (const auto& c : cases) {
    TreeModel tree("Uninstall");
    tree.AddItem("P", "P", "", true, false, false);
    tree.AddItem("P.H", "P.H", "", true, false, false);
    tree.AddItem("P.Keep", "P.Keep", "", true, false, false);
    tree.AddItem("D", "D", "", true, false, false);
    tree.AddItemDependency(tree.FindItem("P.H", false), "D");
    tree.HideItem(tree.FindItem("P.H", false), c.manual);
    if (c.checkHolder) tree.CheckItem(tree.FindItem("P", false), true, true, false);
    if (c.checkDependency) tree.CheckItem(tree.FindItem("D", false), true, true, false);
    IniFile script;
    ScriptControl::WriteTree(script, tree, TreeModel::kRoot, "Uninstall", {}, true);
    EXPECT_EQ(std::string(script.GetValue("P", "H")), c.value) << c.name;
  }
}

// The state of a hidden item is its holder's, also when another item carries the same name.
TEST_F(ScriptTreeTest, AHiddenItemReadsTheStateOfTheItemThatHoldsIt) {
  Add("A");
  Add("A.Dup");
  Add("B");
  Add("B.Dup");
  Add("B.Dup.H");
  Add("B.Dup.Other");
  tree_.HideItem(Find("B.Dup.H"), true);
  Check("B.Dup");
  EXPECT_TRUE(ScriptControl::hasSelectedItems(tree_, "H", true));
  Write();
  EXPECT_EQ(Value("Dup", "H"), "2");
}

TEST_F(ScriptTreeTest, HasSelectedItemsEndsOnADependencyCycle) {
  Add("A");
  Add("B");
  tree_.AddItemDependency(Find("A"), "B");
  tree_.AddItemDependency(Find("B"), "A");
  EXPECT_FALSE(ScriptControl::hasSelectedItems(tree_, "A", true));
  Check("A");
  EXPECT_TRUE(ScriptControl::hasSelectedItems(tree_, "A", true));
  EXPECT_TRUE(ScriptControl::hasSelectedItems(tree_, "Unknown", true));
}

TEST_F(ScriptTreeTest, CheckTreeItemsLeavesOrIncludesDisabledItems) {
  Add("A");
  Add("A.X");
  Add("B");
  tree_.EnableItem(Find("B"), false);
  ScriptControl::checkTreeItems(tree_, TreeModel::kRoot, true, true, false);
  EXPECT_EQ(tree_.GetItemState(Find("A.X")), TreeModel::kChecked);
  EXPECT_EQ(tree_.GetItemState(Find("B")), TreeModel::kUnchecked);
  ScriptControl::checkTreeItems(tree_, TreeModel::kRoot, true, true, true);
  EXPECT_EQ(tree_.GetItemState(Find("B")), TreeModel::kChecked);
  EXPECT_FALSE(tree_.IsItemDisabled(Find("B")));
}

}  // namespace

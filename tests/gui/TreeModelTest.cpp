#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/TreeModel.h"

namespace {

using Item = TreeModel::Item;
constexpr int kUnchecked = TreeModel::kUnchecked;
constexpr int kChecked = TreeModel::kChecked;
constexpr int kPartial = TreeModel::kPartial;

// The parent P with children A, B and C (a checkable child of each: A.X).
class TreeModelTest : public ::testing::Test {
 protected:
  Item Add(const char* path, bool independent = false, bool childIndep = false) {
    return tree_.AddItem(path, path, "", true, independent, childIndep);
  }
  Item Find(const char* path) { return tree_.FindItem(path, false); }
  int State(const char* path) { return tree_.GetItemState(Find(path)); }
  TreeData& Data(const char* path) { return *tree_.GetTreeData(Find(path)); }

  TreeModel tree_{"Uninstall"};
};

// Ancestors follow their children: partly checked, checked, unchecked; "manualfullcheck" stops
// at partly checked and an "independent" parent is checked by a child but never unchecked.
TEST_F(TreeModelTest, ParentsFollowTheirChildren) {
  const struct {
    const char* name;
    int parentBits;
    std::vector<const char*> check;    // checked in order, without propagation down
    std::vector<const char*> uncheck;  // then unchecked in order
    int parentState;
  } cases[] = {
      {"one of three", 0, {"P.A"}, {}, kPartial},
      {"all three", 0, {"P.A", "P.B", "P.C"}, {}, kChecked},
      {"all three, manual full check",
       TreeData::kManualFullCheck,
       {"P.A", "P.B", "P.C"},
       {},
       kPartial},
      {"all checked then unchecked", 0, {"P.A", "P.B", "P.C"}, {"P.A", "P.B", "P.C"}, kUnchecked},
      {"independent: one child checks it", TreeData::kIndependent, {"P.B"}, {}, kChecked},
      {"independent: unchecking leaves it", TreeData::kIndependent, {"P.B"}, {"P.B"}, kChecked},
  };
  for (const auto& c : cases) {
    TreeModel tree("Uninstall");
    const Item parent = tree.AddItem("P", "P", "", true, false, false);
    for (const char* child : {"P.A", "P.B", "P.C"})
      tree.AddItem(child, child, "", true, false, false);
    tree.GetTreeData(parent)->SetAttributes(c.parentBits, false);
    for (const char* path : c.check) tree.CheckItem(tree.FindItem(path, false), true, true, false);
    for (const char* path : c.uncheck)
      tree.CheckItem(tree.FindItem(path, false), false, true, false);
    EXPECT_EQ(tree.GetItemState(parent), c.parentState) << c.name;
  }
}

TEST_F(TreeModelTest, ChildrenFollowDownUnlessChildIndependentOrDisabled) {
  Add("P");
  Add("P.A");
  Add("P.A.X");
  Add("P.B", false, true);
  Add("P.B.Y");
  Add("P.C");
  Add("P.C.Z");
  tree_.EnableItem(Find("P.C"), false);
  tree_.CheckItem(Find("P"), true, true, false);
  EXPECT_EQ(State("P.A"), kChecked);
  EXPECT_EQ(State("P.A.X"), kChecked);
  // A child-independent child is checked, its own children are left alone.
  EXPECT_EQ(State("P.B"), kChecked);
  EXPECT_EQ(State("P.B.Y"), kUnchecked);
  // A disabled child stays, its children follow all the same.
  EXPECT_EQ(State("P.C"), kUnchecked);
  EXPECT_EQ(State("P.C.Z"), kChecked);
}

TEST_F(TreeModelTest, ADependencyIsCheckedAndLockedWhileItsHolderIsChecked) {
  Add("A");
  Add("B");
  Add("B.Sub");
  tree_.AddItemDependency(Find("A"), "B");
  tree_.CheckItem(Find("A"), true, true, false);
  EXPECT_EQ(State("B"), kChecked);
  EXPECT_EQ(State("B.Sub"), kChecked);
  EXPECT_TRUE(tree_.IsItemDisabled(Find("B")));
  EXPECT_TRUE(tree_.IsItemDisabled(Find("B.Sub")));
  EXPECT_EQ(Data("B").dependencyCount, 1);

  // A locked item is left alone by a check without includeDisabled.
  tree_.CheckItem(Find("B"), false, true, false);
  EXPECT_EQ(State("B"), kChecked);

  tree_.CheckItem(Find("A"), false, true, false);
  EXPECT_EQ(Data("B").dependencyCount, 0);
  EXPECT_FALSE(tree_.IsItemDisabled(Find("B")));
  EXPECT_FALSE(tree_.IsItemDisabled(Find("B.Sub")));
  EXPECT_EQ(State("B"), kChecked);
}

// A dependency added to an item that is checked already is held at once, so unchecking the item
// later releases it to zero instead of below.
TEST_F(TreeModelTest, ADependencyAddedToACheckedItemIsCountedOnce) {
  Add("A");
  Add("B");
  tree_.CheckItem(Find("A"), true, true, false);
  tree_.AddItemDependency(Find("A"), "B");
  EXPECT_EQ(Data("B").dependencyCount, 1);
  EXPECT_TRUE(tree_.IsItemDisabled(Find("B")));
  tree_.CheckItem(Find("A"), false, true, false);
  EXPECT_EQ(Data("B").dependencyCount, 0);
  EXPECT_FALSE(tree_.IsItemDisabled(Find("B")));
  tree_.CheckItem(Find("A"), true, true, false);
  EXPECT_EQ(Data("B").dependencyCount, 1);
  EXPECT_TRUE(tree_.IsItemDisabled(Find("B")));
}

TEST_F(TreeModelTest, TogglingFollowsTheUsersClick) {
  // A partly checked child-independent item checks all its children.
  Add("P", false, true);
  Add("P.A");
  Add("P.B");
  tree_.SetItemState(Find("P"), kPartial);
  Item selected = TreeModel::kInvalid;
  EXPECT_TRUE(tree_.ToggleItem(Find("P"), selected));
  EXPECT_EQ(selected, Find("P"));
  EXPECT_EQ(State("P"), kChecked);
  EXPECT_EQ(State("P.A"), kChecked);
  EXPECT_EQ(State("P.B"), kChecked);

  // A child held by a dependency refuses the uncheck; the event is still due.
  Add("Holder");
  tree_.AddItemDependency(Find("Holder"), "A");
  tree_.CheckItem(Find("Holder"), true, true, false);
  EXPECT_TRUE(tree_.IsItemDisabled(Find("P.A")));
  EXPECT_TRUE(tree_.ToggleItem(Find("P"), selected));
  EXPECT_EQ(selected, TreeModel::kInvalid);
  EXPECT_EQ(State("P"), kChecked);

  // The space key on a disabled item changes its children only.
  Add("Q");
  Add("Q.A");
  tree_.EnableItem(Find("Q"), false);
  EXPECT_TRUE(tree_.ToggleItem(Find("Q"), selected));
  EXPECT_EQ(State("Q"), kUnchecked);
  EXPECT_EQ(State("Q.A"), kChecked);

  // No state, no toggle.
  const Item plain = tree_.AddItem("Plain", "Plain", "", false, false, false);
  EXPECT_FALSE(tree_.ToggleItem(plain, selected));
  EXPECT_EQ(tree_.GetItemState(plain), TreeModel::kNoState);
}

TEST_F(TreeModelTest, NumberedPathsTakeTheNextAndFindTheLastIndex) {
  Add("Printers");
  for (int i = 0; i < 3; ++i) Add("Printers.Printer#");
  EXPECT_EQ(Data("Printers.Printer2").path, "Printers.Printer2");
  const Item fourth = Add("Printers.Printer#");
  EXPECT_EQ(tree_.GetTreeData(fourth)->name, "Printer3");
  EXPECT_EQ(Find("printers.printer#"), fourth);
  EXPECT_EQ(tree_.GetItemPath(fourth), "Printers.Printer3");
  EXPECT_EQ(Find("Printers.Missing"), TreeModel::kInvalid);
  EXPECT_EQ(Add("Missing.Child"), TreeModel::kInvalid);
}

TEST_F(TreeModelTest, LabelsWithAFormatKeepTheirText) {
  const Item item = tree_.AddItem("A", "Drive %s free", "", true, false, false);
  EXPECT_EQ(tree_.GetLabel(item), "Drive  free");
  tree_.SetItemText(item, "C:");
  EXPECT_EQ(tree_.GetLabel(item), "Drive C: free");
  EXPECT_EQ(tree_.GetTreeData(item)->text, "C:");
  const Item plain = Add("B");
  tree_.SetItemText(plain, "Bee");
  EXPECT_EQ(tree_.GetLabel(plain), "Bee");
  EXPECT_EQ(tree_.GetTreeData(plain)->text, "");
}

TEST_F(TreeModelTest, AnExistingPathGetsAChildOfTheSameName) {
  Add("A");
  const Item first = Add("A.B");
  const Item second = Add("A.B");
  EXPECT_EQ(tree_.GetParent(second), first);
  EXPECT_EQ(tree_.GetTreeData(second)->path, "A.B");
  EXPECT_EQ(tree_.GetTreeData(second)->level, 3);
}

// A path names the first item, depth first, whose names from the top join to it without regard
// to case: an item of the same name elsewhere in the tree is not it.
TEST_F(TreeModelTest, APathFindsItsItemAndNoNamesake) {
  for (const char* path : {"P", "P.A"}) Add(path);
  const Item pax = Add("P.A.X");
  const Item pb = Add("P.B");
  Add("Q");
  const Item qa = Add("Q.A");
  const Item qay = Add("Q.A.Y");
  for (Item item : {pax, pb, qa, qay}) ASSERT_NE(item, TreeModel::kInvalid);
  const struct {
    const char* path;
    Item found;
  } cases[] = {
      {"p.a.x", pax},
      {"P.B", pb},
      {"q.a", qa},
      {"Q.A.y", qay},
      {"Q.A.X", TreeModel::kInvalid},
      {"P.X", TreeModel::kInvalid},
      {"A", TreeModel::kInvalid},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.path), c.found) << c.path;

  // A deleted item is found no more; one added again in its place is.
  tree_.DeleteItem(pb);
  EXPECT_EQ(Find("P.B"), TreeModel::kInvalid);
  const Item again = Add("P.B");
  EXPECT_EQ(tree_.GetParent(again), Find("P"));
  EXPECT_EQ(Find("p.b"), again);
}

TEST_F(TreeModelTest, HiddenItemsMoveIntoTheirParentsData) {
  Add("P");
  Add("P.A");
  Add("P.A.X");
  tree_.HideItem(Find("P.A"), true);
  EXPECT_EQ(Find("P.A"), TreeModel::kInvalid);
  ASSERT_EQ(Data("P").hiddenChildren.size(), 1u);
  const TreeData& hidden = *Data("P").hiddenChildren[0];
  EXPECT_EQ(hidden.name, "A");
  EXPECT_EQ(hidden.attributes,
            TreeData::kCheckable | TreeData::kHidden | TreeData::kManualFullCheck);
  ASSERT_EQ(hidden.hiddenChildren.size(), 1u);
  EXPECT_EQ(hidden.hiddenChildren[0]->name, "X");

  Item holder = TreeModel::kRoot;
  Item found = 0;
  EXPECT_EQ(tree_.findTreeData(holder, "A", found), &hidden);
  EXPECT_EQ(found, TreeModel::kInvalid);
  EXPECT_EQ(holder, Find("P"));
}

// A move takes the item's data and its check state with it; with keepPath the old path and the
// old parent's name stay for the writer.
TEST_F(TreeModelTest, MovedItemsKeepTheirStateAndData) {
  Add("A");
  Add("A.Item");
  Add("A.Item.Sub");
  Add("B");
  Add("Dep");
  tree_.AddItemDependency(Find("A.Item"), "Dep");
  tree_.CheckItem(Find("A.Item"), true, true, false);
  const Item moved = tree_.MoveItem(Find("A.Item"), Find("B"), true);
  ASSERT_NE(moved, TreeModel::kInvalid);
  EXPECT_EQ(Find("A.Item"), moved);  // by its kept path
  EXPECT_EQ(tree_.GetParent(moved), Find("B"));
  EXPECT_EQ(tree_.GetItemState(moved), kChecked);
  EXPECT_EQ(State("B.Item.Sub"), kChecked);
  const TreeData& data = *tree_.GetTreeData(moved);
  EXPECT_EQ(data.path, "A.Item");
  EXPECT_EQ(data.virtualParent, "A");
  EXPECT_EQ(data.dependencies, std::vector<CStdString>{"Dep"});
  EXPECT_EQ(tree_.GetChildren(Find("A")).size(), 0u);

  // Unchecking the moved item releases the hold it took before the move.
  tree_.CheckItem(moved, false, true, false);
  EXPECT_EQ(Data("Dep").dependencyCount, 0);
  EXPECT_FALSE(tree_.IsItemDisabled(Find("Dep")));
}

}  // namespace

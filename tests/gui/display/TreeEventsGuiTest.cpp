#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>

#include "TreeClicks.h"
#include "WindowFixture.h"
#include "gui/Tree.h"
#include "gui/WindowRegistry.h"
#include "gui/Windows.h"

namespace {

using namespace winsim::testing;
using Item = TreeModel::Item;

// Records each control event's section with the tree's value at the moment the section runs.
class ValueRecorder : public SectionRecorder {
 public:
  bool ParseSection(const CStdString& section) override {
    const size_t before = sections.size();
    SectionRecorder::ParseSection(section);
    if (sections.size() != before)
      values.push_back(WindowRegistry::GetValue(WindowRegistry::GetId("Items")));
    return true;
  }
  std::vector<std::string> values;
};

// A page with a check tree; its items are added by the test as a script would.
class TreeEventsGuiTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    SetWindowScript(&script_);
    ASSERT_NE(dynamic_cast<ChildWindow*>(
                  MakePage("  <Tree ID=\"Items\" ROOTNAME=\"Uninstall\">\n"
                           "   <SIZE>280,180</SIZE>\n"
                           "   <STYLE>TR_HAS_BUTTONS|TR_LINES_AT_ROOT|TR_HIDE_ROOT</STYLE>\n"
                           "  </Tree>\n")),
              nullptr);
    tree_ = dynamic_cast<Tree*>(WindowRegistry::GetWindowByName("Items"));
    ASSERT_NE(tree_, nullptr);
    TreeModel& model = tree_->Model();
    printers_ = model.AddItem("Printers", "Printers", "", true, false, false);
    laser_ = model.AddItem("Printers.Laser", "Laser", "", true, false, false);
    fonts_ = model.AddItem("Fonts", "Fonts", "", true, false, false);
    tree_->ExpandAll();
    frame_->Show();
    Settle();
    script_.sections.clear();
  }

  void ClickItem(Item item, bool onCheckBox) {
    ClickTreeItem(*tree_, item, onCheckBox);
    Settle();
  }
  // One button event of the pointer at a place in the tree.
  void Button(wxEventType type, const wxPoint& at) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(tree_);
    tree_->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  // A key coming up in the tree, where its keys act.
  void KeyUp(int code) {
    wxKeyEvent event(wxEVT_KEY_UP);
    event.m_keyCode = code;
    event.SetEventObject(tree_);
    tree_->GetEventHandler()->ProcessEvent(event);
    Settle();
  }

  ValueRecorder script_;
  Tree* tree_ = nullptr;
  Item printers_ = TreeModel::kInvalid;
  Item laser_ = TreeModel::kInvalid;
  Item fonts_ = TreeModel::kInvalid;
};

// A new selection runs "TreeChanging" with the old value (the new one when there was none) and
// "TreeChange" with the new one; the same item again, in any case, runs nothing.
TEST_F(TreeEventsGuiTest, SelectingAnItemRunsTheSelectionSectionsWithTheValueStoredFirst) {
  ClickItem(laser_, false);
  EXPECT_EQ(tree_->GetSelection(), tree_->ToId(laser_));
  EXPECT_EQ(script_.sections,
            (std::vector<std::string>{"Page.Items.TreeChanging", "Page.Items.TreeChange"}));
  EXPECT_EQ(script_.values, (std::vector<std::string>{"Printers.Laser", "Printers.Laser"}));

  script_.sections.clear();
  script_.values.clear();
  ClickItem(fonts_, false);
  EXPECT_EQ(script_.sections,
            (std::vector<std::string>{"Page.Items.TreeChanging", "Page.Items.TreeChange"}));
  EXPECT_EQ(script_.values, (std::vector<std::string>{"Printers.Laser", "Fonts"}));

  script_.sections.clear();
  WindowRegistry::SetValue(tree_->GetId(), "printers");
  ClickItem(printers_, false);
  EXPECT_EQ(tree_->GetSelection(), tree_->ToId(printers_));
  EXPECT_TRUE(script_.sections.empty());
  EXPECT_EQ(WindowRegistry::GetValue(tree_->GetId()), "printers");
}

// A click on the check box toggles the item and runs "TreeChecked" once the click is handled.
TEST_F(TreeEventsGuiTest, ClickingACheckBoxRunsTheCheckedSection) {
  ClickItem(fonts_, true);
  EXPECT_EQ(tree_->Model().GetItemState(fonts_), TreeModel::kChecked);
  EXPECT_EQ(script_.sections.back(), "Page.Items.TreeChecked");
  EXPECT_EQ(std::count(script_.sections.begin(), script_.sections.end(), "Page.Items.TreeChecked"),
            1);
}

// A click on the box of an item that another holds (greyed) selects it, so that the page can
// describe it, and leaves its box as it is.
TEST_F(TreeEventsGuiTest, AClickOnAGreyedBoxSelectsTheItemAndKeepsItsBox) {
  TreeModel& model = tree_->Model();
  model.AddItemDependency(printers_, "Fonts");
  model.CheckItem(printers_, true, true, false);
  ASSERT_TRUE(model.IsItemDisabled(fonts_));
  ASSERT_EQ(model.GetItemState(fonts_), TreeModel::kChecked);
  script_.sections.clear();

  ClickItem(fonts_, true);
  EXPECT_EQ(tree_->GetSelection(), tree_->ToId(fonts_));
  EXPECT_EQ(model.GetItemState(fonts_), TreeModel::kChecked);
  EXPECT_TRUE(model.IsItemDisabled(fonts_));
  EXPECT_EQ(script_.sections,
            (std::vector<std::string>{"Page.Items.TreeChanging", "Page.Items.TreeChange"}));
  EXPECT_EQ(WindowRegistry::GetValue(tree_->GetId()), "Fonts");
}

// A press on one item and a release on another's box is no click: neither item changes, and a
// release that follows on the pressed item's box is none either, since the press is forgotten.
TEST_F(TreeEventsGuiTest, APressOnOneItemAndAReleaseOnAnothersBoxTogglesNothing) {
  wxRect printers;
  ASSERT_TRUE(tree_->GetBoundingRect(tree_->ToId(printers_), printers, true));
  const wxPoint fontsBox = CheckBoxMiddle(*tree_, fonts_);
  const wxPoint printersBox = CheckBoxMiddle(*tree_, printers_);
  ASSERT_GE(fontsBox.x, 0);
  ASSERT_GE(printersBox.x, 0);

  Button(wxEVT_LEFT_DOWN, printers.GetPosition() + wxPoint(printers.width / 2, 2));
  Button(wxEVT_LEFT_UP, fontsBox);
  EXPECT_EQ(tree_->Model().GetItemState(fonts_), TreeModel::kUnchecked);
  Button(wxEVT_LEFT_UP, printersBox);
  EXPECT_EQ(tree_->Model().GetItemState(printers_), TreeModel::kUnchecked);
  EXPECT_EQ(std::count(script_.sections.begin(), script_.sections.end(), "Page.Items.TreeChecked"),
            0);

  // The same press and release on one box is a click.
  Button(wxEVT_LEFT_DOWN, fontsBox);
  Button(wxEVT_LEFT_UP, fontsBox);
  EXPECT_EQ(tree_->Model().GetItemState(fonts_), TreeModel::kChecked);
}

// Left selects the parent of a child item and collapses an expanded one; on a top-level item
// that shows no children it stays, never reaching the hidden root.
TEST_F(TreeEventsGuiTest, LeftClimbsToTheParentButNeverToTheHiddenRoot) {
  const struct {
    const char* name;
    Item selected;
    bool expandedBefore;
    Item selectedAfter;
    bool expandedAfter;
  } cases[] = {
      {"child", laser_, true, printers_, true},
      {"expanded top-level item", printers_, true, printers_, false},
      {"collapsed top-level item", printers_, false, printers_, false},
      {"top-level item without children", fonts_, true, fonts_, true},
  };
  for (const auto& step : cases) {
    SCOPED_TRACE(step.name);
    const wxTreeItemId printers = tree_->ToId(printers_);
    if (step.expandedBefore)
      tree_->Expand(printers);
    else
      tree_->Collapse(printers);
    tree_->SelectItem(tree_->ToId(step.selected));
    Settle();
    KeyUp(WXK_LEFT);
    EXPECT_EQ(tree_->GetSelection(), tree_->ToId(step.selectedAfter));
    EXPECT_EQ(tree_->IsExpanded(printers), step.expandedAfter);
  }
}

// Laid out right to left the tree still finds its boxes by the toolkit's hit test (the toolkit
// hands the mouse's place over mirrored, as it mirrors the drawing), and a click on one toggles
// that item.
TEST_F(TreeEventsGuiTest, RightToLeftAClickOnTheBoxTogglesIt) {
  tree_->SetLayoutDirection(wxLayout_RightToLeft);
  tree_->Refresh();
  Settle();
  ClickItem(fonts_, true);
  EXPECT_EQ(tree_->Model().GetItemState(fonts_), TreeModel::kChecked);
}

}  // namespace

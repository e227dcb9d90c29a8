/*
 * Drives a tree control and the model behind it inside a real wx frame. Changes go in through the
 * model or through toggleItem, and the tests read back what the control then shows, moving between
 * the two sides with ToId and ToItem. Checked events are queued, reach the handler bound on the
 * parent panel once Dispatch runs, and end up in checkedEvents_.
 */
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "gui/ControlData.h"
#include "gui/Tree.h"

namespace {

using Item = TreeModel::Item;

class TreeGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
    parent_ = new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
    data_.rootName = "Uninstall";
    tree_ = new Tree(parent_, 4711, wxPoint(0, 0), wxSize(280, 180),
                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, &data_);
    parent_->Bind(wxEventTypeTag<wxCommandEvent>(Tree::kTreeCheckedEvent),
                  [this](wxCommandEvent& event) { checkedEvents_.push_back(event.GetId()); });
  }
  void TearDown() override {
    // Destroying a top-level window only schedules its deletion, and idle processing carries it
    // out. The panel and the tree go with the frame as its children, so nothing here deletes them.
    frame_->Destroy();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
  }
  void Dispatch() { wxTheApp->ProcessPendingEvents(); }

  TreeControlData data_;
  wxFrame* frame_ = nullptr;
  wxPanel* parent_ = nullptr;
  Tree* tree_ = nullptr;
  std::vector<int> checkedEvents_;
};

// The control shows the model: labels, state images, grey text and deletions.
TEST_F(TreeGuiTest, TheControlMirrorsTheModel) {
  TreeModel& model = tree_->Model();
  const Item parent = model.AddItem("P", "Parent", "", true, false, false);
  const Item child = model.AddItem("P.C", "Child %s", "", true, false, false);
  const Item plain = model.AddItem("Note", "Note", "", false, false, false);
  const wxTreeItemId childId = tree_->ToId(child);
  ASSERT_TRUE(childId.IsOk());
  EXPECT_EQ(tree_->GetItemParent(childId), tree_->ToId(parent));
  EXPECT_EQ(tree_->ToItem(childId), child);
  // The item has no text for its %s yet, which leaves the blank after "Child"; SetItemText below
  // fills the same gap with "one".
  EXPECT_EQ(tree_->GetItemText(childId), "Child ");
  EXPECT_EQ(tree_->GetItemState(childId), TreeModel::kUnchecked);
  EXPECT_EQ(tree_->GetItemState(tree_->ToId(plain)), wxTREE_ITEMSTATE_NONE);

  model.CheckItem(child, true, true, false);
  EXPECT_EQ(tree_->GetItemState(childId), TreeModel::kChecked);
  EXPECT_EQ(tree_->GetItemState(tree_->ToId(parent)), TreeModel::kChecked);
  model.SetItemText(child, "one");
  EXPECT_EQ(tree_->GetItemText(childId), "Child one");
  model.SetItemState(child, TreeModel::kUnavailable);
  EXPECT_EQ(tree_->GetItemTextColour(childId), wxColour(0x80, 0x80, 0x80));

  // Hiding the parent takes its child out as well, which leaves Note as the one item under the
  // root.
  model.HideItem(parent, true);
  EXPECT_FALSE(tree_->ToId(parent).IsOk());
  EXPECT_FALSE(tree_->ToId(child).IsOk());
  EXPECT_EQ(tree_->GetChildrenCount(tree_->GetRootItem(), false), 1u);
}

// A toggle posts the TreeChecked event with the tree's id, also when unchecking is refused.
TEST_F(TreeGuiTest, TogglingPostsTheCheckedEventToTheParent) {
  TreeModel& model = tree_->Model();
  const Item item = model.AddItem("A", "A", "", true, false, false);
  model.AddItem("A.Held", "Held", "", true, false, false);
  const Item holder = model.AddItem("B", "B", "", true, false, false);
  tree_->toggleItem(item);
  EXPECT_EQ(tree_->GetItemState(tree_->ToId(item)), TreeModel::kChecked);
  EXPECT_EQ(tree_->GetSelection(), tree_->ToId(item));
  // B depends on Held, which sits below A, so with B checked the second toggle cannot uncheck A.
  model.AddItemDependency(holder, "Held");
  model.CheckItem(holder, true, true, false);
  tree_->toggleItem(item);
  EXPECT_EQ(tree_->GetItemState(tree_->ToId(item)), TreeModel::kChecked);
  const Item plain = model.AddItem("Note", "Note", "", false, false, false);
  tree_->toggleItem(plain);
  // Three toggles have run but nothing is delivered before Dispatch. Only two ids follow, because
  // toggling the plain item posts none.
  EXPECT_TRUE(checkedEvents_.empty());
  Dispatch();
  EXPECT_EQ(checkedEvents_, (std::vector<int>{4711, 4711}));
}

}  // namespace

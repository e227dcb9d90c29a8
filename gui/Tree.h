// The check tree control: shows a TreeModel in the toolkit's tree with check-state images and
// turns the user's clicks and keys into the model's toggles.
#pragma once

#include <vector>

#include <wx/treectrl.h>

#include "TreeModel.h"
#include "WindowEvents.h"

class TreeControlData;

class Tree : public wxTreeCtrl, private TreeModel::Listener {
 public:
  // The command event posted to the parent whenever the user toggles a check box.
  static constexpr int kTreeCheckedEvent = kTreeCheckedEventNumber;
  static constexpr int kStateImageSize = 16;

  Tree(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
       const TreeControlData* data);
  ~Tree() override;

  TreeModel& Model() { return model_; }
  const TreeModel& Model() const { return model_; }
  wxTreeItemId ToId(TreeModel::Item item) const;
  TreeModel::Item ToItem(const wxTreeItemId& id) const;

  // The user's toggle of the item's check box (click or space key).
  void toggleItem(TreeModel::Item item);

 private:
  void createStateImages();
  void OnItemAdded(TreeModel::Item parent, TreeModel::Item item) override;
  void OnItemDeleted(TreeModel::Item item) override;
  void OnItemChanged(TreeModel::Item item) override;
  void forget(TreeModel::Item item);

  void onLeftDown(wxMouseEvent& event);
  void onLeftUp(wxMouseEvent& event);
  void onLeave(wxMouseEvent& event);
  void onRightDown(wxMouseEvent& event);
  void onKeyDown(wxKeyEvent& event);
  void onKeyUp(wxKeyEvent& event);
  TreeModel::Item itemAt(const wxPoint& point) const;
  void selectByKey(int key, const wxTreeItemId& selected);

  TreeModel model_;
  // Toolkit ids by model item.
  std::vector<wxTreeItemId> ids_;
  TreeModel::Item remembered_ = TreeModel::kInvalid;

  wxDECLARE_EVENT_TABLE();
};

// The pointer pressed and released over an item of a check tree, as a user clicks it.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>

#include "gui/Tree.h"

namespace winsim::testing {

// A click on the item's label, or on its check box (the column the tree keeps for it).
inline void ClickTreeItem(Tree& tree, TreeModel::Item item, bool onCheckBox) {
  wxRect rect;
  ASSERT_TRUE(tree.GetBoundingRect(tree.ToId(item), rect, true));
  int level = tree.Model().GetItemLevel(item);
  if (!tree.HasFlag(wxTR_LINES_AT_ROOT)) level -= 1;
  const int boxMiddle = static_cast<int>(tree.GetIndent()) * level + Tree::kStateImageSize / 2;
  const wxPoint at = onCheckBox ? wxPoint(boxMiddle, rect.y + Tree::kStateImageSize / 2)
                                : wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(&tree);
    tree.GetEventHandler()->ProcessEvent(event);
  }
  while (wxTheApp->Pending()) wxTheApp->Dispatch();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace winsim::testing

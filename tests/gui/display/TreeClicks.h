// The pointer pressed and released over an item of a check tree, as a user clicks it.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>

#include "gui/Tree.h"

namespace winsim::testing {

// The middle of the place where the toolkit drew the item's check box, found by its hit test
// along the item's row; (-1, -1) when it drew none.
inline wxPoint CheckBoxMiddle(Tree& tree, TreeModel::Item item) {
  wxRect rect;
  if (!tree.GetBoundingRect(tree.ToId(item), rect)) return wxPoint(-1, -1);
  const int y = rect.y + rect.height / 2;
  int first = -1;
  int last = -1;
  for (int x = 0; x < tree.GetClientSize().GetWidth(); ++x) {
    int flags = 0;
    if (tree.HitTest(wxPoint(x, y), flags) != tree.ToId(item)) continue;
    if (!(flags & wxTREE_HITTEST_ONITEMSTATEICON)) continue;
    if (first < 0) first = x;
    last = x;
  }
  return first < 0 ? wxPoint(-1, -1) : wxPoint((first + last) / 2, y);
}

// A click on the item's label, or on its check box (where the toolkit drew it).
inline void ClickTreeItem(Tree& tree, TreeModel::Item item, bool onCheckBox) {
  wxRect rect;
  ASSERT_TRUE(tree.GetBoundingRect(tree.ToId(item), rect, true));
  const wxPoint at = onCheckBox ? CheckBoxMiddle(tree, item)
                                : wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
  ASSERT_GE(at.x, 0);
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

#include "Tree.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/imaglist.h>

#include "ControlData.h"
#include "TextControls.h"
#include "WindowRegistry.h"

namespace {

using Item = TreeModel::Item;

// Leads from a toolkit item back to the model.
class ItemLink : public wxTreeItemData {
 public:
  explicit ItemLink(Item linked) : item(linked) {}
  Item item;
};

constexpr int kHideRoot = wxTR_HIDE_ROOT;

void SetPixel(wxImage& image, int x, int y, const wxColour& colour) {
  image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
}

// One 16 by 16 state image: the box at (2, 2), with a tick, a ground colour or a dotted ground.
wxBitmap StateImage(bool tick, const wxColour& ground, bool dotted) {
  wxImage image(Tree::kStateImageSize, Tree::kStateImageSize);
  image.SetRGB(wxRect(0, 0, Tree::kStateImageSize, Tree::kStateImageSize), 255, 0, 0);
  const wxColour grey(0x80, 0x80, 0x80);
  const wxColour dark(0x40, 0x40, 0x40);
  const wxColour light(0xD4, 0xD0, 0xC8);
  image.SetRGB(wxRect(2, 2, 12, 12), ground.Red(), ground.Green(), ground.Blue());
  for (int i = 0; i < 12; ++i) {
    SetPixel(image, 2 + i, 2, grey);
    SetPixel(image, 2, 2 + i, grey);
    SetPixel(image, 13, 2 + i, light);
    SetPixel(image, 2 + i, 13, light);
  }
  for (int i = 1; i < 11; ++i) {
    SetPixel(image, 2 + i, 3, dark);
    SetPixel(image, 3, 2 + i, dark);
  }
  if (dotted)
    for (int y = 4; y < 13; y += 2)
      for (int x = 4; x < 13; x += 2) SetPixel(image, x, y, grey);
  if (tick) {
    // Two pixels thick: from (5, 7) down to (7, 9), then up to (11, 5).
    for (int i = 0; i <= 2; ++i)
      for (int t = 0; t < 2; ++t) SetPixel(image, 5 + i, 7 + i + t, *wxBLACK);
    for (int i = 0; i <= 4; ++i)
      for (int t = 0; t < 2; ++t) SetPixel(image, 7 + i, 9 - i + t, *wxBLACK);
  }
  return wxBitmap(image);
}

CStdString RootName(const TreeControlData* data) {
  return data ? data->rootName : CStdString();
}

}  // namespace

wxBEGIN_EVENT_TABLE(Tree, wxTreeCtrl) EVT_LEFT_DOWN(Tree::onLeftDown) EVT_LEFT_UP(Tree::onLeftUp)
    EVT_LEAVE_WINDOW(Tree::onLeave) EVT_RIGHT_DOWN(Tree::onRightDown)
        EVT_RIGHT_DCLICK(Tree::onRightDown) EVT_KEY_DOWN(Tree::onKeyDown) EVT_KEY_UP(Tree::onKeyUp)
            wxEND_EVENT_TABLE()

                Tree::Tree(wxWindow* parent, wxWindowID id, const wxPoint& position,
                           const wxSize& size, long style, const TreeControlData* data)
    : wxTreeCtrl(parent, id, position, size, style, wxDefaultValidator, "treeCtrl"),
      model_(RootName(data)) {
  createStateImages();
  const wxTreeItemId root =
      AddRoot(model_.GetRootName().ToWxString(), -1, -1, new ItemLink(TreeModel::kRoot));
  SetItemTextColour(root, *wxBLACK);
  ids_.push_back(root);
  model_.SetListener(this);
}

Tree::~Tree() {
  model_.SetListener(nullptr);
}

void Tree::createStateImages() {
  auto* images = new wxImageList(kStateImageSize, kStateImageSize, true, 5);
  const wxColour red(255, 0, 0);
  images->Add(StateImage(false, *wxWHITE, false), red);
  images->Add(StateImage(false, *wxWHITE, false), red);
  images->Add(StateImage(true, *wxWHITE, false), red);
  images->Add(StateImage(true, wxColour(0xC0, 0xC0, 0xC0), false), red);
  images->Add(StateImage(false, *wxWHITE, true), red);
  AssignStateImageList(images);
}

wxTreeItemId Tree::ToId(Item item) const {
  if (item < 0 || item >= static_cast<Item>(ids_.size())) return wxTreeItemId();
  return ids_[static_cast<size_t>(item)];
}

Item Tree::ToItem(const wxTreeItemId& id) const {
  if (!id.IsOk()) return TreeModel::kInvalid;
  auto* link = dynamic_cast<ItemLink*>(GetItemData(id));
  return link ? link->item : TreeModel::kInvalid;
}

void Tree::OnItemAdded(Item parent, Item item) {
  const wxTreeItemId parentId = ToId(parent);
  if (!parentId.IsOk()) return;
  const wxTreeItemId id =
      AppendItem(parentId, ShownText(model_.GetLabel(item)), -1, -1, new ItemLink(item));
  SetItemTextColour(id, *wxBLACK);
  if (ids_.size() <= static_cast<size_t>(item)) ids_.resize(static_cast<size_t>(item) + 1);
  ids_[static_cast<size_t>(item)] = id;
}

void Tree::forget(Item item) {
  if (item == remembered_) remembered_ = TreeModel::kInvalid;
  for (Item child : model_.GetChildren(item)) forget(child);
  if (item < static_cast<Item>(ids_.size())) ids_[static_cast<size_t>(item)] = wxTreeItemId();
}

void Tree::OnItemDeleted(Item item) {
  const wxTreeItemId id = ToId(item);
  forget(item);
  if (id.IsOk()) Delete(id);
}

void Tree::OnItemChanged(Item item) {
  const wxTreeItemId id = ToId(item);
  if (!id.IsOk()) return;
  // The toolkit measures an item again each time its text or its state image is set, and a
  // change of one item tells its parents too, mostly unchanged: only what changed is set, so
  // that filling a tree of many items measures each item a few times, not once per sibling.
  const wxString text = ShownText(model_.GetLabel(item));
  if (GetItemText(id) != text) wxTreeCtrl::SetItemText(id, text);
  const int state = model_.GetItemState(item);
  if (state != TreeModel::kNoState && !(item == TreeModel::kRoot && HasFlag(kHideRoot)) &&
      wxTreeCtrl::GetItemState(id) != state)
    wxTreeCtrl::SetItemState(id, state);
  SetItemTextColour(id, model_.IsGrey(item) ? wxColour(0x80, 0x80, 0x80) : *wxBLACK);
}

void Tree::toggleItem(Item item) {
  Item selected = TreeModel::kInvalid;
  if (!model_.ToggleItem(item, selected)) return;
  if (selected != TreeModel::kInvalid) SelectItem(ToId(selected));
  if (wxWindow* parent = GetParent()) {
    wxCommandEvent checked(kTreeCheckedEvent, GetId());
    wxPostEvent(parent, checked);
  }
}

Item Tree::itemAt(const wxPoint& point) const {
  int flags = 0;
  return ToItem(const_cast<Tree*>(this)->HitTest(point, flags));
}

void Tree::onLeftDown(wxMouseEvent& event) {
  // The toolkit's own press handling does not run, so the click's focus is given here.
  SetFocus();
  remembered_ = itemAt(event.GetPosition());
}

void Tree::onLeftUp(wxMouseEvent& event) {
  int where = 0;
  const wxTreeItemId id = HitTest(event.GetPosition(), where);
  const Item item = ToItem(id);
  if (item == TreeModel::kInvalid || item != remembered_) {
    remembered_ = TreeModel::kInvalid;
    return;
  }
  // The toolkit says where it drew the item's parts, in either reading direction.
  if (where & wxTREE_HITTEST_ONITEMSTATEICON) {
    // A greyed box stays as it is; the click still selects its item, whose description is the
    // place that can say why it is greyed.
    if (model_.HasAttribute(item, TreeData::kCheckable) && !model_.IsGrey(item))
      toggleItem(item);
    else
      SelectItem(id);
  } else if (where & wxTREE_HITTEST_ONITEMBUTTON) {
    if (ItemHasChildren(id)) {
      if (IsExpanded(id))
        Collapse(id);
      else
        Expand(id);
    }
  } else {
    SelectItem(id);
  }
  remembered_ = item;
}

void Tree::onLeave(wxMouseEvent& event) {
  remembered_ = TreeModel::kInvalid;
  event.Skip();
}

void Tree::onRightDown(wxMouseEvent& event) {
  if (itemAt(event.GetPosition()) != TreeModel::kInvalid) return;
  const Item item = model_.FindItem(WindowRegistry::GetValue(GetId()), false);
  if (item != TreeModel::kInvalid) SelectItem(ToId(item));
  event.Skip();
}

void Tree::onKeyDown(wxKeyEvent& event) {
  // Tab goes on to the toolkit, which moves the focus; the other keys act when they come up,
  // never through the control's own handling.
  if (event.GetKeyCode() == WXK_TAB) event.Skip();
}

void Tree::onKeyUp(wxKeyEvent& event) {
  const wxTreeItemId selected = GetSelection();
  if (!selected.IsOk()) return;
  if (event.GetKeyCode() == WXK_SPACE) {
    toggleItem(ToItem(selected));
    return;
  }
  selectByKey(event.GetKeyCode(), selected);
}

void Tree::selectByKey(int key, const wxTreeItemId& selected) {
  wxTreeItemId next;
  switch (key) {
    case WXK_UP:
      next = GetPrevVisible(selected);
      break;
    case WXK_DOWN:
      next = GetNextVisible(selected);
      break;
    case WXK_RIGHT:
      if (ItemHasChildren(selected) && !IsExpanded(selected))
        Expand(selected);
      else if (IsExpanded(selected)) {
        wxTreeItemIdValue cookie;
        next = GetFirstChild(selected, cookie);
      }
      break;
    case WXK_LEFT:
      if (ItemHasChildren(selected) && IsExpanded(selected))
        Collapse(selected);
      else if (model_.GetItemLevel(ToItem(selected)) > 1)
        next = GetItemParent(selected);
      break;
    default:
      break;
  }
  if (next.IsOk()) SelectItem(next);
}

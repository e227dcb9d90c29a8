/*
 * Carries out script actions on a check tree, which the first argument names. Each action gets the
 * tree through namedTree; where an item is concerned, it is found by its path in the tree's model.
 * Checks, texts and structure are changed in the model, selection and expansion in the control
 * itself. Each action returns true whatever happens, so bad arguments or a missing item never end
 * the run.
 */
#include "ScriptTreeActions.h"

#include <wx/treectrl.h>

#include "ScriptControl.h"
#include "ScriptTree.h"
#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "common/StringTokenizer.h"
#include "gui/Tree.h"
#include "gui/WindowRegistry.h"

namespace ScriptControl {
namespace TreeActions {
namespace {

using Item = TreeModel::Item;

// The tree named by the first argument when the count is within bounds; null otherwise.
Tree* namedTree(const Arguments& arguments, size_t least, size_t most) {
  if (arguments.size() < least || arguments.size() > most) return nullptr;
  return dynamic_cast<Tree*>(WindowRegistry::GetWindowByName(arguments[0]));
}

Item findItem(Tree* tree, const CStdString& path) {
  return tree->Model().FindItem(path, false);
}

}  // namespace

bool AddTreeItem(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 4, 10);
  if (!tree) return true;
  const size_t count = arguments.size();
  // A keyword works only in its own place: "expand" is read as the ninth argument and does nothing
  // earlier, so the places before it must be filled to reach it.
  const bool independent = count >= 6 && isKeyword(arguments[5], "independent");
  const bool childIndep = count >= 7 && isKeyword(arguments[6], "childIndep");
  const bool checkable = !(count >= 8 && isKeyword(arguments[7], "noImage"));
  const bool expand = count >= 9 && isKeyword(arguments[8], "expand");
  CStdString label;
  if (!resolveString(arguments[2], label)) {
    GetDebugLog() << "ScriptControl::RunScript:AddTreeItem: Unable to resolve script string : "
                  << arguments[2] << std::endl;
    return true;
  }
  TreeModel& model = tree->Model();
  const Item item = model.AddItem(arguments[1], ResolveText(label), arguments[3], checkable,
                                  independent, childIndep);
  // It is the parent that gets expanded, so that the new item comes into view.
  if (expand && item != TreeModel::kInvalid) tree->Expand(tree->ToId(model.GetParent(item)));
  return true;
}

bool ChangeTreeWindow(wxWindow* window, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 1, 1);
  if (!tree) return true;
  const TreeData* data = tree->Model().GetTreeData(tree->ToItem(tree->GetSelection()));
  if (!data) return true;
  // The item's extra text holds the window and the target: "Details;Right" splits at 7 into the
  // window "Details" and the target "Right".
  const int separator = data->extra.Find(';');
  if (separator < 0) return true;
  ChangeWindow(window, data->extra.Left(separator), data->extra.Mid(separator + 1), false);
  return true;
}

bool SaveTree(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 1, 1);
  if (!tree) return true;
  const wxTreeItemId selected = tree->GetSelection();
  if (!selected.IsOk()) return true;
  // The value is emptied before the reselection, so the handlers it triggers start from an empty
  // value.
  WindowRegistry::SetValue(tree->GetId(), "");
  // Selecting the selected item again runs its selection events again.
  tree->UnselectAll();
  tree->SelectItem(selected);
  return true;
}

bool SetTreeItemText(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 2, 3);
  if (!tree) return true;
  const CStdString path = resolved(arguments[1]);
  const Item item = findItem(tree, path);
  if (item == TreeModel::kInvalid) return true;
  // Without a text argument the path itself becomes a reference: "Setup.Audio" gives
  // "@Setup.Audio", which is then resolved like a given text.
  const CStdString text = arguments.size() == 2 ? "@" + path : arguments[2];
  tree->Model().SetItemText(item, ResolveText(resolved(text)));
  return true;
}

bool DeleteTreeItem(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 2, 2);
  if (tree) tree->Model().DeleteItem(findItem(tree, arguments[1]));
  return true;
}

bool EnableTreeItem(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 3, 4);
  if (!tree) return true;
  TreeModel& model = tree->Model();
  const Item item = findItem(tree, arguments[1]);
  if (item == TreeModel::kInvalid) return true;
  // Enabling comes first, since the check below is made without including disabled items. Any word
  // but "true" disables the item.
  model.EnableItem(item, isKeyword(arguments[2], "true"));
  if (arguments.size() < 4) return true;
  // The word "available" only lifts the unavailable state; an item that is checked or partly
  // checked keeps its state.
  if (isKeyword(arguments[3], "check"))
    model.CheckItem(item, true, true, false);
  else if (isKeyword(arguments[3], "unavailable"))
    model.SetItemState(item, TreeModel::kUnavailable);
  else if (isKeyword(arguments[3], "available") &&
           model.GetItemState(item) == TreeModel::kUnavailable)
    model.SetItemState(item, TreeModel::kUnchecked);
  return true;
}

bool ExpandTreeItem(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 3, 3);
  if (!tree) return true;
  const wxTreeItemId id = tree->ToId(findItem(tree, arguments[1]));
  if (!id.IsOk()) return true;
  if (isKeyword(arguments[2], "true"))
    tree->Expand(id);
  else
    tree->Collapse(id);
  return true;
}

bool CheckTreeItem(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 3, 3);
  if (!tree) return true;
  const Item item = findItem(tree, arguments[1]);
  if (item != TreeModel::kInvalid)
    checkTreeItems(tree->Model(), item, isKeyword(arguments[2], "true"), false, false);
  return true;
}

bool CheckEntireTree(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 3, 3);
  // The word "ignoreDisabled" means that the disabled state is ignored: disabled items are changed
  // too. The root is only the start of the walk and is not checked itself.
  if (tree)
    checkTreeItems(tree->Model(), TreeModel::kRoot, isKeyword(arguments[1], "true"), true,
                   isKeyword(arguments[2], "ignoreDisabled"));
  return true;
}

bool SelectTreeItem(wxWindow* window, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 1, 2);
  if (!tree) return true;
  const CStdString path = arguments.size() == 2 ? resolved(arguments[1]) : CStdString();
  wxTreeItemId id;
  // A path that resolves to nothing counts as no path. A hidden root is not on show to be
  // selected, so its first child stands in for it.
  if (!path.empty()) {
    id = tree->ToId(findItem(tree, path));
  } else if (tree->HasFlag(wxTR_HIDE_ROOT)) {
    wxTreeItemIdValue cookie;
    id = tree->GetFirstChild(tree->GetRootItem(), cookie);
    if (id.IsOk()) tree->ScrollTo(id);
  } else {
    id = tree->GetRootItem();
  }
  if (!id.IsOk()) return true;
  WindowRegistry::SetValue(tree->GetId(), "");
  tree->SelectItem(id);
  if (window) {
    // wxPostEvent only queues the event, so the window handles it after this action has returned,
    // apart from any event that SelectItem sends itself.
    wxTreeEvent again(wxEVT_TREE_SEL_CHANGED, tree, id);
    wxPostEvent(window, again);
  }
  return true;
}

bool ToggleTreeItems(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 3, 3);
  if (!tree) return true;
  TreeModel& model = tree->Model();
  const CStdString path = resolved(arguments[1]);
  const Item item = findItem(tree, path);
  const TreeData* data = model.GetTreeData(item);
  if (!data) return true;
  // The other items get the opposite of the named item's state: if it is checked, they are
  // unchecked, and the other way round.
  const bool check = !model.IsItemChecked(item);
  std::vector<CStdString> entries;
  StringTokenizer(arguments[2], '|').Tokenize(entries);
  for (const CStdString& entry : entries) {
    const CStdString target = entry + "." + data->name;
    if (target.Find('#') < 0) {
      const Item found = findItem(tree, target);
      if (found != TreeModel::kInvalid) model.CheckItem(found, check, false, false);
      continue;
    }
    // With the path "Disk0.Boot" and the entry "Disk#" the target is "Disk#.Boot": 0 is the item
    // itself and is passed over, 1 and 2 are changed, and the first number without an item ends
    // the loop. Items beyond a gap are therefore not reached.
    for (int n = 0;; ++n) {
      CStdString numbered = target;
      CStdString digits;
      digits.Format("%d", n);
      numbered.Replace("#", digits.c_str());
      if (numbered.EqualsNoCase(path.c_str())) continue;
      const Item found = findItem(tree, numbered);
      if (found == TreeModel::kInvalid) break;
      model.CheckItem(found, check, false, false);
    }
  }
  return true;
}

bool ReparentTreeItem(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 4, arguments.size());
  if (!tree) return true;
  TreeModel& model = tree->Model();
  const Item item = findItem(tree, arguments[1]);
  if (item == TreeModel::kInvalid) return true;
  const Item newParent = findItem(tree, arguments[2]);
  if (newParent == TreeModel::kInvalid) {
    if (arguments.size() == 6 && isKeyword(arguments[5], "hideOnFail")) model.HideItem(item, true);
    return true;
  }
  TreeData* data = model.GetTreeData(item);
  const TreeData* parentData = model.GetTreeData(newParent);
  if (!data || !parentData) return true;
  if (isKeyword(arguments[3], "virtual")) {
    // A virtual move leaves the item where it stands and changes only its path and its virtual
    // parent, which WriteTree takes as the section for the key. The new parent "Net.Adapters" and
    // the name "Wifi" give "Net.Adapters.Wifi"; under the root the path is the bare name.
    data->path = arguments[2].EqualsNoCase(model.GetRootName().c_str())
                     ? data->name
                     : arguments[2] + "." + data->name;
    data->SetVirtualParent(parentData->name);
  } else if (isKeyword(arguments[3], "physical")) {
    model.MoveItem(item, newParent, arguments.size() >= 5 && isKeyword(arguments[4], "keepPath"));
  }
  return true;
}

bool HideTreeItem(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 2, 3);
  if (!tree) return true;
  // Leaving the third argument out means the same as "true".
  const bool manual = arguments.size() == 2 || isKeyword(arguments[2], "true");
  const Item item = findItem(tree, arguments[1]);
  if (item != TreeModel::kInvalid) tree->Model().HideItem(item, manual);
  return true;
}

bool SetTreeItemDep(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 3, 3);
  if (!tree) return true;
  const Item item = findItem(tree, arguments[1]);
  // The dependency is passed on as written and not looked up here; hasSelectedItems treats a name
  // that no item carries as met.
  if (item != TreeModel::kInvalid) tree->Model().AddItemDependency(item, arguments[2]);
  return true;
}

bool SetTreeItemAttrib(wxWindow*, const Arguments& arguments) {
  Tree* tree = namedTree(arguments, 3, 3);
  if (!tree || !isKeyword(arguments[2], "manualfullcheck")) return true;
  // writeTreeItem tests this flag: outside filtered sections, a hidden item that counts and has it
  // is written as "1" or "2" instead of "0".
  if (TreeData* data = tree->Model().GetTreeData(findItem(tree, arguments[1])))
    data->SetAttributes(TreeData::kManualFullCheck, false);
  return true;
}

}  // namespace TreeActions
}  // namespace ScriptControl

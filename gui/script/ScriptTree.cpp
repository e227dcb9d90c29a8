/*
 * Applies checks to the tree model and turns its states into INI keys. WriteTree walks the visible
 * items recursively, with one section per item that has children, and hands the hidden children of
 * the root and of checked items to writeTreeItem. That one asks hasSelectedItems, which follows
 * the item's dependencies by name, before it writes. The tree is only read while writing.
 */
#include "ScriptTree.h"

#include <algorithm>
#include <set>

#include "common/IniFile.h"

namespace ScriptControl {
namespace {

// visited holds the names under evaluation, so that a dependency cycle ends.
bool itemCounts(const TreeModel& tree, const CStdString& name, bool fullOnly,
                std::set<CStdString>& visited) {
  // A name met before needs no second look: had it failed, the false would already have ended the
  // whole evaluation.
  if (!visited.insert(name).second) return true;
  TreeModel::Item holder = TreeModel::kRoot;
  TreeModel::Item found = TreeModel::kInvalid;
  const TreeData* data = tree.findTreeData(holder, name, found);
  if (!data) return true;
  // A hidden item has no state: the visible item that holds it decides.
  const TreeModel::Item deciding = found != TreeModel::kInvalid ? found : holder;
  const int state = tree.GetItemState(deciding);
  const bool counts = state == TreeModel::kChecked || (state == TreeModel::kPartial && !fullOnly) ||
                      deciding == TreeModel::kRoot;
  if (!counts) return false;
  for (const CStdString& dependency : data->dependencies)
    if (!itemCounts(tree, dependency, fullOnly, visited)) return false;
  return true;
}

bool isFiltered(const std::vector<CStdString>& filter, const CStdString& section) {
  return std::find(filter.begin(), filter.end(), section) != filter.end();
}

}  // namespace

void checkTreeItems(TreeModel& tree, TreeModel::Item item, bool check, bool recursive,
                    bool includeDisabled) {
  if (item != TreeModel::kRoot) tree.CheckItem(item, check, true, includeDisabled);
  if (!recursive) return;
  // A vector of its own keeps the walk on the same children while the calls below change the
  // model.
  const std::vector<TreeModel::Item> children = tree.GetChildren(item);
  for (TreeModel::Item child : children)
    checkTreeItems(tree, child, check, recursive, includeDisabled);
}

bool hasSelectedItems(const TreeModel& tree, const CStdString& name, bool fullOnly) {
  std::set<CStdString> visited;
  return itemCounts(tree, name, fullOnly, visited);
}

void WriteTree(IniFile& file, const TreeModel& tree, TreeModel::Item item,
               const CStdString& sectionName, const std::vector<CStdString>& filter,
               bool fullStates) {
  const TreeData* data = tree.GetTreeData(item);
  // A partly checked item does not pass, so its hidden children are left out.
  if (data && (item == TreeModel::kRoot || tree.GetItemState(item) == TreeModel::kChecked)) {
    for (const auto& hidden : data->hiddenChildren)
      writeTreeItem(file, tree, *hidden, *data, filter, fullStates);
  }
  const std::vector<TreeModel::Item>& children = tree.GetChildren(item);
  if (children.empty()) return;
  IniSection* section = file.GetOrCreateSection(sectionName);
  const bool filtered = isFiltered(filter, sectionName);
  for (TreeModel::Item child : children) {
    const TreeData* childData = tree.GetTreeData(child);
    if (!childData) continue;
    const CStdString& key = childData->GetWriteName();
    const int state = tree.GetItemState(child);
    CStdString value;
    if (fullStates)
      value = state == TreeModel::kPartial ? "1" : state == TreeModel::kChecked ? "2" : "0";
    else
      value = state == TreeModel::kPartial || state == TreeModel::kChecked ? "1" : "0";
    // The filter is matched against the section being walked, even when the key goes to the
    // virtual parent's section below.
    if (filtered) value = childData->text;
    IniSection* target = childData->virtualParent.empty()
                             ? section
                             : file.GetOrCreateSection(childData->virtualParent);
    // An item without a state writes no key of its own, but its children are still written into
    // their section.
    if (state != TreeModel::kNoState) target->SetValue(key, value);
    WriteTree(file, tree, child, key, filter, fullStates);
  }
}

void writeTreeItem(IniFile& file, const TreeModel& tree, const TreeData& hidden,
                   const TreeData& holder, const std::vector<CStdString>& filter, bool fullStates) {
  // fullStates serves as fullOnly here: when "2" stands for fully checked, a partly checked holder
  // is not enough, and the hidden item gets no key at all.
  if (!hasSelectedItems(tree, hidden.name, fullStates)) return;
  const CStdString& sectionName = holder.GetWriteName();
  CStdString value = "0";
  // A hidden item that counts is still written as "0" unless it carries this attribute.
  if (hidden.HasAttributes(TreeData::kManualFullCheck)) value = fullStates ? "2" : "1";
  if (isFiltered(filter, sectionName)) value = hidden.text;
  const CStdString& target = hidden.virtualParent.empty() ? sectionName : hidden.virtualParent;
  file.GetOrCreateSection(target)->SetValue(hidden.GetWriteName(), value);
  for (const auto& child : hidden.hiddenChildren)
    writeTreeItem(file, tree, *child, hidden, filter, fullStates);
}

}  // namespace ScriptControl

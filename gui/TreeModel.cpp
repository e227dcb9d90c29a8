#include "TreeModel.h"

#include <algorithm>
#include <string_view>

#include "common/StringTokenizer.h"

TreeData::TreeData(const CStdString& itemPath, const CStdString& itemName,
                   const CStdString& itemFormat, const CStdString& itemExtra, int itemLevel)
    : path(itemPath), name(itemName), format(itemFormat), extra(itemExtra), level(itemLevel) {}

TreeData::TreeData(const TreeData& other)
    : path(other.path),
      name(other.name),
      format(other.format),
      text(other.text),
      extra(other.extra),
      virtualParent(other.virtualParent),
      level(other.level),
      dependencies(other.dependencies),
      dependencyCount(other.dependencyCount),
      attributes(other.attributes),
      enabled(other.enabled) {
  for (const auto& hidden : other.hiddenChildren)
    hiddenChildren.push_back(std::make_unique<TreeData>(*hidden));
}

TreeModel::TreeModel(const CStdString& rootName)
    : rootName_(rootName.empty() ? CStdString("Root") : rootName) {
  auto root = std::make_unique<Node>();
  root->label = rootName_;
  root->data = std::make_unique<TreeData>(rootName_, rootName_, "", "", 0);
  nodes_.push_back(std::move(root));
}

namespace {

// A name as the search compares it: A-Z folded.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = LowerAscii(c);
  return folded;
}

}  // namespace

TreeModel::Node* TreeModel::node(Item item) const {
  if (item < 0 || item >= static_cast<Item>(nodes_.size())) return nullptr;
  return nodes_[static_cast<size_t>(item)].get();
}

bool TreeModel::IsValid(Item item) const {
  return node(item) != nullptr;
}

TreeData* TreeModel::GetTreeData(Item item) const {
  Node* found = node(item);
  return found ? found->data.get() : nullptr;
}

TreeModel::Item TreeModel::GetParent(Item item) const {
  Node* found = node(item);
  return found ? found->parent : kInvalid;
}

const std::vector<TreeModel::Item>& TreeModel::GetChildren(Item item) const {
  static const std::vector<Item> none;
  Node* found = node(item);
  return found ? found->children : none;
}

CStdString TreeModel::GetLabel(Item item) const {
  Node* found = node(item);
  return found ? found->label : CStdString();
}

bool TreeModel::IsGrey(Item item) const {
  return GetItemState(item) == kUnavailable || IsItemDisabled(item);
}

void TreeModel::changed(Item item) {
  if (listener_) listener_->OnItemChanged(item);
}

TreeModel::Item TreeModel::insertItem(Item parent, const CStdString& path, const CStdString& label,
                                      const CStdString& extra) {
  Node* parentNode = node(parent);
  if (!parentNode || !parentNode->data) return kInvalid;
  const int dot = path.ReverseFind('.');
  const CStdString name = dot >= 0 ? path.Mid(dot + 1) : path;
  CStdString format;
  CStdString shown = label;
  if (label.Find("%s") >= 0) {
    format = label;
    shown.Replace("%s", "");
  }
  auto created = std::make_unique<Node>();
  created->parent = parent;
  created->label = shown;
  created->data =
      std::make_unique<TreeData>(path, name, format, extra, parentNode->data->level + 1);
  const Item item = static_cast<Item>(nodes_.size());
  nodes_.push_back(std::move(created));
  parentNode->children.push_back(item);
  parentNode->named[Folded(name)].push_back(item);
  if (listener_) listener_->OnItemAdded(parent, item);
  return item;
}

TreeModel::Item TreeModel::AddItem(const CStdString& path, const CStdString& label,
                                   const CStdString& extra, bool checkable, bool independent,
                                   bool childIndep) {
  Item item = kInvalid;
  if (path.Find('.') < 0) {
    item = insertItem(kRoot, path, label, extra);
  } else {
    CStdString accumulated;
    const Item parent = FindItem(path, true, &accumulated);
    if (parent == kInvalid) return kInvalid;
    item = insertItem(parent, accumulated, label, extra);
  }
  if (item == kInvalid) return kInvalid;
  TreeData* data = GetTreeData(item);
  data->SetAttributes((checkable ? TreeData::kCheckable : 0) |
                          (independent ? TreeData::kIndependent : 0) |
                          (childIndep ? TreeData::kChildIndep : 0),
                      true);
  SetItemState(item, kUnchecked);
  return item;
}

CStdString TreeModel::joinedNames(Item item) const {
  CStdString joined;
  bool first = true;
  for (Item at = item; at != kRoot && IsValid(at); at = GetParent(at), first = false) {
    const TreeData* data = GetTreeData(at);
    const CStdString name = data ? data->name : CStdString();
    joined = first ? name : name + "." + joined;
  }
  return joined;
}

// The path of names leaves out empty names at its end. No name holds a "." (a name is what
// follows the last one of its path), so those are the trailing dots of the joined names.
CStdString TreeModel::PathOfJoined(CStdString joined) {
  return joined.TrimRight('.');
}

CStdString TreeModel::GetItemPath(Item item) const {
  return PathOfJoined(joinedNames(item));
}

namespace {

// Whether text begins, without regard to case, with head "." name (name alone without a head);
// rest receives what follows.
bool BeginsWithPath(std::string_view text, const std::string_view* head, std::string_view name,
                    std::string_view& rest) {
  const auto takes = [&text](std::string_view part) {
    if (text.size() < part.size() ||
        CollateTextNoCase(text.data(), part.size(), part.data(), part.size()) != 0)
      return false;
    text.remove_prefix(part.size());
    return true;
  };
  if (head && !(takes(*head) && takes("."))) return false;
  if (!takes(name)) return false;
  rest = text;
  return true;
}

}  // namespace

TreeModel::Item TreeModel::searchItem(Item from, const CStdString& namePath) const {
  return searchBelow(from, joinedNames(from), namePath);
}

TreeModel::Item TreeModel::searchBelow(Item from, const CStdString& joined,
                                       const CStdString& namePath) const {
  const std::string_view head(joined);
  const Node* fromNode = node(from);
  if (!fromNode) return kInvalid;
  // Without a child of empty name, a child's path is the head and its name and nothing below it
  // has that path: when what namePath names below the head is one name, the first child of
  // that name is the item, found by the name.
  const auto empty = fromNode->named.find(std::string());
  if (empty == fromNode->named.end() || empty->second.empty()) {
    std::string_view below(namePath);
    if (from != kRoot && !BeginsWithPath(namePath, nullptr, head, below)) return kInvalid;
    if (from != kRoot && (below.empty() || below.front() != '.')) return kInvalid;
    if (from != kRoot) below.remove_prefix(1);
    if (below.find('.') == std::string_view::npos) {
      const auto named = fromNode->named.find(Folded(below));
      return named == fromNode->named.end() || named->second.empty() ? kInvalid
                                                                     : named->second.front();
    }
  }
  for (Item child : fromNode->children) {
    const TreeData* data = GetTreeData(child);
    const std::string_view name = data ? std::string_view(data->name) : std::string_view();
    std::string_view rest;
    const bool begins = name.empty()
                            ? BeginsWithPath(namePath, nullptr, PathOfJoined(joined), rest)
                            : BeginsWithPath(namePath, from == kRoot ? nullptr : &head, name, rest);
    if (!begins) continue;
    if (rest.empty()) return child;
    if (rest.front() != '.') continue;
    const CStdString childJoined =
        from == kRoot ? CStdString(name) : joined + "." + CStdString(name);
    const Item found = searchBelow(child, childJoined, namePath);
    if (found != kInvalid) return found;
  }
  return kInvalid;
}

TreeModel::Item TreeModel::searchStoredPath(Item from, const CStdString& path) const {
  for (Item child : GetChildren(from)) {
    const TreeData* data = GetTreeData(child);
    if (data && data->path.EqualsNoCase(path.c_str())) return child;
    const Item found = searchStoredPath(child, path);
    if (found != kInvalid) return found;
  }
  return kInvalid;
}

TreeModel::Item TreeModel::FindItem(const CStdString& path, bool appendMode,
                                    CStdString* accumulated) const {
  if (path.empty()) return kRoot;
  std::vector<CStdString> parts;
  StringTokenizer(path, '.').Tokenize(parts);
  Item current = kRoot;
  CStdString walked;
  size_t foundParts = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!walked.empty() || i > 0) walked += ".";
    walked += parts[i];
    if (foundParts < i) continue;  // the walk stopped: the rest only completes the path
    if (walked.Find('#') >= 0) {
      int number = static_cast<int>(GetChildren(current).size());
      if (!(appendMode && i + 1 == parts.size())) number -= 1;
      CStdString digits;
      digits.Format("%d", number);
      walked.Replace("#", digits.c_str());
    }
    const Item found = searchItem(current, walked);
    if (found == kInvalid) continue;
    current = found;
    ++foundParts;
  }
  if (accumulated) *accumulated = walked;
  const bool valid = appendMode ? foundParts + 1 == parts.size() : foundParts == parts.size();
  if (valid) return current;
  // Items whose path was changed by reparenting are found by their stored path; the root by
  // its name.
  if (GetTreeData(kRoot)->path.EqualsNoCase(walked.c_str())) return kRoot;
  return searchStoredPath(kRoot, walked);
}

TreeData* TreeModel::findTreeData(Item& item, const CStdString& name, Item& found) const {
  TreeData* data = GetTreeData(item);
  if (!data) return nullptr;
  if (data->name == name) {
    found = item;
    return data;
  }
  for (const auto& hidden : data->hiddenChildren) {
    if (hidden->name == name) {
      found = kInvalid;
      return hidden.get();
    }
  }
  for (Item child : GetChildren(item)) {
    Item at = child;
    if (TreeData* result = findTreeData(at, name, found)) {
      item = at;
      return result;
    }
  }
  return nullptr;
}

int TreeModel::GetItemState(Item item) const {
  Node* found = node(item);
  return found ? found->state : kNoState;
}

bool TreeModel::HasAttribute(Item item, int bits) const {
  const TreeData* data = GetTreeData(item);
  return data && data->HasAttributes(bits);
}

bool TreeModel::IsItemChecked(Item item) const {
  const int state = GetItemState(item);
  return HasAttribute(item, TreeData::kCheckable) && (state == kChecked || state == kPartial);
}

bool TreeModel::IsItemFullChecked(Item item) const {
  return HasAttribute(item, TreeData::kCheckable) && GetItemState(item) == kChecked;
}

bool TreeModel::IsItemDisabled(Item item) const {
  const TreeData* data = GetTreeData(item);
  return data && !data->enabled;
}

int TreeModel::GetItemLevel(Item item) const {
  const TreeData* data = GetTreeData(item);
  return data ? data->level : -1;
}

void TreeModel::SetItemState(Item item, int state) {
  Node* found = node(item);
  if (!found || !HasAttribute(item, TreeData::kCheckable)) return;
  const int old = found->state;
  found->state = state;
  changed(item);
  const bool nowChecked = state == kChecked;
  const bool wasChecked = old == kChecked;
  const bool wasOpen = old == kUnchecked || old == kPartial;
  const bool nowOpen = state == kUnchecked || state == kPartial;
  if ((wasOpen && nowChecked) || (wasChecked && nowOpen)) holdDependencies(item, nowChecked);
}

void TreeModel::holdDependencies(Item item, bool add) {
  const TreeData* data = GetTreeData(item);
  if (!data) return;
  const std::vector<CStdString> names = data->dependencies;
  for (const CStdString& name : names) {
    Item holder = kRoot;
    Item found = kInvalid;
    if (findTreeData(holder, name, found) && found != kInvalid) changeDependencyCount(found, add);
  }
}

void TreeModel::changeDependencyCount(Item item, bool add) {
  TreeData* data = GetTreeData(item);
  if (!data) return;
  if (add) {
    ++data->dependencyCount;
    CheckItem(item, true, true, false);
    EnableItem(item, false);
  } else if (data->dependencyCount > 0) {
    // Never below zero: a hold that was not counted is not released either.
    if (--data->dependencyCount == 0) EnableItem(item, true);
  }
  if (data->HasAttributes(TreeData::kIndependent)) return;
  const std::vector<Item> children = GetChildren(item);
  for (Item child : children) changeDependencyCount(child, add);
}

void TreeModel::CheckItem(Item item, bool check, bool propagate, bool includeDisabled) {
  const int state = GetItemState(item);
  if (!HasAttribute(item, TreeData::kCheckable) || state == kNoState || state == kUnavailable)
    return;
  const bool disabled = IsItemDisabled(item);
  if (disabled && !includeDisabled) return;
  SetItemState(item, check ? kChecked : kUnchecked);
  if (disabled) EnableItem(item, true);
  if (!propagate) return;
  if (!HasAttribute(item, TreeData::kChildIndep)) CheckChildren(item, check);
  UpdateParentState(item);
}

void TreeModel::CheckChildren(Item item, bool check) {
  const std::vector<Item> children = GetChildren(item);
  for (Item child : children) {
    if (!IsItemDisabled(child)) CheckItem(child, check, false, false);
    if (!HasAttribute(child, TreeData::kChildIndep)) CheckChildren(child, check);
  }
}

void TreeModel::UpdateParentState(Item item) {
  for (Item parent = GetParent(item); parent != kInvalid && parent != kRoot;
       item = parent, parent = GetParent(parent)) {
    if (IsItemDisabled(parent)) continue;
    if (HasAttribute(parent, TreeData::kIndependent)) {
      const int state = GetItemState(item);
      if ((state == kChecked || state == kPartial) && GetItemState(parent) == kUnchecked)
        CheckItem(parent, true, false, false);
      continue;
    }
    int counted = 0;
    int checked = 0;
    int partial = 0;
    for (Item child : GetChildren(parent)) {
      const int state = GetItemState(child);
      if (state < kUnchecked || state > kPartial) continue;
      ++counted;
      if (state == kChecked) ++checked;
      if (state == kPartial) ++partial;
    }
    if (checked == counted) {
      if (HasAttribute(parent, TreeData::kManualFullCheck))
        SetItemState(parent, kPartial);
      else
        CheckItem(parent, true, false, false);
    } else if (checked + partial == 0) {
      CheckItem(parent, false, false, false);
    } else {
      SetItemState(parent, kPartial);
    }
  }
}

bool TreeModel::canUncheck(Item item) const {
  for (Item child : GetChildren(item))
    if (IsItemChecked(child) && IsItemDisabled(child)) return false;
  return true;
}

bool TreeModel::ToggleItem(Item item, Item& selected) {
  selected = kInvalid;
  const int state = GetItemState(item);
  const bool childIndep = HasAttribute(item, TreeData::kChildIndep);
  switch (state) {
    case kUnchecked:
    case kPartial:
      CheckItem(item, true, false, false);
      selected = item;
      if (state == kPartial || !childIndep) CheckChildren(item, true);
      UpdateParentState(item);
      return true;
    case kChecked:
      if (canUncheck(item)) {
        CheckItem(item, false, false, false);
        selected = item;
        if (!childIndep) CheckChildren(item, false);
        UpdateParentState(item);
      }
      return true;
    default:
      return false;
  }
}

void TreeModel::EnableItem(Item item, bool enable) {
  TreeData* data = GetTreeData(item);
  if (!data || !data->HasAttributes(TreeData::kCheckable)) return;
  data->enabled = enable;
  changed(item);
}

void TreeModel::AddItemDependency(Item item, const CStdString& name) {
  TreeData* data = GetTreeData(item);
  if (!data) return;
  data->dependencies.push_back(name);
  if (GetItemState(item) != kChecked) return;
  // An item checked already holds its new dependency from now on, so that unchecking it
  // releases a hold that was counted.
  Item holder = kRoot;
  Item found = kInvalid;
  if (findTreeData(holder, name, found) && found != kInvalid) changeDependencyCount(found, true);
}

void TreeModel::HideItem(Item item, bool manual) {
  const Item parent = GetParent(item);
  TreeData* data = GetTreeData(item);
  TreeData* parentData = GetTreeData(parent);
  if (!data || !parentData) return;
  const std::vector<Item> children = GetChildren(item);
  for (Item child : children) HideItem(child, manual);
  auto copy = std::make_unique<TreeData>(*data);
  copy->SetAttributes(TreeData::kHidden | (manual ? TreeData::kManualFullCheck : 0), false);
  parentData->hiddenChildren.push_back(std::move(copy));
  DeleteItem(item);
}

TreeModel::Item TreeModel::MoveItem(Item item, Item newParent, bool keepPath) {
  TreeData* data = GetTreeData(item);
  if (!data || !GetTreeData(newParent)) return kInvalid;
  const CStdString parentPath = GetItemPath(newParent);
  const CStdString newPath = parentPath.empty() || parentPath.EqualsNoCase(rootName_.c_str())
                                 ? data->name
                                 : parentPath + "." + data->name;
  const Item moved = AddItem(newPath, GetLabel(item), data->extra, true, false, false);
  if (moved == kInvalid) return kInvalid;
  Node* movedNode = node(moved);
  auto copy = std::make_unique<TreeData>(*data);
  copy->path = movedNode->data->path;
  copy->level = movedNode->data->level;
  copy->format = movedNode->data->format;
  copy->text = movedNode->data->text;
  if (keepPath) {
    copy->path = data->path;
    const TreeData* oldParent = GetTreeData(GetParent(item));
    copy->virtualParent = oldParent ? oldParent->name : CStdString();
  }
  // The copy keeps the item's own name, which the new path may have spelt otherwise ("#").
  const std::string filed = Folded(movedNode->data->name);
  movedNode->data = std::move(copy);
  const std::string name = Folded(movedNode->data->name);
  if (name != filed) {
    Node* parentNode = node(movedNode->parent);
    unfile(*parentNode, filed, moved);
    parentNode->named[name].push_back(moved);
  }
  // The state moves as it is: the holds it counts on its dependencies stay counted.
  movedNode->state = GetItemState(item);
  changed(moved);
  const std::vector<Item> children = GetChildren(item);
  for (Item child : children) MoveItem(child, moved, keepPath);
  DeleteItem(item);
  return moved;
}

void TreeModel::SetItemText(Item item, const CStdString& text) {
  Node* found = node(item);
  if (!found || !found->data) return;
  if (found->data->format.empty()) {
    found->label = text;
  } else {
    found->label = found->data->format;
    found->label.Replace("%s", text.c_str());
    found->data->text = text;
  }
  changed(item);
}

void TreeModel::DeleteChildren(Item item) {
  const std::vector<Item> children = GetChildren(item);
  for (Item child : children) DeleteItem(child);
}

void TreeModel::unfile(Node& parent, const std::string& folded, Item child) {
  const auto named = parent.named.find(folded);
  if (named == parent.named.end()) return;
  auto& namesakes = named->second;
  namesakes.erase(std::remove(namesakes.begin(), namesakes.end(), child), namesakes.end());
  if (namesakes.empty()) parent.named.erase(named);
}

void TreeModel::DeleteItem(Item item) {
  Node* found = node(item);
  if (!found || item == kRoot) return;
  if (listener_) listener_->OnItemDeleted(item);
  const std::vector<Item> children = found->children;
  const Item parent = found->parent;
  for (Item child : children) {
    // The listener heard of the whole subtree already.
    Listener* listener = listener_;
    listener_ = nullptr;
    DeleteItem(child);
    listener_ = listener;
  }
  if (Node* parentNode = node(parent)) {
    auto& siblings = parentNode->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (*it == item) {
        siblings.erase(it);
        break;
      }
    unfile(*parentNode, Folded(found->data ? found->data->name : ""), item);
  }
  nodes_[static_cast<size_t>(item)].reset();
}

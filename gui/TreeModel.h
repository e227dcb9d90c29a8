// The check tree's items without the toolkit: tri-state check boxes that propagate down to the
// children and up to the parents, dependencies that hold other items checked and locked, hidden
// items that still count for the uninstall script, moves and virtual reparenting. The toolkit's
// control (Tree) shows the model through its listener; everything else runs without a display.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/StdString.h"

// The record of every item (also of the root and of hidden items).
class TreeData {
 public:
  static constexpr int kCheckable = 1;
  static constexpr int kHidden = 2;
  static constexpr int kIndependent = 4;
  static constexpr int kChildIndep = 8;
  static constexpr int kManualFullCheck = 16;

  TreeData(const CStdString& itemPath, const CStdString& itemName, const CStdString& itemFormat,
           const CStdString& itemExtra, int itemLevel);
  // Everything but the write key; hidden children are copied deeply.
  TreeData(const TreeData& other);
  TreeData& operator=(const TreeData&) = delete;
  virtual ~TreeData() = default;

  void SetAttributes(int bits, bool replace) { attributes = replace ? bits : attributes | bits; }
  bool HasAttributes(int bits) const { return (attributes & bits) == bits; }
  const CStdString& GetName() const { return name; }
  const CStdString& GetExtra() const { return extra; }
  const CStdString& GetVirtualParent() const { return virtualParent; }
  void SetVirtualParent(const CStdString& parent) { virtualParent = parent; }
  // The key and section name the tree writer uses.
  const CStdString& GetWriteName() const { return writeKey.empty() ? name : writeKey; }

  CStdString path;
  CStdString name;
  CStdString writeKey;
  CStdString format;
  CStdString text;
  CStdString extra;
  CStdString virtualParent;
  int level = 0;
  std::vector<std::unique_ptr<TreeData>> hiddenChildren;
  std::vector<CStdString> dependencies;
  int dependencyCount = 0;
  int attributes = 0;
  bool enabled = true;
};

class TreeModel {
 public:
  using Item = int;
  static constexpr Item kInvalid = -1;
  static constexpr Item kRoot = 0;

  // Check states; items without check box have kNoState.
  static constexpr int kNoState = -1;
  static constexpr int kUnchecked = 1;
  static constexpr int kChecked = 2;
  static constexpr int kPartial = 3;
  static constexpr int kUnavailable = 4;

  // What the control mirrors. Every call comes after the model changed.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnItemAdded(Item parent, Item item) = 0;
    // The item and its subtree are gone from the model.
    virtual void OnItemDeleted(Item item) = 0;
    virtual void OnItemChanged(Item item) = 0;
  };

  // An empty root name is "Root".
  explicit TreeModel(const CStdString& rootName);
  TreeModel(const TreeModel&) = delete;
  TreeModel& operator=(const TreeModel&) = delete;

  void SetListener(Listener* listener) { listener_ = listener; }
  const CStdString& GetRootName() const { return rootName_; }

  bool IsValid(Item item) const;
  TreeData* GetTreeData(Item item) const;
  Item GetParent(Item item) const;
  const std::vector<Item>& GetChildren(Item item) const;
  // The shown text.
  CStdString GetLabel(Item item) const;
  // Grey text: disabled or unavailable.
  bool IsGrey(Item item) const;

  Item AddItem(const CStdString& path, const CStdString& label, const CStdString& extra,
               bool checkable, bool independent, bool childIndep);
  // accumulated, when given, receives the path with its "#" replaced by numbers.
  Item FindItem(const CStdString& path, bool appendMode, CStdString* accumulated = nullptr) const;
  // The names from the top level down joined by "."; empty for the root.
  CStdString GetItemPath(Item item) const;
  // The data named so (case-sensitive) in item's subtree: the item's own, else a hidden child
  // of it (found is then invalid and item the visible holder), else the same in each child.
  TreeData* findTreeData(Item& item, const CStdString& name, Item& found) const;

  int GetItemState(Item item) const;
  void SetItemState(Item item, int state);
  void CheckItem(Item item, bool check, bool propagate, bool includeDisabled);
  bool IsItemChecked(Item item) const;
  bool IsItemFullChecked(Item item) const;
  bool IsItemDisabled(Item item) const;
  bool HasAttribute(Item item, int bits) const;
  int GetItemLevel(Item item) const;

  void EnableItem(Item item, bool enable);
  void AddItemDependency(Item item, const CStdString& name);
  void HideItem(Item item, bool manual);
  // The moved item (the new one), or invalid when it could not be added.
  Item MoveItem(Item item, Item newParent, bool keepPath);
  void SetItemText(Item item, const CStdString& text);
  void DeleteItem(Item item);
  // Drops every item but the root.
  void DeleteChildren(Item item);

  // The user's click on the check box or the space key; true when the TreeChecked event is
  // due (states 1, 2 and 3). selected receives the item to select, or invalid.
  bool ToggleItem(Item item, Item& selected);
  void CheckChildren(Item item, bool check);
  void UpdateParentState(Item item);

 private:
  struct Node {
    Item parent = kInvalid;
    std::vector<Item> children;
    // The children by name, folded as the paths are compared, each name's in the children's
    // order (an item's name never changes once it is in the tree).
    std::unordered_map<std::string, std::vector<Item>> named;
    CStdString label;
    int state = kNoState;
    std::unique_ptr<TreeData> data;
  };

  Node* node(Item item) const;
  Item insertItem(Item parent, const CStdString& path, const CStdString& label,
                  const CStdString& extra);
  // The first item below from, depth first, whose GetItemPath is namePath (without regard to
  // case). An item's path is its parent's names joined by "." (empty ones too) and its own name,
  // or its parent's path when its own name is empty; so every path below an item is the item's
  // own or begins with it and a ".", and only items whose path begins namePath so are entered.
  Item searchItem(Item from, const CStdString& namePath) const;
  // The same below from, whose names joined are joined.
  Item searchBelow(Item from, const CStdString& joined, const CStdString& namePath) const;
  // The names from the top level down joined by ".", empty ones too; empty for the root.
  CStdString joinedNames(Item item) const;
  // The path of names (GetItemPath) of an item whose names joined are joined.
  static CStdString PathOfJoined(CStdString joined);
  Item searchStoredPath(Item from, const CStdString& path) const;
  // Takes the child out of its parent's children by that folded name.
  static void unfile(Node& parent, const std::string& folded, Item child);
  void changeDependencyCount(Item item, bool add);
  // Adds or removes one hold of the item's dependencies.
  void holdDependencies(Item item, bool add);
  bool canUncheck(Item item) const;
  void changed(Item item);

  CStdString rootName_;
  std::vector<std::unique_ptr<Node>> nodes_;
  Listener* listener_ = nullptr;
};

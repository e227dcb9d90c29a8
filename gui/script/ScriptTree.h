// The script's work on the check tree's model: checking many items, whether a hidden item counts
// as chosen, and the writer that puts the user's choices into the sections of an INI model.
#pragma once

#include <vector>

#include "common/StdString.h"
#include "gui/TreeModel.h"

class IniFile;

namespace ScriptControl {

// Checks the item (not the root) with propagation; with recursive every descendant as well.
void checkTreeItems(TreeModel& tree, TreeModel::Item item, bool check, bool recursive,
                    bool includeDisabled);

// True when the named item and everything it depends on counts as chosen (checked, or partly
// checked unless fullOnly); a name no item carries counts.
bool hasSelectedItems(const TreeModel& tree, const CStdString& name, bool fullOnly);

// Writes the item's children into the named section and each child's children into the
// section named by its key; a filtered section gets the items' texts as values.
void WriteTree(IniFile& file, const TreeModel& tree, TreeModel::Item item,
               const CStdString& sectionName, const std::vector<CStdString>& filter,
               bool fullStates);

// Writes a hidden item (and its hidden children) into its holder's section when it counts.
void writeTreeItem(IniFile& file, const TreeModel& tree, const TreeData& hidden,
                   const TreeData& holder, const std::vector<CStdString>& filter, bool fullStates);

}  // namespace ScriptControl

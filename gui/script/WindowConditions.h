// What the script conditions ask of the program's windows and of the runner, apart from the
// others so that a build without the toolkit (the fuzz targets) can stand in for them: there no
// argument resolves, no control has a value and no window or tree exists.
#pragma once

#include <vector>

#include "common/StdString.h"

namespace ScriptConditions {

// The runner's resolution of a script argument; false when it does not resolve.
bool resolveArgument(const CStdString& text, CStdString& resolved);
// The value of the named control in the window registry; empty when no control has the name.
CStdString controlValue(const CStdString& name);
// The number of items of the named control.
int controlItemCount(const CStdString& name);
// Whether the named list control has an item of that whole label; false when there is no such
// list control.
bool findListItem(const CStdString& list, const CStdString& label, bool& found);

// "IsWindowActive" (window, container).
bool isWindowActive(const std::vector<CStdString>& arguments);
// "IsTreeItemChecked" and "IsTreeItemFullChecked" (tree[, path]).
bool isTreeItemChecked(const std::vector<CStdString>& arguments, bool fullOnly);
// "DoesTreeNodeExists" (tree, path).
bool doesTreeNodeExist(const std::vector<CStdString>& arguments);
// "TreeNotChecked" (tree).
bool isTreeUnchecked(const std::vector<CStdString>& arguments);
// "PromptMessage" (message, title[, kind]): the user's yes or OK.
bool promptMessage(const std::vector<CStdString>& arguments);

}  // namespace ScriptConditions

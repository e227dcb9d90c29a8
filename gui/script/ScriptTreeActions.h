// The runner's actions on the check tree. Each takes the run's window and the action's
// arguments (the first names the tree) and never stops the run.
#pragma once

#include <vector>

#include "common/StdString.h"

class wxWindow;

namespace ScriptControl {
namespace TreeActions {

using Arguments = std::vector<CStdString>;

bool AddTreeItem(wxWindow* window, const Arguments& arguments);
bool ChangeTreeWindow(wxWindow* window, const Arguments& arguments);
bool SaveTree(wxWindow* window, const Arguments& arguments);
bool SetTreeItemText(wxWindow* window, const Arguments& arguments);
bool DeleteTreeItem(wxWindow* window, const Arguments& arguments);
bool EnableTreeItem(wxWindow* window, const Arguments& arguments);
bool ExpandTreeItem(wxWindow* window, const Arguments& arguments);
bool CheckTreeItem(wxWindow* window, const Arguments& arguments);
bool CheckEntireTree(wxWindow* window, const Arguments& arguments);
bool SelectTreeItem(wxWindow* window, const Arguments& arguments);
bool ToggleTreeItems(wxWindow* window, const Arguments& arguments);
bool ReparentTreeItem(wxWindow* window, const Arguments& arguments);
bool HideTreeItem(wxWindow* window, const Arguments& arguments);
bool SetTreeItemDep(wxWindow* window, const Arguments& arguments);
bool SetTreeItemAttrib(wxWindow* window, const Arguments& arguments);

}  // namespace TreeActions
}  // namespace ScriptControl

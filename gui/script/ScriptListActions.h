// The runner's actions on list controls, menus and the printout. Each takes the run's window and
// the action's arguments and never stops the run.
#pragma once

#include <vector>

#include "common/StdString.h"

class wxWindow;

namespace ScriptControl {
namespace ListActions {

using Arguments = std::vector<CStdString>;

bool SetBoxParameters(wxWindow* window, const Arguments& arguments);
bool RefreshGrid(wxWindow* window, const Arguments& arguments);
bool UpdateListValue(wxWindow* window, const Arguments& arguments);
bool ShowMenu(wxWindow* window, const Arguments& arguments);
bool PrintTestPage(wxWindow* window, const Arguments& arguments);

// The fields of "|"-separated rows replaced cell by cell, row by row from the first row and
// column to the last, with the values in order; a row without that field is skipped (its value
// is used up all the same).
void ReplaceListFields(std::vector<CStdString>& rows, int firstRow, int lastRow, int firstColumn,
                       int lastColumn, const std::vector<CStdString>& values);

}  // namespace ListActions
}  // namespace ScriptControl

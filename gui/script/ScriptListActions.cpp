/*
 * Carries out script actions that find a control by name in the WindowRegistry, cast it to the
 * type they need and change, reload or show it; the test page action goes to a printer instead. A
 * wrong argument count or a control of another type changes nothing, and the run goes on. List
 * data is changed in the control's source first, and the control is then reloaded.
 */
#include "ScriptListActions.h"

#include <cstdlib>

#include "ScriptControl.h"
#include "common/DebugLog.h"
#include "common/StringTokenizer.h"
#include "common/system/PrinterOp.h"
#include "gui/ControlData.h"
#include "gui/ListControls.h"
#include "gui/ListSources.h"
#include "gui/PrintTestPage.h"
#include "gui/WindowRegistry.h"

namespace ScriptControl {
namespace ListActions {

namespace {

bool isKeyword(const CStdString& argument, const char* keyword) {
  return argument.CompareNoCase(keyword) == 0;
}

std::vector<CStdString> splitBars(const CStdString& text) {
  std::vector<CStdString> pieces;
  StringTokenizer(text, '|', 0).Tokenize(pieces);
  return pieces;
}

}  // namespace

bool SetBoxParameters(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 3) return true;
  wxWindow* control = WindowRegistry::GetWindowByName(arguments[0]);
  auto* combo = dynamic_cast<ComboBox*>(control);
  auto* list = dynamic_cast<ListBox*>(control);
  BoxData* source = combo ? combo->GetSource() : list ? list->GetSource() : nullptr;
  if (!combo && !list) return true;
  // The argument is resolved as a whole, split at the bars, and each piece is resolved again, so a
  // reference may yield the whole list or stand for a single piece.
  std::vector<CStdString> parameters = splitBars(resolved(arguments[1]));
  for (CStdString& parameter : parameters) parameter = resolved(parameter);
  if (source) source->SetParameters(parameters);
  // The parameters are already set at this point; a third argument other than the two keywords
  // only leaves out the refill. Combo boxes make no difference between the two.
  const bool soft = isKeyword(arguments[2], "softRefresh");
  if (!soft && !isKeyword(arguments[2], "refresh")) return true;
  if (combo)
    combo->Refill();
  else
    list->Reload(soft, true);
  return true;
}

bool RefreshGrid(wxWindow*, const Arguments& arguments) {
  if (arguments.empty() || arguments.size() > 2) return true;
  auto* grid = dynamic_cast<GridControl*>(WindowRegistry::GetWindowByName(arguments[0]));
  if (!grid) return true;
  if (arguments.size() == 2 && !isKeyword(arguments[1], "LangMismatch")) return true;
  // Language data is loaded before the rows are, so the grid shows the fresh entries; this happens
  // with or without the keyword.
  if (auto* languages = dynamic_cast<LanguageGridData*>(grid->GetGridData())) languages->Load();
  grid->ReloadRows();
  return true;
}

void ReplaceListFields(std::vector<CStdString>& rows, int firstRow, int lastRow, int firstColumn,
                       int lastColumn, const std::vector<CStdString>& values) {
  // The index moves on in the loop header, so a cell skipped by "continue" still uses up its
  // value.
  size_t index = 0;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column, ++index) {
      if (index >= values.size() || row < 0 || static_cast<size_t>(row) >= rows.size()) continue;
      // With a bar in front, field n starts right after bar n, the first field included. For the
      // row "a|b|c", column 1 and value "X" the text is "|a|b|c", bar is 2 and next is 4; "a|",
      // "X" and "|c" then give "a|X|c".
      const CStdString text = "|" + rows[static_cast<size_t>(row)];
      int bar = -1;
      for (int seen = 0; seen <= column; ++seen) {
        bar = text.Find('|', bar + 1);
        if (bar < 0) break;
      }
      if (bar < 0) continue;
      const int next = text.Find('|', bar + 1);
      // The separator before the field stays; the one put in front does not.
      CStdString rebuilt = text.Mid(1, bar);
      rebuilt += values[index];
      if (next >= 0) rebuilt += text.Mid(next);
      rows[static_cast<size_t>(row)] = rebuilt;
    }
  }
}

bool UpdateListValue(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 4) {
    GetDebugLog() << "ScriptControl::RunScript:UpdateListValue: Invalid parameters." << std::endl;
    return true;
  }
  const CStdString rows = resolved(arguments[1]);
  const CStdString columns = resolved(arguments[2]);
  const CStdString values = resolved(arguments[3]);
  auto* list = dynamic_cast<ListBox*>(WindowRegistry::GetWindowByName(arguments[0]));
  if (!list || !list->GetSource()) return true;
  const int itemCount = list->GetLoadedItemCount();
  const bool everyRow = rows == "*";
  const bool everyColumn = columns == "*";
  // Indexes count from 0 and "*" spans them all: with 3 loaded items, rows "*" and columns "1"
  // give rows 0 to 2 and column 1, so "x|y|z" puts one value in each row.
  const int firstRow = everyRow ? 0 : atoi(rows.c_str());
  const int lastRow = everyRow ? itemCount - 1 : firstRow;
  const int firstColumn = everyColumn ? 0 : atoi(columns.c_str());
  const int lastColumn = everyColumn ? list->GetDataColumnCount() - 1 : firstColumn;
  const std::vector<CStdString> valueList = splitBars(values);
  const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);

  std::vector<CStdString> data = list->GetSource()->GetItems();
  const int fieldCount = data.empty() ? 0 : static_cast<int>(splitBars(data.front()).size());
  // The field count comes from the first row alone. An empty list with "*" gives a lastRow of -1
  // and ends here.
  if (valueList.empty() || lastColumn < 0 || lastColumn >= fieldCount || lastRow < 0 ||
      lastRow >= itemCount)
    return true;
  ReplaceListFields(data, firstRow, lastRow, firstColumn, lastColumn, valueList);
  list->GetSource()->SetItems(data);
  list->Reload(true, false);
  // The index was noted before the reload; it still fits, because the edit changes fields and not
  // the number of rows.
  if (selected != -1) list->SetItemState(selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  return true;
}

bool ShowMenu(wxWindow*, const Arguments& arguments) {
  if (arguments.size() != 1) return true;
  auto* menu = dynamic_cast<DropdownMenu*>(WindowRegistry::GetWindowByName(arguments[0]));
  if (!menu) {
    GetDebugLog() << "ScriptControl::RunScript:ShowMenu: Window is invalid : " << arguments[0]
                  << std::endl;
    return true;
  }
  menu->ShowMenu();
  return true;
}

bool PrintTestPage(wxWindow*, const Arguments& arguments) {
  if (arguments.empty() || arguments.size() > 2) return true;
  const CStdString printer = resolved(arguments[0]);
  if (arguments.size() == 1) {
    PrinterOp::PrintWindowsTestPage(printer);
    return true;
  }
  if (PrintImageTestPage(printer, resolved(arguments[1])) == kPrintPrinterError)
    GetDebugLog() << "ScriptControl::RunScript:PrintImageTestPage: Printer not setup properly"
                  << std::endl;
  return true;
}

}  // namespace ListActions
}  // namespace ScriptControl

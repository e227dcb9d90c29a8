/*
 * Lets a script set, extend, clear, count and remove what a named control holds. The functions
 * fetch the window from the registry and pick a branch by dynamic_cast, so a null window falls
 * through the branches. Two stores have to stay in step with the window: the registry's value for
 * its id, and the BoxData source of a combo or list box, which is changed before the control is
 * refilled.
 */
#include "ControlValues.h"

#include <cstdlib>

#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "ControlData.h"
#include "ListControls.h"

#include "CheckControls.h"
#include "TextControls.h"
#include "WindowRegistry.h"
#include "common/NlsFile.h"

namespace {

// "1" and "0" stand for "true" and "false".
CStdString CheckWord(const CStdString& value) {
  if (value == "1") return "true";
  if (value == "0") return "false";
  return value;
}

// A check word sets the box; any other value, resolved and not empty, becomes its label.
void SetCheckBoxValue(int id, CheckBox* box, const CStdString& value) {
  const CStdString word = CheckWord(value);
  if (word.EqualsNoCase("true") || word.EqualsNoCase("false")) {
    const bool checked = word.EqualsNoCase("true");
    box->SetValue(checked);
    // The registry gets the lower-case word whatever the script wrote: "1" and "TRUE" both store
    // "true".
    WindowRegistry::SetValue(id, checked ? "true" : "false");
    return;
  }
  const CStdString label = ResolveText(word);
  // A label leaves the check state and the registry value alone, and a text that resolves to
  // nothing keeps the old label.
  if (!label.IsEmpty()) box->SetLabelCaption(label);
}

// "true" selects the named button of its group, "false" the group's first; every button of the
// group keeps its state as its value.
void SetRadioButtonValue(int id, RadioButton* button, const CStdString& value) {
  const CStdString word = CheckWord(value);
  if (!word.EqualsNoCase("true") && !word.EqualsNoCase("false")) {
    const CStdString label = ResolveText(word);
    if (!label.IsEmpty()) button->SetLabelCaption(label);
    return;
  }
  const std::vector<int> group = RadioGroupIds(id);
  // With a group of ids 5, 6 and 7, "true" for 6 chooses 6, while "false" for 6 chooses 5 even if
  // 7 was selected. The group must not be empty, and each id in it must belong to a RadioButton,
  // as the casts below are unchecked.
  const int chosen = word.EqualsNoCase("true") ? id : group.front();
  for (int member : group) {
    auto* other = static_cast<RadioButton*>(WindowRegistry::GetWindow(member));
    if (member != chosen) other->SetValue(false);
    WindowRegistry::SetValue(member, member == chosen ? "true" : "false");
  }
  static_cast<RadioButton*>(WindowRegistry::GetWindow(chosen))->SetValue(true);
}

}  // namespace

void SetControlValue(const CStdString& name, const CStdString& value) {
  const int id = WindowRegistry::GetId(name);
  wxWindow* window = WindowRegistry::GetWindow(id);
  if (SetListControlValue(window, id, value)) return;
  if (auto* check = dynamic_cast<CheckBox*>(window)) {
    SetCheckBoxValue(id, check, value);
  } else if (auto* button = dynamic_cast<RadioButton*>(window)) {
    SetRadioButtonValue(id, button, value);
  } else if (auto* edit = dynamic_cast<EditBox*>(window)) {
    const CStdString text = ResolveText(value);
    edit->SetMaskedValue(text);
    WindowRegistry::SetValue(id, text);
  } else if (auto* plain = dynamic_cast<wxTextCtrl*>(window)) {
    const CStdString text = ResolveText(value);
    // ChangeValue, unlike SetValue, sends no text event. The registry keeps the resolved text
    // itself, not the form prepared for display.
    plain->ChangeValue(ShownText(PlainLines(text)));
    WindowRegistry::SetValue(id, text);
  } else if (auto* page = dynamic_cast<TextWindow*>(window)) {
    const CStdString text = ResolveText(value);
    page->SetText(text, "");
    WindowRegistry::SetValue(id, text);
  } else if (auto* box = dynamic_cast<wxStaticBox*>(window)) {
    const CStdString text = ResolveText(value);
    box->SetLabel(ShownText(text));
    WindowRegistry::SetValue(id, text);
  }
}

void AddControlValue(const CStdString& name, const CStdString& row, bool refresh) {
  wxWindow* window = WindowRegistry::GetWindowByName(name);
  if (auto* combo = dynamic_cast<ComboBox*>(window)) {
    // The row goes into the source, not straight into the control; without a source nothing is
    // added, though the control is still refilled.
    if (combo->GetSource()) combo->GetSource()->AddItem(row);
    combo->Refill();
  } else if (auto* list = dynamic_cast<ListBox*>(window)) {
    if (list->GetSource()) list->GetSource()->AddItem(row);
    list->Reload(refresh, false);
  } else if (auto* grid = dynamic_cast<GridControl*>(window)) {
    grid->AddRow(row);
  }
}

void ClearControlItems(const CStdString& name) {
  wxWindow* window = WindowRegistry::GetWindowByName(name);
  if (auto* combo = dynamic_cast<ComboBox*>(window)) {
    // The source is emptied too, or the next added row would join rows the control no longer
    // shows.
    if (combo->GetSource()) combo->GetSource()->ClearItems();
    combo->Clear();
  } else if (auto* list = dynamic_cast<ListBox*>(window)) {
    if (list->GetSource()) list->GetSource()->ClearItems();
    list->DeleteAllItems();
  }
}

int GetControlItemCount(const CStdString& name) {
  wxWindow* window = WindowRegistry::GetWindowByName(name);
  if (auto* combo = dynamic_cast<wxComboBox*>(window)) return static_cast<int>(combo->GetCount());
  if (auto* list = dynamic_cast<wxListCtrl*>(window)) return list->GetItemCount();
  if (auto* tree = dynamic_cast<wxTreeCtrl*>(window)) return static_cast<int>(tree->GetCount());
  // A text control answers with the length of its first line, not a number of lines: "abc" gives
  // 3.
  if (auto* text = dynamic_cast<wxTextCtrl*>(window)) return text->GetLineLength(0);
  if (auto* grid = dynamic_cast<GridControl*>(window)) return grid->GetNumberRows();
  return 0;
}

void RemoveListItem(const CStdString& name, const CStdString& text, bool refresh) {
  auto* list = dynamic_cast<ListBox*>(WindowRegistry::GetWindowByName(name));
  if (!list) return;
  // The search starts at the top (-1) and stops at the first match, so of several equal rows one
  // is removed.
  const long row = list->FindItem(-1, text.ToWxString());
  if (row == wxNOT_FOUND) return;
  if (BoxData* source = list->GetSource()) {
    std::vector<CStdString> rows = source->GetItems();
    // The control's row number serves as the index into the source, so both must hold their rows
    // in the same order.
    if (static_cast<size_t>(row) < rows.size()) rows.erase(rows.begin() + row);
    source->SetItems(rows);
  }
  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  list->Reload(refresh, false);
}

void SetControlMaxSize(const CStdString& name, const CStdString& text) {
  auto* edit = dynamic_cast<EditBox*>(WindowRegistry::GetWindowByName(name));
  // atoi gives 0 for text without a leading number, so such text, like zero or a negative number,
  // leaves the limit as it was.
  const int length = atoi(text.c_str());
  if (edit && length > 0) edit->SetMaxLength(length);
}

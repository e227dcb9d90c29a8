#include "ControlValues.h"

#include <wx/statbox.h>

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
    WindowRegistry::SetValue(id, checked ? "true" : "false");
    return;
  }
  const CStdString label = ResolveText(word);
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
    plain->ChangeValue(text.ToWxString());
    WindowRegistry::SetValue(id, text);
  } else if (auto* page = dynamic_cast<TextWindow*>(window)) {
    const CStdString text = ResolveText(value);
    page->SetText(text, "");
    WindowRegistry::SetValue(id, text);
  } else if (auto* box = dynamic_cast<wxStaticBox*>(window)) {
    const CStdString text = ResolveText(value);
    box->SetLabel(text.ToWxString());
    WindowRegistry::SetValue(id, text);
  }
}

void AddControlValue(const CStdString& /*name*/, const CStdString& /*row*/, bool /*refresh*/) {
  // Only combo boxes, list boxes and grids take rows; none is built yet.
}

void ClearControlItems(const CStdString& /*name*/) {
  // Only combo boxes and list boxes are cleared; none is built yet.
}

int GetControlItemCount(const CStdString& /*name*/) {
  // Combo boxes, lists, trees, text controls and grids count; none is built yet.
  return 0;
}

void RemoveListItem(const CStdString& /*name*/, const CStdString& /*text*/, bool /*refresh*/) {
  // Only list boxes lose rows; none is built yet.
}

void SetControlMaxSize(const CStdString& /*name*/, const CStdString& /*text*/) {
  // Only edit boxes have a maximum length; none is built yet.
}

#include "ControlValues.h"

#include <wx/statbox.h>

#include "WindowRegistry.h"
#include "common/NlsFile.h"

void SetControlValue(const CStdString& name, const CStdString& value) {
  const int id = WindowRegistry::GetId(name);
  wxWindow* window = WindowRegistry::GetWindow(id);
  if (auto* box = dynamic_cast<wxStaticBox*>(window)) {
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

#include "FocusHandler.h"

#include <wx/window.h>

#include "CheckControls.h"
#include "Tree.h"
#include "WindowRegistry.h"

void AttachFocusHandler(wxWindow* control) {
  control->Bind(wxEVT_SET_FOCUS, [control](wxFocusEvent& event) {
    wxWindow* parent = control->GetParent();
    if (parent && WindowRegistry::GetWindow(event.GetId()))
      parent->GetEventHandler()->ProcessEvent(event);
    event.Skip();
  });
  control->Bind(wxEVT_KEY_DOWN, [control](wxKeyEvent& event) {
    // Enter in a check tree presses nothing: the default button may start what the boxes
    // choose, and only a press on that button itself may.
    if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) &&
        !dynamic_cast<ExtButton*>(control) && !dynamic_cast<Tree*>(control)) {
      auto* button = dynamic_cast<ExtButton*>(WindowRegistry::GetDefaultButton());
      if (button && button->IsEnabled()) {
        button->SetFocus();
        button->Click();
      }
    }
    event.Skip();
  });
}

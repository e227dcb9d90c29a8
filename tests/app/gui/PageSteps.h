// Steps of a GUI test through the pages of the application's main frame, as a user takes them.
#pragma once

#include <windows.h>

#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "gui/CheckControls.h"
#include "gui/WindowRegistry.h"

namespace app_testing {

// Handles what the last step posted, as the main loop would.
inline void Settle() {
  while (wxTheApp->Pending()) wxTheApp->Dispatch();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

inline void Click(const char* button) {
  auto* control = dynamic_cast<ExtButton*>(WindowRegistry::GetWindowByName(button));
  ASSERT_NE(control, nullptr) << button;
  control->Click();
  Settle();
}

// The user clicks the radio button, which selects it in its group.
inline void Choose(const char* radioButton) {
  auto* control = dynamic_cast<RadioButton*>(WindowRegistry::GetWindowByName(radioButton));
  ASSERT_NE(control, nullptr) << radioButton;
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(5, 5));
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
  }
  Settle();
}

// Whether the page is the one the page area shows.
inline bool PageShown(const char* window) {
  wxWindow* found = WindowRegistry::GetWindowByName(window);
  return found && found->IsShown() &&
         found->GetParent() == WindowRegistry::GetWindowByName("PageArea");
}

// Whether this program lies on a drive of the machine: only such a program finds a
// configuration beside it and loads the engine library from its own folder.
inline bool ProgramLiesOnTheMachine() {
  char path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return length > 0 && path[0] != 'Z';
}

}  // namespace app_testing

// Steps of a GUI test through the pages of the application's main frame, as a user takes them.
#pragma once

#include <windows.h>

#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "gui/CheckControls.h"
#include "gui/TextControls.h"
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

// The user clicks the radio button, which selects it in its group, or the check box, which
// changes.
inline void Choose(const char* radioButtonOrCheckBox) {
  auto* control =
      dynamic_cast<CheckControl*>(WindowRegistry::GetWindowByName(radioButtonOrCheckBox));
  ASSERT_NE(control, nullptr) << radioButtonOrCheckBox;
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

// The text the label of a push button shows.
inline std::string ButtonLabel(const char* button) {
  wxWindow* control = WindowRegistry::GetWindowByName(button);
  if (!control) return "no button " + std::string(button);
  for (wxWindow* child : control->GetChildren())
    if (auto* label = dynamic_cast<TextWindow*>(child))
      return std::string(label->ToText().utf8_str());
  return "no label";
}

// The text the named text window shows.
inline std::string TextShown(const char* window) {
  auto* text = dynamic_cast<TextWindow*>(WindowRegistry::GetWindowByName(window));
  return text ? std::string(text->GetText().c_str()) : "no text window " + std::string(window);
}

// Whether the named window shows all of what it holds: a text page with its margins, or the
// rows of a list, without scrolling or cutting any of it.
inline bool ShowsAll(const char* window) {
  wxWindow* found = WindowRegistry::GetWindowByName(window);
  if (!found) return false;
  if (auto* page = dynamic_cast<TextWindow*>(found))
    return page->GetInternalRepresentation()->GetHeight() <= page->GetClientSize().y;
  return found->GetVirtualSize().y <= found->GetClientSize().y;
}

// Whether this program lies on a drive of the machine: only such a program finds a
// configuration beside it and loads the engine library from its own folder.
inline bool ProgramLiesOnTheMachine() {
  char path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return length > 0 && path[0] != 'Z';
}

}  // namespace app_testing

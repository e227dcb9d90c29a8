// The application of the script's GUI tests: it records the exit requests instead of closing.
#pragma once

#include <vector>

#include <wx/app.h>
#include <wx/window.h>

#include "gui/BaseApp.h"

class ScriptTestApp : public BaseApp {
 public:
  void ExitApp(bool prompt) override { exits.push_back(prompt); }

  // The prompt flag of every ExitApp call.
  std::vector<bool> exits;
};

wxDECLARE_APP(ScriptTestApp);

// Destroys a test's top window and lets the toolkit finish what that leaves pending.
inline void DestroyAndSettle(wxWindow* window) {
  window->Destroy();
  while (wxTheApp->Pending()) wxTheApp->Dispatch();
  wxTheApp->ProcessIdle();
}

// The application of the script's GUI tests: it records the exit requests instead of closing.
#pragma once

#include <vector>

#include "gui/BaseApp.h"

class ScriptTestApp : public BaseApp {
 public:
  void ExitApp(bool prompt) override { exits.push_back(prompt); }

  // The prompt flag of every ExitApp call.
  std::vector<bool> exits;
};

wxDECLARE_APP(ScriptTestApp);

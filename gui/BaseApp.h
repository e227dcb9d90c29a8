// The application base: the exit-prompt flag, the exit request and (with the templates) the
// windows of the program.
#pragma once

#include <vector>

#include <wx/app.h>

#include "common/StdString.h"

class BaseApp : public wxApp {
 public:
  BaseApp();
  ~BaseApp() override;

  // Stores the exit-prompt flag and asks the top window to close (not forced).
  virtual void ExitApp(bool prompt);
  // Asked before the main frame closes; false keeps it open.
  virtual bool OnExitRequest();

  bool GetExitPrompt() const { return exitPrompt_; }

 protected:
  // Window names replaced by "ChangeWindow ... capture", with their targets.
  std::vector<CStdString> windowHistory_;
  bool exitPrompt_ = true;
};

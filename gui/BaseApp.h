// The application base: the exit-prompt flag and the exit request.
#pragma once

#include <wx/app.h>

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
  bool exitPrompt_ = true;
};

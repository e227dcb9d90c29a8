// The hook through which the windows run script sections: the script runner lies above this
// layer and fills the hook when it is initialised. Without a hook the windows run nothing.
#pragma once

#include "common/StdString.h"

class wxWindow;

class WindowScript {
 public:
  virtual ~WindowScript() = default;
  // Parses the section and queues the actions its conditions choose; false when it is missing.
  virtual bool ParseSection(const CStdString& section) = 0;
  // Runs the queued actions on behalf of the window.
  virtual bool RunQueued(wxWindow* window) = 0;
  // The runner's string resolution (the application's extension); false when it has none or
  // the text does not resolve.
  virtual bool ResolveString(const CStdString& /*text*/, CStdString& /*resolved*/) { return false; }
};

void SetWindowScript(WindowScript* script);
WindowScript* GetWindowScript();

// The text as the script's string resolution gives it; unchanged when nothing resolves it.
CStdString ResolveScriptString(const CStdString& text);

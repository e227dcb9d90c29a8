#include "WindowConditions.h"

#include <wx/window.h>

#include "gui/WindowRegistry.h"

// A splitter's pane comes with the splitter.
bool isWindowActive(const std::vector<CStdString>& tokens) {
  if (tokens.size() != 3 || tokens[2].Find('.') >= 0) return false;
  CStdString windowName = tokens[1];
  CStdString containerName = tokens[2];
  windowName.Trim();
  containerName.Trim();
  wxWindow* window = WindowRegistry::GetWindowByName(windowName);
  wxWindow* container = WindowRegistry::GetWindowByName(containerName);
  return window && container && window->IsShown() && container->IsShown() &&
         window->GetParent() == container;
}

// What the uninstaller logs when it cannot load the engine library at the path.
#pragma once

#include <string>
#include <vector>

namespace winsim::testing {

// The failed load's two lines.
inline std::vector<std::string> EngineLoadFailureLines(const std::string& enginePath) {
  return {"InstallEngine::loadTheDll: could not load " + enginePath, " (error code: 126)"};
}

// One engine call sequence without the library: the failed load, then every export call
// skipped with its line.
inline std::vector<std::string> MissingEngineRunLines(const std::string& enginePath) {
  std::vector<std::string> lines = EngineLoadFailureLines(enginePath);
  // SetupGuiIpc, SetLanguageA, SetTestMode, DoUninstallA and GetRebootAlert.
  lines.insert(lines.end(), 5, "InstallEngine::ourGetProcAddress: DLL has not been loaded.");
  return lines;
}

}  // namespace winsim::testing

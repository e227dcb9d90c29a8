// The demo machine enlarged by a factor, as a large installation would have it: the printer-
// driver catalogue, the language files and an uninstall script grow in proportion.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Per factor 1: catalogue models, language keys (over both language files) and script lines.
constexpr int kModelsPerFactor = 1000;
constexpr int kLanguageKeysPerFactor = 10000;
constexpr int kScriptLinesPerFactor = 20000;

struct ScaledMachine {
  std::string root;     // host folder of the machine
  std::string program;  // host path of the installed uninstaller
  std::string work;     // host folder to start runs in (drive C:)
  // The script for a script-file run, as "/I:" names it (a file of the program folder).
  std::string scriptName;
  // Host paths of the enlarged files: the catalogue, the user's language file, the script.
  std::string catalogue;
  std::string language;
  std::string script;
  // Host paths of what a silent run reads: configuration, language and catalogue files.
  std::vector<std::string> silentInputs;
  // The same for a script-file run: the silent run's and the script.
  std::vector<std::string> scriptInputs;
};

// Lays a fresh, unattended copy of the demo machine in target (which must not exist or be
// empty) with the built program installed, and enlarges it by the factor. False with the reason
// in *error.
bool ScaleDemoMachine(const std::string& target, int factor, ScaledMachine* machine,
                      std::string* error);

}  // namespace bench

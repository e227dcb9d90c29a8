// The demo machine enlarged by a factor, as a large installation would have it: the printer-
// driver catalogue, the driver INF files, the language files, the uninstall log with its
// components, files and registry keys, the printers with their drivers and ports, and an
// uninstall script grow in proportion.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Per factor 1: catalogue models, driver INF files, language keys (over both language files),
// components of the uninstall log (about 20,000 lines), registry keys (logged by them), printers
// (each with its own driver and port) and script lines.
constexpr int kModelsPerFactor = 1000;
constexpr int kInfFilesPerFactor = 100;
constexpr int kLanguageKeysPerFactor = 10000;
constexpr int kLogComponentsPerFactor = 200;
constexpr int kRegistryKeysPerFactor = 1000;
constexpr int kPrintersPerFactor = 10;
constexpr int kScriptLinesPerFactor = 20000;

// What the machine is enlarged with: the whole suite in proportion, or one folder holding
// kOneFolderFilesPerFactor logged files (and, after every tenth, a logged file already gone), the
// rest of the demo machine as it is.
enum class Layout { kSuite, kOneFolder };
constexpr int kOneFolderFilesPerFactor = 1000;

struct ScaledMachine {
  Layout layout = Layout::kSuite;
  int factor = 0;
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
  // What the GUI reads before its first window: the silent run's inputs and the templates and
  // the GUI script.
  std::vector<std::string> guiInputs;
  // The probe that reads and prepares as the uninstaller does before its first removal, where
  // the program lies (it finds the machine by its own place).
  std::string probe;
  // Lines of the uninstall log and the items it records for the bench's components.
  long logLines = 0;
  long loggedItems = 0;
};

// Lays a fresh, unattended copy of the demo machine in target (which must not exist or be
// empty) with the built program installed, and enlarges it by the factor in place: files on its
// drive, registry keys and spooler items added in one transaction each.
// False with the reason in *error.
bool ScaleDemoMachine(const std::string& target, int factor, ScaledMachine* machine,
                      std::string* error, Layout layout = Layout::kSuite);

}  // namespace bench

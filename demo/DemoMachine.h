// The demo machine: a sample suite installation on a sample computer, copied to a fresh folder
// with the built program files installed in it.
#pragma once

#include <string>

namespace demo {

// Where the uninstaller lies on the demo machine (a Windows path).
constexpr const char* kProgramFolder = "C:\\Program Files\\Corvane\\Printer Suite\\Uninstall";
constexpr const char* kProgramName = "uninstall.exe";
constexpr const char* kEngineName = "engine.dll";

// Copies the demo machine from demoFolder to target (which must not exist or be empty) and
// installs the uninstaller and the engine library there. Returns the host path of the
// installed program, or an empty text with the reason in *error.
std::string InstallDemoMachine(const std::string& demoFolder, const std::string& target,
                               const std::string& uninstaller, const std::string& engine,
                               std::string* error);

// Makes message boxes on the machine take their default buttons, for runs that nobody watches;
// false when its facts cannot be read.
bool MakeUnattended(const std::string& machine);

}  // namespace demo

// The demo machine: a sample suite installation on a sample computer, laid into a fresh folder
// from readable sources (demo/machine: the drives; demo/facts.json: the computer's facts;
// demo/registry/*.reg: its registry entries; demo/devices.json: the devices on its buses;
// LanguagePictures.h: the pictures of its languages), with the built program files installed in
// it.
#pragma once

#include <string>

namespace demo {

// Where the uninstaller lies on the demo machine (a Windows path).
constexpr const char* kProgramFolder = "C:\\Program Files\\Corvane\\Printer Suite\\Uninstall";
constexpr const char* kProgramName = "uninstall.exe";
constexpr const char* kEngineName = "engine.dll";

// Lays the demo machine from demoFolder into target (which must not exist or be empty): its
// drives with the language pictures, and its database made from the facts, the .reg files (in name
// order), the devices, the services and the spooler. False, with the reason in *error, when that
// fails.
bool LayDemoMachine(const std::string& demoFolder, const std::string& target, std::string* error);

// Lays the demo machine and installs the uninstaller and the engine library there. Returns the
// host path of the installed program, or an empty text with the reason in *error.
std::string InstallDemoMachine(const std::string& demoFolder, const std::string& target,
                               const std::string& uninstaller, const std::string& engine,
                               std::string* error);

// Makes message boxes on the machine take their default buttons, for runs that nobody watches;
// false, with the reason in *error, when its facts cannot be read or written.
bool MakeUnattended(const std::string& machine, std::string* error);

}  // namespace demo

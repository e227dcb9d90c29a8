/*
 * Lays a simulated Windows machine in a folder of the host from the demo's files, and can then put
 * the uninstaller and its engine on it. LayDemoMachine copies the file tree, adds the generated
 * pictures and animation, creates the machine from its facts, and feeds it the registry files,
 * devices, services and spooler items in that order. The first failing step ends the work with a
 * message in error, and what was laid before it stays in the target.
 */
#include "DemoMachine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "LanguagePictures.h"
#include "RemovalAnimation.h"
#include "winsim/Machine.h"
#include "winsim/Spooler.h"

namespace fs = std::filesystem;

namespace demo {
namespace {

// The host form of a Windows path on drive C: of a machine folder.
fs::path OnDriveC(const fs::path& machine, std::string windowsPath) {
  for (char& c : windowsPath)
    if (c == '\\') c = '/';
  // Drops the drive, colon and separator, so that the rest joins as a relative path: "C:\A\b.bmp"
  // becomes drive_c/A/b.bmp under the machine folder. The path must have at least those three
  // characters, or substr throws.
  return machine / "drive_c" / windowsPath.substr(3);
}

bool ReadText(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  *text = content.str();
  // False when the file could not be opened. An empty file still counts as read: inserting nothing
  // marks content as failed, not in.
  return static_cast<bool>(in);
}

// The language pictures are kept as pixel rows in the sources, not as binary files.
bool WriteLanguagePictures(const fs::path& machine, std::string* error) {
  const fs::path folder = OnDriveC(machine, kLanguagePictureFolder);
  std::error_code ec;
  // A failure here is not reported by itself; it shows when the first picture cannot be written.
  fs::create_directories(folder, ec);
  for (const LanguagePicture& picture : LanguagePictures()) {
    const fs::path file = folder / (std::string(picture.code) + ".bmp");
    std::ofstream out(file, std::ios::binary);
    out << BmpFile(picture.rows);
    // Flushing brings a failed open or write to light here, while it can still be reported; the
    // destructor would swallow it.
    if (!out.flush()) {
      *error = "cannot write " + file.string();
      return false;
    }
  }
  return true;
}

bool WriteRemovalAnimation(const fs::path& machine, std::string* error) {
  // No folder is created for the animation, so its folder must already exist on the machine.
  const fs::path file = OnDriveC(machine, kRemovalAnimationFile);
  std::ofstream out(file, std::ios::binary);
  out << RemovalAnimation();
  if (out.flush()) return true;
  *error = "cannot write " + file.string();
  return false;
}

}  // namespace

bool LayDemoMachine(const std::string& demoFolder, const std::string& target, std::string* error) {
  std::error_code ec;
  const fs::path machine = fs::path(target);
  fs::create_directories(machine, ec);
  // No overwrite option is given, so a file that already exists in the target makes the copy fail.
  fs::copy(fs::path(demoFolder) / "machine", machine, fs::copy_options::recursive, ec);
  if (ec) {
    *error = "cannot copy the demo machine to " + target + ": " + ec.message();
    return false;
  }
  if (!WriteLanguagePictures(machine, error) || !WriteRemovalAnimation(machine, error))
    return false;
  std::string text;
  const fs::path factsFile = fs::path(demoFolder) / "facts.json";
  // With exceptions turned off, malformed text parses to a discarded value, and an unreadable file
  // gives null. Neither is an object, so the one check below covers both.
  const nlohmann::json facts =
      ReadText(factsFile, &text) ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
  if (!facts.is_object()) {
    *error = factsFile.string() + ": not a JSON object";
    return false;
  }
  if (!winsim::CreateMachine(target, facts, error)) return false;
  std::vector<fs::path> registryFiles;
  for (const auto& entry : fs::directory_iterator(fs::path(demoFolder) / "registry", ec))
    if (entry.path().extension() == ".reg") registryFiles.push_back(entry.path());
  // Directory order is unspecified; sorting makes the import order the same on every host. Names
  // compare as text, so "10.reg" comes before "9.reg".
  std::sort(registryFiles.begin(), registryFiles.end());
  for (const fs::path& file : registryFiles) {
    std::string reason;
    // When the file cannot be read, the import is not tried and reason stays empty, which selects
    // the "cannot be read" message.
    if (!ReadText(file, &text) || !winsim::ImportRegistryFile(target, text, &reason)) {
      *error = file.string() + ": " + (reason.empty() ? "cannot be read" : reason);
      return false;
    }
  }
  // The devices Windows found on its buses: the suite's printers and scanner.
  const fs::path devicesFile = fs::path(demoFolder) / "devices.json";
  const nlohmann::json devices =
      ReadText(devicesFile, &text) ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
  if (!devices.is_array()) {
    *error = devicesFile.string() + ": not a JSON list";
    return false;
  }
  for (const nlohmann::json& device : devices) {
    std::string reason;
    if (!winsim::AddDevice(target, device, &reason)) {
      *error = devicesFile.string() + ": " + reason;
      return false;
    }
  }

  // The services, then the spooler: printers and drivers need the spooler running.
  const fs::path servicesFile = fs::path(demoFolder) / "services.json";
  const fs::path spoolerFile = fs::path(demoFolder) / "spooler.json";
  std::string reason;
  if (!ReadText(servicesFile, &text) ||
      !winsim::AddServices(target, nlohmann::json::parse(text, nullptr, false), &reason)) {
    *error = servicesFile.string() + ": " + (reason.empty() ? "cannot be read" : reason);
    return false;
  }
  if (!ReadText(spoolerFile, &text) ||
      !winsim::AddSpoolerItems(target, nlohmann::json::parse(text, nullptr, false), &reason)) {
    *error = spoolerFile.string() + ": " + (reason.empty() ? "cannot be read" : reason);
    return false;
  }
  return true;
}

// Returns the host path of the installed program, not its Windows path, or an empty string on
// failure.
std::string InstallDemoMachine(const std::string& demoFolder, const std::string& target,
                               const std::string& uninstaller, const std::string& engine,
                               std::string* error) {
  if (!LayDemoMachine(demoFolder, target, error)) return std::string();
  std::error_code ec;
  const fs::path program = OnDriveC(target, kProgramFolder) / kProgramName;
  fs::create_directories(program.parent_path(), ec);
  const std::pair<std::string, fs::path> files[] = {{uninstaller, program},
                                                    {engine, program.parent_path() / kEngineName}};
  for (const auto& file : files) {
    // Each file takes its fixed name on the machine, whatever the source is called, and replaces a
    // copy that came with the demo's file tree.
    fs::copy_file(file.first, file.second, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      *error = "cannot install " + file.first + ": " + ec.message();
      return std::string();
    }
  }
  return program.string();
}

bool MakeUnattended(const std::string& machine, std::string* error) {
  nlohmann::json facts;
  if (!winsim::ReadMachineFacts(machine, &facts)) {
    *error = "cannot read the facts of " + machine;
    return false;
  }
  // The facts are read whole, changed in one entry and handed back whole, so the other facts keep
  // their values.
  facts["unattended"] = true;
  return winsim::SetMachineFacts(machine, facts, error);
}

}  // namespace demo

#include "DemoMachine.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace demo {
namespace {

// The host form of a Windows path on drive C: of a machine folder.
fs::path OnDriveC(const fs::path& machine, std::string windowsPath) {
  for (char& c : windowsPath)
    if (c == '\\') c = '/';
  return machine / "drive_c" / windowsPath.substr(3);
}

}  // namespace

std::string InstallDemoMachine(const std::string& demoFolder, const std::string& target,
                               const std::string& uninstaller, const std::string& engine,
                               std::string* error) {
  std::error_code ec;
  const fs::path machine = fs::path(target);
  fs::create_directories(machine, ec);
  fs::copy(fs::path(demoFolder) / "machine", machine, fs::copy_options::recursive, ec);
  if (ec) {
    *error = "cannot copy the demo machine to " + target + ": " + ec.message();
    return std::string();
  }
  const fs::path program = OnDriveC(machine, kProgramFolder) / kProgramName;
  fs::create_directories(program.parent_path(), ec);
  const std::pair<std::string, fs::path> files[] = {{uninstaller, program},
                                                    {engine, program.parent_path() / kEngineName}};
  for (const auto& file : files) {
    fs::copy_file(file.first, file.second, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      *error = "cannot install " + file.first + ": " + ec.message();
      return std::string();
    }
  }
  return program.string();
}

bool MakeUnattended(const std::string& machine) {
  const std::string facts = machine + "/machine.json";
  std::ifstream in(facts);
  nlohmann::json all = nlohmann::json::parse(in, nullptr, false);
  if (!all.is_object()) return false;
  all["unattended"] = true;
  return static_cast<bool>(std::ofstream(facts) << all.dump(1));
}

}  // namespace demo

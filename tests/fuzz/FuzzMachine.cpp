#include "FuzzMachine.h"

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/NlsFile.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

nlohmann::json DemoFacts() {
  nlohmann::json facts =
      nlohmann::json::parse(winsim::testing::ReadHostFile(std::string(DEMO_DIR) + "/facts.json"));
  // Nobody answers a box during a fuzz run.
  facts["unattended"] = true;
  return facts;
}

// Copies every file of the demo machine's drive C: (placeholders aside) to the same Windows path.
void LayDemoDrive(const winsim::testing::TestMachine& machine) {
  const fs::path drive = fs::path(DEMO_DIR) / "machine" / "drive_c";
  for (const auto& entry : fs::recursive_directory_iterator(drive)) {
    if (!entry.is_regular_file() || entry.path().filename() == ".keep") continue;
    std::string windowsPath = "C:\\" + fs::relative(entry.path(), drive).string();
    for (char& c : windowsPath)
      if (c == '/') c = '\\';
    machine.WriteFile(windowsPath, winsim::testing::ReadHostFile(entry.path().string()));
  }
}

}  // namespace

winsim::testing::TestMachine& Machine() {
  static winsim::testing::TestMachine machine(DemoFacts());
  static const bool laid = (LayDemoDrive(machine), true);
  (void)laid;
  return machine;
}

void LoadDemoLanguage() {
  NlsFile::InitializeFromFiles(DemoLanguageFolder(), "en");
}

PathObject DemoLanguageFolder() {
  return PathObject(CStdString(kConfigFolder) + "\\NLS\\");
}

CStdString WriteInput(const std::string& windowsPath, const uint8_t* data, size_t size) {
  Machine().WriteFile(windowsPath, std::string(reinterpret_cast<const char*>(data), size));
  return windowsPath;
}

CStdString Text(const uint8_t* data, size_t size) {
  return CStdString(reinterpret_cast<const char*>(data), size);
}

std::vector<CStdString> Lines(const uint8_t* data, size_t size) {
  std::vector<CStdString> lines;
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(text, line);) lines.emplace_back(line);
  return lines;
}

}  // namespace fuzz

// libFuzzer reads its corpus folders and writes its findings after this, relative to the
// directory the target was started in; the machine would have made drive C: the current one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path started = fs::current_path();
  fuzz::Machine();
  fuzz::PrepareTarget();
  fs::current_path(started);
  return 0;
}

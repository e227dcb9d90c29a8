#include "MachineFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "winsim/Clock.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"

namespace fs = std::filesystem;

namespace winsim::testing {

TestMachine::TestMachine(const nlohmann::json& facts)
    : facts_({{"windows", "XP"}, {"unattended", true}}) {
  char cwd[4096] = "";
  if (getcwd(cwd, sizeof cwd)) savedDirectory_ = cwd;
  std::string pattern = (fs::temp_directory_path() / "winsim-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a machine folder";
  root_ = pattern;
  fs::create_directories(fs::path(root_) / "drive_c" / "WINDOWS" / "system32");
  fs::create_directories(fs::path(root_) / "drive_c" / "WINDOWS" / "Temp");
  facts_.merge_patch(facts);
  std::string error;
  if (!CreateMachine(root_, facts_, &error)) ADD_FAILURE() << error;
  setenv("WINSIM_ROOT", root_.c_str(), 1);
  Machine::Reset();
  ResetClock();
  // Start in the machine, as a program started on it would.
  if (chdir((root_ + "/drive_c").c_str()) != 0) ADD_FAILURE() << "cannot enter the machine";
}

TestMachine::~TestMachine() {
  if (!savedDirectory_.empty() && chdir(savedDirectory_.c_str()) != 0) {
    // The directory the test started in is gone; stay where we are.
  }
  unsetenv("WINSIM_ROOT");
  std::error_code ec;
  fs::remove_all(root_, ec);
  Machine::Reset();
  ResetClock();
}

void TestMachine::SetFacts(const nlohmann::json& facts) {
  facts_.merge_patch(facts);
  std::string error;
  if (!SetMachineFacts(root_, facts_, &error)) ADD_FAILURE() << error;
  Machine::Reset();
}

std::string TestMachine::Host(const std::string& windowsPath) const {
  return HostPath(windowsPath);
}

void TestMachine::WriteFile(const std::string& windowsPath, const std::string& content) const {
  const fs::path host = Host(windowsPath);
  fs::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary) << content;
}

std::string TestMachine::ReadFile(const std::string& windowsPath) const {
  return ReadHostFile(Host(windowsPath));
}

std::string ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TestMachine::FileExists(const std::string& windowsPath) const {
  std::error_code ec;
  return fs::exists(Host(windowsPath), ec);
}

}  // namespace winsim::testing

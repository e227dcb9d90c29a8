#include "winsim/Machine.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace winsim {
namespace {

std::mutex g_machineMutex;
std::unique_ptr<Machine> g_machine;

bool IsMachineFolder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / kMachineFile, ec);
}

}  // namespace

Machine& Machine::Get() {
  std::lock_guard<std::mutex> guard(g_machineMutex);
  if (!g_machine) g_machine.reset(new Machine());
  return *g_machine;
}

void Machine::Reset() {
  std::lock_guard<std::mutex> guard(g_machineMutex);
  g_machine.reset(new Machine());
}

Machine::Machine() : root_(Discover()), facts_(nlohmann::json::object()) {
  if (!root_.empty()) ReadFacts(root_, &facts_);
}

bool Machine::ReadFacts(const std::string& folder, nlohmann::json* facts) {
  std::ifstream in(fs::path(folder) / kMachineFile);
  if (!in) return false;
  nlohmann::json read = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!read.is_object()) return false;
  *facts = std::move(read);
  return true;
}

std::string Machine::Discover() {
  std::error_code ec;
  if (const char* env = std::getenv("WINSIM_ROOT"); env && *env) {
    fs::path root = fs::absolute(env, ec);
    if (!ec && fs::is_directory(root, ec)) return fs::canonical(root, ec).string();
    return std::string();
  }
  // An installed copy: the executable lies somewhere below <machine>/drive_<letter>/.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  for (fs::path dir = exe.parent_path(); dir.has_parent_path() && dir != dir.parent_path();
       dir = dir.parent_path()) {
    const std::string name = dir.filename().string();
    if (name.size() == 7 && name.compare(0, 6, "drive_") == 0 && IsMachineFolder(dir.parent_path()))
      return dir.parent_path().string();
  }
  return std::string();
}

std::string Machine::StatePath(const std::string& name) const {
  if (root_.empty()) return std::string();
  return root_ + "/state/" + name + ".json";
}

StateFile& Machine::State(const std::string& name) {
  std::lock_guard<std::mutex> guard(statesMutex_);
  auto& slot = states_[name];
  if (!slot) slot = std::make_unique<StateFile>(StatePath(name));
  return *slot;
}

}  // namespace winsim

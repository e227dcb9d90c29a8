// The simulated computer ("the machine"): a host folder that holds the drives, the state files
// of the system services and the journal of what the program asked Windows to do.
//
// The folder is named by the environment variable WINSIM_ROOT. Without it, a program that lies
// inside a machine's drive folder runs on that machine. Without either, there is no machine:
// only drive Z: (the program's own folder, read-only) exists and every state is empty.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "StateFile.h"

namespace winsim {

// One fact of a machine description, or the fallback when it does not name it or names it with
// another type.
template <class T>
T FactOf(const nlohmann::json& facts, const char* key, const T& fallback) {
  auto it = facts.find(key);
  if (it == facts.end() || it->is_null()) return fallback;
  try {
    return it->get<T>();
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
}

class Machine {
 public:
  // The machine of this process, found on first use.
  static Machine& Get();
  // Forgets the cached machine and everything read from it, and finds it again; tests call this
  // after they have made a fresh machine folder.
  static void Reset();

  bool Exists() const { return !root_.empty(); }
  // Host folder of the machine; empty when there is none.
  const std::string& Root() const { return root_; }
  // Host path of a named state file ("registry" -> <root>/state/registry.json).
  std::string StatePath(const std::string& name) const;
  // A state file of the machine, loaded on first use and kept until Reset.
  StateFile& State(const std::string& name);
  // The machine's description (machine.json): system facts that tests and the demo choose.
  const nlohmann::json& Facts() const { return facts_; }
  // One fact, or the fallback when the machine does not name it.
  template <class T>
  T Fact(const char* key, const T& fallback) const {
    return FactOf<T>(facts_, key, fallback);
  }
  // The facts in a machine folder (this machine's or a remote computer's); false, and facts
  // untouched, when it holds no machine.json with an object in it.
  static bool ReadFacts(const std::string& folder, nlohmann::json* facts);

 private:
  Machine();
  static std::string Discover();

  std::string root_;
  nlohmann::json facts_;
  std::mutex statesMutex_;
  std::map<std::string, std::unique_ptr<StateFile>> states_;
};

// The file that marks a folder as a machine and holds its facts.
constexpr const char* kMachineFile = "machine.json";

}  // namespace winsim

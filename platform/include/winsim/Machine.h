// The simulated computer ("the machine"): a host folder that holds the drives, the database of
// the machine's state (machine.db: facts, registry, files' records, scripted answers ...) and the
// journal of what the program asked Windows to do.
//
// The folder is named by the environment variable WINSIM_ROOT. Without it, a program that lies
// inside a machine's drive folder runs on that machine. Without either, there is no machine:
// only drive Z: (the program's own folder, read-only) exists and the state lives in memory.
//
// When the process starts on a machine, the platform opens it before main runs. A machine whose
// database cannot be read or holds data of another shape ends the program at once
// (kMachineUnusableExitCode), with the reason naming the file on stderr and in the journal; the
// database is left as it was.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace winsim {

class Database;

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
  // The machine of this process, found on first use (and again in a forked child, which must
  // not share its parent's connection).
  static Machine& Get();
  // Forgets the cached machine and everything read from it, and finds it again; tests call this
  // after they have made a fresh machine folder or changed its facts.
  static void Reset();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  bool Exists() const { return !root_.empty(); }
  // Host folder of the machine; empty when there is none.
  const std::string& Root() const { return root_; }
  // Names this opening of the machine among every opening in the process (a Reset makes a new
  // one): what is kept from a machine's folder is checked against it.
  uint64_t Opening() const { return opening_; }
  // The machine's state (machine/Database.h, the platform's own).
  Database& State() { return *state_; }
  // The machine's system facts that tests and the demo choose, as read when it was opened.
  const nlohmann::json& Facts() const { return facts_; }
  // One fact, or the fallback when the machine does not name it.
  template <class T>
  T Fact(const char* key, const T& fallback) const {
    return FactOf<T>(facts_, key, fallback);
  }

 private:
  Machine();
  static std::string Discover();
  // The platform's start, before main (see Machine.cpp).
  static bool Start();
  static const bool started_;

  std::string root_;
  nlohmann::json facts_;
  std::unique_ptr<Database> state_;
  pid_t pid_;
  uint64_t opening_;
};

// The file that marks a folder as a machine and holds its state.
constexpr const char* kMachineDatabase = "machine.db";
// The exit code of a program whose machine cannot be used.
constexpr int kMachineUnusableExitCode = 3;

// Making and describing machine folders (tests, the demo, tools). Each works on the folder's
// database in one transaction; false, with the reason in *error, when that fails.
//
// Makes a machine in folder (made when missing; it must not hold a machine yet) with these facts.
bool CreateMachine(const std::string& folder, const nlohmann::json& facts, std::string* error);
// Replaces the facts of the machine in folder; the registry entries that state them follow.
// A process already on that machine sees them after Machine::Reset.
bool SetMachineFacts(const std::string& folder, const nlohmann::json& facts, std::string* error);
// The facts of the machine in folder; false when it holds no usable machine.
bool ReadMachineFacts(const std::string& folder, nlohmann::json* facts);
// Adds a computer of the simulated network to the machine in folder: its registry, and its
// facts when facts is not null (a computer without facts has no system entries). Its folder
// network/NAME, where its shares lie, is made too.
bool AddRemoteComputer(const std::string& folder, const std::string& name,
                       const nlohmann::json& facts, std::string* error);
// Adds a device to the device tree of the machine in folder (a device of a bus, as Windows
// finds it): {"instance": "USBPRINT\\...\\...", "class", "classGuid", "hardwareIds": [...],
// "compatibleIds": [...], "description", "present" (default true), "parameters": {"PortName":
// ...} (the values of its hardware key)}.
bool AddDevice(const std::string& folder, const nlohmann::json& device, std::string* error);
// Adds a program that runs on the machine in folder, as other processes see it (process
// snapshots, top-level windows): {"path": "C:\\...\\monitor.exe", "windows": [{"title": ...,
// "visible": true}]}.
bool AddRunningProgram(const std::string& folder, const nlohmann::json& program,
                       std::string* error);
// Applies a .reg file's text (UTF-8, "Windows Registry Editor Version 5.00" or "REGEDIT4") to
// the local registry of the machine in folder, all or nothing; the error names the line.
bool ImportRegistryFile(const std::string& folder, const std::string& text, std::string* error);

}  // namespace winsim

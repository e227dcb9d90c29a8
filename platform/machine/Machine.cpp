#include "winsim/Machine.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "machine/Computers.h"
#include "machine/Database.h"
#include "machine/KernelTable.h"
#include "machine/RegistryStore.h"

namespace fs = std::filesystem;

namespace winsim {
namespace {

std::mutex g_machineMutex;
std::unique_ptr<Machine> g_machine;
std::atomic<bool> g_forked{false};

uint64_t NextOpening() {
  static std::atomic<uint64_t> openings{0};
  return ++openings;
}

// A folder that names its database, usable or not: a machine.db that is damaged, or a folder,
// is still this machine's, and opening it says what is wrong with it.
bool NamesDatabase(const fs::path& folder) {
  std::error_code ec;
  return fs::symlink_status(folder / kMachineDatabase, ec).type() != fs::file_type::not_found;
}

bool IsDriveFolderName(const std::string& name) {
  return name.size() == 7 && name.compare(0, 6, "drive_") == 0 && name[6] >= 'a' && name[6] <= 'z';
}

// A forked child must neither use nor close its parent's connection: the machine it inherited
// is kept, unused, to the end of the process.
void AbandonInheritedMachine() {
  static auto* inherited = new std::vector<std::unique_ptr<Machine>>();
  inherited->push_back(std::move(g_machine));
}

}  // namespace

Machine& Machine::Get() {
  {
    std::lock_guard<std::mutex> guard(g_machineMutex);
    // Asking the process id on every call would cost a system call; a fork is rare.
    if (g_forked.exchange(false) && g_machine && g_machine->pid_ != getpid())
      AbandonInheritedMachine();
    if (g_machine) return *g_machine;
  }
  // Opened outside the machine's lock: opening takes the database's lock, and a thread inside a
  // database call holds that one while it asks for the machine. A thread that came first keeps
  // its machine; this one's is closed again.
  std::unique_ptr<Machine> fresh(new Machine());
  std::lock_guard<std::mutex> guard(g_machineMutex);
  if (!g_machine) g_machine = std::move(fresh);
  return *g_machine;
}

void Machine::Reset() {
  // The old machine is closed and the new one opened outside the machine's lock: opening takes
  // the database's own locks, which a thread that already holds them may follow with Get.
  std::unique_ptr<Machine> old;
  {
    std::lock_guard<std::mutex> guard(g_machineMutex);
    if (g_machine && g_machine->pid_ != getpid()) AbandonInheritedMachine();
    g_forked = false;
    old = std::move(g_machine);
  }
  old.reset();
  std::unique_ptr<Machine> fresh(new Machine());
  std::lock_guard<std::mutex> guard(g_machineMutex);
  g_machine = std::move(fresh);
}

Machine::Machine()
    : root_(Discover()), facts_(nlohmann::json::object()), pid_(getpid()), opening_(NextOpening()) {
  std::string reason;
  if (root_.empty()) {
    state_ = Database::InMemory();
    state_->Write("Machine::Open", [&] {
      DescribeComputer(*state_, MakeComputer(*state_, ""), facts_);
      return true;
    });
    return;
  }
  const std::string path = root_ + "/" + kMachineDatabase;
  state_ = Database::Open(path, &reason);
  if (!state_ || !ReadFacts(*state_, registry::kThisComputer, &facts_, &reason))
    MachineUnusable("Machine::Open", root_, path, reason);
}

Machine::~Machine() = default;

std::string Machine::Discover() {
  std::error_code ec;
  if (const char* env = std::getenv("WINSIM_ROOT"); env && *env) {
    fs::path root = fs::absolute(env, ec);
    if (!ec && fs::is_directory(root, ec)) return fs::canonical(root, ec).string();
    return std::string();
  }
  // An installed copy: the executable lies somewhere below <machine>/drive_<letter>/. The
  // nearest such folder that names a database is the machine; without any, the nearest drive
  // folder's machine has lost its database, which is an error, not a machine in memory.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  std::string nearestDrive;
  for (fs::path dir = exe.parent_path(); dir.has_parent_path() && dir != dir.parent_path();
       dir = dir.parent_path()) {
    if (!IsDriveFolderName(dir.filename().string())) continue;
    if (NamesDatabase(dir.parent_path())) return dir.parent_path().string();
    if (nearestDrive.empty()) nearestDrive = dir.parent_path().string();
  }
  return nearestDrive;
}

// A machine whose state or kernel-object table cannot be used stops the program before it does
// anything, and a write past the file-size limit fails with an error (the disk is full) instead
// of killing the process. A process that starts without a machine (a test program) finds one on
// first use.
bool Machine::Start() {
  signal(SIGXFSZ, SIG_IGN);
  pthread_atfork(nullptr, nullptr, [] { g_forked = true; });
  if (Discover().empty()) return false;
  Get();
  KernelTable::Current();
  return true;
}

const bool Machine::started_ = Machine::Start();

}  // namespace winsim

#include "machine/MappedModules.h"

#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace winsim::files {
namespace {

constexpr char kRecordVariable[] = "WINSIM_MAPPED_MODULES";
constexpr uint32_t kMagic = 0x4d4f4431;
constexpr int kModuleCount = 256;

struct Module {
  uint64_t device;
  uint64_t inode;
  uint32_t loads;  // 0: a free slot
};

// Plain data under a process-wide lock, since every copy of the platform works on it with its
// own code.
struct ProcessModules {
  uint32_t magic;
  uint32_t layout;  // sizeof(ProcessModules), against a copy built otherwise
  pthread_mutex_t lock;
  uint64_t programDevice;
  uint64_t programInode;
  uint32_t hasProgram;
  uint32_t released;
  Module modules[kModuleCount];
};

// The record another copy of this process made; none when the variable came with the
// environment from the process that started this one (its id differs).
ProcessModules* Published() {
  const char* text = std::getenv(kRecordVariable);
  long pid = 0;
  unsigned long long address = 0;
  if (!text || std::sscanf(text, "%ld:%llx", &pid, &address) != 2 ||
      pid != static_cast<long>(getpid()) || address == 0)
    return nullptr;
  auto* record = reinterpret_cast<ProcessModules*>(static_cast<uintptr_t>(address));
  return record->magic == kMagic && record->layout == sizeof(ProcessModules) ? record : nullptr;
}

ProcessModules* Make() {
  // Kept for the life of the process: a copy that made it may be unloaded before the others.
  auto* record = static_cast<ProcessModules*>(std::calloc(1, sizeof(ProcessModules)));
  if (!record) return nullptr;
  pthread_mutex_init(&record->lock, nullptr);
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  struct stat st {};
  if (length > 0) {
    program[length] = '\0';
    if (stat(program, &st) == 0) {
      record->programDevice = st.st_dev;
      record->programInode = st.st_ino;
      record->hasProgram = 1;
    }
  }
  record->layout = sizeof(ProcessModules);
  record->magic = kMagic;
  char text[64];
  std::snprintf(text, sizeof text, "%ld:%llx", static_cast<long>(getpid()),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record)));
  setenv(kRecordVariable, text, 1);
  return record;
}

ProcessModules* Record() {
  static ProcessModules* const record = [] {
    ProcessModules* found = Published();
    return found ? found : Make();
  }();
  return record;
}

// Found or made while the copy starts, before it runs threads: the program's copy comes first.
[[maybe_unused]] const bool g_recordFound = Record() != nullptr;

class Locked {
 public:
  explicit Locked(ProcessModules* record) : record_(record) { pthread_mutex_lock(&record_->lock); }
  ~Locked() { pthread_mutex_unlock(&record_->lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  ProcessModules* record_;
};

bool Matches(const Module& module, const struct stat& st) {
  return module.loads > 0 && module.device == static_cast<uint64_t>(st.st_dev) &&
         module.inode == static_cast<uint64_t>(st.st_ino);
}

}  // namespace

void RecordModuleLoad(const struct stat& st) {
  ProcessModules* record = Record();
  if (!record) return;
  const Locked locked(record);
  Module* unused = nullptr;
  for (Module& module : record->modules) {
    if (Matches(module, st)) {
      ++module.loads;
      return;
    }
    if (!unused && module.loads == 0) unused = &module;
  }
  // A full table leaves the library unprotected rather than failing its load.
  if (unused)
    *unused = Module{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), 1};
}

void RecordModuleFree(const struct stat& st) {
  ProcessModules* record = Record();
  if (!record) return;
  const Locked locked(record);
  for (Module& module : record->modules)
    if (Matches(module, st)) {
      --module.loads;
      return;
    }
}

bool IsMappedModule(const struct stat& st) {
  ProcessModules* record = Record();
  if (!record || __atomic_load_n(&record->released, __ATOMIC_ACQUIRE)) return false;
  const Locked locked(record);
  if (record->hasProgram && record->programDevice == static_cast<uint64_t>(st.st_dev) &&
      record->programInode == static_cast<uint64_t>(st.st_ino))
    return true;
  for (const Module& module : record->modules)
    if (Matches(module, st)) return true;
  return false;
}

void ReleaseMappedModules() {
  if (ProcessModules* record = Record()) __atomic_store_n(&record->released, 1, __ATOMIC_RELEASE);
}

}  // namespace winsim::files

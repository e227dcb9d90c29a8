#include "machine/KernelTable.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "machine/Database.h"
#include "winsim/Machine.h"

namespace winsim {
namespace {

constexpr uint32_t kMagic = 0x4B4E4C57;  // "WLNK"

// State and start time (in clock ticks since boot) of a process or thread from its stat file.
bool ReadStat(const std::string& path, char* state, uint64_t* start) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1024];
  const ssize_t length = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (length <= 0) return false;
  buffer[length] = '\0';
  // The command name in parentheses may hold blanks; the fields follow its last ")".
  const char* p = std::strrchr(buffer, ')');
  if (!p) return false;
  std::vector<std::string> fields;
  std::string field;
  for (++p; *p; ++p) {
    if (*p == ' ') {
      if (!field.empty()) fields.push_back(field);
      field.clear();
    } else {
      field.push_back(*p);
    }
  }
  if (!field.empty()) fields.push_back(field);
  // fields[0] is field 3 (state), so field 22 (start time) is fields[19].
  if (fields.size() < 20 || fields[0].empty()) return false;
  *state = fields[0][0];
  *start = std::strtoull(fields[19].c_str(), nullptr, 10);
  return true;
}

bool IsRunningState(char state) {
  return state != 'Z' && state != 'X' && state != 'x';
}

SharedKernel* MapPrivate() {
  void* memory = mmap(nullptr, sizeof(SharedKernel), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<SharedKernel*>(memory);
}

void Initialise(SharedKernel* shared) {
  std::memset(static_cast<void*>(shared), 0, sizeof(SharedKernel));
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&shared->lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
  shared->nextId = 1;
  shared->layout = sizeof(SharedKernel);
  __atomic_store_n(&shared->magic, kMagic, __ATOMIC_RELEASE);
}

// The machine's table file, made and initialised by the first process that comes; null, with
// the reason, when it cannot be.
SharedKernel* MapMachineTable(const std::string& root, std::string* reason) {
  std::error_code ec;
  std::filesystem::create_directories(root + "/kernel", ec);
  const std::string path = root + "/kernel/objects";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  flock(fd, LOCK_EX);
  struct stat st {};
  bool fresh = fstat(fd, &st) != 0 || st.st_size != static_cast<off_t>(sizeof(SharedKernel));
  void* memory = MAP_FAILED;
  int error = 0;
  if (fresh && (ftruncate(fd, 0) != 0 || ftruncate(fd, sizeof(SharedKernel)) != 0)) error = errno;
  // A page of the file without its blocks on a full disk kills the process (SIGBUS) at its
  // first write; reserved here, a full disk is a clear error instead. A table made before the
  // reservation gets its blocks too.
  if (!error) error = posix_fallocate(fd, 0, sizeof(SharedKernel));
  if (error) {
    *reason = std::strerror(error);
  } else {
    memory = mmap(nullptr, sizeof(SharedKernel), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) *reason = std::strerror(errno);
  }
  SharedKernel* shared = memory == MAP_FAILED ? nullptr : static_cast<SharedKernel*>(memory);
  if (shared && (fresh || __atomic_load_n(&shared->magic, __ATOMIC_ACQUIRE) != kMagic ||
                 shared->layout != sizeof(SharedKernel)))
    Initialise(shared);
  flock(fd, LOCK_UN);
  close(fd);
  return shared;
}

struct CurrentTable {
  std::string root;
  std::shared_ptr<KernelTable> table;
};

// The table in use, made on first use. Released when this copy of the platform goes (a library
// that carries its own copy is unloaded: its mapping must not outlive its code); a use later in
// the process's exit (a thread still waiting) makes it again. The lock and the pointer have no
// destructor, so they stay usable to the very end.
std::mutex g_currentMutex;
CurrentTable* g_current = nullptr;

struct CurrentTableRelease {
  ~CurrentTableRelease() {
    std::lock_guard<std::mutex> guard(g_currentMutex);
    delete g_current;
    g_current = nullptr;
  }
};

}  // namespace

const ThreadIdentity& CurrentThreadIdentity() {
  thread_local ThreadIdentity identity;
  const int32_t pid = static_cast<int32_t>(getpid());
  // A forked child starts with its parent's values.
  if (identity.pid != pid || identity.tid == 0) {
    identity.pid = pid;
    identity.tid = static_cast<int32_t>(syscall(SYS_gettid));
    char state = 0;
    identity.processStart = 0;
    identity.threadStart = 0;
    ReadStat("/proc/" + std::to_string(pid) + "/stat", &state, &identity.processStart);
    ReadStat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(identity.tid) + "/stat",
             &state, &identity.threadStart);
  }
  return identity;
}

bool ThreadIsAlive(int32_t pid, int32_t tid, uint64_t threadStart) {
  const ThreadIdentity& self = CurrentThreadIdentity();
  if (pid == self.pid && tid == self.tid) return true;
  char state = 0;
  uint64_t start = 0;
  if (!ReadStat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat", &state,
                &start))
    return false;
  return IsRunningState(state) && start == threadStart;
}

bool ProcessIsAlive(int32_t pid, uint64_t processStart) {
  const ThreadIdentity& self = CurrentThreadIdentity();
  if (pid == self.pid) return processStart == self.processStart;
  char state = 0;
  uint64_t start = 0;
  if (!ReadStat("/proc/" + std::to_string(pid) + "/stat", &state, &start)) return false;
  return IsRunningState(state) && start == processStart;
}

std::shared_ptr<KernelTable> KernelTable::Current() {
  static CurrentTableRelease release;
  const std::string root = Machine::Get().Root();
  std::lock_guard<std::mutex> guard(g_currentMutex);
  if (!g_current) g_current = new CurrentTable();
  CurrentTable* current = g_current;
  if (current->table && current->root == root) return current->table;
  std::string reason;
  SharedKernel* shared = root.empty() ? nullptr : MapMachineTable(root, &reason);
  // Objects of this process only would let two processes own the same named mutex.
  if (!root.empty() && !shared)
    MachineUnusable("KernelTable::Current", root, root + "/kernel/objects",
                    "the kernel-object table cannot be made: " + reason);
  std::string tableRoot = root;
  if (!shared) {
    // No machine: objects of this process only.
    shared = MapPrivate();
    if (!shared) return current->table;
    Initialise(shared);
    tableRoot.clear();
  }
  current->table = std::make_shared<KernelTable>(shared, tableRoot);
  current->root = root;
  return current->table;
}

KernelTable::KernelTable(SharedKernel* shared, std::string root)
    : shared_(shared), root_(std::move(root)) {}

KernelTable::~KernelTable() {
  for (auto& store : privateStores_) close(store.second);
  munmap(shared_, sizeof(SharedKernel));
}

void KernelTable::Lock() {
  int result = pthread_mutex_lock(&shared_->lock);
  // A process died holding the lock: the table is still usable, its change may be half done.
  if (result == EOWNERDEAD) pthread_mutex_consistent(&shared_->lock);
}

void KernelTable::Unlock() {
  pthread_mutex_unlock(&shared_->lock);
}

KernelTable::Guard::Guard(KernelTable& table) : table_(table) {
  table_.Lock();
}
KernelTable::Guard::~Guard() {
  table_.Unlock();
}

SharedObject* KernelTable::Object(int index, uint64_t id) {
  if (index < 0 || index >= kObjectCount) return nullptr;
  SharedObject& object = shared_->objects[index];
  return (object.type != ObjectType::Free && object.id == id) ? &object : nullptr;
}

SharedObject* KernelTable::At(int index) {
  if (index < 0 || index >= kObjectCount) return nullptr;
  SharedObject& object = shared_->objects[index];
  return object.type != ObjectType::Free ? &object : nullptr;
}

bool KernelTable::HasOpeners(const SharedObject& object) const {
  for (const SharedOpener& opener : object.openers)
    if (opener.references > 0) return true;
  return false;
}

void KernelTable::PruneDead(SharedObject& object) {
  for (SharedOpener& opener : object.openers) {
    if (opener.references > 0 && !ProcessIsAlive(opener.pid, opener.start)) opener = SharedOpener{};
  }
  if (!HasOpeners(object)) Free(object);
}

void KernelTable::Free(SharedObject& object) {
  if (object.type == ObjectType::Mapping) {
    if (root_.empty()) {
      std::lock_guard<std::mutex> guard(storesMutex_);
      auto it = privateStores_.find(object.id);
      if (it != privateStores_.end()) {
        close(it->second);
        privateStores_.erase(it);
      }
    } else {
      unlink(MappingPath(object.id).c_str());
    }
  }
  std::memset(static_cast<void*>(&object), 0, sizeof object);
}

int KernelTable::Find(const std::string& name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kObjectCount; ++i) {
    SharedObject& object = shared_->objects[i];
    if (object.type == ObjectType::Free || !object.named || name != object.name) continue;
    PruneDead(object);
    return object.type == ObjectType::Free ? -1 : i;
  }
  return -1;
}

int KernelTable::Create(ObjectType type, const std::string& name) {
  if (name.size() >= kObjectNameSize) return -1;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kObjectCount; ++i) {
      SharedObject& object = shared_->objects[i];
      if (object.type != ObjectType::Free) continue;
      object.type = type;
      object.id = shared_->nextId++;
      object.named = name.empty() ? 0 : 1;
      std::memcpy(object.name, name.c_str(), name.size() + 1);
      const ThreadIdentity& self = CurrentThreadIdentity();
      object.openers[0] = SharedOpener{self.pid, 1, self.processStart};
      return i;
    }
    // Full: make room from objects whose processes are gone, then try once more.
    for (SharedObject& object : shared_->objects)
      if (object.type != ObjectType::Free) PruneDead(object);
  }
  return -1;
}

bool KernelTable::AddOpener(int index) {
  SharedObject& object = shared_->objects[index];
  const ThreadIdentity& self = CurrentThreadIdentity();
  for (int pass = 0; pass < 2; ++pass) {
    for (SharedOpener& opener : object.openers) {
      if (opener.references > 0 && opener.pid == self.pid && opener.start == self.processStart) {
        ++opener.references;
        return true;
      }
    }
    for (SharedOpener& opener : object.openers) {
      if (opener.references == 0) {
        opener = SharedOpener{self.pid, 1, self.processStart};
        return true;
      }
    }
    PruneDead(object);
    if (object.type == ObjectType::Free) return false;
  }
  return false;
}

void KernelTable::DropOpener(int index, uint64_t id) {
  Guard guard(*this);
  SharedObject* object = Object(index, id);
  if (!object) return;
  const ThreadIdentity& self = CurrentThreadIdentity();
  // A forked child closing a handle it inherited holds no reference of its own.
  for (SharedOpener& opener : object->openers) {
    if (opener.references > 0 && opener.pid == self.pid && opener.start == self.processStart) {
      if (--opener.references == 0) opener = SharedOpener{};
      break;
    }
  }
  if (!HasOpeners(*object)) Free(*object);
}

void KernelTable::Notify() {
  __atomic_add_fetch(&shared_->generation, 1, __ATOMIC_SEQ_CST);
  syscall(SYS_futex, &shared_->generation, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

uint32_t KernelTable::Generation() const {
  return __atomic_load_n(&shared_->generation, __ATOMIC_SEQ_CST);
}

bool KernelTable::WaitForChange(uint32_t seen, std::chrono::nanoseconds timeout) {
  timespec relative{};
  timespec* limit = nullptr;
  if (timeout.count() >= 0) {
    relative.tv_sec = static_cast<time_t>(timeout.count() / 1000000000);
    relative.tv_nsec = static_cast<long>(timeout.count() % 1000000000);
    limit = &relative;
  }
  const long result = syscall(SYS_futex, &shared_->generation, FUTEX_WAIT, seen, limit, nullptr, 0);
  return result != 0 && errno == ETIMEDOUT;
}

std::string KernelTable::MappingPath(uint64_t id) const {
  return root_ + "/kernel/mapping-" + std::to_string(id);
}

bool KernelTable::CreateMappingStore(uint64_t id, uint64_t size) {
  int fd = -1;
  if (root_.empty()) {
    fd = memfd_create("winsim-mapping", MFD_CLOEXEC);
  } else {
    fd = open(MappingPath(id).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (fd < 0) return false;
  // Reserved, so that a view written on a full disk cannot kill the process (SIGBUS).
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0) {
    close(fd);
    if (!root_.empty()) unlink(MappingPath(id).c_str());
    return false;
  }
  if (root_.empty()) {
    std::lock_guard<std::mutex> guard(storesMutex_);
    privateStores_[id] = fd;
  } else {
    close(fd);
  }
  return true;
}

int KernelTable::OpenMappingStore(uint64_t id) {
  if (root_.empty()) {
    std::lock_guard<std::mutex> guard(storesMutex_);
    auto it = privateStores_.find(id);
    return it == privateStores_.end() ? -1 : fcntl(it->second, F_DUPFD_CLOEXEC, 0);
  }
  return open(MappingPath(id).c_str(), O_RDWR | O_CLOEXEC);
}

}  // namespace winsim

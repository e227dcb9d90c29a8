// The machine's table of named kernel objects (mutexes, events, file mappings), shared by every
// process on the machine: a file <machine>/kernel/objects mapped into each process, guarded by
// a robust process-shared lock, with a futex word that every change bumps so that waiting
// threads of all processes look again. A process without a machine keeps a private table.
//
// An object lives while some live process holds a handle to it (or a view of it); the table
// counts references per process, so the objects of a process that died go with it.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace winsim {

constexpr size_t kObjectNameSize = 320;  // namespace, "\" and up to MAX_PATH characters
constexpr int kOpenerCount = 32;
constexpr int kObjectCount = 256;

enum class ObjectType : uint32_t { Free = 0, Mutex = 1, Event = 2, Mapping = 3 };

struct SharedOpener {
  int32_t pid;
  uint32_t references;
  uint64_t start;  // the process's start time, against reuse of its id
};

struct SharedObject {
  ObjectType type;
  uint32_t named;
  uint64_t id;  // unique per object, so a reused slot is told apart
  char name[kObjectNameSize];
  // Mutex: the owning thread (ownerTid 0: not owned) and how often it took the mutex.
  int32_t ownerPid;
  int32_t ownerTid;
  uint64_t ownerStart;
  uint32_t recursion;
  // Event
  uint32_t signalled;
  uint32_t manualReset;
  // File mapping
  uint32_t protect;
  uint64_t size;
  SharedOpener openers[kOpenerCount];
};

struct SharedKernel {
  uint32_t magic;
  uint32_t layout;
  uint32_t generation;  // futex word
  uint32_t reserved;
  uint64_t nextId;
  pthread_mutex_t lock;
  SharedObject objects[kObjectCount];
};

// Who a thread is, across processes: ids plus start times, so that a reused id is not taken
// for the thread or process that used it before.
struct ThreadIdentity {
  int32_t pid = 0;
  int32_t tid = 0;
  uint64_t processStart = 0;
  uint64_t threadStart = 0;
};
const ThreadIdentity& CurrentThreadIdentity();
bool ThreadIsAlive(int32_t pid, int32_t tid, uint64_t threadStart);
bool ProcessIsAlive(int32_t pid, uint64_t processStart);

class KernelTable {
 public:
  // The table of the current machine.
  static std::shared_ptr<KernelTable> Current();

  KernelTable(SharedKernel* shared, std::string root);
  ~KernelTable();
  KernelTable(const KernelTable&) = delete;
  KernelTable& operator=(const KernelTable&) = delete;

  // Holds the table's lock (recursive within a thread).
  class Guard {
   public:
    explicit Guard(KernelTable& table);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    KernelTable& table_;
  };

  // Under the lock: the object in a slot while the slot still holds that object.
  SharedObject* Object(int index, uint64_t id);
  // Under the lock: the object in a slot; nullptr for a free slot.
  SharedObject* At(int index);
  // Under the lock: the slot of the object with that name, or -1; objects that only dead
  // processes held are freed on the way.
  int Find(const std::string& name);
  // Under the lock: a new object (unnamed when the name is empty) held once by this process; -1
  // when the table is full.
  int Create(ObjectType type, const std::string& name);
  // Under the lock: one more reference of this process; false when no room is left.
  bool AddOpener(int index);
  // Takes the lock: one reference of this process less; the object goes with the last one.
  void DropOpener(int index, uint64_t id);

  // Wakes the waiting threads of every process on the machine.
  void Notify();
  uint32_t Generation() const;
  // Sleeps until Notify after the generation was seen, or for the time (negative: no limit);
  // true when the time ran out.
  bool WaitForChange(uint32_t seen, std::chrono::nanoseconds timeout);

  // Under the lock: makes the memory of a new mapping (zero-filled); false when it cannot.
  bool CreateMappingStore(uint64_t id, uint64_t size);
  // A descriptor of a mapping's memory for mmap (the caller closes it); -1 when it is gone.
  int OpenMappingStore(uint64_t id);

 private:
  void Lock();
  void Unlock();
  void PruneDead(SharedObject& object);
  bool HasOpeners(const SharedObject& object) const;
  void Free(SharedObject& object);
  std::string MappingPath(uint64_t id) const;

  SharedKernel* shared_;
  std::string root_;  // empty: a private table
  std::mutex storesMutex_;
  std::map<uint64_t, int> privateStores_;  // memory descriptors of a private table's mappings
};

}  // namespace winsim

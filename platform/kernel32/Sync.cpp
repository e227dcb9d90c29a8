// Named kernel objects: mutexes, events and file mappings backed by the paging file, kept in the
// machine's kernel table so that every process on the machine shares them.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "machine/KernelTable.h"
#include "kernel32/Waiting.h"
#include "winsim/Failures.h"
#include "winsim/Handles.h"
#include "winsim/SystemFacts.h"

namespace winsim {
namespace {

constexpr uint64_t kAllocationGranularity = 65536;

// One handle's hold on a shared object.
class SharedHandle : public KernelObject, public Waitable {
 public:
  SharedHandle(std::shared_ptr<KernelTable> table, int index, uint64_t id)
      : table_(std::move(table)), index_(index), id_(id) {}
  ~SharedHandle() override { table_->DropOpener(index_, id_); }

  Waitable* AsWaitable() override { return this; }
  KernelTable* Table() override { return table_.get(); }
  KernelTable& SharedTable() { return *table_; }
  // Under the table's lock.
  SharedObject* Object() { return table_->Object(index_, id_); }
  uint64_t Id() const { return id_; }

 private:
  std::shared_ptr<KernelTable> table_;
  int index_;
  uint64_t id_;
};

class MutexHandle : public SharedHandle {
 public:
  using SharedHandle::SharedHandle;

  SignalState Check() override {
    SharedObject* object = Object();
    if (!object) return SignalState::None;
    const ThreadIdentity& self = CurrentThreadIdentity();
    ownedByOther_ = false;
    if (object->ownerTid == 0 || IsOwner(*object, self)) return SignalState::Signalled;
    // Its owner ended without releasing it: the next thread to take it hears so.
    if (!ThreadIsAlive(object->ownerPid, object->ownerTid, object->ownerStart))
      return SignalState::Abandoned;
    ownedByOther_ = true;
    return SignalState::None;
  }

  void Take() override {
    SharedObject* object = Object();
    if (!object) return;
    const ThreadIdentity& self = CurrentThreadIdentity();
    if (object->ownerTid != 0 && IsOwner(*object, self)) {
      ++object->recursion;
      return;
    }
    Own(*object);
  }

  // The calling thread becomes the owner.
  static void Own(SharedObject& object) {
    const ThreadIdentity& self = CurrentThreadIdentity();
    object.ownerPid = self.pid;
    object.ownerTid = self.tid;
    object.ownerStart = self.threadStart;
    object.recursion = 1;
  }

  // The death of the owner is noticed by looking.
  bool Polled() override { return ownedByOther_; }

  static bool IsOwner(const SharedObject& object, const ThreadIdentity& self) {
    return object.ownerPid == self.pid && object.ownerTid == self.tid &&
           object.ownerStart == self.threadStart;
  }

 private:
  std::atomic<bool> ownedByOther_{false};
};

class EventHandle : public SharedHandle {
 public:
  using SharedHandle::SharedHandle;

  SignalState Check() override {
    SharedObject* object = Object();
    return object && object->signalled ? SignalState::Signalled : SignalState::None;
  }
  void Take() override {
    SharedObject* object = Object();
    if (object && !object->manualReset) object->signalled = 0;
  }
};

class MappingHandle : public SharedHandle {
 public:
  MappingHandle(std::shared_ptr<KernelTable> table, int index, uint64_t id, uint64_t size,
                uint32_t protect)
      : SharedHandle(std::move(table), index, id), size_(size), protect_(protect) {}

  Waitable* AsWaitable() override { return nullptr; }
  SignalState Check() override { return SignalState::None; }
  uint64_t Size() const { return size_; }
  uint32_t Protect() const { return protect_; }

 private:
  uint64_t size_;
  uint32_t protect_;
};

// Mapped views: each holds its mapping, as a view keeps a section alive on Windows.
struct View {
  size_t length;
  std::shared_ptr<MappingHandle> mapping;
};

struct Views {
  std::mutex mutex;
  std::map<uintptr_t, View> byAddress;
};

Views& MappedViews() {
  static Views* views = new Views();
  return *views;
}

// The name an object has in the kernel's namespace. From Windows 2000 on, "Global\" and
// "Local\" choose the namespace and the rest must not hold a backslash; the console session of
// 2000, XP and 2003 is session 0, whose namespace is the global one, while Vista puts the user
// in session 1. Older systems know no namespaces.
bool KernelName(const std::string& name, std::string* key, DWORD* error) {
  if (name.size() > MAX_PATH) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  const WindowsVersion windows = MachineWindows();
  std::string space;
  std::string rest = name;
  if (windows.nt && windows.major >= 5) {
    const std::string session = windows.major >= 6 ? "Session\\1" : "Global";
    if (rest.compare(0, 7, "Global\\") == 0) {
      space = "Global";
      rest.erase(0, 7);
    } else if (rest.compare(0, 6, "Local\\") == 0) {
      space = session;
      rest.erase(0, 6);
    } else {
      space = session;
    }
  }
  if (rest.find('\\') != std::string::npos) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  *key = space + "\\" + rest;
  return true;
}

// Finds the object of a name or, when asked, makes one; nullptr with *error when neither.
// *existed tells whether the name was known. initialise sets up a new object (false: it could
// not); make builds the handle's object. Both run under the table's lock.
template <class Initialise, class Make>
std::shared_ptr<SharedHandle> OpenOrCreate(ObjectType type, LPCSTR lpName, bool create,
                                           bool* existed, DWORD* error, Initialise initialise,
                                           Make make) {
  *existed = false;
  std::string key;
  const bool named = lpName && *lpName;
  if (!named && !create) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  if (named && !KernelName(lpName, &key, error)) return nullptr;
  std::shared_ptr<KernelTable> table = KernelTable::Current();
  if (!table) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  KernelTable::Guard guard(*table);
  int index = named ? table->Find(key) : -1;
  if (index >= 0) {
    SharedObject& object = *table->At(index);
    // Mutexes, events and mappings share one namespace.
    if (object.type != type) {
      *error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    if (!table->AddOpener(index)) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    *existed = true;
    return make(table, index, object);
  }
  if (!create) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  index = table->Create(type, key);
  if (index < 0) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  SharedObject& object = *table->At(index);
  if (!initialise(*table, object)) {
    table->DropOpener(index, object.id);
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  return make(table, index, object);
}

// The handle of an object that OpenOrCreate gave, with the last error Windows leaves: 0 for a
// new object, ERROR_ALREADY_EXISTS for one that existed.
HANDLE HandleFor(std::shared_ptr<SharedHandle> object, bool existed, DWORD error) {
  if (!object) {
    SetLastError(error);
    return nullptr;
  }
  HANDLE handle = AddHandle(std::move(object));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// OpenMutexA, OpenEventA and OpenFileMappingA: the named object, never a new one.
template <class Make>
HANDLE OpenExisting(ObjectType type, LPCSTR lpName, Make make) {
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  auto object = OpenOrCreate(
      type, lpName, false, &existed, &error, [](KernelTable&, SharedObject&) { return true; },
      make);
  return HandleFor(std::move(object), false, error);
}

auto MakeMutex = [](std::shared_ptr<KernelTable> table, int index, const SharedObject& object) {
  return std::static_pointer_cast<SharedHandle>(
      std::make_shared<MutexHandle>(std::move(table), index, object.id));
};

auto MakeEvent = [](std::shared_ptr<KernelTable> table, int index, const SharedObject& object) {
  return std::static_pointer_cast<SharedHandle>(
      std::make_shared<EventHandle>(std::move(table), index, object.id));
};

auto MakeMapping = [](std::shared_ptr<KernelTable> table, int index, const SharedObject& object) {
  return std::static_pointer_cast<SharedHandle>(std::make_shared<MappingHandle>(
      std::move(table), index, object.id, object.size, object.protect));
};

}  // namespace
}  // namespace winsim

using namespace winsim;

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES /*lpMutexAttributes*/, BOOL bInitialOwner,
                           LPCSTR lpName) {
  if (TakeInjectedFailure("CreateMutexA")) return nullptr;
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  auto object = OpenOrCreate(
      ObjectType::Mutex, lpName, true, &existed, &error,
      [&](KernelTable&, SharedObject& mutex) {
        if (bInitialOwner) MutexHandle::Own(mutex);
        return true;
      },
      MakeMutex);
  // An existing mutex is opened as it is: the caller does not become its owner.
  return HandleFor(std::move(object), existed, error);
}

HANDLE WINAPI OpenMutexA(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, LPCSTR lpName) {
  return OpenExisting(ObjectType::Mutex, lpName, MakeMutex);
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto mutex = LookupHandleAs<MutexHandle>(hMutex);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    KernelTable::Guard guard(mutex->SharedTable());
    SharedObject* object = mutex->Object();
    if (!object || object->ownerTid == 0 ||
        !MutexHandle::IsOwner(*object, CurrentThreadIdentity())) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--object->recursion > 0) return TRUE;
    object->ownerPid = 0;
    object->ownerTid = 0;
    object->ownerStart = 0;
  }
  mutex->SharedTable().Notify();
  return TRUE;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES /*lpEventAttributes*/, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName) {
  if (TakeInjectedFailure("CreateEventA")) return nullptr;
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  auto object = OpenOrCreate(
      ObjectType::Event, lpName, true, &existed, &error,
      [&](KernelTable&, SharedObject& event) {
        event.manualReset = bManualReset ? 1 : 0;
        event.signalled = bInitialState ? 1 : 0;
        return true;
      },
      MakeEvent);
  return HandleFor(std::move(object), existed, error);
}

HANDLE WINAPI OpenEventA(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, LPCSTR lpName) {
  return OpenExisting(ObjectType::Event, lpName, MakeEvent);
}

namespace {

BOOL SetEventState(HANDLE hEvent, uint32_t signalled) {
  auto event = LookupHandleAs<EventHandle>(hEvent);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    KernelTable::Guard guard(event->SharedTable());
    SharedObject* object = event->Object();
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object->signalled = signalled;
  }
  if (signalled) event->SharedTable().Notify();
  return TRUE;
}

}  // namespace

BOOL WINAPI SetEvent(HANDLE hEvent) {
  return SetEventState(hEvent, 1);
}
BOOL WINAPI ResetEvent(HANDLE hEvent) {
  return SetEventState(hEvent, 0);
}

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES /*lpFileMappingAttributes*/,
                                 DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                 LPCSTR lpName) {
  if (TakeInjectedFailure("CreateFileMappingA")) return nullptr;
  if (hFile != INVALID_HANDLE_VALUE) {
    // Mappings of files are not part of the simulated system.
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const uint32_t protect = flProtect & 0xFF;
  const uint64_t size = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  if (size == 0 ||
      (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  auto object = OpenOrCreate(
      ObjectType::Mapping, lpName, true, &existed, &error,
      [&](KernelTable& table, SharedObject& mapping) {
        mapping.size = size;
        mapping.protect = protect;
        return table.CreateMappingStore(mapping.id, size);
      },
      MakeMapping);
  // An existing mapping keeps its own size and protection.
  return HandleFor(std::move(object), existed, error);
}

HANDLE WINAPI OpenFileMappingA(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, LPCSTR lpName) {
  return OpenExisting(ObjectType::Mapping, lpName, MakeMapping);
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                            DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                            SIZE_T dwNumberOfBytesToMap) {
  if (TakeInjectedFailure("MapViewOfFile")) return nullptr;
  auto mapping = LookupHandleAs<MappingHandle>(hFileMappingObject);
  if (!mapping) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kAllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  const uint64_t length = dwNumberOfBytesToMap       ? dwNumberOfBytesToMap
                          : offset < mapping->Size() ? mapping->Size() - offset
                                                     : 0;
  const bool copy = dwDesiredAccess == FILE_MAP_COPY;
  const bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
  if (length == 0 || offset + length > mapping->Size() ||
      (write && mapping->Protect() == PAGE_READONLY) ||
      (copy && mapping->Protect() == PAGE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const int fd = mapping->SharedTable().OpenMappingStore(mapping->Id());
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* view = mmap(nullptr, length, PROT_READ | (write || copy ? PROT_WRITE : 0),
                    copy ? MAP_PRIVATE : MAP_SHARED, fd, static_cast<off_t>(offset));
  close(fd);
  if (view == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Views& views = MappedViews();
  std::lock_guard<std::mutex> guard(views.mutex);
  views.byAddress[reinterpret_cast<uintptr_t>(view)] = View{length, std::move(mapping)};
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  View view{};
  {
    Views& views = MappedViews();
    std::lock_guard<std::mutex> guard(views.mutex);
    auto it = views.byAddress.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == views.byAddress.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    view = std::move(it->second);
    views.byAddress.erase(it);
  }
  munmap(const_cast<void*>(lpBaseAddress), view.length);
  return TRUE;
}

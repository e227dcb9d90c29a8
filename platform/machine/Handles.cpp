#include "winsim/Handles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "windows.h"

namespace winsim {
namespace {

struct HandleTable {
  std::mutex mutex;
  // Handles count up by four, as Windows hands them out, and are never reused, so a stale
  // handle fails instead of naming another object.
  uintptr_t next = 0x100;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};

// Never destroyed: handles may still be closed while the process ends.
HandleTable& Table() {
  static HandleTable* table = new HandleTable();
  return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  const uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.mutex);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.objects.end()) return false;
    object = std::move(it->second);
    table.objects.erase(it);
  }
  // The object is destroyed here, outside the lock, unless a call still uses it.
  return true;
}

}  // namespace winsim

BOOL WINAPI CloseHandle(HANDLE hObject) {
  using namespace winsim;
  if (hObject == CurrentProcessPseudoHandle() || hObject == CurrentThreadPseudoHandle())
    return TRUE;
  std::shared_ptr<KernelObject> object = LookupHandle(hObject);
  // Another thread may close it in between; then this close fails as Windows' would.
  if (!object || !object->ClosedByCloseHandle() || !RemoveHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

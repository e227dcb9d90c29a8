/*
 * Maps numeric handles to shared objects under one mutex. AddHandle registers an object,
 * FindHandle lends a shared reference that keeps it alive even if another thread closes the
 * handle, and TakeHandle removes the entry and passes its reference on. CloseHandle finds first,
 * to ask the object whether it may be closed this way, and only then takes.
 */
#include "Handles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace winsim {
namespace {

struct HandleTable {
  std::mutex mutex;
  uintptr_t next = 0x100;  // Windows hands out multiples of four
  std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>> objects;
};

// Never destroyed: handles may still be closed while the process ends.
HandleTable& Table() {
  static HandleTable* table = new HandleTable();
  return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<HandleObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  const uintptr_t value = table.next;
  // Values run 0x100, 0x104, 0x108 and are not reused after a close, so a stale handle finds
  // nothing instead of a newer object.
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> FindHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

std::shared_ptr<HandleObject> TakeHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.objects.end()) return nullptr;
  std::shared_ptr<HandleObject> object = std::move(it->second);
  table.objects.erase(it);
  return object;
}

}  // namespace winsim

BOOL WINAPI CloseHandle(HANDLE hObject) {
  using namespace winsim;
  // Pseudo handles have no table entry, so closing one succeeds with nothing to do.
  if (hObject == CurrentProcessPseudoHandle() || hObject == CurrentThreadPseudoHandle())
    return TRUE;
  std::shared_ptr<HandleObject> object = FindHandle(hObject);
  if (!object || !object->ClosedByCloseHandle()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Another thread may have closed it in between; then this close fails as Windows' would.
  object = TakeHandle(hObject);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

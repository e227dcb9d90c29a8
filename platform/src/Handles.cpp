#include "winsim/Handles.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "windows.h"

namespace winsim {
namespace {

std::mutex g_handlesMutex;
std::map<uintptr_t, std::shared_ptr<KernelObject>> g_handles;
// Handles count up and are never reused, so a stale handle fails instead of naming another
// object.
uintptr_t g_nextHandle = 0x100;

}  // namespace

HANDLE AddHandle(std::unique_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> guard(g_handlesMutex);
  const uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  g_handles[value] = std::move(object);
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_handlesMutex);
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
  return it == g_handles.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == g_handles.end()) return false;
    object = std::move(it->second);
    g_handles.erase(it);
  }
  // The object is destroyed here, outside the lock, unless a call still uses it.
  return true;
}

}  // namespace winsim

BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (!winsim::RemoveHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

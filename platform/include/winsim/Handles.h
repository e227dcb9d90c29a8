// Kernel object handles of the process: every HANDLE the platform gives out (files, searches,
// processes, threads, mutexes, events, file mappings, tokens, Safer levels) names an object in
// one table. CloseHandle removes the handle (FindClose and SaferCloseLevel do for their kinds);
// the object itself goes when the last call still using it has finished (a wait, a mapped view),
// so closing a handle on one thread never pulls an object from under another. A new kind of
// handle is a KernelObject subclass whose destructor releases what the handle held.
#pragma once

#include <cstdint>
#include <memory>

#include "../win_types.h"

namespace winsim {

class Waitable;

class KernelObject {
 public:
  KernelObject() = default;
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  // Objects that WaitForSingleObject accepts answer themselves.
  virtual Waitable* AsWaitable() { return nullptr; }
  // Whether CloseHandle may close the handle (a Safer level closes with SaferCloseLevel only).
  virtual bool ClosedByCloseHandle() const { return true; }
};

// Pseudo handles of the current process and thread: valid everywhere, never in the table.
inline HANDLE CurrentProcessPseudoHandle() {
  return reinterpret_cast<HANDLE>(intptr_t{-1});
}
inline HANDLE CurrentThreadPseudoHandle() {
  return reinterpret_cast<HANDLE>(intptr_t{-2});
}

// A new handle for the object; never null nor INVALID_HANDLE_VALUE.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null when the handle is not open.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// The object of a handle when it is of type T, else null.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes the handle; false when it was not open.
bool RemoveHandle(HANDLE handle);

}  // namespace winsim

// The process's table of kernel handles. Each handle names a typed object; CloseHandle removes
// the handle, and the object does its own clean-up (through its destructor) once no handle, no
// waiting thread and no mapped view holds it any more. A new kind of handle is a HandleKind and
// a HandleObject subclass whose destructor releases what the handle held.
#pragma once

#include <memory>

#include "windows.h"

namespace winsim {

enum class HandleKind { Process, Thread, Mutex, Event, FileMapping, Token, SaferLevel };

class Waitable;

class HandleObject {
 public:
  explicit HandleObject(HandleKind kind) : kind_(kind) {}
  virtual ~HandleObject() = default;
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  HandleKind Kind() const { return kind_; }
  // Objects that WaitForSingleObject accepts answer themselves.
  virtual Waitable* AsWaitable() { return nullptr; }
  // Whether CloseHandle may close the handle (a Safer level closes with SaferCloseLevel only).
  virtual bool ClosedByCloseHandle() const { return true; }

 private:
  HandleKind kind_;
};

// Pseudo handles of the current process and thread: valid everywhere, never in the table.
inline HANDLE CurrentProcessPseudoHandle() {
  return reinterpret_cast<HANDLE>(intptr_t{-1});
}
inline HANDLE CurrentThreadPseudoHandle() {
  return reinterpret_cast<HANDLE>(intptr_t{-2});
}

// A new handle for the object.
HANDLE AddHandle(std::shared_ptr<HandleObject> object);
// The object of a handle; nullptr for an unknown handle.
std::shared_ptr<HandleObject> FindHandle(HANDLE handle);
// The object of a handle when it is of that kind; nullptr otherwise.
template <class T>
std::shared_ptr<T> FindHandleOf(HANDLE handle, HandleKind kind) {
  std::shared_ptr<HandleObject> object = FindHandle(handle);
  if (!object || object->Kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}
// Removes the handle and gives its object to the caller (which lets it go outside the table's
// lock); nullptr for an unknown handle.
std::shared_ptr<HandleObject> TakeHandle(HANDLE handle);

}  // namespace winsim

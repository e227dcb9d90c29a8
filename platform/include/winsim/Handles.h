// Kernel object handles of the process: every HANDLE the platform gives out (files, searches
// ...) names an object in one table. CloseHandle and FindClose remove it; the object itself goes
// when the last call still using it has finished, so closing a handle on one thread never pulls
// an object from under another.
#pragma once

#include <memory>

#include "win_types.h"

namespace winsim {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// A new handle for the object; never null nor INVALID_HANDLE_VALUE.
HANDLE AddHandle(std::unique_ptr<KernelObject> object);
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

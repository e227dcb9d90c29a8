// The handles of a kind that is no kernel object (service and printer handles): values the
// process hands out for records of its own, each closed by its own function.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace winsim {

template <class Object>
class ObjectTable {
 public:
  // Handles start at first, apart from every other table's.
  explicit ObjectTable(uintptr_t first) : next_(first) {}

  uintptr_t Add(const Object& object) {
    std::lock_guard<std::mutex> guard(mutex_);
    const uintptr_t handle = next_;
    next_ += 4;
    objects_[handle] = object;
    return handle;
  }
  bool Find(uintptr_t handle, Object* object) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return false;
    *object = it->second;
    return true;
  }
  bool Remove(uintptr_t handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    return objects_.erase(handle) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::map<uintptr_t, Object> objects_;
  uintptr_t next_;
};

}  // namespace winsim

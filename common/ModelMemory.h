// Memory for a model read from a large file: what the model needs while the file is read is
// taken from a few large regions, asked of the system with large pages where it gives them,
// instead of from the heap piece by piece. A fresh page of the heap costs a fault on first touch,
// which on a virtual machine costs about as much as reading the page's worth of text; a large
// page is one fault for 512 of them.
//
// The regions go with the resource: a model's parts keep it (shared) as long as they live.
// Nothing in a region is given back before then, so Close the resource once the read is done:
// what the model takes after that (growing, being changed) comes from the heap as usual.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

class ModelMemory : public std::pmr::memory_resource {
 public:
  // Files smaller than this are read into the heap: a region would cost more than it saves.
  static constexpr size_t kSmallestFile = 256 * 1024;

  // Room for about this many bytes in a first region; more regions follow when it is short.
  explicit ModelMemory(size_t expected);
  ~ModelMemory() override;
  ModelMemory(const ModelMemory&) = delete;
  ModelMemory& operator=(const ModelMemory&) = delete;

  // For a model read from a file of this size: null for a small file.
  static std::shared_ptr<ModelMemory> ForFile(size_t fileSize);
  // The memory to take parts from: the model's own, or the heap when it has none.
  static std::pmr::memory_resource* Of(const std::shared_ptr<ModelMemory>& memory) {
    return memory ? memory.get() : std::pmr::new_delete_resource();
  }

  // From now on every allocation comes from the heap.
  void Close() { closed_ = true; }
  // Whether the memory lies in one of the regions (and not in the heap).
  bool Holds(const void* pointer) const;
  // Room in a region, or null when the memory is closed or the system gave no region.
  void* AllocateInRegion(size_t bytes, size_t alignment);

 private:
  struct Region {
    char* base;
    size_t length;
  };

  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void* pointer, size_t bytes, size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;

  // False when the system gave no region (the heap serves then).
  bool NewRegion(size_t bytes);

  std::vector<Region> regions_;
  char* free_ = nullptr;
  size_t left_ = 0;
  size_t nextSize_;
  bool closed_ = false;
};

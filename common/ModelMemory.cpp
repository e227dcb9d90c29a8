#include "ModelMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace {

// The size of a large page, and the unit regions are taken in.
constexpr size_t kLargePage = 2 * 1024 * 1024;

size_t RoundUp(size_t bytes, size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

ModelMemory::ModelMemory(size_t expected)
    : nextSize_(RoundUp(std::max<size_t>(expected, 1), kLargePage)) {}

ModelMemory::~ModelMemory() {
  for (const Region& region : regions_) munmap(region.base, region.length);
}

std::shared_ptr<ModelMemory> ModelMemory::ForFile(size_t fileSize) {
  if (fileSize < kSmallestFile) return nullptr;
  // The model's text is about the file's size; its entries, keys and indexes add about as much
  // again for files of short lines.
  return std::make_shared<ModelMemory>(fileSize * 2);
}

bool ModelMemory::NewRegion(size_t bytes) {
  const size_t length = RoundUp(std::max(bytes, nextSize_), kLargePage);
  // One large page more, so that the region can start on a large page's boundary.
  const size_t mapped = length + kLargePage;
  void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return false;
  regions_.push_back(Region{static_cast<char*>(base), mapped});
  char* start = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(base), kLargePage));
#ifdef MADV_HUGEPAGE
  // Only advice: without large pages the region is taken page by page like the heap.
  madvise(start, length, MADV_HUGEPAGE);
#endif
  free_ = start;
  left_ = length;
  nextSize_ = length * 2;
  return true;
}

void* ModelMemory::AllocateInRegion(size_t bytes, size_t alignment) {
  if (closed_) return nullptr;
  size_t skip = (alignment - reinterpret_cast<uintptr_t>(free_) % alignment) % alignment;
  if (!free_ || skip + bytes > left_) {
    if (!NewRegion(bytes + alignment)) {
      closed_ = true;
      return nullptr;
    }
    skip = (alignment - reinterpret_cast<uintptr_t>(free_) % alignment) % alignment;
  }
  char* taken = free_ + skip;
  free_ = taken + bytes;
  left_ -= skip + bytes;
  return taken;
}

void* ModelMemory::do_allocate(size_t bytes, size_t alignment) {
  if (void* taken = AllocateInRegion(bytes, alignment)) return taken;
  return std::pmr::new_delete_resource()->allocate(bytes, alignment);
}

bool ModelMemory::Holds(const void* pointer) const {
  const char* at = static_cast<const char*>(pointer);
  for (const Region& region : regions_)
    if (at >= region.base && at < region.base + region.length) return true;
  return false;
}

void ModelMemory::do_deallocate(void* pointer, size_t bytes, size_t alignment) {
  if (!Holds(pointer)) std::pmr::new_delete_resource()->deallocate(pointer, bytes, alignment);
}

bool ModelMemory::do_is_equal(const std::pmr::memory_resource& other) const noexcept {
  return this == &other;
}

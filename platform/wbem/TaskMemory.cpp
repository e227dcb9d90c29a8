// COM's task memory: CoTaskMemAlloc and CoTaskMemFree, and the same memory as the task
// allocator object (IMalloc) that the shell hands out. Live blocks are kept with the size asked
// for, which GetSize and DidAlloc answer from and tests count.
#include "winsim/TaskMemory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "wbem/TaskAllocator.h"
#include "windows.h"

const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

struct Blocks {
  std::mutex lock;
  std::unordered_map<void*, SIZE_T> sizes;
};

Blocks& LiveBlocks() {
  static Blocks* blocks = new Blocks();  // outlives every static that frees at exit
  return *blocks;
}

void* Allocate(SIZE_T cb) {
  void* block = std::malloc(cb ? cb : 1);
  if (!block) return nullptr;
  Blocks& blocks = LiveBlocks();
  std::lock_guard<std::mutex> hold(blocks.lock);
  blocks.sizes[block] = cb;
  return block;
}

void FreeBlock(void* block) {
  if (!block) return;
  {
    Blocks& blocks = LiveBlocks();
    std::lock_guard<std::mutex> hold(blocks.lock);
    blocks.sizes.erase(block);
  }
  std::free(block);
}

class TaskAllocatorObject final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (riid != IID_IUnknown && riid != IID_IMalloc) return E_NOINTERFACE;
    *ppvObject = static_cast<IMalloc*>(this);
    AddRef();
    return S_OK;
  }
  // One object for the process: the count only tells callers what they hold.
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override { return references_ > 1 ? --references_ : 1; }

  LPVOID Alloc(SIZE_T cb) override { return Allocate(cb); }
  LPVOID Realloc(LPVOID pv, SIZE_T cb) override {
    if (!pv) return Allocate(cb);
    if (cb == 0) {
      FreeBlock(pv);
      return nullptr;
    }
    Blocks& blocks = LiveBlocks();
    std::lock_guard<std::mutex> hold(blocks.lock);
    auto it = blocks.sizes.find(pv);
    if (it == blocks.sizes.end()) return nullptr;  // not this allocator's
    void* moved = std::realloc(pv, cb);
    if (!moved) return nullptr;  // the old block stays live
    blocks.sizes.erase(it);
    blocks.sizes[moved] = cb;
    return moved;
  }
  void Free(LPVOID pv) override { FreeBlock(pv); }
  SIZE_T GetSize(LPVOID pv) override {
    if (!pv) return static_cast<SIZE_T>(-1);
    Blocks& blocks = LiveBlocks();
    std::lock_guard<std::mutex> hold(blocks.lock);
    auto it = blocks.sizes.find(pv);
    return it == blocks.sizes.end() ? 0 : it->second;
  }
  int DidAlloc(LPVOID pv) override {
    if (!pv) return -1;
    Blocks& blocks = LiveBlocks();
    std::lock_guard<std::mutex> hold(blocks.lock);
    return blocks.sizes.count(pv) ? 1 : 0;
  }
  void HeapMinimize() override {}

 private:
  friend IMalloc* winsim::TaskAllocator();
  TaskAllocatorObject() = default;
  ~TaskAllocatorObject() = default;  // never deleted: released, it lives on

  std::atomic<ULONG> references_{1};
};

}  // namespace

namespace winsim {

IMalloc* TaskAllocator() {
  static TaskAllocatorObject* allocator = new TaskAllocatorObject();
  return allocator;
}

size_t TaskMemoryBlocks() {
  Blocks& blocks = LiveBlocks();
  std::lock_guard<std::mutex> hold(blocks.lock);
  return blocks.sizes.size();
}

}  // namespace winsim

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) {
  return Allocate(cb);
}

void WINAPI CoTaskMemFree(LPVOID pv) {
  FreeBlock(pv);
}

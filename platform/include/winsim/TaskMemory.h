// COM's task memory as tests see it: the blocks handed out (CoTaskMemAlloc, the task
// allocator's Alloc and Realloc) and not freed yet, so a test can tell that a caller released
// what it was given.
#pragma once

#include <cstddef>

namespace winsim {

size_t TaskMemoryBlocks();

}  // namespace winsim

// The task allocator object, for the shell's SHGetMalloc.
#pragma once

#include "win_com.h"

namespace winsim {

// The process's one allocator; the caller AddRefs what it hands on.
IMalloc* TaskAllocator();

}  // namespace winsim

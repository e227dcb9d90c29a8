// Process and thread handles as the other platform functions see them.
#pragma once

#include "windows.h"

namespace winsim {

// True for a process handle, or the current process's pseudo handle.
bool IsProcessHandle(HANDLE handle);
// True for a thread handle, or the current thread's pseudo handle.
bool IsThreadHandle(HANDLE handle);

}  // namespace winsim

// The programs running on the machine as other processes see them (the tables processes and
// windows): their process ids and paths, and their top-level windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../include/win_types.h"

namespace winsim::programs {

struct Process {
  DWORD id = 0;
  std::string path;  // the Windows path, in the program's code page
};

struct Window {
  HWND handle = nullptr;
  DWORD process = 0;
  std::string title;  // in the program's code page
  bool visible = false;
};

std::vector<Process> ListProcesses();
std::vector<Window> ListWindows();
// False for a handle that names no window.
bool FindWindowByHandle(HWND handle, Window* window);

}  // namespace winsim::programs

// The Windows version of the machine (its fact "windows"), as far as the process and kernel
// object functions care.
#pragma once

namespace winsim {

enum class WindowsFamily {
  Windows9x,  // 95, 98, 98 SE, ME
  NT4,
  NT5,   // 2000, XP, 2003: the console user works in session 0
  Vista  // and later: users work in session 1 and up
};

WindowsFamily CurrentWindowsFamily();

}  // namespace winsim

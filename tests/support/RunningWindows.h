// Changing the Windows of a test machine for code that keeps the running Windows for its run.
#pragma once

#include <string>

#include "WindowsSetup.h"
#include "common/OSInfo.h"

namespace winsim::testing {

// The machine runs this Windows, and the program asks which one it runs on again.
inline void SetRunningWindows(TestMachine& machine, const std::string& family, bool is64 = false,
                              int servicePack = 0) {
  SetWindows(machine, family, is64, servicePack);
  OSInfo::ForgetRunning();
}

}  // namespace winsim::testing

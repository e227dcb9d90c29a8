// The shell-link object behind CoCreateInstance(CLSID_ShellLink).
#pragma once

#include "windows.h"

namespace winsim {

// A new shell-link object asked for the interface; its HRESULT.
HRESULT CreateShellLink(REFIID riid, void** ppv);

}  // namespace winsim

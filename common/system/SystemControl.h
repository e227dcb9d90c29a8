// Rebooting the computer, the administrator check and WinHelp.
#pragma once

#include <windows.h>

#include "common/StdString.h"

// Reboots Windows (enabling the shutdown privilege on the NT family first); does not report.
void RebootComputer();
// Whether the user belongs to the Administrators (always true on the 9x family).
bool IsUserAdmin();
void ShowWinHelp(HWND window, const CStdString& helpFile, UINT command, ULONG_PTR data);

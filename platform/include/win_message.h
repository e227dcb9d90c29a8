// Messages sent to every top-level window: the change notices of system settings.
#pragma once

#include "win_types.h"

#define HWND_BROADCAST ((HWND)0xffff)
#define WM_WININICHANGE 0x001A
#define WM_SETTINGCHANGE WM_WININICHANGE
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002

// A message registered by name: the same number (0xC000 to 0xFFFF) for the same name, compared
// without regard to case, in every process of the machine; 0 with ERROR_INVALID_PARAMETER for
// an empty name.
UINT WINAPI RegisterWindowMessageA(LPCSTR lpString);

// Only broadcasts reach a window on the machine: each is journaled as "SendMessageTimeout" with
// the message ("name": its registered name, for a registered one), wParam, for WM_WININICHANGE
// the text lParam names, and "reached": the titles of the top-level windows of the machine's
// running programs; the answer is 0. A message to a single window fails with
// ERROR_INVALID_WINDOW_HANDLE.
LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, DWORD_PTR* lpdwResult);

// The top-level windows of the machine's running programs (winsim::AddRunningProgram): each
// belongs to a process of the snapshot, with a title and a visibility. Windows of this
// process's own GUI are the toolkit's and are not listed.
#pragma once

#include "win_types.h"

#ifndef WINSIM_RECT_DEFINED
#define WINSIM_RECT_DEFINED
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
#endif

typedef WORD ATOM;

#define WS_VISIBLE 0x10000000L
#define ERROR_INVALID_WINDOW_HANDLE 1400L

typedef struct tagWINDOWINFO {
  DWORD cbSize;
  RECT rcWindow;
  RECT rcClient;
  DWORD dwStyle;
  DWORD dwExStyle;
  DWORD dwWindowStatus;
  UINT cxWindowBorders;
  UINT cyWindowBorders;
  ATOM atomWindowType;
  WORD wCreatorVersion;
} WINDOWINFO, *PWINDOWINFO, *LPWINDOWINFO;

typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI GetWindowInfo(HWND hwnd, PWINDOWINFO pwi);

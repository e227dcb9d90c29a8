// Shell functions of the simulated Windows: special folders and item lists.
//
// A special folder's path is the value the shell keeps for it under
// Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders, of the current user (HKCU)
// or of all users (HKLM, the "Common ..." values); the machine's registry holds them from its
// facts (see winsim/SystemFacts.h), where Windows would have them. A folder without its value
// does not exist on that Windows (the all-users folders on the 9x family).
#pragma once

#include "win_com.h"
#include "win_types.h"

#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_SENDTO 0x0009
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_COMMON_APPDATA 0x0023

#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb;  // size of the item with this field
  BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;  // items follow each other; one with cb 0 ends the list
} ITEMIDLIST;
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

// The item list of a special folder, allocated with CoTaskMemAlloc (the caller frees it with
// CoTaskMemFree). E_INVALIDARG for a folder the shell does not know, E_FAIL when the machine's
// Windows has none; *ppidl is then null.
HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwndOwner, int nFolder, LPITEMIDLIST* ppidl);
// The file-system path of an item list into a buffer of MAX_PATH characters; FALSE (and an
// empty text) for a list that names no file-system folder.
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);

// Opens a file, folder or address with the program registered for it. Nothing is opened on the
// machine: the request is journaled ("ShellExecute") and succeeds with a value above 32; a
// failure a test queued (winsim::FailNextCall) answers its error code (32 or less) instead.
HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                               LPCSTR lpDirectory, INT nShowCmd);

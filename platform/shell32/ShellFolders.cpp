// The shell's special folders: SHGetSpecialFolderLocation and SHGetPathFromIDListA. An item
// list made here holds one item, the folder's path (ANSI, with its NUL), and the list's end.
#include <cstring>
#include <string>

#include "windows.h"
#include "winsim/Failures.h"

namespace {

constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct SpecialFolder {
  int csidl;
  bool allUsers;
  const char* value;
};

const SpecialFolder kFolders[] = {
    {CSIDL_PROGRAMS, false, "Programs"},
    {CSIDL_PERSONAL, false, "Personal"},
    {CSIDL_SENDTO, false, "SendTo"},
    {CSIDL_DESKTOPDIRECTORY, false, "Desktop"},
    {CSIDL_FONTS, false, "Fonts"},
    {CSIDL_APPDATA, false, "AppData"},
    {CSIDL_COMMON_PROGRAMS, true, "Common Programs"},
    {CSIDL_COMMON_DESKTOPDIRECTORY, true, "Common Desktop"},
    {CSIDL_COMMON_APPDATA, true, "Common AppData"},
};

// The folder's path from the registry; empty when the value is missing or no text.
std::string ShellFolderPath(const SpecialFolder& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(folder.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kShellFolders, 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::string();
  char path[MAX_PATH] = "";
  DWORD type = REG_NONE;
  DWORD size = sizeof path - 1;
  const LONG result =
      RegQueryValueExA(key, folder.value, nullptr, &type, reinterpret_cast<LPBYTE>(path), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::string();
  path[size] = '\0';
  return path;
}

}  // namespace

HRESULT WINAPI SHGetSpecialFolderLocation(HWND /*hwndOwner*/, int nFolder, LPITEMIDLIST* ppidl) {
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  unsigned code = 0;
  if (winsim::TakeFailure("SHGetSpecialFolderLocation", &code)) return static_cast<HRESULT>(code);
  const SpecialFolder* folder = nullptr;
  for (const SpecialFolder& entry : kFolders)
    if (entry.csidl == nFolder) folder = &entry;
  if (!folder) return E_INVALIDARG;
  const std::string path = ShellFolderPath(*folder);
  if (path.empty()) return E_FAIL;
  // The item: its size field, the path and its NUL; then the size field 0 that ends the list.
  const USHORT itemSize = static_cast<USHORT>(sizeof(USHORT) + path.size() + 1);
  const USHORT end = 0;
  BYTE* list = static_cast<BYTE*>(CoTaskMemAlloc(itemSize + sizeof end));
  if (!list) return E_OUTOFMEMORY;
  std::memcpy(list, &itemSize, sizeof itemSize);
  std::memcpy(list + sizeof itemSize, path.c_str(), path.size() + 1);
  std::memcpy(list + itemSize, &end, sizeof end);
  *ppidl = reinterpret_cast<LPITEMIDLIST>(list);
  return S_OK;
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
  if (!pszPath) return FALSE;
  *pszPath = '\0';
  if (!pidl) return FALSE;
  const BYTE* list = reinterpret_cast<const BYTE*>(pidl);
  USHORT itemSize = 0;
  std::memcpy(&itemSize, list, sizeof itemSize);
  if (itemSize <= sizeof itemSize + 1) return FALSE;
  const char* path = reinterpret_cast<const char*>(list + sizeof itemSize);
  const size_t length = itemSize - sizeof itemSize - 1;
  if (path[length] != '\0' || std::strlen(path) != length || length >= MAX_PATH) return FALSE;
  std::memcpy(pszPath, path, length + 1);
  return TRUE;
}

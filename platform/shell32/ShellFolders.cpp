// The shell's special folders: SHGetSpecialFolderLocation and SHGetPathFromIDListA, over the
// item lists of shell32/ItemLists.h.
#include <cstring>
#include <string>

#include "shell32/ItemLists.h"
#include "windows.h"
#include "winsim/Failures.h"

namespace {

constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Ties a folder number to the registry value that holds its path; allUsers selects the machine's
// hive instead of the current user's.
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
  // One byte is held back for the terminator, because registry text may be stored without one. The
  // query changes size to the bytes it read, at most MAX_PATH - 1, so path[size] stays in the
  // array. A longer value fails the query and gives an empty path.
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
  // A planned failure comes before any lookup, with *ppidl already null.
  if (winsim::TakeFailure("SHGetSpecialFolderLocation", &code)) return static_cast<HRESULT>(code);
  // The network has no path in the registry, so its item carries an empty text.
  if (nFolder == CSIDL_NETWORK) {
    *ppidl = winsim::NewItemList(winsim::ShellItem::kNetwork, "");
    return *ppidl ? S_OK : E_OUTOFMEMORY;
  }
  const SpecialFolder* folder = nullptr;
  for (const SpecialFolder& entry : kFolders)
    if (entry.csidl == nFolder) folder = &entry;
  if (!folder) return E_INVALIDARG;
  const std::string path = ShellFolderPath(*folder);
  // A known folder without a usable registry value is E_FAIL, while a number not in the table is
  // E_INVALIDARG.
  if (path.empty()) return E_FAIL;
  *ppidl = winsim::NewItemList(winsim::ShellItem::kFolder, path);
  return *ppidl ? S_OK : E_OUTOFMEMORY;
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
  if (!pszPath) return FALSE;
  *pszPath = '\0';
  winsim::ShellItem kind = winsim::ShellItem::kFolder;
  std::string path;
  if (!winsim::ReadItemList(pidl, &kind, &path)) return FALSE;
  // Computers and the network have no path to give; a printer's text is its network path.
  if (kind != winsim::ShellItem::kFolder && kind != winsim::ShellItem::kPrinter) return FALSE;
  // The caller's buffer is taken to hold MAX_PATH characters, so 259 and the NUL are the most that
  // fit. On failure it holds an empty string.
  if (path.empty() || path.size() >= MAX_PATH) return FALSE;
  std::memcpy(pszPath, path.c_str(), path.size() + 1);
  return TRUE;
}

// The shell's file operations (SHFileOperationA deletes, by handles: winsim/TreeWalk.h) and
// change notices (journaled).
#include <cstring>
#include <string>
#include <vector>

#include "windows.h"
#include "winsim/EntryHandles.h"
#include "winsim/Journal.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"
#include "winsim/TreeWalk.h"

namespace {

// The items of one entry of the list: the names in the folder that holds them, opened from the
// drive's root without passing a link and held until the operation ends.
struct HeldItems {
  HANDLE folder = INVALID_HANDLE_VALUE;
  std::vector<std::string> names;
};

// The names an item of the list gives in its folder: itself, or what the wildcards of its last
// component match (files only with filesOnly). 0, or the shell's error for an item that names
// nothing; a link on the way is refused as the shell refuses what it may not touch.
DWORD Expand(const std::string& item, bool filesOnly, HeldItems* held) {
  std::string name;
  DWORD error = ERROR_SUCCESS;
  held->folder = winsim::OpenWay(item, &name, &error);
  if (held->folder == INVALID_HANDLE_VALUE) {
    if (error == ERROR_REPARSE_POINT_ENCOUNTERED) return ERROR_ACCESS_DENIED;
    // A folder on the way that is not there makes the path invalid.
    return error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
               ? static_cast<DWORD>(DE_INVALIDFILES)
               : error;
  }
  if (name.find_first_of("*?") == std::string::npos) {
    const HANDLE entry =
        winsim::OpenEntry(held->folder, name, winsim::EntryUse::kFolder, nullptr, &error);
    if (entry == INVALID_HANDLE_VALUE) return error;
    CloseHandle(entry);
    held->names.push_back(name);
    return NO_ERROR;
  }
  // The pattern is matched as a search matches it; what matches is then deleted in the folder
  // held, whatever the search's path meets meanwhile.
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(winsim::FullWindowsPath(item).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return NO_ERROR;  // nothing matches: nothing to delete
  do {
    const std::string match = found.cFileName;
    if (match == "." || match == "..") continue;
    if (filesOnly && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    held->names.push_back(match);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return NO_ERROR;
}

DWORD DeleteAll(LPCSTR list, bool filesOnly, std::vector<HeldItems>& items) {
  // The whole list first: an item that names nothing fails the call before anything goes.
  for (const char* item = list; *item; item += std::strlen(item) + 1) {
    items.emplace_back();
    if (const DWORD error = Expand(item, filesOnly, &items.back())) return error;
  }
  for (const HeldItems& held : items)
    for (const std::string& name : held.names)
      if (const DWORD error = winsim::ShellDeleteTree(held.folder, name)) return error;
  return NO_ERROR;
}

}  // namespace

int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA lpFileOp) {
  if (!lpFileOp || !lpFileOp->pFrom) return ERROR_INVALID_PARAMETER;
  lpFileOp->fAnyOperationsAborted = FALSE;
  if (lpFileOp->wFunc != FO_DELETE) return ERROR_INVALID_FUNCTION;
  std::vector<HeldItems> items;
  const DWORD error = DeleteAll(lpFileOp->pFrom, (lpFileOp->fFlags & FOF_FILESONLY) != 0, items);
  for (const HeldItems& held : items)
    if (held.folder != INVALID_HANDLE_VALUE) CloseHandle(held.folder);
  return static_cast<int>(error);
}

void WINAPI SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2) {
  nlohmann::json entry{{"call", "SHChangeNotify"}, {"event", wEventId}, {"flags", uFlags}};
  if ((uFlags & 0xFF) == SHCNF_PATHA) {
    if (dwItem1) entry["path"] = winsim::Utf8FromAnsi(static_cast<const char*>(dwItem1));
    if (dwItem2) entry["path2"] = winsim::Utf8FromAnsi(static_cast<const char*>(dwItem2));
  }
  winsim::JournalAppend(entry);
}

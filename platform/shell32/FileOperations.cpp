// The shell's file operations (SHFileOperationA deletes) and change notices (journaled).
#include <cstring>
#include <string>
#include <vector>

#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace {

// Deletes a file, or a folder with everything in it; the Windows error of the first failure. A
// folder that is a link (a junction) goes itself: what it leads to is never entered.
DWORD DeleteTree(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return DeleteFileA(path.c_str()) ? NO_ERROR : GetLastError();
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return RemoveDirectoryA(path.c_str()) ? NO_ERROR : GetLastError();
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  DWORD error = NO_ERROR;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      error = DeleteTree(path + "\\" + name);
    } while (error == NO_ERROR && FindNextFileA(search, &found));
    FindClose(search);
  }
  if (error != NO_ERROR) return error;
  return RemoveDirectoryA(path.c_str()) ? NO_ERROR : GetLastError();
}

// The paths an item of the list names: itself, or what the wildcards of its last component
// match (files only with filesOnly). 0, or the shell's error for an item that names nothing.
DWORD Expand(const std::string& item, bool filesOnly, std::vector<std::string>* paths) {
  const std::string full = winsim::FullWindowsPath(item);
  const size_t backslash = full.find_last_of('\\');
  const std::string folder = full.substr(0, backslash);
  const std::string name = full.substr(backslash + 1);
  const bool wildcards = name.find_first_of("*?") != std::string::npos;
  const DWORD attributes = GetFileAttributesA((wildcards ? folder + "\\" : full).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A folder on the way that is not there makes the path invalid.
    return error == ERROR_PATH_NOT_FOUND || wildcards ? static_cast<DWORD>(DE_INVALIDFILES) : error;
  }
  if (!wildcards) {
    paths->push_back(full);
    return NO_ERROR;
  }
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(full.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return NO_ERROR;  // nothing matches: nothing to delete
  do {
    const std::string match = found.cFileName;
    if (match == "." || match == "..") continue;
    if (filesOnly && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    paths->push_back(folder + "\\" + match);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return NO_ERROR;
}

}  // namespace

int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA lpFileOp) {
  if (!lpFileOp || !lpFileOp->pFrom) return ERROR_INVALID_PARAMETER;
  lpFileOp->fAnyOperationsAborted = FALSE;
  if (lpFileOp->wFunc != FO_DELETE) return ERROR_INVALID_FUNCTION;
  const bool filesOnly = (lpFileOp->fFlags & FOF_FILESONLY) != 0;
  // The whole list first: an item that names nothing fails the call before anything goes.
  std::vector<std::string> paths;
  for (const char* item = lpFileOp->pFrom; *item; item += std::strlen(item) + 1)
    if (const DWORD error = Expand(item, filesOnly, &paths)) return static_cast<int>(error);
  for (const std::string& path : paths) {
    const DWORD error = DeleteTree(path);
    if (error != NO_ERROR) return static_cast<int>(error);
  }
  return 0;
}

void WINAPI SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2) {
  nlohmann::json entry{{"call", "SHChangeNotify"}, {"event", wEventId}, {"flags", uFlags}};
  if ((uFlags & 0xFF) == SHCNF_PATHA) {
    if (dwItem1) entry["path"] = winsim::Utf8FromAnsi(static_cast<const char*>(dwItem1));
    if (dwItem2) entry["path2"] = winsim::Utf8FromAnsi(static_cast<const char*>(dwItem2));
  }
  winsim::JournalAppend(entry);
}

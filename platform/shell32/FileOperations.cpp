// The shell's file operations (SHFileOperationA deletes) and change notices (journaled).
#include <string>

#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace {

// Deletes a file, or a folder with everything in it; the Windows error of the first failure.
DWORD DeleteTree(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return DeleteFileA(path.c_str()) ? NO_ERROR : GetLastError();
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

}  // namespace

int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA lpFileOp) {
  if (!lpFileOp || !lpFileOp->pFrom) return ERROR_INVALID_PARAMETER;
  lpFileOp->fAnyOperationsAborted = FALSE;
  if (lpFileOp->wFunc != FO_DELETE) return ERROR_INVALID_FUNCTION;
  for (const char* item = lpFileOp->pFrom; *item; item += std::string(item).size() + 1) {
    const DWORD error = DeleteTree(winsim::FullWindowsPath(item));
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

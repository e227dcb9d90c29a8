// AddFontResourceA and RemoveFontResourceA: the session's font table, kept per process as on
// Windows, where fonts added without a permanent registration last until the session ends.
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace {

std::mutex g_lock;
std::set<std::string>& AddedFonts() {
  static std::set<std::string>* fonts = new std::set<std::string>();
  return *fonts;
}

// TrueType ("\0\1\0\0", "true") and OpenType ("OTTO") files, and TrueType collections ("ttcf").
bool IsFontFile(const std::string& hostPath) {
  std::ifstream file(hostPath, std::ios::binary);
  char tag[4] = {};
  if (!file.read(tag, sizeof tag)) return false;
  const std::string text(tag, sizeof tag);
  return text == std::string("\0\1\0\0", 4) || text == "true" || text == "OTTO" || text == "ttcf";
}

}  // namespace

int WINAPI AddFontResourceA(LPCSTR lpFileName) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string path = winsim::FullWindowsPath(lpFileName);
  unsigned error = ERROR_SUCCESS;
  const std::string host = winsim::HostPath(path, &error);
  if (host.empty()) {
    SetLastError(error);
    return 0;
  }
  if (!IsFontFile(host)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  {
    std::lock_guard<std::mutex> hold(g_lock);
    AddedFonts().insert(winsim::FoldedText(path));
  }
  winsim::JournalAppend({{"call", "AddFontResource"}, {"file", winsim::Utf8FromAnsi(path)}});
  return 1;
}

BOOL WINAPI RemoveFontResourceA(LPCSTR lpFileName) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = winsim::FullWindowsPath(lpFileName);
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (AddedFonts().erase(winsim::FoldedText(path)) == 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
  }
  winsim::JournalAppend({{"call", "RemoveFontResource"}, {"file", winsim::Utf8FromAnsi(path)}});
  return TRUE;
}

// The well-known system directories and the types of drives.
#include <sys/stat.h>

#include <string>

#include "machine/FileState.h"
#include "windows.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace {

std::string WithoutTrailingBackslash(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// A directory fact of the machine, in the ANSI code page; the fallback when it is not given.
std::string DirectoryFact(const char* key, const std::string& fallback) {
  const std::string fact = winsim::Machine::Get().Fact<std::string>(key, "");
  return fact.empty() ? fallback : WithoutTrailingBackslash(winsim::AnsiFromUtf8(fact));
}

std::string WindowsDirectory() {
  return WithoutTrailingBackslash(winsim::MachineWindows().systemRoot);
}

std::string SystemDirectory() {
  return WindowsDirectory() + (winsim::MachineWindows().nt ? "\\system32" : "\\SYSTEM");
}

bool IsCdRomDrive(char letter) {
  const std::string drives = winsim::Machine::Get().Fact<std::string>("cdromDrives", "");
  for (char c : drives)
    if (winsim::FoldCase(c) == winsim::FoldCase(letter)) return true;
  return false;
}

}  // namespace

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return winsim::files::CopyPathOut(WindowsDirectory(), lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return winsim::files::CopyPathOut(SystemDirectory(), lpBuffer, uSize);
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  const std::string fallback = WindowsDirectory() + "\\Temp";
  std::string temp = DirectoryFact("tempDirectory", fallback);
  // A temporary folder where nothing may be written (Z:, or a link out of the machine) is no
  // setting to keep.
  unsigned error = 0;
  if (winsim::HostPath(temp, &error, winsim::PathUse::kWrite).empty() &&
      error == ERROR_ACCESS_DENIED)
    temp = fallback;
  if (temp.back() != '\\') temp += '\\';
  return winsim::files::CopyPathOut(temp, lpBuffer, nBufferLength);
}

UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName) {
  std::string root;
  if (lpRootPathName) {
    root = lpRootPathName;
  } else {
    char current[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryA(sizeof current, current);
    if (length == 0 || length >= sizeof current) return DRIVE_UNKNOWN;
    root = std::string(current, length);
    root = root.substr(0, root.size() >= 2 && root[1] == ':' ? 3 : root.size());
  }
  for (char& c : root)
    if (c == '/') c = '\\';
  if (root.size() >= 2 && root[0] == '\\' && root[1] == '\\') {
    // \\COMPUTER\share\ : a share of a simulated remote computer.
    if (root.back() == '\\') root.pop_back();
    const size_t computerEnd = root.find('\\', 2);
    if (computerEnd == std::string::npos || computerEnd == 2 ||
        root.find('\\', computerEnd + 1) != std::string::npos)
      return DRIVE_NO_ROOT_DIR;
    struct stat st {};
    const std::string host = winsim::HostPath(root);
    return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? DRIVE_REMOTE
                                                                                : DRIVE_NO_ROOT_DIR;
  }
  const bool isDrive = (root.size() == 2 || (root.size() == 3 && root[2] == '\\')) &&
                       root[1] == ':' && winsim::FoldCase(root[0]) >= 'a' &&
                       winsim::FoldCase(root[0]) <= 'z';
  if (!isDrive) return DRIVE_NO_ROOT_DIR;
  // A CD-ROM drive is one with or without a disc in it.
  if (IsCdRomDrive(root[0])) return DRIVE_CDROM;
  const std::string host = winsim::HostPath(root.substr(0, 2) + "\\");
  struct stat st {};
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? DRIVE_FIXED
                                                                              : DRIVE_NO_ROOT_DIR;
}

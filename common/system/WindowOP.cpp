#include "WindowOP.h"

#include <tlhelp32.h>
#include <windows.h>

#include "common/DebugLog.h"

namespace {

std::vector<CStdString>& Titles() {
  static std::vector<CStdString> titles;
  return titles;
}

template <class F>
F Function(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// What the window walk of one process carries.
struct Walk {
  DWORD process = 0;
};

BOOL CALLBACK VisibleTitle(HWND window, LPARAM parameter) {
  const Walk* walk = reinterpret_cast<const Walk*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != walk->process) return TRUE;
  HMODULE user = LoadLibraryA("USER32.DLL");
  if (!user) return FALSE;
  using GetInfo = BOOL(WINAPI*)(HWND, PWINDOWINFO);
  auto getInfo = Function<GetInfo>(user, "GetWindowInfo");
  WINDOWINFO info{};
  info.cbSize = sizeof info;
  bool added = false;
  if (getInfo && getInfo(window, &info) && (info.dwStyle & WS_VISIBLE)) {
    char title[1024] = {};
    if (GetWindowTextA(window, title, sizeof title) > 0) {
      Titles().push_back(title);
      added = true;
    }
  }
  FreeLibrary(user);
  return added ? FALSE : TRUE;
}

}  // namespace

std::vector<CStdString> WindowOP::GetAllWindowsVisible(const CStdString& names) {
  Titles().clear();
  if (names.empty()) return Titles();
  HMODULE kernel = LoadLibraryA("kernel32");
  if (!kernel) return Titles();
  using Snapshot = HANDLE(WINAPI*)(DWORD, DWORD);
  using Walk32 = BOOL(WINAPI*)(HANDLE, LPPROCESSENTRY32);
  auto snapshot = Function<Snapshot>(kernel, "CreateToolhelp32Snapshot");
  auto first = Function<Walk32>(kernel, "Process32First");
  auto next = Function<Walk32>(kernel, "Process32Next");
  const char* missing = !snapshot ? "Failed to load CreateToolhelp32Snapshot"
                        : !first  ? "Failed to load Process32First"
                        : !next   ? "Failed to load Process32Next"
                                  : nullptr;
  if (missing) {
    GetDebugLog() << "WindowOP::"
                  << "GetAllWindowsVisible:" << missing << std::endl;
    FreeLibrary(kernel);
    return Titles();
  }
  HANDLE processes = snapshot(TH32CS_SNAPPROCESS, 0);
  if (processes == INVALID_HANDLE_VALUE) {
    GetDebugLog() << "WindowOP::"
                  << "GetAllWindowsVisible:"
                  << "Failed to retrieve process snapshot" << std::endl;
    FreeLibrary(kernel);
    return Titles();
  }
  CStdString wanted = names;
  wanted.MakeUpper();
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = first(processes, &entry); more; more = next(processes, &entry)) {
    // The 9x family gives the whole path: its file name is what counts.
    CStdString exe = entry.szExeFile;
    const int slash = exe.ReverseFind('\\');
    if (slash >= 0) exe = exe.Mid(slash + 1);
    exe.MakeUpper();
    if (exe.empty() || wanted.Find(exe.c_str()) < 0) continue;
    Walk walk;
    walk.process = entry.th32ProcessID;
    EnumWindows(&VisibleTitle, reinterpret_cast<LPARAM>(&walk));
  }
  CloseHandle(processes);
  FreeLibrary(kernel);
  return Titles();
}

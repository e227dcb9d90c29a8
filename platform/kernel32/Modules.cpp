// Loading libraries: system library names resolve to the layer's own tables; any other name
// is a library file on the machine, an ELF shared object loaded with dlopen.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "machine/FileState.h"
#include "machine/MappedModules.h"
#include "winsim/SystemLibraries.h"
#include "windows.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"

namespace {

struct LoadedFile {
  int loads = 0;  // not yet freed
  struct stat st {};
};

std::mutex g_modulesMutex;
// Library files loaded through this copy of the platform.
std::map<HMODULE, LoadedFile> g_loaded;

bool HasPath(const std::string& name) {
  return name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

// "name" becomes "name.dll"; "name." stands for a file without extension.
std::string WithExtension(const std::string& name) {
  if (name.back() == '.') return name.substr(0, name.size() - 1);
  const size_t separator = name.find_last_of("\\/:");
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
    return name + ".dll";
  return name;
}

std::string ParentOf(const std::string& windowsPath) {
  const size_t backslash = windowsPath.find_last_of('\\');
  return backslash == std::string::npos ? windowsPath : windowsPath.substr(0, backslash);
}

std::string PathVariable() {
  std::string path;
  winsim::EnvironmentVariable("PATH", &path);
  return path;
}

// Where a name without a path is looked for, in order (Windows with safe search).
std::vector<std::string> SearchDirectories() {
  std::vector<std::string> directories;
  char buffer[MAX_PATH * 4];
  const DWORD size = sizeof buffer;
  DWORD length = GetModuleFileNameA(nullptr, buffer, size);
  if (length > 0 && length < size) directories.push_back(ParentOf(std::string(buffer, length)));
  length = GetSystemDirectoryA(buffer, size);
  if (length > 0 && length < size) directories.emplace_back(buffer, length);
  length = GetWindowsDirectoryA(buffer, size);
  if (length > 0 && length < size) {
    const std::string windows(buffer, length);
    directories.push_back(windows + "\\system");
    directories.push_back(windows);
  }
  length = GetCurrentDirectoryA(size, buffer);
  if (length > 0 && length < size) directories.emplace_back(buffer, length);
  const std::string path = PathVariable();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) directories.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return directories;
}

HMODULE LoadLibraryFile(const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // System libraries come first, whatever lies on the machine's disk under their names.
  if (HMODULE system = winsim::FindSystemLibrary(name)) return system;

  const std::string file = WithExtension(name);
  std::vector<std::string> candidates;
  if (HasPath(file)) {
    candidates.push_back(file);
  } else {
    for (const std::string& directory : SearchDirectories())
      candidates.push_back(directory + (directory.back() == '\\' ? "" : "\\") + file);
  }
  bool refused = false;  // a candidate led out of what the machine shows
  for (const std::string& candidate : candidates) {
    winsim::files::Target target;
    struct stat st {};
    if (!winsim::files::Resolve(candidate.c_str(), &target, winsim::PathUse::kRead)) {
      refused = refused || GetLastError() == ERROR_ACCESS_DENIED;
      continue;
    }
    if (stat(target.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The first file found is the one Windows loads, or fails on; only the machine's drives hold
    // code that runs here.
    if (!target.writable) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    void* handle = dlopen(target.host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      dlerror();
      SetLastError(winsim::files::IsElfFile(target.host) ? ERROR_MOD_NOT_FOUND
                                                         : ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_modulesMutex);
    LoadedFile& loaded = g_loaded[handle];
    ++loaded.loads;
    loaded.st = st;
    winsim::files::RecordModuleLoad(st);
    return handle;
  }
  SetLastError(refused ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND);
  return nullptr;
}

bool IsLoadedFile(HMODULE module) {
  std::lock_guard<std::mutex> guard(g_modulesMutex);
  return g_loaded.count(module) != 0;
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (winsim::TakeInjectedFailure("LoadLibraryA")) return nullptr;
  return LoadLibraryFile(lpLibFileName);
}

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (winsim::TakeInjectedFailure("LoadLibraryExA")) return nullptr;
  if (hFile || (dwFlags & ~static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryFile(lpLibFileName);
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (winsim::TakeInjectedFailure("GetProcAddress")) return nullptr;
  // A value below 0x10000 is an ordinal; shared objects export by name only.
  if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (hModule && IsLoadedFile(hModule)) {
    dlerror();
    if (void* symbol = dlsym(hModule, lpProcName)) return reinterpret_cast<FARPROC>(symbol);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (FARPROC proc = winsim::FindSystemFunction(hModule, lpProcName)) return proc;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (!hLibModule) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool loadedFile = false;
  {
    std::lock_guard<std::mutex> guard(g_modulesMutex);
    auto it = g_loaded.find(hLibModule);
    if (it != g_loaded.end()) {
      loadedFile = true;
      winsim::files::RecordModuleFree(it->second.st);
      if (--it->second.loads == 0) g_loaded.erase(it);
    }
  }
  // Unloading may run the library's own clean-up, which may load or free libraries itself.
  if (loadedFile) dlclose(hLibModule);
  // System libraries stay loaded for the life of the process.
  return TRUE;
}

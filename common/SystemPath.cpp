#include "common/SystemPath.h"

#include <map>
#include <mutex>
#include <utility>

#include <windows.h>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/OSInfo.h"
#include "common/system/Registry.h"

namespace {

const char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kDefaultShellFolders[] =
    ".Default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The text a buffer-filling Windows function left; empty when it failed or did not fit.
CStdString BufferText(const char* buffer, unsigned long length, unsigned long size) {
  return length == 0 || length >= size ? CStdString() : CStdString(buffer);
}

CStdString WindowsDirectory() {
  char buffer[MAX_PATH] = "";
  return BufferText(buffer, GetWindowsDirectoryA(buffer, sizeof buffer), sizeof buffer);
}

// A shell folder of the current user, or of all users (the default user's on the 9x family).
CStdString ShellFolder(Registry& registry, const OSInfo& os, bool allUsers, const char* userValue,
                       const char* commonValue) {
  if (!allUsers) return registry.ReadValueAsString("HKCU", kShellFolders, userValue);
  if (os.Is9x()) return registry.ReadValueAsString("HKU", kDefaultShellFolders, userValue);
  return registry.ReadValueAsString("HKLM", kShellFolders, commonValue);
}

// A directory of another code with a file name.
PathObject CodeWithFile(int code, const char* fileName) {
  PathObject path;
  path.SetDirectory(SystemPath(code, true).GetDirectory());
  path.SetFileName(fileName);
  return path;
}

}  // namespace

SystemPath::SystemPath(int code, bool allUsers) {
  ctor(code, allUsers);
}

namespace {

std::mutex runMutex;
std::map<std::pair<int, bool>, PathObject> runDirectories;

}  // namespace

PathObject SystemPath::OfRun(int code, bool allUsers) {
  const std::lock_guard<std::mutex> guard(runMutex);
  const auto key = std::make_pair(code, allUsers);
  const auto found = runDirectories.find(key);
  if (found != runDirectories.end()) return found->second;
  return runDirectories.emplace(key, SystemPath(code, allUsers)).first->second;
}

void SystemPath::ForgetRun() {
  const std::lock_guard<std::mutex> guard(runMutex);
  runDirectories.clear();
}

void SystemPath::ctor(int code, bool allUsers) {
  const OSInfo os = OSInfo::Running();
  Registry registry;
  switch (code) {
    case 0:
    case 28:
      SetDirectory(SystemPath(10, allUsers).GetParent().GetParent().GetDirectory());
      break;
    case 1:
      SetDirectory(registry.ReadValueAsString("HKLM", kWindowsKey, "CommonFilesDir"));
      break;
    case 2: {
      char buffer[MAX_PATH] = "";
      SetDirectory(BufferText(buffer, GetCurrentDirectoryA(sizeof buffer, buffer), sizeof buffer));
      break;
    }
    case 3:
      SetDirectory(ShellFolder(registry, os, allUsers, "Desktop", "Common Desktop"));
      break;
    case 4: {
      PathObject cabinet;
      if (os.Is64Bit()) {
        cabinet = CodeWithFile(8, "driver.CAB");
        if (!FileOp::Exists(cabinet)) cabinet = CodeWithFile(7, "driver.CAB");
        if (!FileOp::Exists(cabinet)) cabinet = CodeWithFile(6, "driver32.CAB");
      } else {
        cabinet = CodeWithFile(5, "driver.CAB");
      }
      SetDirectory(cabinet.GetDirectory());
      SetFileName(cabinet.GetFileName());
      break;
    }
    case 5:
      SetDirectory(WindowsDirectory());
      AppendDirectory(os.Is64Bit() ? "Driver Cache\\x64" : "Driver Cache\\i386");
      break;
    case 6:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Driver Cache\\i386");
      break;
    case 7:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Driver Cache\\amd64");
      break;
    case 8:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Driver Cache\\x64");
      break;
    case 9:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Fonts");
      break;
    case 10: {
      char buffer[MAX_PATH] = "";
      const PathObject program(
          BufferText(buffer, GetModuleFileNameA(nullptr, buffer, sizeof buffer), sizeof buffer));
      SetDirectory(program.GetDirectory());
      break;
    }
    case 11:
    case 13: {
      BYTE buffer[MAX_PATH] = {};
      DWORD needed = 0;
      const BOOL found =
          code == 11
              ? GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed)
              : GetPrintProcessorDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed);
      if (found) SetDirectory(reinterpret_cast<const char*>(buffer));
      break;
    }
    case 12:
      SetDirectory(SystemPath(11, allUsers).GetDirectory());
      if (os.GetType() == OSInfo::kWindowsNT4) {
        AppendDirectory("2");
      } else if (os.Is2000OrLater()) {
        AppendDirectory("3");
      }
      break;
    case 14:
      SetDirectory(registry.ReadValueAsString("HKLM", kWindowsKey, "ProgramFilesDir"));
      break;
    case 15:
      SetDirectory(registry.ReadValueAsString("HKCU", kShellFolders, "SendTo"));
      break;
    case 16:
    case 17: {
      PathObject drivers = SystemPath(11, allUsers);
      if (os.IsNT()) drivers = code == 16 ? drivers.GetParent().GetParent() : drivers.GetParent();
      SetDirectory(drivers.GetDirectory());
      break;
    }
    case 18:
      SetDirectory(ShellFolder(registry, os, allUsers, "Programs", "Common Programs"));
      break;
    case 19: {
      char buffer[MAX_PATH] = "";
      SetDirectory(BufferText(buffer, GetSystemDirectoryA(buffer, sizeof buffer), sizeof buffer));
      break;
    }
    case 20:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Inf");
      break;
    case 21: {
      CStdString drive;
      CStdString rest;
      SplitPathRoot(WindowsDirectory(), drive, rest);
      SetDirectory(drive);
      break;
    }
    case 22: {
      char buffer[MAX_PATH] = "";
      SetDirectory(BufferText(buffer, GetTempPathA(sizeof buffer, buffer), sizeof buffer));
      break;
    }
    case 23:
      SetDirectory(WindowsDirectory());
      break;
    case 24:
      SetDirectory(SystemPath(11, allUsers).GetParent().GetDirectory());
      AppendDirectory("Win40");
      AppendDirectory("0");
      break;
    case 25:
    case 26:
      SetDirectory(SystemPath(11, allUsers).GetDirectory());
      AppendDirectory(code == 25 ? "3" : "2");
      break;
    case 27:
      SetDirectory(registry.ReadValueAsString("HKLM", kShellFolders, "Common AppData"));
      break;
    case 29: {
      LPITEMIDLIST items = nullptr;
      char buffer[MAX_PATH] = "";
      if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &items)) && items &&
          SHGetPathFromIDListA(items, buffer))
        SetDirectory(buffer);
      CoTaskMemFree(items);
      break;
    }
    default:
      GetDebugLog() << "SystemPath::ctor: invalid path code " << code << std::endl;
      break;
  }
}

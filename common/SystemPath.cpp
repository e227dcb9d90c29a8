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
    case kSourceRoot:
    case kSourceRootAlias:
      SetDirectory(SystemPath(kProgramDirectory, allUsers).GetParent().GetParent().GetDirectory());
      break;
    case kCommonFiles:
      SetDirectory(registry.ReadValueAsString("HKLM", kWindowsKey, "CommonFilesDir"));
      break;
    case kCurrentDirectory: {
      char buffer[MAX_PATH] = "";
      SetDirectory(BufferText(buffer, GetCurrentDirectoryA(sizeof buffer, buffer), sizeof buffer));
      break;
    }
    case kDesktop:
      SetDirectory(ShellFolder(registry, os, allUsers, "Desktop", "Common Desktop"));
      break;
    case kDriverCabinet: {
      PathObject cabinet;
      if (os.Is64Bit()) {
        cabinet = CodeWithFile(SystemPath::kDriverCacheX64, "driver.CAB");
        if (!FileOp::Exists(cabinet))
          cabinet = CodeWithFile(SystemPath::kDriverCacheAmd64, "driver.CAB");
        if (!FileOp::Exists(cabinet))
          cabinet = CodeWithFile(SystemPath::kDriverCacheI386, "driver32.CAB");
      } else {
        cabinet = CodeWithFile(SystemPath::kDriverCache, "driver.CAB");
      }
      SetDirectory(cabinet.GetDirectory());
      SetFileName(cabinet.GetFileName());
      break;
    }
    case kDriverCache:
      SetDirectory(WindowsDirectory());
      AppendDirectory(os.Is64Bit() ? "Driver Cache\\x64" : "Driver Cache\\i386");
      break;
    case kDriverCacheI386:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Driver Cache\\i386");
      break;
    case kDriverCacheAmd64:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Driver Cache\\amd64");
      break;
    case kDriverCacheX64:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Driver Cache\\x64");
      break;
    case kFonts:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Fonts");
      break;
    case kProgramDirectory: {
      char buffer[MAX_PATH] = "";
      const PathObject program(
          BufferText(buffer, GetModuleFileNameA(nullptr, buffer, sizeof buffer), sizeof buffer));
      SetDirectory(program.GetDirectory());
      break;
    }
    case kPrinterDrivers:
    case kPrintProcessors: {
      BYTE buffer[MAX_PATH] = {};
      DWORD needed = 0;
      const BOOL found =
          code == kPrinterDrivers
              ? GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed)
              : GetPrintProcessorDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed);
      if (found) SetDirectory(reinterpret_cast<const char*>(buffer));
      break;
    }
    case kPrinterDriversOfVersion:
      SetDirectory(SystemPath(kPrinterDrivers, allUsers).GetDirectory());
      if (os.GetType() == OSInfo::kWindowsNT4) {
        AppendDirectory("2");
      } else if (os.Is2000OrLater()) {
        AppendDirectory("3");
      }
      break;
    case kProgramFiles:
      SetDirectory(registry.ReadValueAsString("HKLM", kWindowsKey, "ProgramFilesDir"));
      break;
    case kSendTo:
      SetDirectory(registry.ReadValueAsString("HKCU", kShellFolders, "SendTo"));
      break;
    case kPrinterDriversGrandparent:
    case kPrinterDriversParent: {
      PathObject drivers = SystemPath(kPrinterDrivers, allUsers);
      if (os.IsNT())
        drivers = code == kPrinterDriversGrandparent ? drivers.GetParent().GetParent()
                                                     : drivers.GetParent();
      SetDirectory(drivers.GetDirectory());
      break;
    }
    case kStartMenuPrograms:
      SetDirectory(ShellFolder(registry, os, allUsers, "Programs", "Common Programs"));
      break;
    case kSystemDirectory: {
      char buffer[MAX_PATH] = "";
      SetDirectory(BufferText(buffer, GetSystemDirectoryA(buffer, sizeof buffer), sizeof buffer));
      break;
    }
    case kInfDirectory:
      SetDirectory(WindowsDirectory());
      AppendDirectory("Inf");
      break;
    case kWindowsDrive: {
      CStdString drive;
      CStdString rest;
      SplitPathRoot(WindowsDirectory(), drive, rest);
      SetDirectory(drive);
      break;
    }
    case kTempDirectory: {
      char buffer[MAX_PATH] = "";
      SetDirectory(BufferText(buffer, GetTempPathA(sizeof buffer, buffer), sizeof buffer));
      break;
    }
    case kWindowsDirectory:
      SetDirectory(WindowsDirectory());
      break;
    case kPrinterDriversWin40:
      SetDirectory(SystemPath(kPrinterDrivers, allUsers).GetParent().GetDirectory());
      AppendDirectory("Win40");
      AppendDirectory("0");
      break;
    case kPrinterDrivers3:
    case kPrinterDrivers2:
      SetDirectory(SystemPath(kPrinterDrivers, allUsers).GetDirectory());
      AppendDirectory(code == kPrinterDrivers3 ? "3" : "2");
      break;
    case kCommonAppData:
      SetDirectory(registry.ReadValueAsString("HKLM", kShellFolders, "Common AppData"));
      break;
    case kDocuments: {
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

#include "common/SystemPath.h"

#include <iterator>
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

// What every place is chosen by.
struct Facts {
  const OSInfo& os;
  Registry& registry;
  bool allUsers;
};

// The directory (and file name) of a place; path starts empty.
using PlaceBuilder = void (*)(PathObject& path, const Facts& facts);

// A directory of another code with a file name.
PathObject CodeWithFile(int code, const char* fileName) {
  PathObject path;
  path.SetDirectory(SystemPath(code, true).GetDirectory());
  path.SetFileName(fileName);
  return path;
}

void WindowsDirectoryWith(PathObject& path, const char* subDirectory) {
  path.SetDirectory(WindowsDirectory());
  path.AppendDirectory(subDirectory);
}

PathObject PrinterDrivers(const Facts& facts) {
  return SystemPath(SystemPath::kPrinterDrivers, facts.allUsers);
}

void SourceRoot(PathObject& path, const Facts& facts) {
  path.SetDirectory(SystemPath(SystemPath::kProgramDirectory, facts.allUsers)
                        .GetParent()
                        .GetParent()
                        .GetDirectory());
}

void CommonFiles(PathObject& path, const Facts& facts) {
  path.SetDirectory(facts.registry.ReadValueAsString("HKLM", kWindowsKey, "CommonFilesDir"));
}

void CurrentDirectory(PathObject& path, const Facts&) {
  char buffer[MAX_PATH] = "";
  path.SetDirectory(BufferText(buffer, GetCurrentDirectoryA(sizeof buffer, buffer), sizeof buffer));
}

void Desktop(PathObject& path, const Facts& facts) {
  path.SetDirectory(
      ShellFolder(facts.registry, facts.os, facts.allUsers, "Desktop", "Common Desktop"));
}

void DriverCabinet(PathObject& path, const Facts& facts) {
  if (facts.os.Is64Bit()) {
    path = CodeWithFile(SystemPath::kDriverCacheX64, "driver.CAB");
    if (!FileOp::Exists(path)) path = CodeWithFile(SystemPath::kDriverCacheAmd64, "driver.CAB");
    if (!FileOp::Exists(path)) path = CodeWithFile(SystemPath::kDriverCacheI386, "driver32.CAB");
  } else {
    path = CodeWithFile(SystemPath::kDriverCache, "driver.CAB");
  }
}

void DriverCache(PathObject& path, const Facts& facts) {
  WindowsDirectoryWith(path, facts.os.Is64Bit() ? "Driver Cache\\x64" : "Driver Cache\\i386");
}

void DriverCacheI386(PathObject& path, const Facts&) {
  WindowsDirectoryWith(path, "Driver Cache\\i386");
}

void DriverCacheAmd64(PathObject& path, const Facts&) {
  WindowsDirectoryWith(path, "Driver Cache\\amd64");
}

void DriverCacheX64(PathObject& path, const Facts&) {
  WindowsDirectoryWith(path, "Driver Cache\\x64");
}

void Fonts(PathObject& path, const Facts&) {
  WindowsDirectoryWith(path, "Fonts");
}

void ProgramDirectory(PathObject& path, const Facts&) {
  char buffer[MAX_PATH] = "";
  const PathObject program(
      BufferText(buffer, GetModuleFileNameA(nullptr, buffer, sizeof buffer), sizeof buffer));
  path.SetDirectory(program.GetDirectory());
}

void PrinterDriverDirectory(PathObject& path, const Facts&) {
  BYTE buffer[MAX_PATH] = {};
  DWORD needed = 0;
  if (GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed))
    path.SetDirectory(reinterpret_cast<const char*>(buffer));
}

void PrinterDriversOfVersion(PathObject& path, const Facts& facts) {
  path.SetDirectory(PrinterDrivers(facts).GetDirectory());
  if (facts.os.GetType() == OSInfo::kWindowsNT4) {
    path.AppendDirectory("2");
  } else if (facts.os.Is2000OrLater()) {
    path.AppendDirectory("3");
  }
}

void PrintProcessors(PathObject& path, const Facts&) {
  BYTE buffer[MAX_PATH] = {};
  DWORD needed = 0;
  if (GetPrintProcessorDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed))
    path.SetDirectory(reinterpret_cast<const char*>(buffer));
}

void ProgramFiles(PathObject& path, const Facts& facts) {
  path.SetDirectory(facts.registry.ReadValueAsString("HKLM", kWindowsKey, "ProgramFilesDir"));
}

void SendTo(PathObject& path, const Facts& facts) {
  path.SetDirectory(facts.registry.ReadValueAsString("HKCU", kShellFolders, "SendTo"));
}

void PrinterDriversGrandparent(PathObject& path, const Facts& facts) {
  const PathObject drivers = PrinterDrivers(facts);
  path.SetDirectory((facts.os.IsNT() ? drivers.GetParent().GetParent() : drivers).GetDirectory());
}

void PrinterDriversParent(PathObject& path, const Facts& facts) {
  const PathObject drivers = PrinterDrivers(facts);
  path.SetDirectory((facts.os.IsNT() ? drivers.GetParent() : drivers).GetDirectory());
}

void StartMenuPrograms(PathObject& path, const Facts& facts) {
  path.SetDirectory(
      ShellFolder(facts.registry, facts.os, facts.allUsers, "Programs", "Common Programs"));
}

void SystemDirectory(PathObject& path, const Facts&) {
  char buffer[MAX_PATH] = "";
  path.SetDirectory(BufferText(buffer, GetSystemDirectoryA(buffer, sizeof buffer), sizeof buffer));
}

void InfDirectory(PathObject& path, const Facts&) {
  WindowsDirectoryWith(path, "Inf");
}

void WindowsDrive(PathObject& path, const Facts&) {
  CStdString drive;
  CStdString rest;
  SplitPathRoot(WindowsDirectory(), drive, rest);
  path.SetDirectory(drive);
}

void TempDirectory(PathObject& path, const Facts&) {
  char buffer[MAX_PATH] = "";
  path.SetDirectory(BufferText(buffer, GetTempPathA(sizeof buffer, buffer), sizeof buffer));
}

void Windows(PathObject& path, const Facts&) {
  path.SetDirectory(WindowsDirectory());
}

void PrinterDriversWin40(PathObject& path, const Facts& facts) {
  path.SetDirectory(PrinterDrivers(facts).GetParent().GetDirectory());
  path.AppendDirectory("Win40");
  path.AppendDirectory("0");
}

void PrinterDrivers3(PathObject& path, const Facts& facts) {
  path.SetDirectory(PrinterDrivers(facts).GetDirectory());
  path.AppendDirectory("3");
}

void PrinterDrivers2(PathObject& path, const Facts& facts) {
  path.SetDirectory(PrinterDrivers(facts).GetDirectory());
  path.AppendDirectory("2");
}

void CommonAppData(PathObject& path, const Facts& facts) {
  path.SetDirectory(facts.registry.ReadValueAsString("HKLM", kShellFolders, "Common AppData"));
}

void Documents(PathObject& path, const Facts&) {
  LPITEMIDLIST items = nullptr;
  char buffer[MAX_PATH] = "";
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &items)) && items &&
      SHGetPathFromIDListA(items, buffer))
    path.SetDirectory(buffer);
  CoTaskMemFree(items);
}

struct Place {
  int code;
  PlaceBuilder build;
};

// Indexed by code.
constexpr Place kPlaces[] = {
    {SystemPath::kSourceRoot, SourceRoot},
    {SystemPath::kCommonFiles, CommonFiles},
    {SystemPath::kCurrentDirectory, CurrentDirectory},
    {SystemPath::kDesktop, Desktop},
    {SystemPath::kDriverCabinet, DriverCabinet},
    {SystemPath::kDriverCache, DriverCache},
    {SystemPath::kDriverCacheI386, DriverCacheI386},
    {SystemPath::kDriverCacheAmd64, DriverCacheAmd64},
    {SystemPath::kDriverCacheX64, DriverCacheX64},
    {SystemPath::kFonts, Fonts},
    {SystemPath::kProgramDirectory, ProgramDirectory},
    {SystemPath::kPrinterDrivers, PrinterDriverDirectory},
    {SystemPath::kPrinterDriversOfVersion, PrinterDriversOfVersion},
    {SystemPath::kPrintProcessors, PrintProcessors},
    {SystemPath::kProgramFiles, ProgramFiles},
    {SystemPath::kSendTo, SendTo},
    {SystemPath::kPrinterDriversGrandparent, PrinterDriversGrandparent},
    {SystemPath::kPrinterDriversParent, PrinterDriversParent},
    {SystemPath::kStartMenuPrograms, StartMenuPrograms},
    {SystemPath::kSystemDirectory, SystemDirectory},
    {SystemPath::kInfDirectory, InfDirectory},
    {SystemPath::kWindowsDrive, WindowsDrive},
    {SystemPath::kTempDirectory, TempDirectory},
    {SystemPath::kWindowsDirectory, Windows},
    {SystemPath::kPrinterDriversWin40, PrinterDriversWin40},
    {SystemPath::kPrinterDrivers3, PrinterDrivers3},
    {SystemPath::kPrinterDrivers2, PrinterDrivers2},
    {SystemPath::kCommonAppData, CommonAppData},
    {SystemPath::kSourceRootAlias, SourceRoot},
    {SystemPath::kDocuments, Documents},
};

constexpr bool InCodeOrder() {
  for (size_t i = 0; i < sizeof kPlaces / sizeof kPlaces[0]; ++i)
    if (kPlaces[i].code != static_cast<int>(i)) return false;
  return true;
}
static_assert(InCodeOrder(), "kPlaces is indexed by code");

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
  if (code < 0 || code >= static_cast<int>(std::size(kPlaces))) {
    GetDebugLog() << "SystemPath::ctor: invalid path code " << code << std::endl;
    return;
  }
  kPlaces[code].build(*this, Facts{os, registry, allUsers});
}

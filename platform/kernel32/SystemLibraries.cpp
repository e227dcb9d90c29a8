// The tables of system-library functions behind LoadLibraryA, GetModuleHandleA and
// GetProcAddress.
#include "winsim/SystemLibraries.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tlhelp32.h"
#include "windows.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace winsim {
namespace {

struct SystemFunction {
  FARPROC address = nullptr;
  SystemFunctionPresent present = nullptr;
};

struct SystemLibrary {
  std::map<std::string, SystemFunction> functions;
};

template <class F>
FARPROC Proc(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

bool OnNtFamily() {
  return MachineWindows().nt;
}
bool HasIsWow64Process() {
  return MachineWindows().hasIsWow64Process;
}
bool On2000OrLater() {
  const WindowsVersion windows = MachineWindows();
  return windows.nt && windows.major >= 5;
}
bool OnXpOrLater() {
  const WindowsVersion windows = MachineWindows();
  return windows.nt && (windows.major > 5 || (windows.major == 5 && windows.minor >= 1));
}

// NT 4 has no tool help functions; the 9x family and later NT have.
bool HasToolHelp() {
  const WindowsVersion windows = MachineWindows();
  return !windows.nt || windows.major >= 5;
}

struct BuiltIn {
  const char* library;
  const char* name;
  FARPROC address;
  SystemFunctionPresent present;
};

// The platform's own functions that programs look up at run time.
const BuiltIn kBuiltIns[] = {
    {"kernel32.dll", "IsWow64Process", Proc(&IsWow64Process), &HasIsWow64Process},
    {"kernel32.dll", "GetVersionExA", Proc(&GetVersionExA), nullptr},
    {"kernel32.dll", "GetSystemInfo", Proc(&GetSystemInfo), nullptr},
    {"kernel32.dll", "GlobalMemoryStatus", Proc(&GlobalMemoryStatus), nullptr},
    {"kernel32.dll", "GetDiskFreeSpaceExA", Proc(&GetDiskFreeSpaceExA), nullptr},
    {"advapi32.dll", "SetEntriesInAclA", Proc(&SetEntriesInAclA), &OnNtFamily},
    {"advapi32.dll", "RegGetKeySecurity", Proc(&RegGetKeySecurity), nullptr},
    {"advapi32.dll", "RegSetKeySecurity", Proc(&RegSetKeySecurity), nullptr},
    {"advapi32.dll", "RegConnectRegistryA", Proc(&RegConnectRegistryA), nullptr},
    {"advapi32.dll", "SaferCreateLevel", Proc(&SaferCreateLevel), &OnXpOrLater},
    {"advapi32.dll", "SaferComputeTokenFromLevel", Proc(&SaferComputeTokenFromLevel), &OnXpOrLater},
    {"advapi32.dll", "SaferCloseLevel", Proc(&SaferCloseLevel), &OnXpOrLater},
    // Decompression; the Ex form came with Windows 2000.
    {"setupapi.dll", "SetupGetFileCompressionInfoExA", Proc(&SetupGetFileCompressionInfoExA),
     &On2000OrLater},
    {"setupapi.dll", "SetupGetFileCompressionInfoA", Proc(&SetupGetFileCompressionInfoA), nullptr},
    {"setupapi.dll", "SetupDecompressOrCopyFileA", Proc(&SetupDecompressOrCopyFileA), nullptr},
    {"setupapi.dll", "SetupDiGetClassDevsA", Proc(&SetupDiGetClassDevsA), nullptr},
    {"setupapi.dll", "SetupDiCreateDeviceInfoList", Proc(&SetupDiCreateDeviceInfoList), nullptr},
    {"setupapi.dll", "SetupDiDestroyDeviceInfoList", Proc(&SetupDiDestroyDeviceInfoList), nullptr},
    {"setupapi.dll", "SetupDiEnumDeviceInfo", Proc(&SetupDiEnumDeviceInfo), nullptr},
    {"setupapi.dll", "SetupDiCreateDeviceInfoA", Proc(&SetupDiCreateDeviceInfoA), nullptr},
    {"setupapi.dll", "SetupDiGetDeviceRegistryPropertyA", Proc(&SetupDiGetDeviceRegistryPropertyA),
     nullptr},
    {"setupapi.dll", "SetupDiSetDeviceRegistryPropertyA", Proc(&SetupDiSetDeviceRegistryPropertyA),
     nullptr},
    {"setupapi.dll", "SetupDiCallClassInstaller", Proc(&SetupDiCallClassInstaller), nullptr},
    {"setupapi.dll", "SetupDiOpenDevRegKey", Proc(&SetupDiOpenDevRegKey), nullptr},
    {"setupapi.dll", "SetupDiGetINFClassA", Proc(&SetupDiGetINFClassA), nullptr},
    {"setupapi.dll", "SetupOpenInfFileA", Proc(&SetupOpenInfFileA), nullptr},
    {"setupapi.dll", "SetupCloseInfFile", Proc(&SetupCloseInfFile), nullptr},
    {"setupapi.dll", "SetupUninstallOEMInfA", Proc(&SetupUninstallOEMInfA), &OnXpOrLater},
    {"setupapi.dll", "SetupCopyOEMInfA", Proc(&SetupCopyOEMInfA), nullptr},
    {"kernel32.dll", "CreateToolhelp32Snapshot", Proc(&CreateToolhelp32Snapshot), &HasToolHelp},
    {"kernel32.dll", "Process32First", Proc(&Process32First), &HasToolHelp},
    {"kernel32.dll", "Process32Next", Proc(&Process32Next), &HasToolHelp},
    {"user32.dll", "GetWindowInfo", Proc(&GetWindowInfo), nullptr},
    {"cfgmgr32.dll", "CM_Get_DevNode_Status", Proc(&CM_Get_DevNode_Status), nullptr},
    {"newdev.dll", "UpdateDriverForPlugAndPlayDevicesA", Proc(&UpdateDriverForPlugAndPlayDevicesA),
     &On2000OrLater},
    {"advapi32.dll", "ChangeServiceConfig2A", Proc(&ChangeServiceConfig2A), &On2000OrLater},
    {"winspool.drv", "XcvDataW", Proc(&XcvDataW), &On2000OrLater},
    {"winspool.drv", "AddPrinterDriverExA", Proc(&AddPrinterDriverExA), &On2000OrLater},
};

// Libraries every Windows of the families has, with or without functions in the table.
const char* const kLibraries[] = {"kernel32.dll", "advapi32.dll", "user32.dll",
                                  "setupapi.dll", "cfgmgr32.dll", "winspool.drv"};

std::mutex g_mutex;

// The table key of a library name: lower case, ".dll" added when the name has no extension.
std::string LibraryKey(const std::string& name) {
  std::string key = FoldedText(name);
  if (key.find('.') == std::string::npos) key += ".dll";
  return key;
}

using LibraryTable = std::map<std::string, std::unique_ptr<SystemLibrary>>;

LibraryTable& Libraries() {
  static LibraryTable libraries = [] {
    LibraryTable made;
    for (const char* name : kLibraries) made[name] = std::make_unique<SystemLibrary>();
    for (const BuiltIn& entry : kBuiltIns) {
      auto& library = made[entry.library];
      if (!library) library = std::make_unique<SystemLibrary>();
      library->functions[entry.name] = SystemFunction{entry.address, entry.present};
    }
    return made;
  }();
  return libraries;
}

}  // namespace

void RegisterSystemFunction(const std::string& library, const std::string& name, FARPROC address,
                            SystemFunctionPresent present) {
  std::lock_guard<std::mutex> guard(g_mutex);
  auto& slot = Libraries()[LibraryKey(library)];
  if (!slot) slot = std::make_unique<SystemLibrary>();
  slot->functions[name] = SystemFunction{address, present};
}

HMODULE FindSystemLibrary(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return nullptr;
  std::lock_guard<std::mutex> guard(g_mutex);
  auto it = Libraries().find(LibraryKey(name));
  return it == Libraries().end() ? nullptr : static_cast<HMODULE>(it->second.get());
}

bool IsSystemLibrary(HMODULE module) {
  if (!module) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  for (const auto& entry : Libraries())
    if (entry.second.get() == module) return true;
  return false;
}

FARPROC FindSystemFunction(HMODULE module, const std::string& name) {
  SystemFunction function;
  {
    std::lock_guard<std::mutex> guard(g_mutex);
    const SystemLibrary* library = nullptr;
    for (const auto& entry : Libraries())
      if (entry.second.get() == module) library = entry.second.get();
    if (!library) return nullptr;
    auto it = library->functions.find(name);  // export names are case-sensitive
    if (it == library->functions.end()) return nullptr;
    function = it->second;
  }
  // Asked outside the lock: the test reads the machine's facts.
  if (function.present && !function.present()) return nullptr;
  return function.address;
}

}  // namespace winsim

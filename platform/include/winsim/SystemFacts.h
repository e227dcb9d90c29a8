// The Windows that a machine runs, from its facts (see Machine.h):
//
//   "windows"      "95", "98", "98SE", "ME", "NT4", "2000", "XP", "2003" or "Vista" (default
//                  "XP"; an unknown name counts as XP)
//   "is64"         64-bit Windows (XP, 2003 and Vista only; default false)
//   "servicePack"  service-pack number (NT family only; default 0)
//   "systemRoot"   the Windows directory (default per family: C:\WINDOWS, C:\WINNT ...)
//   "cpuMHz"       processor speed (default 2000); "wmiCpuMHz" what WMI answers, when different
//   "memoryMB"     physical memory (default 512)
//   "diskFreeMB"   free space of every drive, or an object by drive letter {"C": 100, ...}
//                  (default 10240)
//   "userName"     the user who runs the program (default "Anna"); names the profile folders
//   "computerName" the computer's own name (default "OFFICE-PC")
//   "environment"  the environment variables, an object of name -> value (names are found
//                  without regard to case; none by default)
//   "screenDpi"    the screen's logical pixels per inch, both directions (default 96)
//
// GetVersionExA, IsWow64Process, GetSystemInfo, GlobalMemoryStatus, GetDiskFreeSpaceExA, WMI,
// GetComputerNameA, GetUserNameA and ExpandEnvironmentStringsA answer from these facts. The
// registry values that state the same things (the version values under ...\Windows
// NT\CurrentVersion or, on the 9x family, ...\Windows\CurrentVersion, and the processor's "~MHz")
// are written into a computer's registry from its facts when it is first opened and again whenever
// the facts change, so the registry and the functions always agree. So are the folders Windows
// states there: "ProgramFilesDir" and "CommonFilesDir" (the 32-bit view on 64-bit Windows) and the
// shell's folders under ...\Explorer\Shell Folders, where each family keeps them for the user (9x:
// C:\WINDOWS\Desktop, C:\My Documents; NT 4: C:\WINNT\Profiles\<user>\...; 2000 to 2003:
// C:\Documents and Settings\<user>\...; Vista: C:\Users\<user>\...), for all users on the NT family
// (HKLM "Common ..."), and for the default user (HKU\.DEFAULT) on the 9x family. The folders
// themselves are not made.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "../win_types.h"

namespace winsim {

// The user whose hive HKEY_CURRENT_USER is (HKEY_USERS\<this SID>).
constexpr const char* kUserSid = "S-1-5-21-1060284298-1202660629-725345543-1003";
// Their name when the facts do not give one.
constexpr const char* kDefaultUserName = "Anna";
// The computer's name when the facts do not give one.
constexpr const char* kDefaultComputerName = "OFFICE-PC";

struct WindowsVersion {
  std::string family;  // canonical name, as listed above
  bool nt = true;
  bool is64 = false;
  int servicePack = 0;
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
  DWORD platformId = 0;
  BYTE productType = 0;
  std::string csdVersion;        // GetVersionEx's text ("Service Pack 2", " A " ...)
  std::string versionNumber;     // 9x registry "VersionNumber"
  std::string subVersionNumber;  // 9x registry "SubVersionNumber"
  std::string systemRoot;
  bool hasIsWow64Process = false;
};

WindowsVersion WindowsFromFacts(const nlohmann::json& facts);
// The Windows of this process's machine.
WindowsVersion MachineWindows();

// The local computer's name (UTF-8).
std::string ComputerName();
// An environment variable of the machine, found by its name (ANSI) without regard to case; its
// value in the ANSI code page. False when the machine has no such variable.
bool EnvironmentVariable(const std::string& name, std::string* value);

// The registry entries that state the facts, as
// [{"hive": "HKEY_LOCAL_MACHINE", "key": path, "name": value name, "type": REG_..., "text" or
// "dword": data}]; an entry without "name" only makes sure the key exists.
nlohmann::json SystemRegistryEntries(const nlohmann::json& facts);

}  // namespace winsim

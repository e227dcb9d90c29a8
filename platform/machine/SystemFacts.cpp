// The machine's Windows version and system facts, and the registry values that state them.
// The functions that answer from them lie with their libraries (kernel32/SystemInfo.cpp ...).
#include "winsim/SystemFacts.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace winsim {
namespace {

// One row for each Windows family. The two version strings are filled for the 9x rows only, which
// state them in the registry; NT rows leave them empty and state major and minor instead.
// systemRoot is the default that a fact may override, and may64 says whether the "is64" fact
// counts for the family.
struct Family {
  const char* name;
  bool nt;
  DWORD major;
  DWORD minor;
  DWORD build;
  const char* versionNumber;
  const char* subVersionNumber;
  BYTE productType;
  const char* systemRoot;
  bool may64;
};

// The documented version numbers of each family's first release.
const Family kFamilies[] = {
    {"95", false, 4, 0, 950, "4.00.950", "", 0, "C:\\WINDOWS", false},
    {"98", false, 4, 10, 1998, "4.10.1998", "", 0, "C:\\WINDOWS", false},
    {"98SE", false, 4, 10, 2222, "4.10.2222", " A ", 0, "C:\\WINDOWS", false},
    {"ME", false, 4, 90, 3000, "4.90.3000", "", 0, "C:\\WINDOWS", false},
    {"NT4", true, 4, 0, 1381, "", "", VER_NT_WORKSTATION, "C:\\WINNT", false},
    {"2000", true, 5, 0, 2195, "", "", VER_NT_WORKSTATION, "C:\\WINNT", false},
    {"XP", true, 5, 1, 2600, "", "", VER_NT_WORKSTATION, "C:\\WINDOWS", true},
    {"2003", true, 5, 2, 3790, "", "", VER_NT_SERVER, "C:\\WINDOWS", true},
    {"Vista", true, 6, 0, 6000, "", "", VER_NT_WORKSTATION, "C:\\Windows", true},
};

// Matches without regard to case, so "xp" and "XP" find the same row. An unknown name is no error:
// it gives XP, as a missing "windows" fact does.
const Family& FindFamily(const std::string& name) {
  for (const Family& family : kFamilies)
    if (SameNameNoCase(family.name, name)) return family;
  // The index follows the order of the table: a row put in before XP has to move it.
  return kFamilies[6];  // XP
}

// Builds one string value for the list of registry entries. A DWORD value carries "dword" in place
// of "text", and an entry for a bare key has neither name nor type.
nlohmann::json Text(const char* hive, const char* key, const char* name, DWORD type,
                    const std::string& text) {
  return {{"hive", hive}, {"key", key}, {"name", name}, {"type", type}, {"text", text}};
}

// The drive of the Windows directory ("C:").
std::string SystemDrive(const std::string& systemRoot) {
  // "D:\WINNT" gives "D:". A path with no colon in second place, a network path for one, falls
  // back to "C:"; the size test keeps the index in range for very short texts.
  return systemRoot.size() >= 2 && systemRoot[1] == ':' ? systemRoot.substr(0, 2) : "C:";
}

// Where each family keeps the shell's folders: the current user's, and those of all users (none
// on the 9x family, whose all-users folders are the default user's). Texts are UTF-8.
struct ShellFolders {
  std::string desktop, programs, sendTo, personal, appData, fonts;
  std::string startMenu, startup, templates, favorites, recent, netHood, printHood, localAppData;
  std::string commonDesktop, commonPrograms, commonAppData;
  std::string commonStartMenu, commonStartup, commonTemplates, commonFavorites, commonDocuments;
};

// Fills one of three layouts: 9x, Vista, or the profiles of NT 4 to 2003. A member left empty
// means the family has no such folder, and AddShellFolderEntries then writes no value for it.
ShellFolders ShellFoldersOf(const WindowsVersion& version, const std::string& user) {
  const std::string windows = Utf8FromAnsi(version.systemRoot);
  const std::string drive = Utf8FromAnsi(SystemDrive(version.systemRoot));
  ShellFolders folders;
  folders.fonts = windows + "\\Fonts";
  // The 9x layout has no profiles, so the user's name plays no part: with "C:\WINDOWS" the desktop
  // is "C:\WINDOWS\Desktop", while the documents lie at the root of the drive in "C:\My
  // Documents".
  if (!version.nt) {
    folders.desktop = windows + "\\Desktop";
    folders.programs = windows + "\\Start Menu\\Programs";
    folders.sendTo = windows + "\\SendTo";
    folders.personal = drive + "\\My Documents";
    folders.appData = windows + "\\Application Data";
    folders.startMenu = windows + "\\Start Menu";
    // Built on programs, which must be set first; the same holds in the other layouts and for
    // commonStartup.
    folders.startup = folders.programs + "\\StartUp";
    folders.templates = windows + "\\ShellNew";
    folders.favorites = windows + "\\Favorites";
    folders.recent = windows + "\\Recent";
    folders.netHood = windows + "\\NetHood";
    return folders;
  }
  if (version.family == "Vista") {
    const std::string profile = drive + "\\Users\\" + user;
    const std::string roaming = profile + "\\AppData\\Roaming";
    const std::string programData = drive + "\\ProgramData";
    folders.desktop = profile + "\\Desktop";
    folders.programs = roaming + "\\Microsoft\\Windows\\Start Menu\\Programs";
    folders.sendTo = roaming + "\\Microsoft\\Windows\\SendTo";
    folders.personal = profile + "\\Documents";
    folders.appData = roaming;
    folders.commonDesktop = drive + "\\Users\\Public\\Desktop";
    folders.commonPrograms = programData + "\\Microsoft\\Windows\\Start Menu\\Programs";
    folders.commonAppData = programData;
    folders.startMenu = roaming + "\\Microsoft\\Windows\\Start Menu";
    folders.startup = folders.programs + "\\Startup";
    folders.templates = roaming + "\\Microsoft\\Windows\\Templates";
    folders.favorites = profile + "\\Favorites";
    folders.recent = roaming + "\\Microsoft\\Windows\\Recent";
    folders.netHood = roaming + "\\Microsoft\\Windows\\Network Shortcuts";
    folders.printHood = roaming + "\\Microsoft\\Windows\\Printer Shortcuts";
    folders.localAppData = profile + "\\AppData\\Local";
    folders.commonStartMenu = programData + "\\Microsoft\\Windows\\Start Menu";
    folders.commonStartup = folders.commonPrograms + "\\Startup";
    folders.commonTemplates = programData + "\\Microsoft\\Windows\\Templates";
    folders.commonFavorites = drive + "\\Users\\Public\\Favorites";
    folders.commonDocuments = drive + "\\Users\\Public\\Documents";
    return folders;
  }
  // NT 4 keeps the profiles in the Windows directory and has no common application data.
  const bool nt4 = version.family == "NT4";
  const std::string profiles = nt4 ? windows + "\\Profiles" : drive + "\\Documents and Settings";
  const std::string profile = profiles + "\\" + user;
  const std::string allUsers = profiles + "\\All Users";
  folders.desktop = profile + "\\Desktop";
  folders.programs = profile + "\\Start Menu\\Programs";
  folders.sendTo = profile + "\\SendTo";
  folders.personal = profile + (nt4 ? "\\Personal" : "\\My Documents");
  folders.appData = profile + "\\Application Data";
  folders.commonDesktop = allUsers + "\\Desktop";
  folders.commonPrograms = allUsers + "\\Start Menu\\Programs";
  if (!nt4) folders.commonAppData = allUsers + "\\Application Data";
  folders.startMenu = profile + "\\Start Menu";
  folders.startup = folders.programs + "\\Startup";
  folders.templates = profile + (nt4 ? "\\ShellNew" : "\\Templates");
  folders.favorites = profile + "\\Favorites";
  folders.recent = profile + "\\Recent";
  folders.netHood = profile + "\\NetHood";
  // NT 4 leaves these five empty, so the registry gets no value for them.
  if (!nt4) {
    folders.printHood = profile + "\\PrintHood";
    folders.localAppData = profile + "\\Local Settings\\Application Data";
    folders.commonTemplates = allUsers + "\\Templates";
    folders.commonFavorites = allUsers + "\\Favorites";
    folders.commonDocuments = allUsers + "\\Documents";
  }
  folders.commonStartMenu = allUsers + "\\Start Menu";
  folders.commonStartup = folders.commonPrograms + "\\Startup";
  return folders;
}

// Appends to the entries and leaves those already there alone. The user's folders go under the
// user's SID in HKEY_USERS, the common ones under HKEY_LOCAL_MACHINE; both use the same key path
// below that.
void AddShellFolderEntries(const WindowsVersion& version, const std::string& user,
                           nlohmann::json& entries) {
  const char* kShellFolders =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  const ShellFolders folders = ShellFoldersOf(version, user);
  const std::string userKey = std::string(kUserSid) + "\\" + kShellFolders;
  const std::string defaultKey = std::string(".DEFAULT\\") + kShellFolders;
  // The 9x family's all-users folders are those of the default user.
  std::vector<std::string> userKeys = {userKey};
  // On 9x the same values are therefore listed twice, once under the SID and once under .DEFAULT.
  if (!version.nt) userKeys.push_back(defaultKey);
  for (const std::string& key : userKeys) {
    // The table holds references to the strings in folders, not copies, so folders must outlive
    // it. A new folder needs a member in ShellFolders, a path in each layout that has it, and a
    // row here or in the common table.
    const struct {
      const char* name;
      const std::string& path;
    } values[] = {{"Desktop", folders.desktop},      {"Programs", folders.programs},
                  {"SendTo", folders.sendTo},        {"Personal", folders.personal},
                  {"AppData", folders.appData},      {"Fonts", folders.fonts},
                  {"Start Menu", folders.startMenu}, {"Startup", folders.startup},
                  {"Templates", folders.templates},  {"Favorites", folders.favorites},
                  {"Recent", folders.recent},        {"NetHood", folders.netHood},
                  {"PrintHood", folders.printHood},  {"Local AppData", folders.localAppData}};
    for (const auto& value : values)
      if (!value.path.empty())
        entries.push_back(Text("HKEY_USERS", key.c_str(), value.name, REG_SZ, value.path));
  }
  if (!version.nt) return;
  const struct {
    const char* name;
    const std::string& path;
  } common[] = {
      {"Common Desktop", folders.commonDesktop},     {"Common Programs", folders.commonPrograms},
      {"Common AppData", folders.commonAppData},     {"Common Start Menu", folders.commonStartMenu},
      {"Common Startup", folders.commonStartup},     {"Common Templates", folders.commonTemplates},
      {"Common Favorites", folders.commonFavorites}, {"Common Documents", folders.commonDocuments}};
  // On NT 4 four of these eight are written: desktop, programs, start menu and startup.
  for (const auto& value : common)
    if (!value.path.empty())
      entries.push_back(Text("HKEY_LOCAL_MACHINE", kShellFolders, value.name, REG_SZ, value.path));
}

}  // namespace

// Starts from the family's row and then adjusts it by service pack and bitness. It depends on
// nothing but the facts passed in; with none of them set the result is 32-bit XP without a service
// pack.
WindowsVersion WindowsFromFacts(const nlohmann::json& facts) {
  const Family& family = FindFamily(FactOf<std::string>(facts, "windows", "XP"));
  WindowsVersion version;
  version.family = family.name;
  version.nt = family.nt;
  // The fact is ignored for a family without a 64-bit edition here, so "2000" with is64 set stays
  // 32-bit.
  version.is64 = family.may64 && FactOf<bool>(facts, "is64", false);
  // The 9x families have no numbered service packs; a number given for one is dropped.
  version.servicePack = family.nt ? FactOf<int>(facts, "servicePack", 0) : 0;
  version.major = family.major;
  version.minor = family.minor;
  version.build = family.build;
  version.productType = family.productType;
  version.platformId = family.nt ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
  version.versionNumber = family.versionNumber;
  version.subVersionNumber = family.subVersionNumber;
  version.systemRoot = FactOf<std::string>(facts, "systemRoot", family.systemRoot);
  if (version.family == "XP" && version.is64) {
    // Windows XP x64 is built on the Server 2003 kernel and says so.
    version.minor = 2;
    version.build = 3790;
  } else if (version.family == "Vista") {
    // Vista's service packs raise the build number: 6000 becomes 6001 with the first and 6002 with
    // the second.
    version.build += static_cast<DWORD>(version.servicePack);
  }
  // On NT this reads "Service Pack 2" for 2 and stays empty for 0. On 9x it takes the sub-version,
  // which is " A " for 98SE with its spaces.
  if (family.nt) {
    if (version.servicePack > 0)
      version.csdVersion = "Service Pack " + std::to_string(version.servicePack);
  } else {
    version.csdVersion = family.subVersionNumber;
  }
  // IsWow64Process came to 32-bit Windows with XP SP2 and Server 2003 SP1. So 32-bit XP with pack
  // 1 gives false and with pack 2 true, while a 64-bit system gives true at any level.
  version.hasIsWow64Process = version.is64 || version.family == "Vista" ||
                              (version.family == "XP" && version.servicePack >= 2) ||
                              (version.family == "2003" && version.servicePack >= 1);
  return version;
}

// Works the version out anew from the machine's facts at each call; nothing is kept between calls.
WindowsVersion MachineWindows() {
  return WindowsFromFacts(Machine::Get().Facts());
}

std::string ComputerName() {
  return Machine::Get().Fact<std::string>("computerName", kDefaultComputerName);
}

// Takes the facts as an argument instead of asking Machine, and derives the version through
// WindowsFromFacts, so the registry and the version functions cannot disagree about the same
// facts.
nlohmann::json SystemRegistryEntries(const nlohmann::json& facts) {
  const WindowsVersion version = WindowsFromFacts(facts);
  const char* lm = "HKEY_LOCAL_MACHINE";
  nlohmann::json entries = nlohmann::json::array();
  if (version.nt) {
    const char* key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    // Uses the adjusted numbers: XP gives "5.1", but XP x64 gives "5.2".
    entries.push_back(Text(lm, key, "CurrentVersion", REG_SZ,
                           std::to_string(version.major) + "." + std::to_string(version.minor)));
    if (!version.csdVersion.empty())
      entries.push_back(Text(lm, key, "CSDVersion", REG_SZ, version.csdVersion));
    entries.push_back(Text(lm, key, "SystemRoot", REG_SZ, Utf8FromAnsi(version.systemRoot)));
  } else {
    const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    entries.push_back(Text(lm, key, "VersionNumber", REG_SZ, version.versionNumber));
    // Written even when it is empty, unlike CSDVersion on NT, which is left out without a service
    // pack.
    entries.push_back(Text(lm, key, "SubVersionNumber", REG_SZ, version.subVersionNumber));
    entries.push_back(Text(lm, key, "SystemRoot", REG_SZ, Utf8FromAnsi(version.systemRoot)));
  }
  // A 32-bit program on 64-bit Windows reads the 32-bit view of these values.
  const std::string programFiles = Utf8FromAnsi(SystemDrive(version.systemRoot)) +
                                   (version.is64 ? "\\Program Files (x86)" : "\\Program Files");
  // Both families keep these values under the "Windows" key, so this lies outside the branch
  // above. A 64-bit system on D: gives "D:\Program Files (x86)" and, below it, "Common Files".
  const char* windowsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  entries.push_back(Text(lm, windowsKey, "ProgramFilesDir", REG_SZ, programFiles));
  entries.push_back(
      Text(lm, windowsKey, "CommonFilesDir", REG_SZ, programFiles + "\\Common Files"));
  AddShellFolderEntries(version, FactOf<std::string>(facts, "userName", kDefaultUserName), entries);
  entries.push_back({{"hive", lm},
                     {"key", "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"},
                     {"name", "~MHz"},
                     {"type", REG_DWORD},
                     {"dword", FactOf<DWORD>(facts, "cpuMHz", 2000)}});
  // Keys that predefined handles stand for.
  entries.push_back({{"hive", lm}, {"key", "SOFTWARE\\Classes"}});
  entries.push_back(
      {{"hive", lm}, {"key", "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"}});
  // On NT no shell folder value goes under .DEFAULT, so this entry alone names the key.
  entries.push_back({{"hive", "HKEY_USERS"}, {"key", ".DEFAULT"}});
  entries.push_back({{"hive", "HKEY_USERS"}, {"key", kUserSid}});
  return entries;
}

}  // namespace winsim

/*
 * Works out the running Windows from version texts in the registry and turns it into tags that
 * platform lists are matched against; it also asks the system for memory, disk space and processor
 * speed. Detection runs in the constructor through initialize, Running keeps one detected object
 * behind a mutex, and RunsOnThisWindows matches against that object's tags. Memory and processor
 * speed each have a cached getter over a function that measures anew, while free disk space is
 * asked on every call.
 */
#include "common/OSInfo.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include <windows.h>
#include <win_wbem.h>

#include "common/DebugLog.h"
#include "common/StringTokenizer.h"
#include "common/system/Registry.h"

namespace {

const char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kWindowsNTKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";

// "4.10.2222" -> 4 and 10; a missing minor is 0.
void SplitVersion(const CStdString& text, int* major, int* minor) {
  // Only the first two parts are taken, so the build number is ignored; atoi makes a part that is
  // not a number 0.
  StringTokenizer tokenizer(text, '.', 0);
  CStdString token;
  *major = tokenizer.NextToken(token) ? std::atoi(token.c_str()) : 0;
  *minor = tokenizer.NextToken(token) ? std::atoi(token.c_str()) : 0;
}

}  // namespace

OSInfo::OSInfo() {
  initialize();
}

OSInfo::OSInfo(int type) : type_(type) {}

namespace {

// Guards runningSystem, which stays empty until Running fills it and again after ForgetRunning.
std::mutex runningMutex;
std::optional<OSInfo> runningSystem;

}  // namespace

OSInfo OSInfo::Running() {
  const std::lock_guard<std::mutex> guard(runningMutex);
  // Detection happens under the lock, so threads that ask at the same time wait for one registry
  // read. The constructor must not call Running itself: the mutex is not recursive.
  if (!runningSystem) runningSystem.emplace();
  // A copy is returned, so a later ForgetRunning cannot pull the object from under a caller.
  return *runningSystem;
}

void OSInfo::ForgetRunning() {
  const std::lock_guard<std::mutex> guard(runningMutex);
  runningSystem.reset();
}

void OSInfo::initialize() {
  type_ = kNone;
  Registry registry;
  int major = 0;
  int minor = 0;
  const CStdString version9x = registry.ReadValueAsString("HKLM", kWindowsKey, "VersionNumber");
  // A VersionNumber value selects the 9x family, and the NT key is then not read at all. Within
  // major 4 the minor decides: "4.10.2222" gives 10, which is neither 90 or more nor below 10, so
  // it is Windows 98.
  if (!version9x.IsEmpty()) {
    SplitVersion(version9x, &major, &minor);
    if (major != 4) {
      GetDebugLog() << "OSInfo::initialize: invalid 9X version (major: " << major
                    << ", minor: " << minor << ")" << std::endl;
    } else if (minor >= 90) {
      type_ = kWindowsME;
    } else if (minor < 10) {
      type_ = kWindows95;
    } else {
      type_ = kWindows98;
      CStdString subVersion = registry.ReadValueAsString("HKLM", kWindowsKey, "SubVersionNumber");
      // Trimmed first, so that " A " also counts as Second Edition.
      if (subVersion.Trim().CompareNoCase("A") == 0) type_ = kWindows98SE;
    }
  } else {
    const CStdString versionNT =
        registry.ReadValueAsString("HKLM", kWindowsNTKey, "CurrentVersion");
    if (versionNT.IsEmpty()) {
      GetDebugLog() << "OSInfo::initialize: could not locate version info in the registry!"
                    << std::endl;
    } else {
      SplitVersion(versionNT, &major, &minor);
      if (major == 4) {
        type_ = kWindowsNT4;
      } else if (major == 5) {
        // Another minor leaves type_ at kNone.
        if (minor == 0) type_ = kWindows2000;
        if (minor == 1) type_ = kWindowsXP;
        if (minor == 2) type_ = kWindows2003;
        is64Bit_ = IsWow64();
      } else if (major == 6) {
        type_ = kWindowsVista;
        is64Bit_ = IsWow64();
      } else {
        GetDebugLog() << "OSInfo::initialize: invalid NT version (major: " << major << ", minor "
                      << minor << ")" << std::endl;
        // An unknown major keeps its numbers for the getters, but type_ stays kNone and the
        // service pack is not read.
        majorVersion_ = major;
        minorVersion_ = minor;
        return;
      }
      // "Service Pack 2" and "Service Pack 1, v.1830" both name their number last.
      CStdString servicePack = registry.ReadValueAsString("HKLM", kWindowsNTKey, "CSDVersion");
      if (!servicePack.IsEmpty()) {
        const int comma = servicePack.Find(',');
        // The comma tail must go before the last blank is sought: "Service Pack 1, v.1830" becomes
        // "Service Pack 1" and yields "1", where the whole text would yield "v.1830", which atoi
        // turns into 0. Without a blank ReverseFind gives -1, and Mid(0) takes the whole text.
        if (comma >= 0) servicePack = servicePack.Left(comma);
        const CStdString number = servicePack.Mid(servicePack.ReverseFind(' ') + 1);
        if (!number.IsEmpty()) servicePack_ = std::atoi(number.c_str());
      }
    }
  }
  majorVersion_ = major;
  minorVersion_ = minor;
}

void OSInfo::GetOSTags(std::vector<CStdString>& tags) const {
  // Stays null for the types that get no service pack tag, the 9x family and kNone.
  const char* base = nullptr;
  auto add = [&tags](std::initializer_list<const char*> names) {
    for (const char* name : names) tags.push_back(name);
  };
  switch (type_) {
    case kWindows95:
      add({"95", "9X", "X86"});
      break;
    case kWindows98:
      add({"98", "9X", "X86"});
      break;
    case kWindows98SE:
      add({"98", "98SE", "9X", "X86"});
      break;
    case kWindowsME:
      add({"ME", "9X", "X86"});
      break;
    case kWindowsNT4:
      add({"NT", "NT_XP", "NT_VISTA", "X86"});
      base = "NT";
      break;
    case kWindows2000:
      add({"2K", "2K_ONLY", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X86"});
      base = "2K";
      break;
    case kWindows2003:
      add({"2K", "2K3", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA"});
      if (Is64Bit()) {
        add({"X64", "2K3X64"});
      } else {
        add({"X86"});
      }
      base = "2K3";
      break;
    case kWindowsXP:
      add({"XP", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA"});
      // An object built from a given type has is64Bit_ false, so a given kWindowsXP gets the X86
      // tags.
      if (Is64Bit()) {
        add({"X64", "XPX64"});
      } else {
        add({"X86", "XPX86"});
      }
      base = "XP";
      break;
    case k64Bit:
      add({"X64"});
      base = "X64";
      break;
    case kWindowsVista:
      add({"VISTA", "NT_VISTA", "2K_VISTA"});
      if (Is64Bit()) {
        add({"VISTA64", "X64"});
      } else {
        add({"X86"});
      }
      base = "VISTA";
      break;
    default:
      break;
  }
  // Windows 2000 with service pack 4 adds "2KSP4"; a pack number of 0 means none was found and
  // adds nothing.
  if (servicePack_ != 0 && base) {
    CStdString tag;
    tag.Format("%sSP%d", base, servicePack_);
    tags.push_back(tag);
  }
}

bool IsWow64() {
  using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleA("kernel32");
  if (!kernel) return false;
  // Looked up at run time because a kernel32 that lacks this export would keep a program linked to
  // it from starting. No export means no WOW64, hence false.
  auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsWow64Process")));
  if (!isWow64Process) return false;
  BOOL wow64 = FALSE;
  return isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool RunsOnThisWindows(const std::vector<CStdString>& platforms) {
  if (platforms.empty()) return true;
  std::vector<CStdString> tags;
  // An undetected Windows has no tags, so a list that is not empty then matches nothing.
  OSInfo::Running().GetOSTags(tags);
  for (const CStdString& platform : platforms)
    for (const CStdString& tag : tags)
      if (platform == tag) return true;
  return false;
}

int GetPhysicalMemoryMB() {
  // The static is initialised once, even when several threads make the first call together.
  static const int megabytes = QueryPhysicalMemoryMB();
  return megabytes;
}

int QueryPhysicalMemoryMB() {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  // Shifting by 20 divides by 1048576 and drops the fraction: 536870912 bytes give 512.
  return static_cast<int>(status.dwTotalPhys >> 20);
}

int GetDiskFreeSpaceMB(const CStdString& directory) {
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExA(directory.c_str(), &available, &total, &free)) return 0;
  // Uses the bytes available to the caller, which a disk quota can make fewer than the free bytes
  // of the volume. The division rounds down, so less than one megabyte gives 0, the same answer as
  // a failed call.
  return static_cast<int>(available.QuadPart / 1048576);
}

int GetProcessorSpeedMHz() {
  // A result of 0 is kept as well, so a failed query is not repeated through this getter.
  static const int speed = QueryProcessorSpeedMHz();
  return speed;
}

// Asks WMI for the first processor's MaxClockSpeed and falls back on the registry when that gives
// no positive number. Each nested step runs only if the one before it succeeded, and releases what
// it obtained on the way out.
int QueryProcessorSpeedMHz() {
  long speed = 0;
  HRESULT result = CoInitialize(nullptr);
  CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                       RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
  IWbemLocator* locator = nullptr;
  result = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                            reinterpret_cast<LPVOID*>(&locator));
  if (SUCCEEDED(result)) {
    BSTR space = SysAllocString(L"root\\cimv2");
    IWbemServices* services = nullptr;
    result =
        locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    SysFreeString(space);
    if (SUCCEEDED(result)) {
      BSTR path = SysAllocString(L"Win32_Processor=\"cpu0\"");
      IWbemClassObject* processor = nullptr;
      result = services->GetObject(path, 0, nullptr, &processor, nullptr);
      SysFreeString(path);
      if (SUCCEEDED(result)) {
        VARIANT value;
        VariantInit(&value);
        result = processor->Get(L"MaxClockSpeed", 0, &value, nullptr, nullptr);
        // The type is checked before the union is read, because lVal means nothing for a null or
        // text variant. Otherwise speed stays 0 and the registry is asked.
        if (SUCCEEDED(result) && (value.vt == VT_I4 || value.vt == VT_UI4)) speed = value.lVal;
        VariantClear(&value);
        processor->Release();
      }
      services->Release();
    }
    locator->Release();
  }
  // Comes after the last Release, since COM may unload the libraries behind these interfaces here.
  CoUninitialize();
  if (speed > 0) return static_cast<int>(speed);

  // WMI answered 0 or failed: the speed Windows records at start-up.
  HKEY key = nullptr;
  LONG code = RegOpenKeyExA(
      HKEY_LOCAL_MACHINE, "Hardware\\Description\\System\\CentralProcessor\\0", 0, KEY_READ, &key);
  if (code == ERROR_SUCCESS) {
    DWORD megahertz = 0;
    // Passed in as the room in the buffer; the call overwrites it with the number of bytes stored.
    DWORD size = sizeof megahertz;
    code = RegQueryValueExA(key, "~MHz", nullptr, nullptr, reinterpret_cast<LPBYTE>(&megahertz),
                            &size);
    RegCloseKey(key);
    if (code == ERROR_SUCCESS) return static_cast<int>(megahertz);
  }
  // At this point code holds the error of the open or, if that worked, of the value query.
  GetDebugLog() << "GetProcessorSpeedMHz: processor speed unknown (WMI result " << result
                << ", registry error code " << code << ")" << std::endl;
  return 0;
}

// GetVersionExA, GetSystemInfo, GlobalMemoryStatus, GetDiskFreeSpaceExA, IsWow64Process and
// GetComputerNameA: answered from the machine's facts.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

using winsim::FactOf;
using winsim::Machine;
using winsim::TakeInjectedFailure;

// Fills an extended record from the machine's version and copies as much of it as the caller's
// structure holds. For a 9x version 4.10 with build 2222, MAKEWORD(10, 4) gives 0x040A and the
// build number becomes 0x040A08AE.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  if (!lpVersionInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  // The size the caller declares tells which of the two structures it passed, so it must match one
  // exactly; it later bounds the copy.
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (TakeInjectedFailure("GetVersionExA")) return FALSE;
  const winsim::WindowsVersion version = winsim::MachineWindows();
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = size;
  info.dwMajorVersion = version.major;
  info.dwMinorVersion = version.minor;
  // On the 9x family the high word repeats the version.
  info.dwBuildNumber =
      version.nt
          ? version.build
          : static_cast<DWORD>(MAKELONG(version.build, MAKEWORD(version.minor, version.major)));
  info.dwPlatformId = version.platformId;
  // The copy stops one byte short of the array, and info starts zeroed, so a long service pack
  // text is cut but still terminated.
  std::strncpy(info.szCSDVersion, version.csdVersion.c_str(), sizeof info.szCSDVersion - 1);
  info.wServicePackMajor = static_cast<WORD>(version.servicePack);
  info.wProductType = version.productType;
  // OSVERSIONINFOEXA begins with the members of OSVERSIONINFOA, so copying the smaller size leaves
  // out just the service pack and product members at the end.
  std::memcpy(lpVersionInformation, &info, size);
  return TRUE;
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  SYSTEM_INFO info{};
  info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info.dwPageSize = 4096;
  info.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x00010000);
  info.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
  // One bit per processor: bit 0 alone agrees with the count of 1 below.
  info.dwActiveProcessorMask = 1;
  info.dwNumberOfProcessors = 1;
  info.dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  // Must equal kAllocationGranularity in Sync.cpp, as MapViewOfFile refuses offsets that are not
  // multiples of it.
  info.dwAllocationGranularity = 65536;
  info.wProcessorLevel = 6;
  *lpSystemInfo = info;
}

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
  // The fact is in megabytes and the shift turns it into bytes: the default 512 gives 536870912,
  // of which half is reported as available.
  const SIZE_T total = static_cast<SIZE_T>(Machine::Get().Fact<unsigned>("memoryMB", 512)) << 20;
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  status.dwMemoryLoad = 50;
  status.dwTotalPhys = total;
  status.dwAvailPhys = total / 2;
  status.dwTotalPageFile = total * 2;
  status.dwAvailPageFile = total;
  status.dwTotalVirtual = 0x7FFE0000;
  status.dwAvailVirtual = 0x7FFE0000 / 2;
  *lpBuffer = status;
}

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName,
                                PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes,
                                PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  if (TakeInjectedFailure("GetDiskFreeSpaceExA")) return FALSE;
  // A null or empty directory means the current one.
  const std::string directory = lpDirectoryName && *lpDirectoryName ? lpDirectoryName : ".";
  unsigned error = ERROR_PATH_NOT_FOUND;
  const std::string host = winsim::HostPath(directory, &error);
  struct stat st {};
  if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // An empty host path means the translation itself failed, so its own error is reported; a path
    // that is missing or not a directory gives ERROR_PATH_NOT_FOUND.
    SetLastError(host.empty() ? error : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string full = winsim::FullWindowsPath(directory);
  const nlohmann::json& facts = Machine::Get().Facts();
  unsigned long long freeMB = 10240;
  auto it = facts.find("diskFreeMB");
  // The fact is either one number for all drives or an object keyed by drive letter. A drive it
  // doesn't list, or a fact of another kind, keeps the 10240 MB default.
  if (it != facts.end() && it->is_number_unsigned()) {
    freeMB = it->get<unsigned long long>();
  } else if (it != facts.end() && it->is_object() && full.size() >= 2 && full[1] == ':') {
    freeMB = FactOf<unsigned long long>(*it, std::string(1, full[0]).c_str(), freeMB);
  }
  const ULONGLONG freeBytes = freeMB << 20;
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = freeBytes;
  // The used space is a fixed 30720 MB, so the total always exceeds the free space: by default 10
  // GB free of 40 GB.
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = freeBytes + (30720ULL << 20);
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = freeBytes;
  return TRUE;
}

// The answer depends on the machine alone; the handle is just tested for null.
BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process) {
  if (!hProcess || !Wow64Process) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (TakeInjectedFailure("IsWow64Process")) return FALSE;
  // Every process on the machine is a 32-bit one.
  *Wow64Process = winsim::MachineWindows().is64 ? TRUE : FALSE;
  return TRUE;
}

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  if (!nSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (TakeInjectedFailure("GetComputerNameA")) return FALSE;
  const std::string name = winsim::AnsiFromUtf8(winsim::ComputerName());
  // The size asked for counts the terminator, while the size returned on success doesn't: a
  // four-letter name needs 5 and reports 4.
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!lpBuffer || *nSize < needed) {
    *nSize = needed;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), needed);
  *nSize = needed - 1;
  return TRUE;
}

/*
 * Checks that the simulated machine tells one consistent story about itself through the Windows
 * calls a program would ask: version, registry, memory, disk space, libraries, WMI, and computer
 * and user names. The answers come from facts set with SetWindows or SetFacts, and a change of
 * facts rewrites the registry values derived from them. Failures are injected with
 * winsim::FailNextCall, which names a call and the error it reports once; the following call works
 * again. Most expected values are therefore tied to the facts set just before.
 */
#include <cstring>
#include <string>

#include <windows.h>
#include <win_wbem.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"

namespace {

using winsim::testing::MachineFixture;
using namespace winsim::testing;

// The NT family and the 9x family keep their version under different keys, and the value names
// differ as well.
const char kNTKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const char k9xKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

class SystemFactsTest : public MachineFixture {};

TEST_F(SystemFactsTest, VersionAndRegistryAgreeForEveryFamily) {
  // XP and 2003 appear with different service packs because the export of IsWow64Process depends
  // on them: XP has it from Service Pack 2, 2003 from Service Pack 1. The 64-bit XP reports 5.2
  // and build 3790 like 2003, not 5.1.
  const struct {
    const char* windows;
    bool is64;
    int servicePack;
    // On the 9x family the high word of the build repeats the version: 0x040A07CE is 4, 10 and
    // 0x07CE, which is 1998, matching "4.10.1998". The NT family gives the plain build number.
    // Platform 1 is the 9x family, 2 is NT.
    DWORD major, minor, build, platform;
    const char* csd;
    const char* registryVersion;  // CurrentVersion, or VersionNumber on the 9x family
    bool isWow64Exported;
  } cases[] = {
      {"95", false, 0, 4, 0, 0x040003B6, 1, "", "4.00.950", false},
      {"98", false, 0, 4, 10, 0x040A07CE, 1, "", "4.10.1998", false},
      {"98SE", false, 0, 4, 10, 0x040A08AE, 1, " A ", "4.10.2222", false},
      {"ME", false, 0, 4, 90, 0x045A0BB8, 1, "", "4.90.3000", false},
      {"NT4", false, 6, 4, 0, 1381, 2, "Service Pack 6", "4.0", false},
      {"2000", false, 4, 5, 0, 2195, 2, "Service Pack 4", "5.0", false},
      {"XP", false, 1, 5, 1, 2600, 2, "Service Pack 1", "5.1", false},
      {"XP", false, 2, 5, 1, 2600, 2, "Service Pack 2", "5.1", true},
      {"XP", true, 0, 5, 2, 3790, 2, "", "5.2", true},
      {"2003", false, 0, 5, 2, 3790, 2, "", "5.2", false},
      {"2003", true, 1, 5, 2, 3790, 2, "Service Pack 1", "5.2", true},
      {"Vista", false, 0, 6, 0, 6000, 2, "", "6.0", true},
      {"Vista", true, 1, 6, 0, 6001, 2, "Service Pack 1", "6.0", true},
  };
  for (const auto& c : cases) {
    const std::string label =
        std::string(c.windows) + (c.is64 ? " 64-bit SP" : " SP") + std::to_string(c.servicePack);
    // All cases run on the same machine, so each change has to clear what the previous family left
    // behind.
    SetWindows(machine_, c.windows, c.is64, c.servicePack);
    OSVERSIONINFOEXA info{};
    // GetVersionExA tells the plain structure from the extended one by this size;
    // wServicePackMajor is filled in only for the extended one.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) << label;
    EXPECT_EQ(info.dwMajorVersion, c.major) << label;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << label;
    EXPECT_EQ(info.dwBuildNumber, c.build) << label;
    EXPECT_EQ(info.dwPlatformId, c.platform) << label;
    EXPECT_STREQ(info.szCSDVersion, c.csd) << label;
    const bool nt = c.platform == VER_PLATFORM_WIN32_NT;
    EXPECT_EQ(info.wServicePackMajor, nt ? c.servicePack : 0) << label;

    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, nt ? kNTKey : k9xKey,
                                 nt ? "CurrentVersion" : "VersionNumber"),
              RegistryText(c.registryVersion))
        << label;
    // The other family's values are gone after the change of facts.
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, nt ? k9xKey : kNTKey,
                                 nt ? "VersionNumber" : "CurrentVersion"),
              "")
        << label;
    // Without a service pack the value is expected to be missing or empty, as it is on the 9x
    // family, where this key belongs to the other family.
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kNTKey, "CSDVersion"),
              nt && *c.csd ? RegistryText(c.csd) : "")
        << label;
    if (!nt) {
      EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, k9xKey, "SubVersionNumber"),
                RegistryText(c.csd))
          << label;
    }

    // The function is looked up at run time because not every Windows here exports it. The cast
    // goes through void (*)() since GCC can warn about a direct cast between unlike function
    // types.
    auto isWow64Process =
        reinterpret_cast<BOOL(WINAPI*)(HANDLE, PBOOL)>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process")));
    ASSERT_EQ(isWow64Process != nullptr, c.isWow64Exported) << label;
    if (isWow64Process) {
      // Starting from the opposite of the expected answer makes a call that succeeds without
      // writing its result fail the check.
      BOOL wow64 = !c.is64;
      EXPECT_TRUE(isWow64Process(GetCurrentProcess(), &wow64));
      EXPECT_EQ(wow64 != FALSE, c.is64) << label;
    }
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    // The program is a 32-bit process, so GetSystemInfo reports an Intel processor even on 64-bit
    // Windows.
    EXPECT_EQ(system.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL) << label;
  }
}

TEST_F(SystemFactsTest, RegistryValuesChangedByATestStayUntilTheFactsChange) {
  // The value the fixture's machine starts with, before this test has set any facts.
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kNTKey, "CurrentVersion"), RegistryText("5.1"));
  WriteRegistryText(HKEY_LOCAL_MACHINE, kNTKey, "CurrentVersion", "7.0");
  // A reset alone does not derive the registry values again, so what a test or program wrote
  // stays. Setting facts does, and it overwrites the 7.0 below.
  winsim::Machine::Reset();
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kNTKey, "CurrentVersion"), RegistryText("7.0"));
  SetWindows(machine_, "2000");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kNTKey, "CurrentVersion"), RegistryText("5.0"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kNTKey, "SystemRoot"),
            RegistryText("C:\\WINNT"));
}

TEST_F(SystemFactsTest, VersionInfoNeedsAKnownSize) {
  OSVERSIONINFOA info{};
  // Four bytes short of the plain structure matches neither of the two known sizes.
  info.dwOSVersionInfoSize = sizeof info - 4;
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  info.dwOSVersionInfoSize = sizeof info;
  EXPECT_TRUE(GetVersionExA(&info));
}

TEST_F(SystemFactsTest, MemoryAndDiskSpaceComeFromTheFacts) {
  machine_.SetFacts({{"memoryMB", 1536}, {"diskFreeMB", {{"C", 700}}}});
  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  // The fact is in megabytes and the call answers in bytes: shifting by 20 bits turns 1536 into
  // 1,610,612,736.
  EXPECT_EQ(memory.dwTotalPhys, 1536ull << 20);

  ULARGE_INTEGER available{}, total{}, free{};
  // A folder may be given in place of a drive root, but it has to exist, as the refusal further
  // down shows.
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\WINDOWS", &available, &total, &free));
  EXPECT_EQ(available.QuadPart, 700ull << 20);
  EXPECT_GE(total.QuadPart, available.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceExA("C:\\No\\Such\\Folder", &available, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  winsim::FailNextCall("GetDiskFreeSpaceExA", ERROR_NOT_READY);
  EXPECT_FALSE(GetDiskFreeSpaceExA("C:\\", &available, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
}

TEST_F(SystemFactsTest, SystemLibrariesResolveByNameOnTheirWindows) {
  // Upper or lower case and a missing .dll do not matter: every spelling has to lead to the same
  // handle.
  HMODULE advapi = LoadLibraryA("ADVAPI32.DLL");
  ASSERT_NE(advapi, nullptr);
  EXPECT_EQ(LoadLibraryA("advapi32"), advapi);
  EXPECT_EQ(GetModuleHandleA("KERNEL32.DLL"), GetModuleHandleA("kernel32"));
  EXPECT_NE(GetProcAddress(advapi, "SetEntriesInAclA"), nullptr);
  EXPECT_EQ(GetProcAddress(advapi, "setentriesinacla"), nullptr);  // export names keep case
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(advapi));
  EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  SetWindows(machine_, "98");
  // The library loads on Windows 98 too, but without this export. Programs find out by asking for
  // the function, so the null result matters more than the version number.
  EXPECT_EQ(GetProcAddress(LoadLibraryA("advapi32.dll"), "SetEntriesInAclA"), nullptr);
  winsim::FailNextCall("LoadLibraryA", ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryA("advapi32.dll"), nullptr);
}

TEST_F(SystemFactsTest, WmiTellsTheProcessorSpeedUnlessMadeToFail) {
  machine_.SetFacts({{"cpuMHz", 2400}});
  const struct {
    const char* failing;  // the step made to fail, or none
    HRESULT expected;
  } cases[] = {{nullptr, S_OK},
               {"CoCreateInstance", REGDB_E_CLASSNOTREG},
               {"IWbemLocator::ConnectServer", WBEM_E_ACCESS_DENIED},
               {"IWbemServices::GetObject", WBEM_E_NOT_FOUND},
               {"IWbemClassObject::Get", WBEM_E_FAILED}};
  // S_OK rather than S_FALSE also shows that COM was not yet initialised on this thread, which the
  // last check of this test relies on.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  for (const auto& c : cases) {
    // The injected failure is used up within its own round. The next round needs the same call to
    // succeed in order to reach its later step.
    if (c.failing) winsim::FailNextCall(c.failing, static_cast<unsigned>(c.expected));
    IWbemLocator* locator = nullptr;
    IWbemServices* services = nullptr;
    IWbemClassObject* processor = nullptr;
    VARIANT value;
    VariantInit(&value);
    // Each later step runs only if the one before succeeded, so result ends up as the first
    // failure and can be compared with the single expected code.
    HRESULT result = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWbemLocator, reinterpret_cast<LPVOID*>(&locator));
    BSTR space = SysAllocString(L"ROOT\\cimv2");
    if (SUCCEEDED(result))
      result =
          locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    BSTR path = SysAllocString(L"Win32_Processor.DeviceID=\"CPU0\"");
    if (SUCCEEDED(result)) result = services->GetObject(path, 0, nullptr, &processor, nullptr);
    if (SUCCEEDED(result)) result = processor->Get(L"MaxClockSpeed", 0, &value, nullptr, nullptr);
    EXPECT_EQ(result, c.expected) << (c.failing ? c.failing : "none");
    if (SUCCEEDED(result)) {
      // WMI hands an unsigned 32-bit property over as a signed long, hence lVal.
      EXPECT_EQ(value.lVal, 2400);
    }
    VariantClear(&value);
    SysFreeString(space);
    SysFreeString(path);
    // Pointers of steps that were not reached are still null and are skipped. The others are
    // released in reverse order, and all of them before CoUninitialize.
    if (processor) processor->Release();
    if (services) services->Release();
    if (locator) locator->Release();
  }
  CoUninitialize();
  IWbemLocator* locator = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                             reinterpret_cast<LPVOID*>(&locator)),
            CO_E_NOTINITIALIZED);
}

TEST_F(SystemFactsTest, ComputerAndUserNamesFollowTheFactsAndWindowsBufferRules) {
  const struct {
    // The facts are UTF-8 while the ANSI calls answer in the code page, so the second character of
    // the user name is one byte, \xfc, and the name is 6 bytes long instead of 7.
    nlohmann::json facts;
    const char* computer;
    const char* user;
  } cases[] = {
      {nlohmann::json::object(), "OFFICE-PC", "Anna"},
      {{{"computerName", "BUERO-7"}, {"userName", "J\u00fcrgen"}}, "BUERO-7", "J\xfcrgen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.computer);
    // Null takes a fact back to its default. Without this step the names of one case would carry
    // over into the next, since SetFacts adds to what is already set.
    machine_.SetFacts({{"computerName", nullptr}, {"userName", nullptr}});
    machine_.SetFacts(c.facts);
    const DWORD computerLength = static_cast<DWORD>(std::strlen(c.computer));
    const DWORD userLength = static_cast<DWORD>(std::strlen(c.user));
    char buffer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof buffer;
    ASSERT_TRUE(GetComputerNameA(buffer, &size));
    EXPECT_EQ(std::string(buffer), c.computer);
    EXPECT_EQ(size, computerLength);  // without the NUL
    // One short: the size needed, NUL included, and nothing written.
    char small[32] = "x";
    // For OFFICE-PC the size is 9, which leaves no room for the NUL; the call has to ask for 10.
    size = computerLength;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameA(small, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, computerLength + 1);
    EXPECT_STREQ(small, "x");

    char user[UNLEN + 1] = "";
    size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    EXPECT_EQ(std::string(user), c.user);
    EXPECT_EQ(size, userLength + 1);  // with the NUL
    // GetUserNameA counts the NUL on success as well, so Anna gives 5 both times. Its error for a
    // short buffer also differs from the one GetComputerNameA sets.
    size = userLength;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameA(small, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, userLength + 1);

    // The computer's own name reaches its own registry.
    HKEY local = nullptr;
    EXPECT_EQ(
        RegConnectRegistryA((std::string("\\\\") + c.computer).c_str(), HKEY_LOCAL_MACHINE, &local),
        ERROR_SUCCESS);
    if (local) RegCloseKey(local);
  }
  // Both failures wait at the same time, and each is matched by the name of its call, so neither
  // uses up the other.
  winsim::FailNextCall("GetComputerNameA", ERROR_ACCESS_DENIED);
  winsim::FailNextCall("GetUserNameA", ERROR_NOT_ENOUGH_MEMORY);
  char buffer[UNLEN + 1] = "";
  DWORD size = sizeof buffer;
  EXPECT_FALSE(GetComputerNameA(buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The size is both input and output, so it is set again before the buffer is used for another
  // call.
  size = sizeof buffer;
  EXPECT_FALSE(GetUserNameA(buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace

/*
 * Runs version detection and the hardware queries against a simulated Windows machine and compares
 * what they answer with tables of expected results. Most tests first give the machine a Windows
 * version or edit its registry, then construct an OSInfo, which reads the machine as it stands at
 * that moment. Type, version numbers and tags are then checked together, since the tags follow
 * from the type, the service pack and the processor width. Log lines are taken after a step, so a
 * row accounts only for what it logged itself. OSInfo::Running is the exception to reading afresh:
 * it holds its answer across changes of the machine until ForgetRunning.
 */
#include <sstream>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "common/OSInfo.h"
#include "winsim/Failures.h"

namespace {

using namespace winsim::testing;
using Tags = std::vector<CStdString>;

// Under HKEY_LOCAL_MACHINE; the rows below change CurrentVersion here for the version and
// CSDVersion for the service pack.
const char kNTKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// The 9x counterpart, with other value names: VersionNumber for the version and SubVersionNumber
// for the letter that tells 98 from 98SE.
const char k9xKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

class OSInfoTest : public LoggedMachineFixture {
 protected:
  // GetOSTags appends to the list it is given, so a fresh list is needed for the result to hold
  // this object's tags alone.
  static Tags TagsOf(const OSInfo& info) {
    Tags tags;
    info.GetOSTags(tags);
    return tags;
  }
};

// Type numbers do not follow the order of versions: 5.2 is type 6 while 5.1 is type 7, so a new
// type cannot be placed by comparing numbers. A service pack adds its tag at the end, as 2KSP4 for
// Windows 2000 with pack 4, and pack 0 adds none.
TEST_F(OSInfoTest, EachFamilyIsDetectedWithItsTags) {
  const struct {
    const char* windows;
    bool is64;
    int servicePack;
    int type;
    int major, minor;
    // Compared as a vector, so the order in which GetOSTags adds the tags counts as well as their
    // presence.
    Tags tags;
  } cases[] = {
      {"95", false, 0, 0, 4, 0, {"95", "9X", "X86"}},
      {"98", false, 0, 1, 4, 10, {"98", "9X", "X86"}},
      {"98SE", false, 0, 2, 4, 10, {"98", "98SE", "9X", "X86"}},
      {"ME", false, 0, 3, 4, 90, {"ME", "9X", "X86"}},
      {"NT4", false, 6, 4, 4, 0, {"NT", "NT_XP", "NT_VISTA", "X86", "NTSP6"}},
      {"2000",
       false,
       4,
       5,
       5,
       0,
       {"2K", "2K_ONLY", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X86", "2KSP4"}},
      {"XP",
       false,
       2,
       7,
       5,
       1,
       {"XP", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X86", "XPX86", "XPSP2"}},
      {"XP", false, 0, 7, 5, 1, {"XP", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X86", "XPX86"}},
      // Windows XP x64 reports the Server 2003 version it is built on.
      {"XP",
       true,
       0,
       6,
       5,
       2,
       {"2K", "2K3", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X64", "2K3X64"}},
      {"2003", false, 0, 6, 5, 2, {"2K", "2K3", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X86"}},
      {"2003",
       true,
       1,
       6,
       5,
       2,
       {"2K", "2K3", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X64", "2K3X64", "2K3SP1"}},
      {"Vista", false, 0, 9, 6, 0, {"VISTA", "NT_VISTA", "2K_VISTA", "X86"}},
      {"Vista", true, 1, 9, 6, 0, {"VISTA", "NT_VISTA", "2K_VISTA", "VISTA64", "X64", "VISTASP1"}},
  };
  for (const auto& c : cases) {
    const std::string label =
        std::string(c.windows) + (c.is64 ? " 64-bit SP" : " SP") + std::to_string(c.servicePack);
    SetWindows(machine_, c.windows, c.is64, c.servicePack);
    // Constructed inside the loop and after SetWindows, because the default constructor is what
    // reads the machine.
    const OSInfo info;
    EXPECT_EQ(info.GetType(), c.type) << label;
    EXPECT_EQ(info.GetMajorVersion(), c.major) << label;
    EXPECT_EQ(info.GetMinorVersion(), c.minor) << label;
    EXPECT_EQ(info.Is64Bit(), c.is64) << label;
    EXPECT_EQ(TagsOf(info), c.tags) << label;
  }
  // Checked once after the loop: none of these versions may log anything while being detected.
  EXPECT_TRUE(TakeLogLines().empty());
}

// Each row sets up a whole machine and then changes one registry value, so the difference in the
// result comes from that value. Blanks around a text are ignored, as " a " still means 98SE, and a
// version without a minor part counts as minor 0, so "4" gives type 0. In "Service Pack 1, v.1830"
// the 1 decides and the rest is dropped. An unknown version gives type -1 and no tags.
TEST_F(OSInfoTest, RegistryValuesDecideTheType) {
  const struct {
    const char* windows;  // the machine the values are written on
    bool is64;
    const char* key;
    const char* value;
    // An empty text is not the same as null: the value then exists and holds nothing, which for
    // CSDVersion means no service pack tag.
    const char* text;  // null deletes the value
    int type;
    Tags tags;
    // Null expects silence. Not every unknown version logs: NT 7.0 does, while 5.3 ends with type
    // -1 and no line.
    const char* log;
  } cases[] = {
      {"98", false, k9xKey, "SubVersionNumber", " a ", 2, {"98", "98SE", "9X", "X86"}, nullptr},
      {"98",
       false,
       k9xKey,
       "VersionNumber",
       "5.0",
       -1,
       {},
       "OSInfo::initialize: invalid 9X version (major: 5, minor: 0)"},
      {"98", false, k9xKey, "VersionNumber", "4", 0, {"95", "9X", "X86"}, nullptr},
      {"XP",
       false,
       kNTKey,
       "CSDVersion",
       "Service Pack 1, v.1830",
       7,
       {"XP", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X86", "XPX86", "XPSP1"},
       nullptr},
      {"XP",
       false,
       kNTKey,
       "CSDVersion",
       "",
       7,
       {"XP", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X86", "XPX86"},
       nullptr},
      {"XP",
       false,
       kNTKey,
       "CurrentVersion",
       "7.0",
       -1,
       {},
       "OSInfo::initialize: invalid NT version (major: 7, minor 0)"},
      {"XP", false, kNTKey, "CurrentVersion", "5.3", -1, {}, nullptr},
      {"XP",
       false,
       kNTKey,
       "CurrentVersion",
       nullptr,
       -1,
       {},
       "OSInfo::initialize: could not locate version info in the registry!"},
      // A 64-bit Windows that calls itself XP.
      {"2003",
       true,
       kNTKey,
       "CurrentVersion",
       "5.1",
       7,
       {"XP", "NT_XP", "2K_XP", "NT_VISTA", "2K_VISTA", "X64", "XPX64"},
       nullptr},
  };
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows, c.is64);
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.key, 0, KEY_ALL_ACCESS, &key);
    if (c.text) {
      // The size of a REG_SZ value includes its terminating null, hence the + 1; an empty text is
      // written as one byte.
      RegSetValueExA(key, c.value, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.text),
                     static_cast<DWORD>(strlen(c.text) + 1));
    } else {
      RegDeleteValueA(key, c.value);
    }
    RegCloseKey(key);
    // Has to come after the registry edit, since the values are read during construction.
    const OSInfo info;
    const std::string label = std::string(c.value) + "=" + (c.text ? c.text : "(none)");
    EXPECT_EQ(info.GetType(), c.type) << label;
    EXPECT_EQ(TagsOf(info), c.tags) << label;
    // Taking the lines also empties the log, so a row that expects none is not disturbed by the
    // row before it.
    EXPECT_EQ(TakeLogLines(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{})
        << label;
  }
}

// The running Windows is asked once and kept for the run, until it is forgotten.
TEST_F(OSInfoTest, TheRunningWindowsIsKeptUntilForgotten) {
  SetWindows(machine_, "XP");
  // Drops an answer kept from earlier in the process, so that the next call to Running has to read
  // the XP machine just set.
  OSInfo::ForgetRunning();
  EXPECT_EQ(OSInfo::Running().GetType(), OSInfo::kWindowsXP);
  SetWindows(machine_, "Vista", true);
  // The machine is Vista by now, but the kept answer still says XP.
  EXPECT_EQ(OSInfo::Running().GetType(), OSInfo::kWindowsXP);
  // A default-constructed object reads the machine itself and neither uses nor replaces the kept
  // answer.
  EXPECT_EQ(OSInfo().GetType(), OSInfo::kWindowsVista);
  OSInfo::ForgetRunning();
  EXPECT_EQ(OSInfo::Running().GetType(), OSInfo::kWindowsVista);
  EXPECT_TRUE(OSInfo::Running().Is64Bit());
}

// An OSInfo made from a type number reads no version, so the major version stays 0 and the
// families follow from the number alone. Type 8 stands only for 64-bit and belongs to neither
// family, so a plain test such as "5 or higher" for 2000 or later would wrongly take it in.
TEST_F(OSInfoTest, GivenTypesAndTheirFamilies) {
  const struct {
    int type;
    bool is9x, isNT, is2000OrLater, isXPOrLater, is64, isVista;
  } cases[] = {
      {-1, false, false, false, false, false, false}, {0, true, false, false, false, false, false},
      {1, true, false, false, false, false, false},   {2, true, false, false, false, false, false},
      {3, true, false, false, false, false, false},   {4, false, true, false, false, false, false},
      {5, false, true, true, false, false, false},    {6, false, true, true, true, false, false},
      {7, false, true, true, true, false, false},     {8, false, false, false, false, true, false},
      {9, false, true, true, true, false, true},
  };
  for (const auto& c : cases) {
    const OSInfo info(c.type);
    EXPECT_EQ(info.GetType(), c.type);
    EXPECT_EQ(info.Is9x(), c.is9x) << c.type;
    EXPECT_EQ(info.IsNT(), c.isNT) << c.type;
    EXPECT_EQ(info.Is2000OrLater(), c.is2000OrLater) << c.type;
    EXPECT_EQ(info.IsXPOrLater(), c.isXPOrLater) << c.type;
    EXPECT_EQ(info.Is64Bit(), c.is64) << c.type;
    EXPECT_EQ(info.IsVista(), c.isVista) << c.type;
    EXPECT_EQ(info.GetMajorVersion(), 0);
  }
  // Tags are appended to what the list holds; the 64-bit pseudo type has one.
  Tags tags = {"TRUE"};
  // The list already holds TRUE, which must stay in front of the tag added here.
  OSInfo(8).GetOSTags(tags);
  EXPECT_EQ(tags, (Tags{"TRUE", "X64"}));
  EXPECT_TRUE(TagsOf(OSInfo(-1)).empty());
}

// IsWow64 takes no argument and answers for the machine as it is set, so SetWindows precedes each
// call. Only the 64-bit rows expect true; the service pack makes no difference to a 32-bit
// Windows.
TEST_F(OSInfoTest, IsWow64NeedsTheFunction) {
  const struct {
    const char* windows;
    bool is64;
    int servicePack;
    bool wow64;
  } cases[] = {{"XP", false, 1, false}, {"XP", false, 2, false},  {"XP", true, 0, true},
               {"2003", true, 1, true}, {"Vista", true, 0, true}, {"2000", false, 4, false},
               {"98", false, 0, false}};
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows, c.is64, c.servicePack);
    EXPECT_EQ(IsWow64(), c.wow64) << c.windows;
  }
  winsim::FailNextCall("GetProcAddress", ERROR_PROC_NOT_FOUND);
  EXPECT_FALSE(IsWow64());
}

// WMI is asked first, and the ~MHz registry value serves when a WMI step fails or WMI answers 0.
// Only when both give nothing is the result 0, and only then is a line logged.
TEST_F(OSInfoTest, ProcessorSpeedFallsBackToTheRegistry) {
  const char kProcessorKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
  const struct {
    const char* label;
    int wmiAnswer;         // -1: WMI answers the machine's speed
    const char* wmiFails;  // the WMI step made to fail
    bool registryValue;
    int speed;
    bool logged;
  } cases[] = {
      {"WMI", -1, nullptr, true, 2400, false},
      {"WMI says 0", 0, nullptr, true, 2400, false},
      {"no locator", -1, "CoCreateInstance", true, 2400, false},
      {"no connection", -1, "IWbemLocator::ConnectServer", true, 2400, false},
      {"no object", -1, "IWbemServices::GetObject", true, 2400, false},
      {"nothing", -1, "IWbemLocator::ConnectServer", false, 0, true},
      {"WMI says 0, no registry value", 0, nullptr, false, 0, true},
  };
  for (const auto& c : cases) {
    // Both facts are written for each row, so the null also clears a 0 that an earlier row set as
    // WMI's answer.
    machine_.SetFacts(
        {{"cpuMHz", 2400},
         {"wmiCpuMHz", c.wmiAnswer < 0 ? nlohmann::json(nullptr) : nlohmann::json(c.wmiAnswer)}});
    if (!c.registryValue) {
      HKEY key = nullptr;
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProcessorKey, 0, KEY_ALL_ACCESS, &key);
      RegDeleteValueA(key, "~MHz");
      RegCloseKey(key);
    }
    // Armed just before the query, after the registry calls of the setup. The code has its top bit
    // set, which marks a failing HRESULT.
    if (c.wmiFails) winsim::FailNextCall(c.wmiFails, 0x80041003u);
    EXPECT_EQ(QueryProcessorSpeedMHz(), c.speed) << c.label;
    const std::vector<std::string> lines = TakeLogLines();
    EXPECT_EQ(lines.size(), c.logged ? 1u : 0u) << c.label;
    if (c.logged && !lines.empty()) {
      // A result of 0 from rfind with start 0 means the line begins with this text; what follows
      // it is left open.
      EXPECT_EQ(lines[0].rfind("GetProcessorSpeedMHz: processor speed unknown", 0), 0u) << lines[0];
    }
    // Puts back the value that a row may have deleted, so that the next row starts with it
    // present.
    WriteRegistryDword(HKEY_LOCAL_MACHINE, kProcessorKey, "~MHz", 2400);
  }
}

TEST_F(OSInfoTest, FreeDiskSpaceInMegabytes) {
  machine_.SetFacts({{"diskFreeMB", {{"C", 1234}}}});
  EXPECT_EQ(GetDiskFreeSpaceMB("C:\\WINDOWS"), 1234);
  // A folder that does not exist gives 0, not the free space of its drive.
  EXPECT_EQ(GetDiskFreeSpaceMB("C:\\Missing\\Folder"), 0);
  EXPECT_GT(GetPhysicalMemoryMB(), 0);
}

}  // namespace

/*
 * Checks that the demo machine holds what the uninstaller's other tests build on: the suite's
 * Add/Remove Programs entry and its devices. The fixture points this process at the machine's
 * folder, and the tests then read it through registry and SetupAPI calls as a Windows program
 * would.
 */
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "WindowsSetup.h"
#include "winsim/Machine.h"

namespace {

using winsim::testing::DemoMachineFixture;
using winsim::testing::RegistryValueBytes;

const char kArpKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvanePrinterSuite";

class DemoMachineTest : public DemoMachineFixture {
 protected:
  // The base class comes first because it provides root_. The Reset follows the change of
  // WINSIM_ROOT so that a machine set up earlier in this process does not stay in use.
  void SetUp() override {
    DemoMachineFixture::SetUp();
    setenv("WINSIM_ROOT", root_.c_str(), 1);
    winsim::Machine::Reset();
  }
  void TearDown() override {
    unsetenv("WINSIM_ROOT");
    winsim::Machine::Reset();
    DemoMachineFixture::TearDown();
  }
};

// The demo's registry comes from its .reg files, texts, numbers and expandable texts alike.
TEST_F(DemoMachineTest, HoldsTheSuitesAddRemoveProgramsEntryFromItsRegFile) {
  // The lengths are given so that the closing zero stays part of the expected data: "Corvane
  // Printer Suite" has 21 characters and is compared as 22 bytes. The number 1 is four bytes,
  // lowest first.
  const struct {
    const char* name;
    DWORD type;
    std::string data;
  } values[] = {
      {"DisplayName", REG_SZ, std::string("Corvane Printer Suite\0", 22)},
      {"UninstallString", REG_SZ,
       std::string("C:\\Program Files\\Corvane\\Printer Suite\\Uninstall\\uninstall.exe\0", 63)},
      {"InstallLocation", REG_EXPAND_SZ,
       std::string("%ProgramFiles%\\Corvane\\Printer Suite\0", 37)},
      {"NoModify", REG_DWORD, std::string("\1\0\0\0", 4)},
  };
  for (const auto& value : values) {
    DWORD type = 0;
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kArpKey, value.name, &type), value.data)
        << value.name;
    EXPECT_EQ(type, value.type) << value.name;
  }
  EXPECT_EQ(winsim::Machine::Get().Fact<std::string>("computerName", ""), "OFFICE-PC");
}

// The suite's printers and scanner are devices of the demo's buses; the ColorJet is unplugged.
TEST_F(DemoMachineTest, HoldsTheSuitesPrintersAndScannerAsDevices) {
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  // SetupDiGetClassDevsA reports failure with INVALID_HANDLE_VALUE, so a check against null would
  // miss it.
  ASSERT_NE(set, reinterpret_cast<HDEVINFO>(INVALID_HANDLE_VALUE));
  std::vector<std::string> found;
  SP_DEVINFO_DATA device{};
  // SetupDiEnumDeviceInfo refuses a structure whose cbSize is not set.
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    char ids[512] = {};
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, nullptr,
                                                  reinterpret_cast<BYTE*>(ids), sizeof ids,
                                                  nullptr));
    // The hardware IDs come as a list of zero-terminated texts; the assignment stops at the first
    // zero and so keeps the first ID.
    std::string entry = ids;
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    char port[32] = {};
    // RegQueryValueExA overwrites the size, so it is set anew for each device. A device without a
    // PortName, like the scanner, keeps its bare ID as its entry.
    DWORD size = sizeof port;
    if (key != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE) &&
        RegQueryValueExA(key, "PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(port), &size) ==
            ERROR_SUCCESS)
      entry += std::string(" on ") + port;
    if (key != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) RegCloseKey(key);
    found.push_back(entry);
  }
  SetupDiDestroyDeviceInfoList(set);
  EXPECT_EQ(found, (std::vector<std::string>{"USBPRINT\\CorvaneLaserPro_51007A3E on USB001",
                                             "USB\\VID_1A2B&PID_0C01&REV_0100"}));
}

}  // namespace

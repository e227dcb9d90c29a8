#include <windows.h>

#include <cstdlib>
#include <string>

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

}  // namespace

/*
 * Runs Device against a simulated Windows machine and checks what it leaves in the machine's
 * files, registry and log. The fixture writes the demo suite's INF to the simulated disk and
 * points one Device at it. Tests then put printers on the bus, or leave it empty, and call
 * install, remove or the queries. Port names serve as the visible result of a device enumeration,
 * so several tests compare them before and after a change.
 */
#include <fstream>
#include <sstream>
#include <string>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/ConfigDirectory.h"
#include "common/Reboot.h"
#include "common/system/Device.h"

namespace {

using namespace winsim::testing;

// Printer() gives this GUID to devices of class "Unknown" too, so the class name alone tells the
// two kinds apart.
const char kPrinterGuid[] = "{4D36E979-E325-11CE-BFC1-08002BE10318}";
const char kLaserPro[] = "USBPRINT\\CorvaneLaserPro_51007A3E";
const char kSuiteInf[] = "C:\\Drivers\\cvnpcl6.inf";

// Read in binary mode because tests compare these bytes with the installed oem0.inf; translated
// line ends would break the match.
std::string DemoInf() {
  std::ifstream in(std::string(DEMO_DIR) +
                       "/machine/drive_c/Program Files/Corvane/Printer Suite/Config/Drivers/"
                       "WIN_2000/cvnpcl6.inf",
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Builds the description AddBusDevice takes. Several devices may share a hardware id, but each
// needs its own instance path; present = false describes one that is known but unplugged.
nlohmann::json Printer(const std::string& instance, const nlohmann::json& parameters,
                       bool present = true, const std::string& id = kLaserPro,
                       const std::string& deviceClass = "Printer") {
  return {{"instance", instance}, {"class", deviceClass}, {"classGuid", kPrinterGuid},
          {"hardwareIds", {id}},  {"present", present},   {"parameters", parameters}};
}

class DeviceTest : public LoggedMachineFixture {
 protected:
  // The base class goes first because machine_ is used right after it. RebootRequired is a global
  // that outlives a test, so it is cleared here.
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    machine_.WriteFile(kSuiteInf, DemoInf());
    device_.SetHardwareId(kLaserPro);
    device_.SetInfPath(kSuiteInf);
    RebootRequired = false;
  }
  // The configuration directory is shared state as well: an empty path keeps one test's setting
  // from reaching the next.
  void TearDown() override {
    ConfigDirectory::Set(PathObject());
    LoggedMachineFixture::TearDown();
  }

  // Starts from "unset" so that an expected "" proves forEachDevice cleared the string, not merely
  // that it left it alone.
  CStdString PortNames(int mode, const CStdString& id) {
    CStdString names = "unset";
    device_.forEachDevice(&names, mode, id, Device::kPresentOnly);
    return names;
  }

  Device device_;
};

TEST_F(DeviceTest, SuiteInfInstallsTheDriverThePortIsReadAndRemovalTakesTheOemInf) {
  const struct {
    const char* windows;
    const char* removalLine;  // Vista asks SetupAPI; older systems delete the files
  } cases[] = {{"XP", nullptr}, {"Vista", "OEM inf was removed: oem0.inf"}};
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    AddBusDevice(machine_, Printer("USBPRINT\\CorvaneLaserPro_51007A3E\\6&1A2B&0&USB001",
                                   {{"PortName", "USB001"}}));
    // Without this, the removal message of the XP pass would satisfy the check in the Vista pass.
    ClearLog();
    EXPECT_TRUE(device_.IsOk());
    ASSERT_TRUE(device_.install()) << c.windows;
    EXPECT_FALSE(RebootRequired);
    EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\inf\\oem0.inf"), DemoInf());
    EXPECT_TRUE(device_.isPresent(false));
    EXPECT_EQ(PortNames(Device::kReadPortName, kLaserPro), "USB001");
    // The bus device was there: no root device was made, so none is left over.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\ROOT"));
    EXPECT_STRCASEEQ(device_.findOemInf().c_str(), "C:\\WINDOWS\\inf\\oem0.inf");

    device_.remove();
    EXPECT_FALSE(device_.isPresent(true));
    EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\inf\\oem0.inf")) << c.windows;
    // Windows keeps a precompiled .PNF beside an installed INF, and it has to go along with it.
    EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\inf\\oem0.PNF")) << c.windows;
    EXPECT_TRUE(Logged("Device was removed successfully: USBPRINT\\CorvaneLaserPro_51007A3E"));
    if (c.removalLine) {
      EXPECT_TRUE(Logged(c.removalLine)) << Log();
    }
  }
}

TEST_F(DeviceTest, InstallWithoutTheDeviceGoesThroughARootDeviceAndRemovesIt) {
  ASSERT_TRUE(device_.install());
  // The driver is in the INF directory for the device's arrival; the root device is gone.
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\inf\\oem0.inf"), DemoInf());
  EXPECT_FALSE(device_.isPresent(true));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE,
                                 "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PRINTER\\0000"));
  EXPECT_STRCASEEQ(device_.findOemInf().c_str(), "C:\\WINDOWS\\inf\\oem0.inf");

  // A fresh Device, since device_ already has its INF path from SetUp. With no INF, install still
  // returns true and only logs that it stopped, so true alone does not prove a driver was
  // installed.
  Device withoutInf;
  withoutInf.SetHardwareId(kLaserPro);
  EXPECT_TRUE(withoutInf.install());
  EXPECT_TRUE(Logged("Device::install: No inf for this device. Stop."));
}

TEST_F(DeviceTest, ConnectedDevicesComeFromTheConfigurationDirectory) {
  ConfigDirectory::Set(PathObject("C:\\Suite\\Config\\"));
  machine_.WriteFile("C:\\Suite\\Config\\product.ini",
                     "[Devices]\r\n"
                     "Device1=LaserPro 5100,USBPRINT\\CorvaneLaserPro_51007A3E\r\n"
                     "Device2=LaserPro 5200\r\n"
                     "Device3=Root printer,ROOT_PRINTER_ID\r\n"
                     "Device4=Unplugged,USBPRINT\\CorvaneUnplugged\r\n");
  AddBusDevice(machine_, Printer("USBPRINT\\CorvaneLaserPro_51007A3E\\6&1", {}));
  AddBusDevice(machine_,
               Printer("USBPRINT\\CorvaneUnplugged\\6&2", {}, false, "USBPRINT\\CorvaneUnplugged"));
  AddBusDevice(machine_, Printer("ROOT\\PRINTER\\0000", {}, true, "ROOT_PRINTER_ID"));
  // The configuration is found wherever the current directory lies.
  ASSERT_TRUE(CreateDirectoryA("C:\\Elsewhere", nullptr));
  // CreateDirectoryA makes one level at a time, so the parent has to come first.
  ASSERT_TRUE(CreateDirectoryA("C:\\Elsewhere\\Sub", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Elsewhere\\Sub"));
  // 1 is plugged in; 2 has no hardware id after its name; 3 is present but sits under ROOT; 4 is
  // known but not present; 5 has no line in product.ini.
  const struct {
    unsigned number;
    bool connected;
  } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}, {5, false}};
  for (const auto& c : cases) EXPECT_EQ(device_.isConnected(c.number), c.connected) << c.number;
}

TEST_F(DeviceTest, PortNamesOfEveryMatchingDeviceAreJoined) {
  AddBusDevice(machine_,
               Printer("USBPRINT\\CorvaneLaserPro_51007A3E\\6&1", {{"PortName", "USB001"}}));
  AddBusDevice(machine_, Printer("USBPRINT\\CorvaneLaserPro_51007A3E\\6&2", {}));
  AddBusDevice(machine_,
               Printer("USBPRINT\\CorvaneLaserPro_51007A3E\\6&3", {{"PortName", "USB003"}}));
  AddBusDevice(machine_,
               Printer("USBPRINT\\Other\\6&4", {{"PortName", "USB004"}}, true, "USBPRINT\\Other"));
  // The second printer has no PortName and adds no empty entry: the result is "USB001|USB003", not
  // "USB001||USB003".
  EXPECT_EQ(PortNames(Device::kAppendPortNames, kLaserPro), "USB001|USB003");
  // In this mode neither the printer without a port nor the later USB003 replaces the first name
  // found.
  EXPECT_EQ(PortNames(Device::kReadPortName, kLaserPro), "USB001");
  EXPECT_EQ(PortNames(Device::kAppendPortNames, "USBPRINT\\NOBODY"), "");
}

TEST_F(DeviceTest, UnknownDevicesGoOnlyWithTheirId) {
  // The port names A and C act as labels here: "A|C" before the removal and "C" after it show
  // which of the two printers sharing an id went.
  AddBusDevice(machine_, Printer("USBPRINT\\CorvaneLaserPro_51007A3E\\6&1", {{"PortName", "A"}},
                                 true, kLaserPro, "Unknown"));
  AddBusDevice(machine_, Printer("USBPRINT\\Other\\6&2", {}, true, "USBPRINT\\Other", "Unknown"));
  AddBusDevice(machine_, Printer("USBPRINT\\CorvaneLaserPro_51007A3E\\6&3", {{"PortName", "C"}}));
  EXPECT_EQ(PortNames(Device::kAppendPortNames, kLaserPro), "A|C");
  EXPECT_TRUE(device_.removeUnknownDevices(false, kLaserPro));
  // The unknown device of another id stays, and so does the one with its driver's class.
  EXPECT_TRUE(device_.isPresent(false, "USBPRINT\\Other"));
  EXPECT_EQ(PortNames(Device::kAppendPortNames, kLaserPro), "C");
}

}  // namespace

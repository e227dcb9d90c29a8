/*
 * Checks how ScanAction finds and removes the suite's scanners among simulated bus devices. The
 * fixture loads a catalogue file into DriversIni, which the action's search is matched against,
 * and adds a printer that must not count as a scanner. The tests then vary the devices, the
 * Windows family and the failing setup call, and compare the result, the log and the global
 * RebootRequired.
 */
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "actions/CustomFactory.h"
#include "actions/ScanAction.h"
#include "common/Reboot.h"
#include "datamodel/DriversIni.h"
#include "winsim/Failures.h"

namespace {

using namespace winsim::testing;
using Lines = std::vector<std::string>;

const char kScannerId[] = "USB\\VID_1A2B&PID_0C01";

// The catalogue's id comes second, after a more specific one with a revision. A search that
// compared only the first hardware id would miss this device.
nlohmann::json Scanner(const std::string& instance, bool present) {
  return {{"instance", instance},
          {"class", "Image"},
          {"classGuid", "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"},
          {"hardwareIds", {std::string(kScannerId) + "&REV_0100", kScannerId}},
          {"present", present}};
}

nlohmann::json Printer(const std::string& instance) {
  return {{"instance", instance},
          {"class", "Printer"},
          {"classGuid", "{4D36E979-E325-11CE-BFC1-08002BE10318}"},
          {"hardwareIds", {"USBPRINT\\CorvaneLaserPro_51007A3E"}}};
}

// The catalogue lists the suite's scanner by the second of its hardware ids.
class ScanActionTest : public LoggedMachineFixture {
 protected:
  // The file has to exist before DriversIni reads it. The spaces around the id in the entry must
  // not keep it from matching.
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    machine_.WriteFile("C:\\Config\\Drivers.ini",
                       "[Scanners]\r\nScanner1= USB\\VID_1A2B&PID_0C01 \r\n");
    ASSERT_TRUE(DriversIni::Initialize("C:\\Config\\Drivers.ini", nullptr));
    AddBusDevice(machine_, Printer("USBPRINT\\CorvaneLaserPro_51007A3E\\7&1"));
    // This flag is global, so it is reset before and after a test; otherwise one removal on
    // Windows 98 would show up in the tests that follow.
    RebootRequired = false;
  }
  void TearDown() override {
    DriversIni::Reset();
    RebootRequired = false;
    LoggedMachineFixture::TearDown();
  }

  // A new action each time, so the answer comes from the devices now on the machine and not from
  // an earlier search.
  static bool Present() {
    ScanAction check;
    return check.isDevicePresent();
  }
};

TEST_F(ScanActionTest, AScannerCountsWhetherPluggedInOrNot) {
  EXPECT_FALSE(Present());
  AddBusDevice(machine_, Scanner("USB\\VID_1A2B&PID_0C01\\5&1", false));
  EXPECT_TRUE(Present());
  EXPECT_EQ(LogLines(), Lines{});
}

TEST_F(ScanActionTest, RemovalTakesEveryScannerAndOnlyThe9xFamilyNeedsAReboot) {
  const struct {
    const char* windows;
    bool reboot;
  } cases[] = {{"XP", false}, {"98", true}};
  // Both scanners are added again for each Windows, as the previous pass removed them. One is
  // plugged in and one is not, and both must go: two success lines are expected, followed on 98 by
  // the reboot line.
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    AddBusDevice(machine_, Scanner("USB\\VID_1A2B&PID_0C01\\5&1", true));
    AddBusDevice(machine_, Scanner("USB\\VID_1A2B&PID_0C01\\5&2", false));
    RebootRequired = false;
    ClearLog();
    auto action = CustomFactory().makeAction("scan", {"uninstall"});
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->Perform()) << c.windows;
    Lines expected(2, "ScanAction::uninstallCallback: Successfully removed device.");
    if (c.reboot)
      expected.push_back(
          "! Reboot Required: 9X scan install needs reboot. Inside "
          "ScanAction::enumerateDevices.");
    EXPECT_EQ(TakeLogLines(), expected) << c.windows;
    EXPECT_EQ(RebootRequired, c.reboot) << c.windows;
    EXPECT_FALSE(Present()) << c.windows;
    // The printer is no scanner and stays.
    EXPECT_FALSE(action->Perform()) << c.windows;
  }
}

// Windows 98 is chosen because a removal there does ask for a reboot. With nothing removed the
// flag has to stay false.
TEST_F(ScanActionTest, ARemovalThatFindsNoScannerFailsWithoutAReboot) {
  SetWindows(machine_, "98");
  ScanAction action({"UNINSTALL"});
  EXPECT_FALSE(action.Perform());
  EXPECT_FALSE(RebootRequired);
  EXPECT_EQ(LogLines(), Lines{});
}

// The result says whether a scanner was found, not whether it went. The refused removal shows only
// in the log and in the device that is still there.
TEST_F(ScanActionTest, AScannerThatCannotBeRemovedStillCountsAsFound) {
  AddBusDevice(machine_, Scanner("USB\\VID_1A2B&PID_0C01\\5&1", true));
  winsim::FailNextCall("SetupDiCallClassInstaller", ERROR_ACCESS_DENIED);
  ScanAction action({"UNINSTALL"});
  EXPECT_TRUE(action.Perform());
  EXPECT_EQ(LogLines(), Lines{"ScanAction::uninstallCallback: Failed to remove device."});
  EXPECT_TRUE(Present());
}

// The operation has to match as a whole word: "UNINSTALLS" is refused although it begins with the
// right one.
TEST_F(ScanActionTest, AnyOtherOperationFailsToPerformButStillSearches) {
  AddBusDevice(machine_, Scanner("USB\\VID_1A2B&PID_0C01\\5&1", true));
  for (const char* word : {"", "Install", "UNINSTALLS"}) {
    ScanAction action({word});
    EXPECT_FALSE(action.Perform()) << word;
    EXPECT_EQ(TakeLogLines(), Lines{"ScanAction::Perform: Unknown action type."}) << word;
    EXPECT_TRUE(action.isDevicePresent()) << word;
  }
  EXPECT_TRUE(Present());
}

// A scanner is present, so the false answer can only come from the failed device list.
TEST_F(ScanActionTest, ADeviceListThatCannotBeMadeFindsNothing) {
  AddBusDevice(machine_, Scanner("USB\\VID_1A2B&PID_0C01\\5&1", true));
  winsim::FailNextCall("SetupDiGetClassDevsA", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(Present());
  EXPECT_EQ(LogLines(), Lines{"ScanAction::enumerateDevices: SetupDiGetClassDevs failed."});
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ActionLine.h"
#include "HostFolder.h"
#include "MachineDatabase.h"
#include "WindowsSetup.h"
#include "common/SystemPath.h"
#include "datamodel/DriversIni.h"
#include "winsim/Failures.h"

namespace {

using namespace winsim::testing;
using actions_test::ActionLineFixture;
using Lines = std::vector<std::string>;

// The suite's drivers (listed in the uninstall log, one only in the driver catalogue) and a
// foreign one, each tied to a monitor or to none, with a printer on a suite driver and one on
// the foreign driver.
class MonitorActionTest : public ActionLineFixture {
 protected:
  void SetUp() override {
    ActionLineFixture::SetUp();
    AddSpooler(machine_, nlohmann::json::parse(R"({
      "monitors": [{"name": "Local Port", "dll": "localspl.dll", "xcv": "local"},
                   {"name": "Suite Monitor", "dll": "suitemon.dll"},
                   {"name": "Other Monitor", "dll": "othermon.dll"}],
      "ports": [{"name": "LPT1:", "monitor": "Local Port"},
                {"name": "LPT2:", "monitor": "Local Port"}],
      "drivers": [
        {"name": "Suite Driver", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "dependentFiles": ["S.INI"]},
        {"name": "Suite Tied", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "monitor": "Suite Monitor"},
        {"name": "Suite Elsewhere", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "monitor": "Other Monitor"},
        {"name": "Suite Incomplete", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "dependentFiles": ["MISSING.DLL"]},
        {"name": "Suite Old", "version": 2, "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL"},
        {"name": "Catalogue Driver", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "monitor": "Suite Monitor"},
        {"name": "Foreign Driver", "driverPath": "F.DLL", "dataFile": "F.GPD",
         "configFile": "FUI.DLL", "monitor": "Suite Monitor"}],
      "printers": [{"name": "Suite Printer", "driver": "Suite Driver", "port": "LPT1:"},
                   {"name": "Foreign Printer", "driver": "Foreign Driver", "port": "LPT2:"}]})"));
    for (const char* name :
         {"Suite Driver", "Suite Tied", "Suite Elsewhere", "Suite Incomplete", "Suite Old"})
      GlobalUninstallLog().setSpecialValue("DriverListNew", name, "1");
    machine_.WriteFile("C:\\Drivers.ini",
                       "[Printer]\n1=LP\n[LP]\nStreams=PS\nPSName=Catalogue Driver\n");
    DriversIni::Initialize("C:\\Drivers.ini", nullptr);
    ClearLog();
  }
  void TearDown() override {
    DriversIni::Reset();
    ActionLineFixture::TearDown();
  }

  // The files of the drivers of version 3, in their version folder.
  void WriteDriverFiles() {
    const std::string folder = SystemPath(12).GetDirectory();
    for (const char* file : {"S.DLL", "S.GPD", "SUI.DLL", "S.INI", "F.DLL", "F.GPD", "FUI.DLL"})
      machine_.WriteFile(folder + "\\" + file, file);
  }
  std::string DriverMonitors() {
    return SqlOnMachine(machine_.Root(),
                        "SELECT name, json_extract(record, '$.monitor') FROM print_drivers "
                        "ORDER BY name");
  }
  std::string BidiPrinters() {
    return SqlOnMachine(machine_.Root(),
                        "SELECT name, attributes & 2048 FROM printers ORDER BY name");
  }
};

TEST_F(MonitorActionTest, AssociateTiesTheSuitesDriversToTheMonitorAndTurnsOnBidi) {
  WriteDriverFiles();
  ASSERT_TRUE(Run("Monitor,Associate,Suite Monitor,1"));
  // The catalogue is not asked when tying: only the log's list makes a driver the suite's.
  EXPECT_EQ(DriverMonitors(),
            "Catalogue Driver|Suite Monitor\nForeign Driver|Suite Monitor\n"
            "Suite Driver|Suite Monitor\nSuite Elsewhere|Suite Monitor\n"
            "Suite Incomplete|\nSuite Old|\nSuite Tied|Suite Monitor\n");
  const std::string versionFolder = SystemPath(12).GetDirectory();
  EXPECT_EQ(
      LogLines(),
      (Lines{"DriverComponent::UpdatePrinterDriver: dependent file not found: " + versionFolder +
                 "\\MISSING.DLL",
             "UpdatePrinterDriver: not updating alt driver Suite Old (version 2): wrong OS"}));
  // The files of a re-added driver are made present in the printer-driver directory.
  const std::string driverFolder = SystemPath(11).GetDirectory();
  EXPECT_EQ(machine_.ReadFile(driverFolder + "\\S.INI"), "S.INI");
  EXPECT_EQ(machine_.ReadFile(driverFolder + "\\SUI.DLL"), "SUI.DLL");
  EXPECT_EQ(BidiPrinters(), "Foreign Printer|0\nSuite Printer|2048\n");
}

// A printer that cannot be switched to bidirectional mode is logged and passed over; the drivers
// are tied all the same and the action succeeds.
TEST_F(MonitorActionTest, BidiFailuresAreLoggedAndThePrinterLeftAsItWas) {
  const struct {
    const char* function;
    const char* line;
  } cases[] = {
      {"SetPrinterA",
       "MonitorAction::checkBidi: SetPrinter of printer Suite Printer failed with code 5"},
      {"OpenPrinterA",
       "MonitorAction::checkBidi: OpenPrinter of printer Suite Printer failed with code 5"},
      {"EnumPrintersA", "MonitorAction::checkBidi: EnumPrinters returned: 5"},
  };
  WriteDriverFiles();
  const std::string versionFolder = SystemPath(12).GetDirectory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    ClearLog();
    winsim::FailNextCall(c.function, ERROR_ACCESS_DENIED);
    ASSERT_TRUE(Run("Monitor,Associate,Suite Monitor,1"));
    EXPECT_EQ(LogLines(),
              (Lines{"DriverComponent::UpdatePrinterDriver: dependent file not found: " +
                         versionFolder + "\\MISSING.DLL",
                     "UpdatePrinterDriver: not updating alt driver Suite Old (version 2): wrong OS",
                     c.line}));
    EXPECT_EQ(BidiPrinters(), "Foreign Printer|0\nSuite Printer|0\n");
    EXPECT_EQ(SqlOnMachine(machine_.Root(),
                           "SELECT json_extract(record, '$.monitor') FROM print_drivers "
                           "WHERE name = 'Suite Driver'"),
              "Suite Monitor\n");
  }
}

TEST_F(MonitorActionTest, DisassociateUntiesTheSuitesDriversFoundInTheLogOrTheCatalogue) {
  WriteDriverFiles();
  ASSERT_TRUE(Run("Monitor,Disassociate,suite monitor,1"));
  EXPECT_EQ(DriverMonitors(),
            "Catalogue Driver|\nForeign Driver|Suite Monitor\nSuite Driver|\n"
            "Suite Elsewhere|Other Monitor\nSuite Incomplete|\nSuite Old|\nSuite Tied|\n");
  EXPECT_TRUE(LogLines().empty());
  // Untying turns nothing on.
  EXPECT_EQ(BidiPrinters(), "Foreign Printer|0\nSuite Printer|0\n");
}

TEST_F(MonitorActionTest, AReAddThatFailsIsLoggedAndTheActionStillSucceeds) {
  struct Case {
    const char* family;
    const char* function;
    const char* line;
  };
  const Case cases[] = {
      {"XP", "AddPrinterDriverA",
       "DriverComponent::UpdatePrinterDriver: AddPrinterDriver failed with code 5"},
      {"Vista", "AddPrinterDriverExA",
       "DriverComponent::UpdatePrinterDriver: AddPrinterDriverEx failed with code 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    SetWindows(machine_, c.family);
    WriteDriverFiles();
    ClearLog();
    // Only the suite's driver tied to the other monitor is re-added.
    winsim::FailNextCall(c.function, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Run("Monitor,Disassociate,Other Monitor,1"));
    EXPECT_EQ(LogLines(), (Lines{c.line, "\tDriver name: Suite Elsewhere"}));
    EXPECT_EQ(SqlOnMachine(machine_.Root(),
                           "SELECT json_extract(record, '$.monitor') FROM print_drivers "
                           "WHERE name = 'Suite Elsewhere'"),
              "Other Monitor\n");
  }
}

TEST_F(MonitorActionTest, AReAddOnVistaIsLoggedByName) {
  SetWindows(machine_, "Vista");
  WriteDriverFiles();
  GlobalUninstallLog().Clear();
  GlobalUninstallLog().setSpecialValue("DriverList", "Suite Driver", "1");
  ASSERT_TRUE(Run("Monitor,Associate,Suite Monitor,0"));
  EXPECT_EQ(LogLines(), Lines{"DriverComponent::UpdatePrinterDriver: AddPrinterDriverEx "
                              "succeded for Driver name: Suite Driver"});
  EXPECT_EQ(SqlOnMachine(machine_.Root(),
                         "SELECT json_extract(record, '$.monitor') FROM print_drivers "
                         "WHERE name = 'Suite Driver'"),
            "Suite Monitor\n");
}

}  // namespace

namespace {

// The installation's own list of drivers with their levels, beside the test program (the
// installation root of a program on Z:); it names one driver in another case than the spooler.
class InstallationDriverList {
 public:
  InstallationDriverList() {
    folder_ = HostFolder::ProgramFolder() + "/Install";
    std::filesystem::create_directories(folder_ + "/Config");
    std::ofstream(folder_ + "/Config/DriverUnst.ini")
        << "[Printer]\n1=A\n2=B\n[A]\nStreams=PS\nPSName=UNST level 2\nNWLevel=2\n"
           "[B]\nStreams=PS\nPSName=Unst Level 0\nNWLevel=0\n";
  }
  ~InstallationDriverList() { std::filesystem::remove_all(folder_); }

 private:
  std::string folder_;
};

TEST_F(MonitorActionTest, TheInstallationsDriverListNamesDriversByLevel) {
  WriteDriverFiles();
  AddSpooler(machine_, nlohmann::json::parse(R"({"drivers": [
      {"name": "Unst Level 2", "driverPath": "S.DLL", "dataFile": "S.GPD", "configFile": "SUI.DLL"},
      {"name": "Unst Level 0", "driverPath": "S.DLL", "dataFile": "S.GPD", "configFile": "SUI.DLL"}
    ]})"));
  InstallationDriverList list;
  const std::string query =
      "SELECT name, json_extract(record, '$.monitor') FROM print_drivers WHERE name LIKE 'Unst%' "
      "ORDER BY name";
  ASSERT_TRUE(Run("Monitor,Associate,Other Monitor,2"));
  EXPECT_EQ(SqlOnMachine(machine_.Root(), query), "Unst Level 0|\nUnst Level 2|Other Monitor\n");
  // Level 0 is the list of no particular level.
  ASSERT_TRUE(Run("Monitor,Associate,Other Monitor,-1"));
  EXPECT_EQ(SqlOnMachine(machine_.Root(), query),
            "Unst Level 0|Other Monitor\nUnst Level 2|Other Monitor\n");
}

}  // namespace

/*
 * Runs Monitor action lines against a simulated spooler and reads the outcome from its driver and
 * printer tables as well as from the log. Tying or untying a driver means adding it again with
 * another monitor, which needs the driver's files, so the tests write those first. A change of the
 * Windows family comes before that. Failures of single spooler calls are logged while the action
 * itself succeeds.
 */
#include <string>

#include "MonitorFixture.h"
#include "winsim/Failures.h"

namespace {

using namespace winsim::testing;
using actions_test::Lines;
using actions_test::MonitorActionTest;

TEST_F(MonitorActionTest, AssociateTiesTheSuitesDriversToTheMonitorAndTurnsOnBidi) {
  WriteDriverFiles();
  ASSERT_TRUE(Run("Monitor,Associate,Suite Monitor,1"));
  // The catalogue is not asked when tying: only the log's list makes a driver the suite's.
  EXPECT_EQ(DriverMonitors(),
            "Catalogue Driver|Suite Monitor\nForeign Driver|Suite Monitor\n"
            "Suite Driver|Suite Monitor\nSuite Elsewhere|Suite Monitor\n"
            "Suite Incomplete|\nSuite Old|\nSuite Tied|Suite Monitor\n");
  const std::string versionFolder = SystemPath(SystemPath::kPrinterDriversOfVersion).GetDirectory();
  EXPECT_EQ(
      LogLines(),
      (Lines{"DriverComponent::UpdatePrinterDriver: dependent file not found: " + versionFolder +
                 "\\MISSING.DLL",
             "UpdatePrinterDriver: not updating alt driver Suite Old (version 2): wrong OS"}));
  // The files of a re-added driver are made present in the printer-driver directory.
  const std::string driverFolder = SystemPath(SystemPath::kPrinterDrivers).GetDirectory();
  // WriteDriverFiles gives each file its own name as content, so equal text shows that the right
  // file was copied over.
  EXPECT_EQ(machine_.ReadFile(driverFolder + "\\S.INI"), "S.INI");
  EXPECT_EQ(machine_.ReadFile(driverFolder + "\\SUI.DLL"), "SUI.DLL");
  // The query masks the attributes with 2048, the bidirectional flag of a Windows printer. The
  // foreign printer's driver is tied to the same monitor, but it is not one of the suite's, so its
  // flag stays off.
  EXPECT_EQ(BidiPrinters(), "Foreign Printer|0\nSuite Printer|2048\n");
}

// A printer that cannot be switched to bidirectional mode is logged and passed over; the drivers
// are tied all the same and the action succeeds.
TEST_F(MonitorActionTest, BidiFailuresAreLoggedAndThePrinterLeftAsItWas) {
  // The calls are listed from the last step back to the first. When the enumeration fails there is
  // no printer yet, so that line names none.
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
  const std::string versionFolder = SystemPath(SystemPath::kPrinterDriversOfVersion).GetDirectory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    ClearLog();
    // Armed right before the run, so that the one failure hits the action's call and not one made
    // while preparing. No pass gets the flag switched on, so each starts with the printer at 0.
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
  // The monitor's name matches without regard to case. Catalogue Driver is missing from the log's
  // list and is found through the PSName entry of Drivers.ini.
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
  // Windows XP and Vista add a driver through different functions, so each family needs its own
  // failing call and log line.
  const Case cases[] = {
      {"XP", "AddPrinterDriverA",
       "DriverComponent::UpdatePrinterDriver: AddPrinterDriver failed with code 5"},
      {"Vista", "AddPrinterDriverExA",
       "DriverComponent::UpdatePrinterDriver: AddPrinterDriverEx failed with code 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    // The family is set first because the folder that WriteDriverFiles fills is looked up on the
    // machine, and the log is cleared last so that it holds only the action's lines.
    SetWindows(machine_, c.family);
    WriteDriverFiles();
    ClearLog();
    // Only the suite's driver tied to the other monitor is re-added.
    winsim::FailNextCall(c.function, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Run("Monitor,Disassociate,Other Monitor,1"));
    EXPECT_EQ(LogLines(), (Lines{c.line, "\tDriver name: Suite Elsewhere"}));
    // The failed call leaves the old tie in place, so the second family starts from the same
    // state.
    EXPECT_EQ(SqlOnMachine(machine_.Root(),
                           "SELECT json_extract(record, '$.monitor') FROM print_drivers "
                           "WHERE name = 'Suite Elsewhere'"),
              "Other Monitor\n");
  }
}

TEST_F(MonitorActionTest, AReAddOnVistaIsLoggedByName) {
  SetWindows(machine_, "Vista");
  WriteDriverFiles();
  // The fixture lists its drivers under DriverListNew. With that gone and a single entry under
  // DriverList, the test shows that this section is read too, and only one driver is added again.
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

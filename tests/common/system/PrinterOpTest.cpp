/*
 * Tests printer queries and share names against a simulated spooler. The fixture fills it with
 * ports, drivers and two printers; the tests then ask for printers by driver, shares, installed
 * drivers and waiting jobs, and switch the Spooler service off to see how each query fails. The
 * share name rules need no spooler, and the test page is checked through the journal of started
 * programs.
 */
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/system/PrinterComponent.h"
#include "common/system/PrinterOp.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;
using Names = std::vector<CStdString>;

class PrinterOpTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    // Laser is shared and has a job waiting, Notes has neither, and the ColorJet driver is
    // installed without a printer that uses it.
    AddSpooler(machine_, {{"monitors", {{{"name", "Local Port"}, {"xcv", "local"}}}},
                          {"ports",
                           {{{"name", "LPT1:"}, {"monitor", "Local Port"}},
                            {{"name", "USB001"}, {"monitor", "Local Port"}}}},
                          {"drivers",
                           {{{"name", "Corvane LaserPro 5100 PCL6"}},
                            {{"name", "Corvane ColorJet 300 PCL6"}},
                            {{"name", "Generic Text"}}}},
                          {"printers",
                           {{{"name", "Laser"},
                             {"driver", "Corvane LaserPro 5100 PCL6"},
                             {"port", "USB001"},
                             {"share", "Laser"},
                             {"jobs", {{{"document", "Report"}}}}},
                            {{"name", "Notes"}, {"driver", "Generic Text"}, {"port", "LPT1:"}}}}});
  }
};

TEST_F(PrinterOpTest, ShareNamesThatAreTakenGetANumber) {
  const std::string longName(90, 'L');
  // Names are compared without regard to case. Digits after the last dot are counted up; without
  // digits there, ".2" is added. "Laser" with Laser and laser.2 taken tries Laser.2, then gives
  // Laser.3; "Laser.3b" gives Laser.4, as the letter after the digits is dropped. The count goes
  // past 2147483647, the largest signed 32-bit number. A name of 90 characters is cut to 76 even
  // when it is free.
  const struct {
    Names existing;
    CStdString wanted;
    CStdString expected;
  } cases[] = {
      {{}, "Free", "Free"},
      {{"Laser"}, "LASER", "LASER.2"},
      {{"Laser", "laser.2"}, "Laser", "Laser.3"},
      {{"Laser."}, "Laser.", "Laser.2"},
      {{"Laser.3b"}, "Laser.3b", "Laser.4"},
      {{"Laser.x"}, "Laser.x", "Laser.x.2"},
      {{".hidden"}, ".hidden", ".hidden.2"},
      {{"Printer.2147483647"}, "Printer.2147483647", "Printer.2147483648"},
      {{}, longName.c_str(), longName.substr(0, 76).c_str()},
  };
  for (const auto& c : cases) {
    CStdString result;
    EXPECT_TRUE(PrinterOp::ValidateShareName(c.existing, c.wanted, result));
    EXPECT_EQ(result, c.expected) << c.wanted;
  }
  EXPECT_TRUE(Logged("PrinterOp::ValidateShareName(): New Share name : " + longName.substr(0, 76)));
  // Printer.2147483648 has 18 characters. The length only leads to this warning; the name is still
  // accepted.
  EXPECT_TRUE(
      Logged("PrinterOp::ValidateShareName(): This sharename Printer.2147483648 is over 12 "
             "characters and may not be accessible from some MS-DOS workstations."));
}

TEST_F(PrinterOpTest, PrintersDriversAndSharesOfTheLocalSpooler) {
  std::map<CStdString, CStdString> found;
  // Driver names match in any case. The map goes from printer to port, and the ColorJet driver
  // adds nothing to it.
  EXPECT_TRUE(PrinterOp::FindPrintersByDriver(
      found, {"corvane laserpro 5100 pcl6", "Corvane ColorJet 300 PCL6"}));
  EXPECT_EQ(found, (std::map<CStdString, CStdString>{{"Laser", "USB001"}}));
  found.clear();
  // An installed driver without a printer counts as nothing found.
  EXPECT_FALSE(PrinterOp::FindPrintersByDriver(found, {"Corvane ColorJet 300 PCL6"}));

  // The entry that is there beforehand shows that the query appends to the list and does not clear
  // it.
  Names printers{"Kept"};
  Names shares;
  EXPECT_TRUE(PrinterOp::GetPrintersAndShares(printers, shares));
  EXPECT_EQ(printers, (Names{"Kept", "Laser", "Notes"}));
  // Notes has no share, so the two lists can differ in length and do not match up by index.
  EXPECT_EQ(shares, (Names{"Laser"}));

  Names drivers;
  EXPECT_TRUE(PrinterOp::GetInstalledDrivers(drivers));
  EXPECT_EQ(drivers,
            (Names{"Corvane LaserPro 5100 PCL6", "Corvane ColorJet 300 PCL6", "Generic Text"}));

  // The service is listed without being marked as running, so the spooler no longer answers.
  AddServices(machine_, {{{"name", "Spooler"}}});
  EXPECT_FALSE(PrinterOp::GetPrintersAndShares(printers, shares));
  EXPECT_FALSE(PrinterOp::GetInstalledDrivers(drivers));
  // Still the three names from before: a failed query leaves the caller's list as it was.
  EXPECT_EQ(printers.size(), 3u);
}

TEST_F(PrinterOpTest, AQueueIsEmptyWhenNoJobCanBeFound) {
  // A queue that cannot be opened counts as empty, so true does not prove that nothing is waiting:
  // Laser still has its job when the spooler is stopped. The third case passes a driver name where
  // a printer name belongs.
  const struct {
    const char* printer;
    bool spoolerRuns;
    bool empty;
    const char* logged;
  } cases[] = {
      {"Laser", true, false, nullptr},
      {"Notes", true, true, nullptr},
      {"Corvane LaserPro 5100 PCL6", true, true,
       "PrinterComponent::IsQueueEmpty: OpenPrinter returned 1801"},
      {"Laser", false, true, "PrinterComponent::IsQueueEmpty: OpenPrinter returned 1722"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    AddServices(machine_,
                {{{"name", "Spooler"}, {"state", c.spoolerRuns ? "running" : "stopped"}}});
    ClearLog();
    EXPECT_EQ(PrinterComponent::IsQueueEmpty(c.printer), c.empty);
    const std::vector<std::string> expected =
        c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{};
    EXPECT_EQ(LogLines(), expected);
  }
}

TEST_F(PrinterOpTest, TheTestPageIsAskedOfThePrinterUiFromWindows2000On) {
  PrinterOp::PrintWindowsTestPage("Laser");
  const auto opened = winsim::JournalEntries("ShellExecute");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["file"], "rundll32.exe");
  // The quotes keep a printer name with blanks together as one argument.
  EXPECT_EQ(opened[0]["parameters"], "printui.dll,PrintUIEntry /k /n\"Laser\"");
  EXPECT_EQ(opened[0]["showCommand"], SW_HIDE);
  SetWindows(machine_, "98");
  PrinterOp::PrintWindowsTestPage("Laser");
  // The count stays at one, so on 98 the call starts nothing.
  EXPECT_EQ(winsim::JournalEntries("ShellExecute").size(), 1u);
}

}  // namespace

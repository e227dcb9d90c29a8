/*
 * Runs the uninstaller on the demo machine and checks which printers, drivers, ports and monitors
 * of its print spooler go and which stay. A test first changes the machine or writes a script
 * where the demo's own state will not do, then runs the uninstaller with its log sent to x.log.
 * Afterwards it compares the log's removal lines, whose order shows printers going before drivers,
 * drivers before ports and ports before monitors, and then the names left in the spooler's tables.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "MachineDatabase.h"

namespace {

using winsim::testing::DemoMachineFixture;
using winsim::testing::SplitLines;
using winsim::testing::SqlOnMachine;
using Lines = std::vector<std::string>;

// The demo's spooler: the suite's printers "Corvane LaserPro 5100" (a job waiting, on a TCP/IP
// port) and "Corvane LaserPro 5200" (on the suite monitor's port), the suite's drivers without
// printers, and a foreign printer on a foreign driver and LPT1:.
class SpoolerRemovalTest : public DemoMachineFixture {
 protected:
  // Takes statements that change the machine as well as queries, as the DELETE below shows. Each
  // row of a result ends with a line feed, so a count of one reads "1\n".
  std::string Sql(const std::string& sql) const { return SqlOnMachine(root_, sql); }
  // These four lists are sorted by name, so the expected strings do not depend on the order in
  // which the tables hold their rows.
  std::string Printers() const { return Sql("SELECT name FROM printers ORDER BY name"); }
  std::string Drivers() const { return Sql("SELECT name FROM print_drivers ORDER BY name"); }
  std::string Ports() const { return Sql("SELECT name FROM print_ports ORDER BY name"); }
  std::string Monitors() const { return Sql("SELECT name FROM print_monitors ORDER BY name"); }
  // The engine's removal lines of the run's log.
  Lines RemovalLines() const {
    Lines found;
    for (std::string line : SplitLines(ReadFile("C:\\Work\\x.log"))) {
      // Searching backwards from position 0 can match only at the start of the line, so a line
      // that mentions the prefix further on is passed over.
      if (line.rfind("SpoolerRemoval::", 0) != 0) continue;
      // The log ends its lines with CR LF and the splitting leaves the CR, which would make every
      // comparison with the expected texts fail.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      found.push_back(line);
    }
    return found;
  }
};

TEST_F(SpoolerRemovalTest, ASilentRunRemovesTheSuitesIdlePrintersAndWhatOnlyTheyUsed) {
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  // The script this run hands the engine is checked in EngineRunE2ETest.
  EXPECT_EQ(RemovalLines(),
            (Lines{"SpoolerRemoval::Run: printer Corvane LaserPro 5100 has print jobs waiting, "
                   "left alone",
                   "SpoolerRemoval::removePrinters: removed printer Corvane LaserPro 5200",
                   "SpoolerRemoval::removeDrivers: removed driver Corvane LaserPro 5200 PCL6",
                   "SpoolerRemoval::removeDrivers: removed driver Corvane ColorJet 300 PCL6",
                   "SpoolerRemoval::removeDrivers: removed driver Corvane LaserPro 5100 PS",
                   "SpoolerRemoval::removePorts: removed port CVN_192.168.1.21",
                   "SpoolerRemoval::removeMonitors: monitor Corvane Port Monitor is still named "
                   "by driver Corvane LaserPro 5100 PCL6, kept"}));
  EXPECT_EQ(Printers(), "Corvane LaserPro 5100\nReception InkJet\n");
  // The kept printer holds on to what it uses, its PCL6 driver and port IP_192.168.1.20. The PS
  // driver of the same model serves no printer and goes.
  EXPECT_EQ(Drivers(), "Brightline InkJet 40\nCorvane LaserPro 5100 PCL6\n");
  EXPECT_EQ(Ports(), "FILE:\nIP_192.168.1.20\nLPT1:\n");
  EXPECT_EQ(Monitors(), "Corvane Port Monitor\nLocal Port\nStandard TCP/IP Port\n");
  EXPECT_EQ(Sql("SELECT count(*) FROM print_jobs"), "1\n");
  EXPECT_TRUE(Journal("MessageBox").empty());
}

TEST_F(SpoolerRemovalTest, WithNoJobWaitingTheSuitesMonitorAndEveryPortOfItsPrintersGo) {
  // The waiting job is all that held the 5100 back in the test above, so it has to be gone before
  // the run starts.
  Sql("DELETE FROM print_jobs");
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  EXPECT_EQ(RemovalLines(),
            (Lines{"SpoolerRemoval::removePrinters: removed printer Corvane LaserPro 5100",
                   "SpoolerRemoval::removePrinters: removed printer Corvane LaserPro 5200",
                   "SpoolerRemoval::removeDrivers: removed driver Corvane LaserPro 5100 PCL6",
                   "SpoolerRemoval::removeDrivers: removed driver Corvane LaserPro 5200 PCL6",
                   "SpoolerRemoval::removeDrivers: removed driver Corvane ColorJet 300 PCL6",
                   "SpoolerRemoval::removeDrivers: removed driver Corvane LaserPro 5100 PS",
                   "SpoolerRemoval::removePorts: removed port IP_192.168.1.20",
                   "SpoolerRemoval::removePorts: removed port CVN_192.168.1.21",
                   "SpoolerRemoval::removeMonitors: removed monitor Corvane Port Monitor"}));
  EXPECT_EQ(Printers(), "Reception InkJet\n");
  EXPECT_EQ(Drivers(), "Brightline InkJet 40\n");
  EXPECT_EQ(Ports(), "FILE:\nLPT1:\n");
  EXPECT_EQ(Monitors(), "Local Port\nStandard TCP/IP Port\n");
}

// The script may spell printers and drivers in another case than the spooler: each is found all
// the same, and a driver is removed as the script names it.
TEST_F(SpoolerRemovalTest, PrintersAndDriversMarkedInAnotherCaseAreFound) {
  const std::string script =
      "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Uninstall]\r\nPrinters=2\r\nDrivers=2\r\n\r\n"
      "[Printers]\r\nCORVANE LASERPRO 5200=2\r\n\r\n[Drivers]\r\ncorvane colorjet 300 pcl6=2\r\n";
  // An output stream does not create missing directories. The block below closes the stream, so
  // the whole script is written out before the uninstaller reads it.
  std::filesystem::create_directories(Host("C:\\Work"));
  { std::ofstream(Host("C:\\Work\\case.isf"), std::ios::binary) << script; }
  ASSERT_EQ(RunUninstaller({"/I:C:\\Work\\case.isf", "/O:x.log"}), 0);
  EXPECT_EQ(RemovalLines(),
            (Lines{"SpoolerRemoval::removePrinters: removed printer Corvane LaserPro 5200",
                   "SpoolerRemoval::removeDrivers: removed driver Corvane LaserPro 5200 PCL6",
                   "SpoolerRemoval::removeDrivers: removed driver corvane colorjet 300 pcl6",
                   "SpoolerRemoval::removePorts: removed port CVN_192.168.1.21",
                   "SpoolerRemoval::removeMonitors: monitor Corvane Port Monitor is still named "
                   "by driver Corvane LaserPro 5100 PCL6, kept"}));
  EXPECT_EQ(Printers(), "Corvane LaserPro 5100\nReception InkJet\n");
  // The 5100 PS driver has no printer but survives here, because this script does not mark it. The
  // 5200 PCL6 driver is not marked either, yet goes along with its printer.
  EXPECT_EQ(Drivers(),
            "Brightline InkJet 40\nCorvane LaserPro 5100 PCL6\nCorvane LaserPro 5100 PS\n");
  EXPECT_EQ(Ports(), "FILE:\nIP_192.168.1.20\nLPT1:\n");
}

}  // namespace

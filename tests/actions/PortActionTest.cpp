/*
 * Performs printer port and print monitor actions on a simulated spooler and compares the result,
 * the log lines and the rows left in the spooler's tables with what is expected. The fixture
 * builds the spooler from JSON before a test. Table-driven tests clear the log between cases but
 * keep the spooler, so a case may depend on what earlier ones added or removed. Failing system
 * calls are arranged through winsim::FailNextCall, and messages to the user are caught by a
 * transfer set in CurrentGuiTransfer.
 */
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoggedMachineFixture.h"
#include "MachineDatabase.h"
#include "WindowsSetup.h"
#include "actions/CustomFactory.h"
#include "actions/PortAction.h"
#include "common/NlsFile.h"
#include "winsim/Failures.h"

namespace {

using namespace winsim::testing;
using Lines = std::vector<std::string>;

// Every port enumeration asks for the size first.
const char kRetry[] = "PortAction::OurEnumPorts: Buffer is too small - trying again... 122";

// Keeps messages as "caption|text" and ignores progress and requests, so a test can compare
// everything shown to the user with one list.
class MessageTransfer : public GuiTransfer {
 public:
  void setTotal(int) override {}
  void advance(int) override {}
  void setText(const CStdString&, int) override {}
  void showMessage(const CStdString& caption, const CStdString& text) override {
    messages.push_back(caption + "|" + text);
  }
  void sendRequest(int, const CStdString&, int) override {}
  Lines messages;
};

// A spooler with the standard monitors, the suite's monitor (no configuration interface) and a
// printer on one port of each of the networked monitors.
class PortActionTest : public LoggedMachineFixture {
 protected:
  // The base class goes first because machine_ has to be ready for AddSpooler. Two details decide
  // later results: Suite Monitor has no "xcv" entry, so opening it for configuration ends in 1801,
  // and IP_1 carries the printer Office, so deleting it ends in status 170.
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    AddSpooler(machine_, nlohmann::json::parse(R"({
      "monitors": [{"name": "Local Port", "dll": "localspl.dll", "xcv": "local"},
                   {"name": "Standard TCP/IP Port", "dll": "tcpmon.dll", "xcv": "tcpip"},
                   {"name": "Suite Monitor", "dll": "suitemon.dll"}],
      "ports": [{"name": "LPT1:", "monitor": "Local Port"},
                {"name": "IP_1", "monitor": "Standard TCP/IP Port"},
                {"name": "IP_2", "monitor": "Standard TCP/IP Port"},
                {"name": "S_A", "monitor": "Suite Monitor"},
                {"name": "S_B", "monitor": "Suite Monitor"},
                {"name": "S_C", "monitor": "Suite Monitor"}],
      "drivers": [{"name": "Suite Driver", "driverPath": "UNIDRV.DLL", "dataFile": "S.GPD",
                   "configFile": "UNIDRVUI.DLL"}],
      "printers": [{"name": "Office", "driver": "Suite Driver", "port": "IP_1"}]})"));
    ClearLog();
  }
  // The transfer is a local object of its test and is gone by now, so the global pointer to it is
  // dropped before another test can use it.
  void TearDown() override {
    CurrentGuiTransfer = nullptr;
    NlsFile::Reset();
    LoggedMachineFixture::TearDown();
  }
  std::string Ports() {
    return SqlOnMachine(machine_.Root(), "SELECT name, monitor FROM print_ports ORDER BY name");
  }
  std::string Monitors() {
    return SqlOnMachine(machine_.Root(), "SELECT name FROM print_monitors ORDER BY name");
  }
  // The action is built and performed in one go, so lines logged by its constructor, such as the
  // one for an invalid type, count as lines of the case.
  static bool Perform(const std::vector<CStdString>& parameters) {
    return PortAction(parameters).Perform();
  }
  // A port action's line, its result and the log lines it writes.
  struct PortCase {
    // In order: operation, port name, monitor, extra text, host, no-add flag, community and port
    // number. Trailing ones may be left out.
    std::vector<CStdString> parameters;
    bool result;
    Lines log;
  };
};

TEST_F(PortActionTest, CreateAddsThePortThroughItsMonitorUnlessItIsThereAlready) {
  // Only the first two cases add a port. One that exists already counts as success, whether it is
  // found in the enumerated list, where ip_1 matches IP_1 and S_A matches under a monitor it does
  // not belong to, or reported by the monitor with status 183.
  const PortCase cases[] = {
      {{"Create", "IP_3", "Standard TCP/IP Port", "", "10.0.0.3"}, true, {kRetry}},
      {{"create", "C:\\out.prn", "Local Port"}, true, {kRetry}},
      // Found by the port's description: no call reaches the monitor.
      {{"Create", "ip_1", "Standard TCP/IP Port"},
       true,
       {kRetry, "PortAction::addPort: ip_1 already exists."}},
      // Another monitor's port of that name: the monitor answers that it exists.
      {{"Create", "LPT1:", "Standard TCP/IP Port", "", "10.0.0.9"},
       true,
       {kRetry, "PortAction::add(): Port LPT1: : XcvData succeeded, but status was 183"}},
      {{"Create", "S_D", "Suite Monitor"},
       false,
       {kRetry, "PortAction::add(): Port S_D: OpenPrinter returned code 1801"}},
      {{"Create", "", "Standard TCP/IP Port"},
       false,
       {kRetry, "PortAction::add(): Port  : XcvData succeeded, but status was 87"}},
      {{"Remove", "IP_4", "Standard TCP/IP Port"},
       false,
       {"PortAction::ctor: Invalid action type: Remove"}},
      // The no-add flag makes a missing port no reason to add one.
      {{"CreateWithAddPort", "IP_5", "Standard TCP/IP Port", "", "", "1"}, true, {kRetry}},
      {{"CreateWithAddPort", "S_A", "Other"},
       true,
       {kRetry, "PortAction::usePortApi: S_A exists."}},
  };
  for (const PortCase& c : cases) {
    ClearLog();
    EXPECT_EQ(Perform(c.parameters), c.result) << c.parameters[1];
    EXPECT_EQ(LogLines(), c.log) << c.parameters[1];
  }
  EXPECT_EQ(Ports(),
            "C:\\out.prn|Local Port\nIP_1|Standard TCP/IP Port\nIP_2|Standard TCP/IP Port\n"
            "IP_3|Standard TCP/IP Port\nLPT1:|Local Port\nS_A|Suite Monitor\n"
            "S_B|Suite Monitor\nS_C|Suite Monitor\n");
}

TEST_F(PortActionTest, ANetworkPortGetsTheDefaultNumberAndCommunityAndANameCutTo63) {
  const std::string longName(70, 'P');
  EXPECT_TRUE(Perform({"Create", longName.c_str(), "Standard TCP/IP Port", "x", "10.0.0.7"}));
  EXPECT_TRUE(
      Perform({"Create", "IP_8", "Standard TCP/IP Port", "", "10.0.0.8", "", "private", "515"}));
  // The query asks for a name of exactly 63 characters, so a port stored with all 70 would be
  // missing from the answer. The first port was given neither community nor number and shows
  // public and 9100.
  EXPECT_EQ(SqlOnMachine(machine_.Root(),
                         "SELECT name, json_extract(settings, '$.host'), "
                         "json_extract(settings, '$.community'), "
                         "json_extract(settings, '$.portNumber') FROM print_ports "
                         "WHERE name IN ('IP_8', '" +
                             std::string(63, 'P') + "') ORDER BY name"),
            "IP_8|10.0.0.8|private|515\n" + std::string(63, 'P') + "|10.0.0.7|public|9100\n");
}

TEST_F(PortActionTest, DeleteRemovesThePortAndFailsWhenTheMonitorKeepsIt) {
  // No kRetry line is expected: unlike Create, Delete does not enumerate the ports first. The
  // order matters, since the third case repeats the first and gets status 1796 because IP_2 is
  // gone by then.
  const PortCase cases[] = {
      {{"Delete", "IP_2", "Standard TCP/IP Port"}, true, {}},
      {{"Delete", "LPT1:", "Local Port"}, true, {}},
      // Already gone: what was wanted.
      {{"Delete", "IP_2", "Standard TCP/IP Port"},
       true,
       {"PortAction::delete(): Port IP_2 : XcvData succeeded, but status was 1796"}},
      // A printer uses it: the port stays, and so the deletion failed.
      {{"Delete", "IP_1", "Standard TCP/IP Port"},
       false,
       {"PortAction::delete(): Port IP_1 : XcvData succeeded, but status was 170"}},
      {{"Delete", "S_A", "Suite Monitor"},
       false,
       {"PortAction::delete(): Port S_A: OpenPrinter returned code 1801"}},
  };
  for (const PortCase& c : cases) {
    ClearLog();
    EXPECT_EQ(Perform(c.parameters), c.result) << c.parameters[1];
    EXPECT_EQ(LogLines(), c.log) << c.parameters[1];
  }
  EXPECT_EQ(Ports(),
            "IP_1|Standard TCP/IP Port\nS_A|Suite Monitor\nS_B|Suite Monitor\n"
            "S_C|Suite Monitor\n");
}

TEST_F(PortActionTest, APortErrorNamesThePortInTheTextAndShowsTheRestAsWritten) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // A text is no format: what is not its first "%s" stays as written.
  const Case cases[] = {{"Port %s failed.", "Port IP_9 failed."},
                        {"Port %d failed.", "Port %d failed."},
                        {"No port named.", "No port named."}};
  MessageTransfer transfer;
  CurrentGuiTransfer = &transfer;
  for (const Case& c : cases) {
    // The file is written and loaded anew for each text, so a case sees its own wording.
    // ERROR_TITLE becomes the caption, the part before the bar.
    machine_.WriteFile("C:\\en.nls", std::string("[Global]\r\nERROR_TITLE=Suite - Error\r\n"
                                                 "[Errors]\r\nPortFailed=") +
                                         c.text + "\r\n");
    NlsFile::LoadFile("C:\\en.nls", "en");
    transfer.messages.clear();
    // Suite Monitor cannot be opened for configuration, so this fails with 1801. The port's name
    // replaces "%s", and the system's text follows on a line of its own with the code in brackets.
    EXPECT_FALSE(Perform({"Create", "IP_9", "Suite Monitor"}));
    // A port the monitor keeps is a failure the log tells, with no message.
    EXPECT_FALSE(Perform({"Delete", "IP_1", "Standard TCP/IP Port"}));
    // The system's text of 1801 as the platform words it.
    EXPECT_EQ(transfer.messages, (Lines{std::string("Suite - Error|") + c.shown +
                                        "\nThe printer name is invalid.\r (1801)"}))
        << c.text;
  }
}

TEST_F(PortActionTest, EqualPortActionsDifferOnlyInTheNoAddFlagAndCase) {
  // All eight parameters are filled, so a case can replace a single one by its index. The port
  // number is the default 9100, which is why an empty value counts as equal.
  const std::vector<CStdString> base = {"Create", "IP_1", "Standard TCP/IP Port", "x", "h", "0",
                                        "c",      "9100"};
  const struct {
    const char* what;
    size_t parameter;
    const char* value;
    bool equal;
  } cases[] = {
      {"the operation in another case", 0, "create", true},
      {"the port name in another case", 1, "ip_1", true},
      {"the monitor in another case", 2, "standard tcp/ip port", true},
      {"the extra text in another case", 3, "X", true},
      {"the host in another case", 4, "H", true},
      {"the no-add flag", 5, "1", true},
      {"the community in another case", 6, "C", true},
      {"the default port number", 7, "", true},
      {"another operation", 0, "Delete", false},
      {"another port name", 1, "IP_2", false},
      {"another monitor", 2, "Local Port", false},
      {"another extra text", 3, "y", false},
      {"another host", 4, "g", false},
      {"another community", 6, "public", false},
      {"another port number", 7, "9101", false},
  };
  const PortAction action(base);
  for (const auto& c : cases) {
    std::vector<CStdString> other = base;
    other[c.parameter] = c.value;
    // Compared both ways round, because an equality that depended on which side holds the default
    // or the flag could pass in one direction alone.
    EXPECT_EQ(action.equals(PortAction(other)), c.equal) << c.what;
    EXPECT_EQ(PortAction(other).equals(action), c.equal) << c.what;
  }
  EXPECT_FALSE(action.equals(MonitorAction({"Create", "IP_1"})));
}

TEST_F(PortActionTest, MonitorDeletionStopsAtAPortAPrinterUsesAndKeepsTheMonitor) {
  AddSpooler(machine_,
             {{"printers", {{{"name", "Suite"}, {"driver", "Suite Driver"}, {"port", "S_B"}}}}});
  // The ports go in the order S_A, S_B, S_C. S_A is deleted, S_B is refused because of the printer
  // just added, and the action stops there, leaving S_C and the monitor. It still reports success,
  // so a caller cannot tell from the result that the monitor remains.
  EXPECT_TRUE(MonitorAction({"Delete", "Suite Monitor"}).Perform());
  EXPECT_EQ(Ports(),
            "IP_1|Standard TCP/IP Port\nIP_2|Standard TCP/IP Port\nLPT1:|Local Port\n"
            "S_B|Suite Monitor\nS_C|Suite Monitor\n");
  EXPECT_EQ(Monitors(), "Local Port\nStandard TCP/IP Port\nSuite Monitor\n");
}

TEST_F(PortActionTest, MonitorDeletionRemovesAnUnusedMonitorWithItsPorts) {
  EXPECT_TRUE(MonitorAction({"Delete", "Suite Monitor"}).Perform());
  EXPECT_EQ(Ports(), "IP_1|Standard TCP/IP Port\nIP_2|Standard TCP/IP Port\nLPT1:|Local Port\n");
  EXPECT_EQ(Monitors(), "Local Port\nStandard TCP/IP Port\n");
}

// A spooler call that fails is logged and ends the deletion there: it still reports success,
// and what it had not reached yet stays. The cases run one after the other on one spooler.
TEST_F(PortActionTest, MonitorFailuresAreLoggedAndLeaveWhatFollowsInPlace) {
  const std::string allPorts =
      "IP_1|Standard TCP/IP Port\nIP_2|Standard TCP/IP Port\nLPT1:|Local Port\n"
      "S_A|Suite Monitor\nS_B|Suite Monitor\nS_C|Suite Monitor\n";
  const std::string otherPorts =
      "IP_1|Standard TCP/IP Port\nIP_2|Standard TCP/IP Port\nLPT1:|Local Port\n";
  const std::string allMonitors = "Local Port\nStandard TCP/IP Port\nSuite Monitor\n";
  // The cases follow the order of the calls: list the ports, delete them, delete the monitor. The
  // first two failures come before anything is removed. The third comes after the ports have gone,
  // so the fourth starts from otherPorts and has the monitor alone left to delete.
  const struct {
    const char* function;
    DWORD error;
    Lines log;
    std::string ports;
    std::string monitors;
  } cases[] = {
      {"EnumPortsA",
       ERROR_ACCESS_DENIED,
       {"PortAction::OurEnumPorts: EnumPorts returned error code 5",
        "MonitorAction::deletePortMonitor: EnumPorts failed with error 5"},
       allPorts,
       allMonitors},
      {"DeletePortA",
       ERROR_ACCESS_DENIED,
       {kRetry,
        "MonitorAction::deletePortMonitor: DeletePort of port S_A failed with error code 5"},
       allPorts,
       allMonitors},
      {"DeleteMonitorA",
       ERROR_ACCESS_DENIED,
       {kRetry,
        "MonitorAction::deletePortMonitor: DeleteMonitor of Suite Monitor failed with code 5"},
       otherPorts,
       allMonitors},
      // The monitor was not installed: nothing to say.
      {"DeleteMonitorA", 3000, {kRetry}, otherPorts, allMonitors},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.error));
    ClearLog();
    // The failure is good for one call, so it is armed afresh in each turn. Error 5 from
    // EnumPortsA is not the size error 122, so no second attempt follows and kRetry is absent from
    // that case.
    winsim::FailNextCall(c.function, c.error);
    EXPECT_TRUE(MonitorAction({"Delete", "Suite Monitor"}).Perform());
    // The lines of the port and monitor calls; stopping the spooler has lines of its own.
    Lines log;
    for (const std::string& line : LogLines())
      if (line.rfind("SpoolerControl::", 0) != 0) log.push_back(line);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(Ports(), c.ports);
    EXPECT_EQ(Monitors(), c.monitors);
  }
}

TEST_F(PortActionTest, AMonitorListThatCannotBeReadIsLoggedAndTheMonitorAdded) {
  machine_.WriteFile("C:\\WINDOWS\\system32\\newmon.dll", "library");
  // With the list unreadable, the action takes the monitor to be absent and goes on to add it. The
  // failure is logged but does not change the result.
  winsim::FailNextCall("EnumMonitorsA", ERROR_ACCESS_DENIED);
  EXPECT_TRUE(MonitorAction({"Create", "New Monitor", "newmon.dll"}).Perform());
  EXPECT_EQ(LogLines(),
            Lines{"MonitorAction::MonitorExists: First call to EnumMonitors failed with code 5"});
  EXPECT_EQ(Monitors(), "Local Port\nNew Monitor\nStandard TCP/IP Port\nSuite Monitor\n");
}

TEST_F(PortActionTest, MonitorCreationInstallsOnlyAMonitorThatIsNotThere) {
  machine_.WriteFile("C:\\WINDOWS\\system32\\newmon.dll", "library");
  EXPECT_TRUE(MonitorAction({"Create", "New Monitor", "newmon.dll"}).Perform());
  // Names are compared exactly: another case is another monitor to the test.
  EXPECT_TRUE(MonitorAction({"Create", "Suite Monitor", "missing.dll"}).Perform());
  EXPECT_FALSE(MonitorAction({"Create", "suite monitor", "missing.dll"}).Perform());
  EXPECT_EQ(LogLines(),
            (Lines{"MonitorAction::Perform: Call to AddMonitor failed. Error Code: 126"}));
  // An unknown operation changes no monitor and counts as success. The log was compared before
  // this call, so lines it may write are not covered.
  EXPECT_TRUE(MonitorAction({"Replace", "Suite Monitor"}).Perform());
  EXPECT_EQ(Monitors(), "Local Port\nNew Monitor\nStandard TCP/IP Port\nSuite Monitor\n");
}

// Keywords match in either case, and surplus parameters do not keep an action from being built.
TEST(PortActionFactory, PortAndMonitorKeywordsBuildTheirActions) {
  CustomFactory factory;
  std::unique_ptr<Action> port = factory.makeAction("port", {"Delete", "IP_1"});
  ASSERT_NE(dynamic_cast<PortAction*>(port.get()), nullptr);
  EXPECT_EQ(port->getWeight(), 0);
  std::unique_ptr<Action> monitor = factory.makeAction("MONITOR", {"Delete", "M", "x", "y", "z"});
  ASSERT_NE(dynamic_cast<MonitorAction*>(monitor.get()), nullptr);
  EXPECT_EQ(monitor->getWeight(), 5);
  // A monitor action is not even equal to itself, so equality cannot be used to find a repeated
  // one.
  EXPECT_FALSE(monitor->equals(*monitor));
}

}  // namespace

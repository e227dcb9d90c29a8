/*
 * Exercises SpoolerControl against a simulated Windows machine: pausing and resuming printers, and
 * stopping and starting the spooler service. SetUp gives the machine a port monitor, a port and a
 * driver, and AddPrinters builds its printers on them. A test describes printers or services in
 * JSON, calls the spooler, and compares two things with its expectations: the states that
 * PrinterStates reads back through the Windows printing API, and the log lines. The clock is
 * manual during a test, so time spent waiting can be compared to the millisecond.
 */
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/system/SpoolerControl.h"
#include "winsim/Clock.h"

namespace {

using namespace winsim::testing;
using nlohmann::json;

class SpoolerControlTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    // The clock is set through a free function and not through machine_, so TearDown has to put it
    // back or the manual clock would outlast the test.
    winsim::SetManualClock(true);
    AddSpooler(machine_, {{"monitors", {{{"name", "Local Port"}, {"xcv", "local"}}}},
                          {"ports", {{{"name", "LPT1:"}, {"monitor", "Local Port"}}}},
                          {"drivers", {{{"name", "Generic Text"}}}}});
  }
  void TearDown() override {
    winsim::ResetClock();
    LoggedMachineFixture::TearDown();
  }

  void AddPrinters(const json& printers) {
    json described = printers;
    for (json& printer : described) {
      // The defaults name the driver and port that SetUp created; a value the test gives itself is
      // kept.
      if (!printer.contains("driver")) printer["driver"] = "Generic Text";
      if (!printer.contains("port")) printer["port"] = "LPT1:";
    }
    AddSpooler(machine_, {{"printers", described}});
  }

  // Each printer's name with " paused" when it is.
  static std::vector<std::string> PrinterStates() {
    std::vector<std::string> states;
    DWORD needed = 0;
    DWORD count = 0;
    // The call without a buffer learns the needed size. Its result is ignored, because failing for
    // lack of room is the normal outcome here; a real error shows in the second call.
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    // One spare byte keeps the vector from being empty when there are no printers and needed is 0.
    std::vector<BYTE> buffer(needed + 1);
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count))
      return {"error " + std::to_string(GetLastError())};
    // The names that pPrinterName points to lie in the same buffer, so they are copied into
    // strings before it is freed.
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      states.push_back(std::string(printers[i].pPrinterName) +
                       (printers[i].Status & PRINTER_STATUS_PAUSED ? " paused" : ""));
    return states;
  }
};

using States = std::vector<std::string>;

TEST_F(SpoolerControlTest, APauseThatFailsHalfWayResumesThePrintersItPaused) {
  AddPrinters({{{"name", "First"}},
               {{"name", "Second"}},
               {{"name", "Refusing"}, {"controlError", ERROR_NOT_READY}},
               {{"name", "Last"}}});
  // First and Second are already paused when Refusing answers with ERROR_NOT_READY, which is code
  // 21, so the log speaks of 2 printers to resume. Last must end up unpaused as well.
  EXPECT_FALSE(SpoolerControl().pausePrinters());
  EXPECT_EQ(PrinterStates(), (States{"First", "Second", "Refusing", "Last"}));
  EXPECT_TRUE(
      Logged("SpoolerControl::controlPrinters: SetPrinter of Refusing failed with code 21"));
  EXPECT_TRUE(
      Logged("SpoolerControl::controlPrinters: resuming the 2 printers paused before the "
             "failure."));
}

TEST_F(SpoolerControlTest, AVistaFaxThatRefusesIsPassedOver) {
  SetWindows(machine_, "Vista");
  AddPrinters({{{"name", "Fax"}, {"attributes", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_FAX}},
               {{"name", "Laser"}}});
  // Code 87 is ERROR_INVALID_PARAMETER. The refusal of the fax printer is logged but does not make
  // the call fail, and Laser, listed after it, is still paused.
  EXPECT_TRUE(SpoolerControl().pausePrinters());
  EXPECT_EQ(PrinterStates(), (States{"Fax", "Laser paused"}));
  EXPECT_TRUE(
      Logged("SpoolerControl::controlPrinters: SetPrinter of Fax failed with code 87. Its "
             "a Fax printer(Vista) proceed with rest of the printers."));
  EXPECT_TRUE(SpoolerControl().resumePrinters());
  EXPECT_EQ(PrinterStates(), (States{"Fax", "Laser"}));
}

TEST_F(SpoolerControlTest, WithoutPrintersPausingAndResumingSucceed) {
  EXPECT_TRUE(SpoolerControl().pausePrinters());
  EXPECT_TRUE(SpoolerControl().resumePrinters());
  EXPECT_TRUE(LogLines().empty()) << Log();
}

TEST_F(SpoolerControlTest, APausedPrintersJobIsAwaitedWhileItStillPrints) {
  const struct {
    DWORD jobStatus;
    DWORD waited;  // the pause after each printer, and the job polls
    bool logged;
  } cases[] = {
      {0, 500, false},
      {JOB_STATUS_PAUSED, 500, false},
      {JOB_STATUS_PRINTING | JOB_STATUS_ERROR, 500, false},
      {JOB_STATUS_PRINTING, 500 + 50 * 100, true},
  };
  // In the last case the job goes on printing, so 5000 ms of polling are added to the 500 ms, 5500
  // in all, and the failure to pause the job is logged. A job that is printing but also in error
  // is not waited for. pausePrinters succeeds in each case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jobStatus);
    ClearLog();
    AddPrinters(
        {{{"name", "Laser"}, {"jobs", {{{"document", "Report"}, {"status", c.jobStatus}}}}}});
    const DWORD before = GetTickCount();
    EXPECT_TRUE(SpoolerControl().pausePrinters());
    EXPECT_EQ(GetTickCount() - before, c.waited);
    EXPECT_EQ(Logged("SpoolerControl::waitOnCurrentJob: Job could not be paused on printer Laser"),
              c.logged);
  }
}

TEST_F(SpoolerControlTest, PrintingStopsAndStartsWithTheSpoolerAndItsDependents) {
  // The spooler takes 1500 ms to stop, so StopPrinting has to wait that out for isRunning to be
  // false right after it. Fax depends on the spooler and must stop and start with it.
  AddServices(machine_, {{{"name", "Spooler"}, {"state", "running"}, {"stopMilliseconds", 1500}},
                         {{"name", "Fax"}, {"state", "running"}, {"dependencies", {"Spooler"}}}});
  AddPrinters({{{"name", "Laser"}}, {{"name", "Ink"}}});
  SpoolerControl spooler;
  ASSERT_TRUE(spooler.StopPrinting());
  EXPECT_TRUE(Logged("SpoolerControl::StopPrinting: Printing has been stopped."));
  EXPECT_FALSE(spooler.isRunning());
  EXPECT_FALSE(ServiceControl("Fax").isRunning());
  // With the spooler stopped the printers cannot be listed, so PrinterStates gives its single
  // error entry.
  EXPECT_EQ(PrinterStates(), (States{"error " + std::to_string(RPC_S_SERVER_UNAVAILABLE)}));
  ASSERT_TRUE(spooler.StartPrinting());
  EXPECT_TRUE(Logged("SpoolerControl::StartPrinting: Printing has been resumed."));
  EXPECT_TRUE(ServiceControl("Fax").isRunning());
  EXPECT_EQ(PrinterStates(), (States{"Laser", "Ink"}));
}

TEST_F(SpoolerControlTest, AStopThatFailsLeavesThePrintersAndServicesRunning) {
  const struct {
    const char* what;
    unsigned spoolerStopError;  // each service's answer to the stop
    unsigned faxStopError;
  } cases[] = {
      {"the spooler refuses the stop", ERROR_SERVICE_CANNOT_ACCEPT_CTRL, 0},
      {"a service that depends on it refuses", 0, ERROR_SERVICE_CANNOT_ACCEPT_CTRL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    // Both services and the printers are made afresh for each case.
    AddServices(machine_,
                {{{"name", "Spooler"}, {"state", "running"}, {"stopError", c.spoolerStopError}},
                 {{"name", "Fax"},
                  {"state", "running"},
                  {"stopError", c.faxStopError},
                  {"dependencies", {"Spooler"}}}});
    // The user had paused Held: it stays paused.
    AddPrinters({{{"name", "Laser"}}, {{"name", "Held"}, {"paused", true}}, {{"name", "Ink"}}});
    SpoolerControl spooler;
    EXPECT_FALSE(spooler.StopPrinting());
    EXPECT_FALSE(Logged("SpoolerControl::StopPrinting: Printing has been stopped."));
    // The count is 2 and not 3: Laser and Ink were paused for the stop, while Held was paused
    // before and must not be resumed.
    EXPECT_TRUE(
        Logged("SpoolerControl::StopPrinting: the spooler did not stop; resuming the 2 printers "
               "paused for it."));
    EXPECT_EQ(PrinterStates(), (States{"Laser", "Held paused", "Ink"}));
    EXPECT_TRUE(spooler.isRunning());
    // When the spooler refuses, Fax itself would accept a stop, so this also requires that Fax is
    // running again by the end if it was stopped first.
    EXPECT_TRUE(ServiceControl("Fax").isRunning());
  }
}

}  // namespace

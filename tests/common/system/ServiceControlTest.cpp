/*
 * Drives ServiceControl against a simulated machine's service database. Each test seeds services
 * with AddServices, acts through ServiceControl objects that mostly live for one statement, and
 * then reads the outcome back through State and the captured log. With objects that short-lived,
 * what a stop has to remember for the next start must survive outside them. The clock is manual
 * during each test, which lets a wait be checked to the millisecond.
 */
#include <string>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "MachineDatabase.h"
#include "WindowsSetup.h"
#include "common/system/ServiceControl.h"
#include "winsim/Clock.h"

namespace {

using namespace winsim::testing;

class ServiceControlTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    winsim::SetManualClock(true);
  }
  void TearDown() override {
    winsim::ResetClock();
    LoggedMachineFixture::TearDown();
  }

  // "running", "stopped" ... of a service, asked through a fresh object.
  static std::string State(const char* name, const char* computer = "") {
    // Opens its own handles, so the answer comes from the service database and not from the
    // ServiceControl under test. A manager that cannot be opened ends as "gone" too, the same as a
    // missing service.
    SC_HANDLE manager = OpenSCManagerA(computer, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    const bool known = service && QueryServiceStatus(service, &status);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!known) return "gone";
    // A start or stop still under way reads as "pending", so a test that expects "stopped" also
    // proves that the wait was finished.
    return status.dwCurrentState == SERVICE_RUNNING   ? "running"
           : status.dwCurrentState == SERVICE_STOPPED ? "stopped"
                                                      : "pending";
  }
};

// Spooler is needed by Fax, and Fax by Monitor, so a stop has to go Monitor, Fax, Spooler. When
// Fax refuses, Monitor is already down and must be started again, while Spooler was not reached;
// that gives running, running, running, with Idle stopped as before.
TEST_F(ServiceControlTest, StoppingWithDependentsAndStartingThemAgain) {
  const struct {
    const char* label;
    int64_t faxStopError;
    bool stopped;
    // Spooler, Fax, Monitor, Idle after the stop.
    const char* afterStop[4];
    const char* logged;
  } cases[] = {
      {"every dependent stops", 0, true, {"stopped", "stopped", "stopped", "stopped"}, nullptr},
      {"a dependent refuses: the stopped ones start again and the service keeps running",
       ERROR_SERVICE_CANNOT_ACCEPT_CTRL,
       false,
       {"running", "running", "running", "stopped"},
       "ServiceControl::stop: failed to stop service Fax"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The 2500 ms stop makes stop() wait: returning early would leave Spooler "pending" in the
    // check below.
    AddServices(machine_, {{{"name", "Spooler"}, {"state", "running"}, {"stopMilliseconds", 2500}},
                           {{"name", "Fax"},
                            {"state", "running"},
                            {"dependencies", {"Spooler"}},
                            {"stopError", c.faxStopError}},
                           {{"name", "Monitor"}, {"state", "running"}, {"dependencies", {"Fax"}}},
                           {{"name", "Idle"}, {"dependencies", {"Spooler"}}}});
    ClearLog();
    EXPECT_EQ(ServiceControl("Spooler").stop(true), c.stopped);
    const char* names[] = {"Spooler", "Fax", "Monitor", "Idle"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(State(names[i]), c.afterStop[i]) << names[i];
    if (c.logged) {
      EXPECT_TRUE(Logged(c.logged)) << Log();
    }
    // Any object of the same service, in any spelling, starts what was stopped for it.
    EXPECT_TRUE(ServiceControl("SPOOLER").start());
    for (const char* name : {"Spooler", "Fax", "Monitor"}) EXPECT_EQ(State(name), "running");
    // Idle was not running before the stop, so it must not be started with the others.
    EXPECT_EQ(State("Idle"), "stopped");
  }
}

TEST_F(ServiceControlTest, ARemoteServiceStopsAndStartsItsOwnComputersDependents) {
  AddComputer(machine_, "PRINTSRV");
  const nlohmann::json pair = {
      {{"name", "Spooler"}, {"state", "running"}},
      {{"name", "Fax"}, {"state", "running"}, {"dependencies", {"Spooler"}}}};
  nlohmann::json services = pair;
  for (nlohmann::json service : pair) {
    service["computer"] = "PRINTSRV";
    services.push_back(service);
  }
  AddServices(machine_, services);
  ASSERT_TRUE(ServiceControl("Spooler", "PRINTSRV").stop(true));
  EXPECT_EQ(State("Fax", "PRINTSRV"), "stopped");
  EXPECT_EQ(State("Fax"), "running");
  ASSERT_TRUE(ServiceControl("Spooler").stop(true));
  EXPECT_EQ(State("Fax"), "stopped");
  // What each computer's spooler stopped comes back with that spooler only.
  ASSERT_TRUE(ServiceControl("Spooler", "\\\\PRINTSRV").start());
  // The stop named PRINTSRV and the start \\PRINTSRV, so both spellings must reach the same record
  // of stopped dependents.
  EXPECT_EQ(State("Fax", "PRINTSRV"), "running");
  EXPECT_EQ(State("Fax"), "stopped");
  ASSERT_TRUE(ServiceControl("Spooler").start());
  EXPECT_EQ(State("Fax"), "running");
}

TEST_F(ServiceControlTest, AMissingServiceCanBeCreatedAndDescribed) {
  ServiceControl service("CvnBidi", "", ServiceControl::kCreateAccess);
  EXPECT_FALSE(service.hasService());
  // An object without a service can still be used: start() returns false and logs nothing.
  EXPECT_FALSE(service.start());
  EXPECT_TRUE(LogLines().empty()) << Log();
  ASSERT_TRUE(service.Create("", "C:\\Program Files\\Corvane\\cvnbidi.exe", SERVICE_ALL_ACCESS,
                             SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START));
  // The object holds the service since the first Create, so a second is refused and the row read
  // below keeps the first call's values.
  EXPECT_FALSE(service.Create("Again", "C:\\x.exe", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              SERVICE_AUTO_START));
  EXPECT_TRUE(Logged("ServiceControl::Create: tried to create a service that already exists!"));
  EXPECT_TRUE(service.SetDescription("Corvane bidirectional communication"));
  EXPECT_EQ(SqlOnMachine(machine_.Root(),
                         "SELECT display_name, start_type, description FROM services WHERE "
                         "name = 'CvnBidi'"),
            "CvnBidi|2|Corvane bidirectional communication\n");
  // NT 4 has no call for setting a service description, so the method must return false there.
  SetWindows(machine_, "NT4");
  EXPECT_FALSE(ServiceControl("CvnBidi").SetDescription("no such function"));
}

TEST_F(ServiceControlTest, DeletingARunningService) {
  AddServices(machine_, {{{"name", "Plain"}, {"state", "running"}},
                         {{"name", "Forced"}, {"state", "running"}},
                         {{"name", "Stubborn"},
                          {"state", "running"},
                          {"stopError", ERROR_SERVICE_CANNOT_ACCEPT_CTRL}}});
  EXPECT_TRUE(ServiceControl("Plain").Delete(false));
  EXPECT_TRUE(Logged("ServiceControl::Delete: this service is running, first we will stop it."));
  EXPECT_EQ(State("Plain"), "gone");
  // Forced, it goes when it stops.
  EXPECT_TRUE(ServiceControl("Forced").Delete(true));
  // A running service is only marked for deletion and stays in the database until it has stopped.
  EXPECT_EQ(State("Forced"), "running");
  EXPECT_TRUE(ServiceControl("Forced").stop(false));
  EXPECT_EQ(State("Forced"), "gone");
  EXPECT_FALSE(ServiceControl("Stubborn").Delete(false));
  EXPECT_TRUE(Logged("ServiceControl: not deleting service Stubborn becuase it is still running."));
  EXPECT_EQ(State("Stubborn"), "running");
}

TEST_F(ServiceControlTest, WaitingFollowsTheServicesProgress) {
  const struct {
    const char* label;
    int64_t startMilliseconds;
    bool started;
    // Milliseconds the clock must advance during start(). With 4500 ms the polls at 1000 to 4000
    // still find the service pending and the one at 5000 finds it running.
    DWORD waited;
  } cases[] = {
      {"at once", 0, true, 0},
      // Polled every second while the checkpoint grows.
      {"slow", 4500, true, 5000},
      // No progress for longer than one poll ends the wait.
      {"hung", -1, false, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    AddServices(machine_, {{{"name", "Svc"}, {"startMilliseconds", c.startMilliseconds}}});
    const DWORD before = GetTickCount();
    EXPECT_EQ(ServiceControl("Svc").start(), c.started);
    EXPECT_EQ(GetTickCount() - before, c.waited);
  }
}

TEST_F(ServiceControlTest, FailuresAreLoggedWithTheirCodes) {
  AddServices(machine_, {{{"name", "Off"}, {"startType", SERVICE_DISABLED}}});
  EXPECT_FALSE(ServiceControl("Off").start());
  EXPECT_TRUE(Logged("ServiceControl::start: StartService of Off returned 1058"));
  // The constructor logs the failure and leaves an object whose isRunning() is false. 1722 is
  // RPC_S_SERVER_UNAVAILABLE, and the 1058 above is ERROR_SERVICE_DISABLED.
  EXPECT_FALSE(ServiceControl("Svc", "NOWHERE").isRunning());
  EXPECT_TRUE(Logged("ServiceControl::ctor: OpenSCManager failed with code 1722"));
  // Comes last, since without administrator rights the manager can no longer be opened, even for
  // the local machine; 5 is ERROR_ACCESS_DENIED.
  machine_.SetFacts({{"isAdmin", false}});
  ServiceControl denied("Off");
  EXPECT_TRUE(Logged("ServiceControl::ctor: OpenSCManager failed with code 5"));
}

}  // namespace

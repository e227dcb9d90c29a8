#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Clock.h"
#include "winsim/Machine.h"

namespace {

using namespace winsim::testing;

class ServicesTest : public MachineFixture {
 protected:
  void SetUp() override {
    winsim::SetManualClock(true);
    manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    CloseServiceHandle(manager_);
    winsim::ResetClock();
  }

  // The state of a service, or "error N".
  std::string State(const char* name) {
    SC_HANDLE service = OpenServiceA(manager_, name, SERVICE_QUERY_STATUS);
    if (!service) return "error " + std::to_string(GetLastError());
    SERVICE_STATUS status{};
    const BOOL ok = QueryServiceStatus(service, &status);
    CloseServiceHandle(service);
    if (!ok) return "error " + std::to_string(GetLastError());
    static const char* const kNames[] = {"?", "stopped", "start pending", "stop pending",
                                         "running"};
    return status.dwCurrentState <= 4 ? kNames[status.dwCurrentState] : "?";
  }

  // 0 when the call on the service succeeded, else its error.
  template <class F>
  DWORD On(const char* name, F&& call) {
    SC_HANDLE service = OpenServiceA(manager_, name, SERVICE_ALL_ACCESS);
    if (!service) return GetLastError();
    const DWORD result = call(service) ? 0 : GetLastError();
    CloseServiceHandle(service);
    return result;
  }

  DWORD Start(const char* name) {
    return On(name, [](SC_HANDLE service) { return StartServiceA(service, 0, nullptr); });
  }
  DWORD Stop(const char* name) {
    return On(name, [](SC_HANDLE service) {
      SERVICE_STATUS status{};
      return ControlService(service, SERVICE_CONTROL_STOP, &status);
    });
  }

  // The names EnumDependentServicesA lists, or "error N".
  std::vector<std::string> Dependents(const char* name, DWORD states) {
    SC_HANDLE service = OpenServiceA(manager_, name, SERVICE_ENUMERATE_DEPENDENTS);
    DWORD needed = 0;
    DWORD count = 0;
    std::vector<std::string> names;
    if (!EnumDependentServicesA(service, states, nullptr, 0, &needed, &count)) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
      std::vector<BYTE> buffer(needed);
      auto* entries = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
      EXPECT_TRUE(EnumDependentServicesA(service, states, entries, needed, &needed, &count));
      for (DWORD i = 0; i < count; ++i) names.push_back(entries[i].lpServiceName);
    } else {
      EXPECT_EQ(needed, 0u);
    }
    CloseServiceHandle(service);
    return names;
  }

  SC_HANDLE manager_ = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(ServicesTest, DependentsComeInTheOrderInWhichTheyMustStop) {
  AddServices(machine_, {{{"name", "Base"}, {"state", "running"}},
                         {{"name", "Middle"}, {"state", "running"}, {"dependencies", {"base"}}},
                         {{"name", "Top"}, {"state", "running"}, {"dependencies", {"MIDDLE"}}},
                         {{"name", "Idle"}, {"dependencies", {"Base"}}},
                         {{"name", "Other"}, {"state", "running"}}});
  const struct {
    const char* service;
    DWORD states;
    Names expected;
  } cases[] = {
      {"Base", SERVICE_ACTIVE, {"Top", "Middle"}},
      {"Base", SERVICE_INACTIVE, {"Idle"}},
      {"Base", SERVICE_STATE_ALL, {"Top", "Middle", "Idle"}},
      {"Middle", SERVICE_ACTIVE, {"Top"}},
      {"Top", SERVICE_STATE_ALL, {}},
      {"Other", SERVICE_ACTIVE, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Dependents(c.service, c.states), c.expected) << c.service << " " << c.states;
}

TEST_F(ServicesTest, StartsAndStopsAfterTheirPendingTimeOnTheClock) {
  AddServices(machine_,
              {{{"name", "Slow"}, {"startMilliseconds", 3000}, {"stopMilliseconds", 2000}}});
  ASSERT_EQ(Start("Slow"), 0u);
  SC_HANDLE service = OpenServiceA(manager_, "Slow", SERVICE_ALL_ACCESS);
  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_START_PENDING));
  EXPECT_EQ(status.dwCheckPoint, 1u);
  EXPECT_EQ(status.dwWaitHint, 3000u);
  winsim::AdvanceClock(1500);
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCheckPoint, 2u);
  // A control while it starts is refused.
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
  winsim::AdvanceClock(1500);
  EXPECT_EQ(State("Slow"), "running");
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
  winsim::AdvanceClock(1999);
  EXPECT_EQ(State("Slow"), "stop pending");
  winsim::AdvanceClock(1);
  EXPECT_EQ(State("Slow"), "stopped");
  CloseServiceHandle(service);
}

TEST_F(ServicesTest, AHungServiceKeepsItsCheckPoint) {
  AddServices(machine_, {{{"name", "Stuck"}, {"state", "running"}, {"stopMilliseconds", -1}}});
  ASSERT_EQ(Stop("Stuck"), 0u);
  SC_HANDLE service = OpenServiceA(manager_, "Stuck", SERVICE_QUERY_STATUS);
  SERVICE_STATUS before{};
  SERVICE_STATUS after{};
  QueryServiceStatus(service, &before);
  winsim::AdvanceClock(600000);
  QueryServiceStatus(service, &after);
  CloseServiceHandle(service);
  EXPECT_EQ(after.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
  EXPECT_EQ(after.dwCheckPoint, before.dwCheckPoint);
}

TEST_F(ServicesTest, StartAndStopAnswerAsWindowsDoes) {
  AddServices(machine_, {{{"name", "Base"}},
                         {{"name", "Needs"}, {"dependencies", {"Base"}}},
                         {{"name", "Orphan"}, {"dependencies", {"Gone"}}},
                         {{"name", "Off"}, {"startType", SERVICE_DISABLED}},
                         {{"name", "NeedsOff"}, {"dependencies", {"Off"}}},
                         {{"name", "Broken"}, {"startError", ERROR_SERVICE_REQUEST_TIMEOUT}},
                         {{"name", "Stubborn"},
                          {"state", "running"},
                          {"stopError", ERROR_SERVICE_CANNOT_ACCEPT_CTRL}},
                         {{"name", "Held"}, {"state", "running"}},
                         {{"name", "Holder"}, {"state", "running"}, {"dependencies", {"Held"}}},
                         {{"name", "Running"}, {"state", "running"}}});
  EXPECT_EQ(Start("Running"), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
  EXPECT_EQ(Start("Off"), static_cast<DWORD>(ERROR_SERVICE_DISABLED));
  EXPECT_EQ(Start("NeedsOff"), static_cast<DWORD>(ERROR_SERVICE_DEPENDENCY_FAIL));
  EXPECT_EQ(Start("Orphan"), static_cast<DWORD>(ERROR_SERVICE_DEPENDENCY_DELETED));
  EXPECT_EQ(Start("Broken"), static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT));
  EXPECT_EQ(State("Broken"), "stopped");
  EXPECT_EQ(Stop("Base"), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
  EXPECT_EQ(Stop("Stubborn"), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
  EXPECT_EQ(Stop("Held"), static_cast<DWORD>(ERROR_DEPENDENT_SERVICES_RUNNING));
  EXPECT_EQ(State("Held"), "running");
  EXPECT_EQ(Start("Missing"), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  // What a service needs starts first.
  EXPECT_EQ(Start("Needs"), 0u);
  EXPECT_EQ(State("Base"), "running");
  EXPECT_EQ(State("Needs"), "running");
}

TEST_F(ServicesTest, ADeletedServiceGoesOnceItHasStopped) {
  SC_HANDLE created = CreateServiceA(
      manager_, "CvnSvc", "", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
      SERVICE_ERROR_NORMAL, "C:\\cvn.exe", nullptr, nullptr, "Base\0", nullptr, nullptr);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(CreateServiceA(manager_, "cvnsvc", nullptr, SERVICE_ALL_ACCESS,
                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                           "C:\\cvn.exe", nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_EXISTS));
  AddServices(machine_, {{{"name", "Base"}}});
  ASSERT_TRUE(StartServiceA(created, 0, nullptr));
  ASSERT_TRUE(DeleteService(created));
  EXPECT_FALSE(DeleteService(created));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
  // Running, it is still there.
  EXPECT_EQ(State("CvnSvc"), "running");
  SERVICE_STATUS status{};
  ASSERT_TRUE(ControlService(created, SERVICE_CONTROL_STOP, &status));
  CloseServiceHandle(created);
  EXPECT_EQ(State("CvnSvc"), "error " + std::to_string(ERROR_SERVICE_DOES_NOT_EXIST));
}

TEST_F(ServicesTest, RemoteComputersHaveTheirOwnServices) {
  AddComputer(machine_, "PRINTSRV");
  AddServices(machine_, {{{"name", "Spooler"}, {"state", "running"}},
                         {{"name", "Spooler"}, {"computer", "PRINTSRV"}},
                         {{"name", "Remote"}, {"computer", "printsrv"}, {"state", "running"}}});
  SC_HANDLE remote = OpenSCManagerA("\\\\PrintSrv", nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(remote, nullptr);
  SC_HANDLE spooler = OpenServiceA(remote, "spooler", SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(spooler, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  CloseServiceHandle(spooler);
  CloseServiceHandle(remote);
  EXPECT_EQ(State("Spooler"), "running");
  EXPECT_EQ(State("Remote"), "error " + std::to_string(ERROR_SERVICE_DOES_NOT_EXIST));
  EXPECT_EQ(OpenSCManagerA("ELSEWHERE", nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
  SC_HANDLE own = OpenSCManagerA("\\\\office-pc", nullptr, SC_MANAGER_CONNECT);
  EXPECT_NE(own, nullptr);
  CloseServiceHandle(own);
}

TEST_F(ServicesTest, WhoMayDoWhat) {
  AddServices(machine_, {{{"name", "Spooler"}, {"state", "running"}}});
  machine_.SetFacts({{"isAdmin", false}});
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SC_HANDLE reader = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(OpenServiceA(reader, "Spooler", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SC_HANDLE query = OpenServiceA(reader, "Spooler", SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  EXPECT_FALSE(ControlService(query, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseServiceHandle(query);
  CloseServiceHandle(reader);
  SetWindows(machine_, "98");
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST_F(ServicesTest, TheDescriptionFunctionExistsFromWindows2000On) {
  const struct {
    const char* windows;
    bool present;
  } cases[] = {{"NT4", false}, {"2000", true}, {"Vista", true}};
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    HMODULE advapi = LoadLibraryA("ADVAPI32.DLL");
    EXPECT_EQ(GetProcAddress(advapi, "ChangeServiceConfig2A") != nullptr, c.present) << c.windows;
    FreeLibrary(advapi);
  }
}

}  // namespace

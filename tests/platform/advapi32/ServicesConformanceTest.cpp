// The service control manager answers as Windows documents it: one table per function, each
// row an input the program or its tests can give and Windows' answer to it.
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"

namespace {

using namespace winsim::testing;

class ServicesConformanceTest : public MachineFixture {
 protected:
  // Turns the outcome into an error code that a table can hold. Closing the handle does not remove
  // the service: it stays registered under its name until it is deleted, so callers need a new
  // name or a deletion before the next call.
  static DWORD Create(SC_HANDLE manager, const char* name, DWORD type) {
    SC_HANDLE service = CreateServiceA(
        manager, name, name, SERVICE_ALL_ACCESS, type, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
        "C:\\WINDOWS\\system32\\cvnsvc.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!service) return GetLastError();
    CloseServiceHandle(service);
    return ERROR_SUCCESS;
  }
};

// The manager's generic rights: GENERIC_WRITE and GENERIC_ALL include creating a service.
TEST_F(ServicesConformanceTest, OpenSCManagerAMapsGenericRights) {
  const struct {
    const char* access;
    DWORD desired;
    DWORD create;  // CreateServiceA through the handle
  } cases[] = {
      {"GENERIC_ALL", GENERIC_ALL, ERROR_SUCCESS},
      {"SC_MANAGER_ALL_ACCESS", SC_MANAGER_ALL_ACCESS, ERROR_SUCCESS},
      {"GENERIC_WRITE", GENERIC_WRITE, ERROR_SUCCESS},
      {"SC_MANAGER_CREATE_SERVICE", SC_MANAGER_CREATE_SERVICE, ERROR_SUCCESS},
      {"GENERIC_READ", GENERIC_READ, ERROR_ACCESS_DENIED},
      {"GENERIC_EXECUTE", GENERIC_EXECUTE, ERROR_ACCESS_DENIED},
      {"SC_MANAGER_CONNECT", SC_MANAGER_CONNECT, ERROR_ACCESS_DENIED},
  };
  // The counter gives each row its own name, CvnNew0 to CvnNew6. With a shared name, a later row
  // would fail because the service exists and not because of its rights.
  int made = 0;
  for (const auto& c : cases) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, c.desired);
    // Opening succeeds for every row, even those that cannot create. The missing right shows only
    // when the handle is used.
    ASSERT_NE(manager, nullptr) << c.access;
    const std::string name = "CvnNew" + std::to_string(made++);
    EXPECT_EQ(Create(manager, name.c_str(), SERVICE_WIN32_OWN_PROCESS), c.create) << c.access;
    CloseServiceHandle(manager);
  }
}

// A service's generic rights: reading includes querying, executing includes starting, all
// includes deleting.
TEST_F(ServicesConformanceTest, OpenServiceAMapsGenericRights) {
  // Each row opens the service with one access value and tries two operations, so a right that
  // grants too much is caught as well as one that grants too little. DELETE, for instance, removes
  // the service but may not query it.
  const struct {
    const char* access;
    DWORD desired;
    DWORD query;   // QueryServiceStatus
    DWORD remove;  // DeleteService
  } cases[] = {
      {"GENERIC_READ", GENERIC_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {"SERVICE_QUERY_STATUS", SERVICE_QUERY_STATUS, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {"GENERIC_EXECUTE", GENERIC_EXECUTE, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {"GENERIC_WRITE", GENERIC_WRITE, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {"DELETE", DELETE, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"GENERIC_ALL", GENERIC_ALL, ERROR_SUCCESS, ERROR_SUCCESS},
  };
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  for (const auto& c : cases) {
    ASSERT_EQ(Create(manager, "CvnProbe", SERVICE_WIN32_OWN_PROCESS), ERROR_SUCCESS) << c.access;
    SC_HANDLE service = OpenServiceA(manager, "CvnProbe", c.desired);
    ASSERT_NE(service, nullptr) << c.access;
    SERVICE_STATUS status{};
    // GetLastError is evaluated only when the query fails, directly after it, so a stale error
    // cannot enter the comparison.
    EXPECT_EQ(QueryServiceStatus(service, &status) ? ERROR_SUCCESS : GetLastError(), c.query)
        << c.access;
    EXPECT_EQ(DeleteService(service) ? ERROR_SUCCESS : GetLastError(), c.remove) << c.access;
    // Windows removes a deleted service only once its last handle is closed. This close must
    // therefore come before the next row creates CvnProbe again.
    CloseServiceHandle(service);
    // Rows without the delete right leave the service behind. It is removed here through a handle
    // with full access, or the next Create would find the name taken.
    if (c.remove != ERROR_SUCCESS) {
      SC_HANDLE all = OpenServiceA(manager, "CvnProbe", SERVICE_ALL_ACCESS);
      ASSERT_TRUE(DeleteService(all));
      CloseServiceHandle(all);
    }
  }
  CloseServiceHandle(manager);
}

// A service runs in its own process or shares one: both at once is an invalid parameter.
TEST_F(ServicesConformanceTest, CreateServiceARefusesOwnAndSharedProcessTogether) {
  // The type is a set of bits: own is 0x10 and shared is 0x20, so together they make 0x30. Adding
  // the interactive bit, 0x100, gives 0x130, which is refused for the same reason.
  const struct {
    const char* type;
    DWORD value;
    DWORD result;
  } cases[] = {
      {"own", SERVICE_WIN32_OWN_PROCESS, ERROR_SUCCESS},
      {"shared", SERVICE_WIN32_SHARE_PROCESS, ERROR_SUCCESS},
      {"own and shared", SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS,
       ERROR_INVALID_PARAMETER},
      {"own and shared, interactive",
       SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS | SERVICE_INTERACTIVE_PROCESS,
       ERROR_INVALID_PARAMETER},
  };
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  int made = 0;
  for (const auto& c : cases) {
    const std::string name = "CvnType" + std::to_string(made++);
    EXPECT_EQ(Create(manager, name.c_str(), c.value), c.result) << c.type;
    // Looking the name up again checks the manager's database and not just the return value: an
    // accepted service must be found, and a refused one must have left nothing.
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS);
    EXPECT_EQ(service != nullptr, c.result == ERROR_SUCCESS) << c.type;
    // For the refused types the handle is null and there is nothing to close.
    if (service) CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
}

}  // namespace

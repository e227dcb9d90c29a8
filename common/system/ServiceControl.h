// One service of the service control manager, on the local computer or a named one: create,
// describe, start and stop (with the services that depend on it), delete. Failures are false
// and one debug-log line.
#pragma once

#include <windows.h>

#include "common/StdString.h"

class ServiceControl {
 public:
  // What the constructors ask of the service control manager: enumerate, query the lock
  // status, change the boot configuration; creating a service needs kCreateAccess.
  static constexpr DWORD kManagerAccess =
      SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | SC_MANAGER_MODIFY_BOOT_CONFIG;
  static constexpr DWORD kCreateAccess = kManagerAccess | SC_MANAGER_CREATE_SERVICE;

  // An empty computer is the local one. A service that does not exist leaves the object
  // without a service handle (it can then be created).
  ServiceControl(const CStdString& serviceName, const CStdString& computer = CStdString(),
                 DWORD managerAccess = kManagerAccess);
  virtual ~ServiceControl();
  ServiceControl(const ServiceControl&) = delete;
  ServiceControl& operator=(const ServiceControl&) = delete;

  // Starts the service and waits for it to run; then the dependents that stopDependents
  // stopped for it start again. True when it runs.
  virtual bool start();
  // Stops the service (first, with withDependents, the active services that depend on it) and
  // waits for it to stop. True when it has stopped.
  virtual bool stop(bool withDependents);

  // An empty display name is the service name; dependencies: names, each ended by a NUL, the
  // list by another one (null: none).
  bool Create(const CStdString& displayName, const CStdString& binaryPath, DWORD desiredAccess,
              DWORD serviceType, DWORD startType, const char* dependencies = nullptr);
  bool SetDescription(const CStdString& text);
  bool isRunning();
  // Without force a running service is stopped first, and kept when it will not stop.
  bool Delete(bool force);

  bool hasService() const { return service_ != nullptr; }
  // The service manager answered that no service of this name exists.
  bool isMissing() const { return missing_; }
  const CStdString& serviceName() const { return serviceName_; }
  const CStdString& computer() const { return computer_; }

 protected:
  // Waits while the service reports progress towards the state (its checkpoint grows).
  bool waitOnService(DWORD wanted);
  bool stopDependents();
  void startDependents();

 private:
  CStdString serviceName_;
  CStdString computer_;
  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
  bool missing_ = false;
};

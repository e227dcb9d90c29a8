#include "ServiceControl.h"

#include <map>
#include <utility>
#include <vector>

#include "common/DebugLog.h"

namespace {

// The dependents that stopDependents stopped, by computer and service (both lower case), so
// that starting the service later, through any object on that computer, starts them again.
// Only one thread at a time stops or starts services.
std::map<std::pair<CStdString, CStdString>, std::vector<CStdString>>& DependentServices() {
  static std::map<std::pair<CStdString, CStdString>, std::vector<CStdString>> services;
  return services;
}

std::pair<CStdString, CStdString> DependentsKey(const CStdString& computer,
                                                const CStdString& service) {
  // "\\NAME" and "NAME" are the same computer.
  CStdString computerKey = computer;
  while (!computerKey.empty() && computerKey[0] == '\\') computerKey.erase(0, 1);
  CStdString serviceKey = service;
  computerKey.MakeLower();
  serviceKey.MakeLower();
  return {computerKey, serviceKey};
}

}  // namespace

ServiceControl::ServiceControl(const CStdString& serviceName, const CStdString& computer,
                               DWORD managerAccess)
    : serviceName_(serviceName), computer_(computer) {
  manager_ =
      OpenSCManagerA(computer_.empty() ? nullptr : computer_.c_str(), nullptr, managerAccess);
  if (!manager_) {
    GetDebugLog() << "ServiceControl::ctor: OpenSCManager failed with code " << GetLastError()
                  << std::endl;
    return;
  }
  service_ = OpenServiceA(manager_, serviceName_.c_str(), SERVICE_ALL_ACCESS);
  const DWORD error = GetLastError();
  missing_ = !service_ && error == ERROR_SERVICE_DOES_NOT_EXIST;
  if (!service_ && error != ERROR_SERVICE_DOES_NOT_EXIST)
    GetDebugLog() << "ServiceControl::ctor: OpenService of " << serviceName_ << " failed with code "
                  << error << std::endl;
}

ServiceControl::~ServiceControl() {
  if (service_) CloseServiceHandle(service_);
  if (manager_) CloseServiceHandle(manager_);
}

bool ServiceControl::Create(const CStdString& displayName, const CStdString& binaryPath,
                            DWORD desiredAccess, DWORD serviceType, DWORD startType,
                            const char* dependencies) {
  if (service_) {
    GetDebugLog() << "ServiceControl::Create: tried to create a service that already exists!"
                  << std::endl;
    return false;
  }
  if (!manager_) return false;
  const CStdString display = displayName.empty() ? serviceName_ : displayName;
  service_ = CreateServiceA(manager_, serviceName_.c_str(), display.c_str(), desiredAccess,
                            serviceType, startType, SERVICE_ERROR_NORMAL, binaryPath.c_str(),
                            nullptr, nullptr, dependencies, nullptr, nullptr);
  if (!service_) {
    GetDebugLog() << "ServiceControl::Create: could not create service " << serviceName_
                  << " (Error " << GetLastError() << ")" << std::endl;
    return false;
  }
  return true;
}

bool ServiceControl::SetDescription(const CStdString& text) {
  if (!service_) return false;
  HMODULE library = LoadLibraryA("ADVAPI32.DLL");
  if (!library) return false;
  using ChangeConfig2 = BOOL(WINAPI*)(SC_HANDLE, DWORD, LPVOID);
  auto change = reinterpret_cast<ChangeConfig2>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "ChangeServiceConfig2A")));
  bool done = false;
  if (change) {
    std::vector<char> copy(text.c_str(), text.c_str() + text.size() + 1);
    SERVICE_DESCRIPTIONA description{copy.data()};
    done = change(service_, SERVICE_CONFIG_DESCRIPTION, &description) != FALSE;
    if (!done)
      GetDebugLog() << "ServiceControl::SetDescription: ChangeServiceConfig2() failed with error "
                       "code "
                    << GetLastError() << std::endl;
  }
  FreeLibrary(library);
  return done;
}

bool ServiceControl::isRunning() {
  if (!service_) return false;
  SERVICE_STATUS status;
  if (!QueryServiceStatus(service_, &status)) {
    GetDebugLog() << "ServiceControl::isRunning: QueryServiceStatus of " << serviceName_
                  << " failed with code " << GetLastError() << std::endl;
    return false;
  }
  return status.dwCurrentState == SERVICE_RUNNING;
}

bool ServiceControl::waitOnService(DWORD wanted) {
  SERVICE_STATUS status;
  auto query = [&] {
    if (QueryServiceStatus(service_, &status)) return true;
    GetDebugLog() << "ServiceControl::waitOnService: QueryServiceStatus of " << serviceName_
                  << " failed with code " << GetLastError() << std::endl;
    return false;
  };
  if (!query()) return false;
  if (status.dwCurrentState == wanted) return true;
  DWORD noted = GetTickCount();
  DWORD checkPoint = status.dwCheckPoint;
  for (;;) {
    DWORD pause = status.dwWaitHint / 10;
    if (pause < 1000) pause = 1000;
    if (pause > 10000) pause = 10000;
    Sleep(pause);
    if (!query()) return false;
    if (status.dwCheckPoint > checkPoint) {
      noted = GetTickCount();
      checkPoint = status.dwCheckPoint;
    } else if (GetTickCount() - noted > pause) {
      return false;
    }
    if (!query()) return false;
    if (status.dwCurrentState == wanted) return true;
  }
}

bool ServiceControl::start() {
  if (!service_) return false;
  if (StartServiceA(service_, 0, nullptr))
    waitOnService(SERVICE_RUNNING);
  else
    GetDebugLog() << "ServiceControl::start: StartService of " << serviceName_ << " returned "
                  << GetLastError() << std::endl;
  SERVICE_STATUS status;
  if (!QueryServiceStatus(service_, &status)) {
    GetDebugLog() << "ServiceControl::start: QueryServiceStatus of " << serviceName_ << " returned "
                  << GetLastError() << std::endl;
    return false;
  }
  if (status.dwCurrentState != SERVICE_RUNNING) return false;
  startDependents();
  return true;
}

bool ServiceControl::stop(bool withDependents) {
  if (!service_) return false;
  if (withDependents && !stopDependents()) return false;
  SERVICE_STATUS status;
  if (ControlService(service_, SERVICE_CONTROL_STOP, &status)) {
    waitOnService(SERVICE_STOPPED);
  } else {
    const DWORD error = GetLastError();
    GetDebugLog() << "ServiceControl::stop: failed to stop service " << serviceName_ << std::endl;
    GetDebugLog() << "\tControlService returned code " << error << std::endl;
  }
  if (!QueryServiceStatus(service_, &status)) {
    GetDebugLog() << "ServiceControl::stop: QueryServiceStatus of service " << serviceName_
                  << " failed with code " << GetLastError() << std::endl;
    return false;
  }
  return status.dwCurrentState == SERVICE_STOPPED;
}

bool ServiceControl::stopDependents() {
  if (!service_) return false;
  DWORD needed = 0;
  DWORD count = 0;
  if (EnumDependentServicesA(service_, SERVICE_ACTIVE, nullptr, 0, &needed, &count)) return true;
  std::vector<BYTE> buffer(needed, 0);
  auto* dependents = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
  if (buffer.empty() ||
      !EnumDependentServicesA(service_, SERVICE_ACTIVE, dependents, needed, &needed, &count)) {
    GetDebugLog() << "ServiceControl::stopDependents: EnumDependentServices of " << serviceName_
                  << " failed with code " << GetLastError() << std::endl;
    // Without the list the service cannot stop: its dependents still run.
    return false;
  }
  std::vector<CStdString>& stopped = DependentServices()[DependentsKey(computer_, serviceName_)];
  bool allStopped = true;
  for (DWORD i = 0; i < count && allStopped; ++i) {
    // The dependents live on the service's own computer.
    ServiceControl dependent(dependents[i].lpServiceName, computer_);
    stopped.push_back(dependents[i].lpServiceName);
    allStopped = dependent.stop(false);
  }
  if (allStopped) return true;
  startDependents();
  return false;
}

void ServiceControl::startDependents() {
  auto& all = DependentServices();
  auto it = all.find(DependentsKey(computer_, serviceName_));
  if (it == all.end()) return;
  const std::vector<CStdString> names = std::move(it->second);
  all.erase(it);
  for (const CStdString& name : names) ServiceControl(name, computer_).start();
}

bool ServiceControl::Delete(bool force) {
  if (!service_) return false;
  if (!force && isRunning()) {
    GetDebugLog() << "ServiceControl::Delete: this service is running, first we will stop it."
                  << std::endl;
    stop(false);
    if (isRunning()) {
      GetDebugLog() << "ServiceControl: not deleting service " << serviceName_
                    << " becuase it is still running." << std::endl;
      return false;
    }
  }
  if (!DeleteService(service_)) {
    GetDebugLog() << "ServiceControl::Delete: DeleteService of " << serviceName_
                  << " failed with code " << GetLastError() << std::endl;
    return false;
  }
  CloseServiceHandle(service_);
  service_ = nullptr;
  return true;
}

// The service control manager of the machine and of the computers of its network, over the
// services of the machine's database (machine/ServiceStore.h). A handle names the computer or
// the service's row; each call is a few indexed lookups.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "machine/Computers.h"
#include "machine/Database.h"
#include "machine/ObjectTable.h"
#include "machine/ServiceStore.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/SecurityLists.h"
#include "winsim/SystemFacts.h"
#include "winsim/SystemLibraries.h"
#include "winsim/Text.h"

namespace {

using winsim::Database;
using winsim::Query;
namespace services = winsim::services;

// What a handle of this service control manager stands for, copied out of the table by Lookup.
// OpenSCManagerA makes the ones with manager set, OpenServiceA and CreateServiceA the others. The
// record holds no service state, only the row id, so the calls that work on a service read its row
// again and see what other handles changed.
struct ScObject {
  bool manager = false;
  // 0 is the machine itself; OpenSCManagerA accepts only ids above 0 for other computers. A
  // service handle inherits the value from the manager handle it was opened through.
  int64_t computer = 0;
  int64_t service = 0;  // the service's row
  // The rights granted at opening, generic ones already mapped. Later calls test these bits and do
  // not ask again who the user is.
  DWORD access = 0;
};

// One table holds both kinds of handle, which is why CloseServiceHandle needs no kind and Lookup
// has to check it.
winsim::ObjectTable<ScObject>& Objects() {
  static winsim::ObjectTable<ScObject> objects(0x5C000);
  return objects;
}

Database& State() {
  return winsim::Machine::Get().State();
}

SC_HANDLE NewHandle(const ScObject& object) {
  return reinterpret_cast<SC_HANDLE>(Objects().Add(object));
}

// Fails on an unknown handle and also on one of the other kind, so a manager handle given to
// StartServiceA ends as an invalid handle. The object may already be filled in when the result is
// false; use it only on true.
bool Lookup(SC_HANDLE handle, bool manager, ScObject* object) {
  return Objects().Find(reinterpret_cast<uintptr_t>(handle), object) && object->manager == manager;
}

// Returns false so that a caller can set the error and leave in one statement; in the BOOL
// functions it converts to FALSE.
bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

// A machine that does not state the fact counts as having an administrator.
bool IsAdmin() {
  return winsim::Machine::Get().Fact<bool>("isAdmin", true);
}

// The rights a user without administrator rights may have.
constexpr DWORD kUserManagerAccess =
    SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL;
// GENERIC_READ maps to rights that all lie in this set, so a plain user may open a service for
// reading. GENERIC_EXECUTE brings SERVICE_START and SERVICE_STOP, which are not here, and is
// refused.
constexpr DWORD kUserServiceAccess = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                                     SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE |
                                     SERVICE_USER_DEFINED_CONTROL | READ_CONTROL;

// The generic rights as the service control manager maps them, for itself and for services.
constexpr winsim::security::GenericMapping kManagerMapping{
    READ_CONTROL | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
    READ_CONTROL | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
    READ_CONTROL | SC_MANAGER_CONNECT | SC_MANAGER_LOCK, SC_MANAGER_ALL_ACCESS};
constexpr winsim::security::GenericMapping kServiceMapping{
    READ_CONTROL | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
        SERVICE_ENUMERATE_DEPENDENTS,
    READ_CONTROL | SERVICE_CHANGE_CONFIG,
    READ_CONTROL | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
        SERVICE_USER_DEFINED_CONTROL,
    SERVICE_ALL_ACCESS};

// MAXIMUM_ALLOWED yields the full set of the mapping, whatever else was asked for. Otherwise just
// the generic bits are translated. The user check belongs after this step, since a generic bit
// compared with the plain user's rights would match none of them.
DWORD Granted(DWORD desired, const winsim::security::GenericMapping& mapping) {
  return (desired & MAXIMUM_ALLOWED) ? mapping.all
                                     : winsim::security::MapGenericRights(desired, mapping);
}

// The service behind a handle opened with the access needed, settled on the clock; false with
// the last error otherwise.
bool ServiceOf(SC_HANDLE handle, DWORD needed, Database& db, services::Service* service) {
  ScObject object;
  // The order decides the error: a bad handle first, then missing rights, and only then the
  // database. A handle whose row can no longer be loaded is reported as invalid too.
  if (!Lookup(handle, false, &object)) return Fail(ERROR_INVALID_HANDLE);
  // Every needed bit must be there, not just one of them.
  if ((object.access & needed) != needed) return Fail(ERROR_ACCESS_DENIED);
  if (!services::Load(db, object.service, service)) return Fail(ERROR_INVALID_HANDLE);
  return true;
}

// Builds the caller's status from a loaded service and touches no database. Clearing first leaves
// both exit codes at zero, as nothing below sets them.
void FillStatus(const services::Service& service, LPSERVICE_STATUS status) {
  std::memset(status, 0, sizeof *status);
  status->dwServiceType = static_cast<DWORD>(service.type);
  status->dwCurrentState = static_cast<DWORD>(service.state);
  // Stop is offered in the running state alone, which agrees with ControlService, where a pending
  // service cannot accept controls.
  status->dwControlsAccepted = service.state == services::kRunning ? SERVICE_ACCEPT_STOP : 0;
  status->dwCheckPoint = service.checkPoint;
  status->dwWaitHint = service.waitHint;
}

// Runs fn(db) in one write transaction; what it changed stays even when it fails (a service
// it started on the way keeps running).
template <class F>
BOOL WriteCall(const char* operation, F&& fn) {
  // The code returned by fn becomes the last error here, after the transaction. Lambdas that call
  // ServiceOf therefore return GetLastError() to carry its error through. On success the last
  // error is left as it was.
  const DWORD code = winsim::WriteCall(State(), operation, fn, true);
  return code == ERROR_SUCCESS ? TRUE : Fail(code);
}

// Starts a service and, first, what it depends on; the time at which it will be running.
DWORD StartWithDependencies(Database& db, services::Service* service, std::set<int64_t>* seen,
                            bool dependency) {
  // Walks the dependencies depth first and marks the service itself last. The dependency flag
  // changes the errors: the service the caller named gets the precise reason, one reached through
  // another gets the general dependency failure.
  if (service->markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
  if (service->startType == SERVICE_DISABLED)
    return dependency ? ERROR_SERVICE_DEPENDENCY_FAIL : ERROR_SERVICE_DISABLED;
  // A pending start counts as started, so a dependency still starting does not hold back the
  // service above it. This test comes before the one on seen, so a dependency shared by two
  // services is accepted the second time, once the first visit has set it to start pending.
  if (service->state == services::kRunning || service->state == services::kStartPending)
    return dependency ? static_cast<DWORD>(ERROR_SUCCESS)
                      : static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING);
  // Catches circles. If A needs B and B needs A, A is still stopped when B reaches it, because its
  // state is set only at the end; its id is already in the set, and the start fails instead of
  // recursing forever.
  if (!seen->insert(service->id).second) return ERROR_SERVICE_DEPENDENCY_FAIL;
  for (const std::string& name : services::Dependencies(db, service->id)) {
    if (!name.empty() && name[0] == '+') continue;  // load-order groups are not simulated
    services::Service needed;
    // Dependencies are looked up by name on the same computer as the service. A missing one has
    // its own error, but only for the service that was named by the caller: one level deeper the
    // line below turns it into a dependency failure.
    if (!services::Find(db, service->computer, name, &needed))
      return ERROR_SERVICE_DEPENDENCY_DELETED;
    if (StartWithDependencies(db, &needed, seen, true) != ERROR_SUCCESS)
      return ERROR_SERVICE_DEPENDENCY_FAIL;
  }
  // Tested after the dependencies, so a service set to fail still gets them started first, and
  // they stay started because WriteCall keeps the changes.
  if (service->startError)
    return dependency ? ERROR_SERVICE_DEPENDENCY_FAIL : static_cast<DWORD>(service->startError);
  // The start only begins here: success means start pending, and a caller has to query the status
  // to see the service running.
  services::SetState(db, service, services::kStartPending);
  return ERROR_SUCCESS;
}

}  // namespace

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName,
                                DWORD dwDesiredAccess) {
  if (winsim::TakeInjectedFailure("OpenSCManagerA")) return nullptr;
  // Windows versions outside the NT line have no service control manager, so this is refused
  // before any argument is looked at.
  if (!winsim::MachineWindows().nt) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  // A null database name means the active one, the only one accepted.
  if (lpDatabaseName && !winsim::SameNameNoCase(lpDatabaseName, SERVICES_ACTIVE_DATABASEA)) {
    SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
    return nullptr;
  }
  // Leading slashes are dropped, so "\\HOST" becomes "HOST". A null name, or one of slashes alone,
  // ends up empty and means the local machine.
  std::string name = lpMachineName ? lpMachineName : "";
  while (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
  ScObject object;
  object.manager = true;
  // The machine's own name is treated like no name: computer stays 0 and no lookup is made.
  if (!name.empty() &&
      !winsim::SameNameNoCase(winsim::Utf8FromAnsi(name), winsim::ComputerName())) {
    Database& db = State();
    object.computer = db.Read([&] { return winsim::FindComputer(db, winsim::Utf8FromAnsi(name)); });
    // An unknown computer looks like one that does not answer, so the error is that of an
    // unreachable server.
    if (object.computer <= 0) {
      SetLastError(RPC_S_SERVER_UNAVAILABLE);
      return nullptr;
    }
  }
  object.access = Granted(dwDesiredAccess, kManagerMapping);
  // Any right beyond the plain user's set refuses the whole request; the handle is not opened with
  // fewer rights. SC_MANAGER_CREATE_SERVICE lies outside the set, so holding it later proves that
  // this check was passed as administrator.
  if (!IsAdmin() && (object.access & ~static_cast<DWORD>(kUserManagerAccess))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return NewHandle(object);
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  if (winsim::TakeInjectedFailure("OpenServiceA")) return nullptr;
  ScObject manager;
  // The manager handle only has to exist and be of the right kind. None of its access bits are
  // needed to open a service.
  if (!Lookup(hSCManager, true, &manager)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!lpServiceName || !*lpServiceName) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  Database& db = State();
  services::Service service;
  // The existence check comes before the access check, so a user without rights still learns that
  // a name does not exist.
  if (!db.Read([&] {
        return services::Find(db, manager.computer, winsim::Utf8FromAnsi(lpServiceName), &service);
      })) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  ScObject object;
  object.computer = manager.computer;
  object.service = service.id;
  // Rights on the service are judged on their own; what the manager handle was opened with does
  // not limit them.
  object.access = Granted(dwDesiredAccess, kServiceMapping);
  if (!IsAdmin() && (object.access & ~static_cast<DWORD>(kUserServiceAccess))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return NewHandle(object);
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  // Takes manager and service handles alike. Only the table entry goes: the service's row and its
  // state are not touched, and other handles to it keep working.
  if (!Objects().Remove(reinterpret_cast<uintptr_t>(hSCObject))) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                                DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                                DWORD /*dwErrorControl*/, LPCSTR lpBinaryPathName,
                                LPCSTR /*lpLoadOrderGroup*/, LPDWORD lpdwTagId,
                                LPCSTR lpDependencies, LPCSTR /*lpServiceStartName*/,
                                LPCSTR /*lpPassword*/) {
  if (winsim::TakeInjectedFailure("CreateServiceA")) return nullptr;
  ScObject manager;
  if (!Lookup(hSCManager, true, &manager)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // This is the only test of the user's rights here, resting on the check OpenSCManagerA made when
  // it granted the bit.
  if (!(manager.access & SC_MANAGER_CREATE_SERVICE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::string name = winsim::Utf8FromAnsi(lpServiceName ? lpServiceName : "");
  if (name.empty() || name.size() > 256 || name.find_first_of("\\/") != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // A service runs in its own process or shares one, never both.
  if (!lpBinaryPathName || !*lpBinaryPathName || dwStartType > SERVICE_DISABLED ||
      (dwServiceType & SERVICE_WIN32) == SERVICE_WIN32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The form services::Insert takes. The display name falls back to the service name when null or
  // empty; lpServiceName cannot be null at this point, as an empty name was refused above.
  nlohmann::json description = {
      {"name", name},
      {"displayName",
       winsim::Utf8FromAnsi(lpDisplayName && *lpDisplayName ? lpDisplayName : lpServiceName)},
      {"type", dwServiceType},
      {"startType", dwStartType},
      {"binaryPath", winsim::Utf8FromAnsi(lpBinaryPathName)},
      {"dependencies", nlohmann::json::array()}};
  // The list is a run of strings closed by an empty one: "RpcSs\0Tcpip\0\0" gives two entries, and
  // a null pointer or an empty first string gives none. Names with a leading '+' are stored as
  // well; StartWithDependencies skips them.
  for (LPCSTR item = lpDependencies; item && *item; item += std::strlen(item) + 1)
    description["dependencies"].push_back(winsim::Utf8FromAnsi(item));
  int64_t id = 0;
  // The checks and the insert share one write transaction, so no other writer can take the name in
  // between.
  const BOOL made = WriteCall("CreateServiceA", [&](Database& db) -> DWORD {
    // Looks for the name in its folded form, so spellings that fold alike are the same service on
    // that computer.
    Query same(db, "SELECT id, marked_for_delete FROM services WHERE computer = ? AND folded = ?");
    same.Bind(manager.computer).Bind(winsim::FoldedText(name));
    if (same.Next()) {
      services::Service existing;
      if (services::Load(db, same.Int(0), &existing) && !existing.markedForDelete)
        return ERROR_SERVICE_EXISTS;
      // A service marked for deletion keeps its name until it has stopped. Once marked and
      // stopped, it no longer stands in the way of a new one.
      if (existing.state != services::kStopped) return ERROR_SERVICE_MARKED_FOR_DELETE;
    }
    // Display names must be unique on the computer as well. Rows marked for deletion do not count,
    // nor does a row of the same service name, which was dealt with above.
    Query display(db,
                  "SELECT 1 FROM services WHERE computer = ? AND display_name = ? AND "
                  "folded <> ? AND marked_for_delete = 0");
    display.Bind(manager.computer)
        .Bind(description["displayName"].get<std::string>())
        .Bind(winsim::FoldedText(name));
    if (display.Next()) return ERROR_DUPLICATE_SERVICE_NAME;
    std::string reason;
    if (!services::Insert(db, manager.computer, description, &reason))
      return ERROR_INVALID_PARAMETER;
    services::Service created;
    // Reads the new row back by name to get the id the handle will carry.
    services::Find(db, manager.computer, name, &created);
    id = created.id;
    return ERROR_SUCCESS;
  });
  if (!made) return nullptr;
  // The load-order group is ignored, so no tag is given out; the caller's variable is set to 0
  // rather than left as it was.
  if (lpdwTagId) *lpdwTagId = 0;
  ScObject object;
  object.computer = manager.computer;
  object.service = id;
  // No second check for a plain user is needed: only a handle with SC_MANAGER_CREATE_SERVICE gets
  // this far. The creator receives whatever rights it asks for.
  object.access = Granted(dwDesiredAccess, kServiceMapping);
  return NewHandle(object);
}

// Deleting only sets a mark. The service is not stopped by it, and handles already open can still
// query and stop it while its row exists; a second delete, a start or a new description is refused
// because of the mark.
BOOL WINAPI DeleteService(SC_HANDLE hService) {
  if (winsim::TakeInjectedFailure("DeleteService")) return FALSE;
  return WriteCall("DeleteService", [&](Database& db) -> DWORD {
    services::Service service;
    if (!ServiceOf(hService, DELETE, db, &service)) return GetLastError();
    if (service.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
    services::Settle(db, &service);
    Query mark(db, "UPDATE services SET marked_for_delete = 1 WHERE id = ?");
    mark.Bind(service.id).Run();
    return ERROR_SUCCESS;
  });
}

BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD /*dwNumServiceArgs*/,
                          LPCSTR* /*lpServiceArgVectors*/) {
  if (winsim::TakeInjectedFailure("StartServiceA")) return FALSE;
  return WriteCall("StartServiceA", [&](Database& db) -> DWORD {
    services::Service service;
    if (!ServiceOf(hService, SERVICE_START, db, &service)) return GetLastError();
    // Brings the service up to date before its state is judged, so that a transition whose time
    // has passed is not taken for one still going on.
    services::Settle(db, &service);
    std::set<int64_t> seen;
    return StartWithDependencies(db, &service, &seen, false);
  });
}

BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  if (winsim::TakeInjectedFailure("ControlService")) return FALSE;
  if (!lpServiceStatus) return Fail(ERROR_INVALID_PARAMETER);
  // Pause, continue and user-defined controls are refused before the handle is even looked at.
  if (dwControl != SERVICE_CONTROL_STOP && dwControl != SERVICE_CONTROL_INTERROGATE)
    return Fail(ERROR_INVALID_SERVICE_CONTROL);
  const DWORD needed = dwControl == SERVICE_CONTROL_STOP ? SERVICE_STOP : SERVICE_INTERROGATE;
  return WriteCall("ControlService", [&](Database& db) -> DWORD {
    services::Service service;
    if (!ServiceOf(hService, needed, db, &service)) return GetLastError();
    services::Settle(db, &service);
    // Filled before the state is judged, so a caller refused because the service is stopped or
    // pending still gets the status that explains it. Errors of the handle or its rights leave the
    // structure untouched.
    FillStatus(service, lpServiceStatus);
    if (service.state == services::kStopped) return ERROR_SERVICE_NOT_ACTIVE;
    // Covers the pending states, for interrogation as well as for stop.
    if (service.state != services::kRunning) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    if (dwControl == SERVICE_CONTROL_INTERROGATE) return ERROR_SUCCESS;
    // Anything but stopped blocks the stop, so a dependent that is still starting or stopping
    // counts. The caller has to stop the dependents first, which it can find with
    // EnumDependentServicesA.
    for (const services::Service& dependent : services::Dependents(db, service))
      if (dependent.state != services::kStopped) return ERROR_DEPENDENT_SERVICES_RUNNING;
    if (service.stopError) return static_cast<DWORD>(service.stopError);
    // The stop is only begun. The status is filled again so that the caller sees stop pending, not
    // the running state written above.
    services::SetState(db, &service, services::kStopPending);
    FillStatus(service, lpServiceStatus);
    return ERROR_SUCCESS;
  });
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  if (winsim::TakeInjectedFailure("QueryServiceStatus")) return FALSE;
  if (!lpServiceStatus) return Fail(ERROR_INVALID_PARAMETER);
  Database& db = State();
  services::Service service;
  // A plain read: nothing is settled in the database, unlike in the calls that start, stop or
  // delete. ServiceOf has set the last error when this fails.
  if (!db.Read([&] { return ServiceOf(hService, SERVICE_QUERY_STATUS, db, &service); }))
    return FALSE;
  FillStatus(service, lpServiceStatus);
  return TRUE;
}

BOOL WINAPI EnumDependentServicesA(SC_HANDLE hService, DWORD dwServiceState,
                                   LPENUM_SERVICE_STATUSA lpServices, DWORD cbBufSize,
                                   LPDWORD pcbBytesNeeded, LPDWORD lpServicesReturned) {
  if (winsim::TakeInjectedFailure("EnumDependentServicesA")) return FALSE;
  if (!pcbBytesNeeded || !lpServicesReturned) return Fail(ERROR_INVALID_PARAMETER);
  // Only the active and inactive bits, alone or together, are valid; neither of them is an error,
  // not an empty list.
  if (dwServiceState == 0 || (dwServiceState & ~static_cast<DWORD>(SERVICE_STATE_ALL)))
    return Fail(ERROR_INVALID_PARAMETER);
  Database& db = State();
  std::vector<services::Service> listed;
  // Copies the matching services out, so the sizes and the caller's buffer are worked out after
  // the read has ended.
  if (!db.Read([&] {
        services::Service service;
        if (!ServiceOf(hService, SERVICE_ENUMERATE_DEPENDENTS, db, &service)) return false;
        for (const services::Service& dependent : services::Dependents(db, service)) {
          // Every state other than stopped, pending ones included, counts as active.
          const DWORD kind =
              dependent.state == services::kStopped ? SERVICE_INACTIVE : SERVICE_ACTIVE;
          if (dwServiceState & kind) listed.push_back(dependent);
        }
        return true;
      }))
    return FALSE;
  *lpServicesReturned = 0;
  // The size is that of the whole answer: the fixed entries first, then both names of each with
  // their closing zeros. A dependent "Foo" shown as "Foo Service" adds 3 + 11 + 2 = 16 bytes of
  // text to its entry. The names are converted first, because it is their ANSI length that counts.
  DWORD needed = static_cast<DWORD>(listed.size() * sizeof(ENUM_SERVICE_STATUSA));
  std::vector<std::pair<std::string, std::string>> names;
  for (const services::Service& dependent : listed) {
    names.emplace_back(winsim::AnsiFromUtf8(dependent.name),
                       winsim::AnsiFromUtf8(dependent.displayName));
    needed += static_cast<DWORD>(names.back().first.size() + names.back().second.size() + 2);
  }
  *pcbBytesNeeded = needed;
  // With nothing to list the call succeeds even without a buffer, with both counts at 0.
  if (listed.empty()) return TRUE;
  // All or nothing: a buffer too small gets no entries and a count of 0. The needed size is
  // already stored, so the caller can allocate it and call again.
  if (!lpServices || cbBufSize < needed) return Fail(ERROR_MORE_DATA);
  // The text starts right behind the last entry. The entries point into this same buffer, so their
  // names live only as long as it does.
  char* text = reinterpret_cast<char*>(lpServices) + listed.size() * sizeof(ENUM_SERVICE_STATUSA);
  for (size_t i = 0; i < listed.size(); ++i) {
    ENUM_SERVICE_STATUSA& entry = lpServices[i];
    FillStatus(listed[i], &entry.ServiceStatus);
    for (const std::string* part : {&names[i].first, &names[i].second}) {
      std::memcpy(text, part->c_str(), part->size() + 1);
      (part == &names[i].first ? entry.lpServiceName : entry.lpDisplayName) = text;
      text += part->size() + 1;
    }
  }
  *lpServicesReturned = static_cast<DWORD>(listed.size());
  return TRUE;
}

BOOL WINAPI ChangeServiceConfig2A(SC_HANDLE hService, DWORD dwInfoLevel, LPVOID lpInfo) {
  if (winsim::TakeInjectedFailure("ChangeServiceConfig2A")) return FALSE;
  if (dwInfoLevel != SERVICE_CONFIG_DESCRIPTION) return Fail(ERROR_INVALID_LEVEL);
  if (!lpInfo) return Fail(ERROR_INVALID_ADDRESS);
  const LPSTR text = static_cast<LPSERVICE_DESCRIPTIONA>(lpInfo)->lpDescription;
  return WriteCall("ChangeServiceConfig2A", [&](Database& db) -> DWORD {
    services::Service service;
    // The handle and its rights are checked before a null text is accepted, so a bad handle fails
    // even when there is nothing to change.
    if (!ServiceOf(hService, SERVICE_CHANGE_CONFIG, db, &service)) return GetLastError();
    if (service.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
    // A null text leaves the description; an empty one removes it.
    if (!text) return ERROR_SUCCESS;
    Query update(db, "UPDATE services SET description = ? WHERE id = ?");
    if (*text)
      update.Bind(winsim::Utf8FromAnsi(text));
    else
      update.BindNull();
    update.Bind(service.id).Run();
    return ERROR_SUCCESS;
  });
}

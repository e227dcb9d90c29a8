// Ports and port monitors of the local spooler, with the configuration interface (XcvData) of
// the Standard TCP/IP Port and Local Port monitors.
#include <cstring>
#include <string>
#include <vector>

#include "machine/Database.h"
#include "machine/SpoolerStore.h"
#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"
#include "winspool/PrintServer.h"
#include "winspool/SpoolerCalls.h"

namespace {

using namespace winsim::spoolcalls;
using winsim::Database;
namespace spooler = winsim::spooler;

// What a monitor's XcvData answers in *pdwStatus for adding or deleting a port.
DWORD AddPortFor(Database& db, const spooler::Monitor& monitor, const std::string& name,
                 const json& settings) {
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  spooler::Port existing;
  // The lookup is by name alone, so a port of another monitor with the same name also blocks the
  // new one.
  if (spooler::FindPort(db, name, &existing)) return ERROR_ALREADY_EXISTS;
  std::string reason;
  const json description = {{"name", name}, {"monitor", monitor.name}, {"settings", settings}};
  // The reason text stays here; callers only learn that the description was refused, as
  // ERROR_INVALID_PARAMETER.
  return spooler::InsertPort(db, description, &reason)
             ? static_cast<DWORD>(ERROR_SUCCESS)
             : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
}

// Builds the entry for the removed list in one shape for the three ways a port can go: through
// XcvData, through DeletePortA and along with its monitor.
json PortRemoved(const spooler::Port& port) {
  return {{"call", "DeletePort"}, {"port", port.name}, {"monitor", port.monitor}};
}

DWORD DeletePortFor(Database& db, const spooler::Monitor& monitor, const std::string& name,
                    Removed& removed) {
  spooler::Port port;
  // A monitor knows only its own ports.
  if (!spooler::FindPort(db, name, &port) || !winsim::SameNameNoCase(port.monitor, monitor.name))
    return ERROR_UNKNOWN_PORT;
  // Checked before the row is removed, so no printer is left naming a port that is gone.
  if (spooler::PortInUse(db, port.name)) return ERROR_BUSY;
  spooler::RemovePort(db, port.id);
  // Built from the copy that FindPort loaded, so the name has its stored spelling and is still at
  // hand after the row is deleted.
  removed.push_back(PortRemoved(port));
  return ERROR_SUCCESS;
}

// The Standard TCP/IP Port monitor's commands.
DWORD TcpIpCommand(Database& db, const spooler::Monitor& monitor, const std::string& command,
                   const BYTE* input, DWORD size, Removed& removed) {
  if (command == "AddPort") {
    // The size is checked before the copy because the caller states it. A longer input is accepted
    // and its tail ignored.
    if (!input || size < sizeof(PORT_DATA_1)) return ERROR_INVALID_PARAMETER;
    PORT_DATA_1 data;
    // Copied into a local structure because the input is a plain byte pointer with no promise of
    // the alignment PORT_DATA_1 needs.
    std::memcpy(&data, input, sizeof data);
    // Each text field is read up to its array's length, so a field filled to the last unit without
    // a terminator does not run into the next one.
    const json settings = {
        {"protocol", data.dwProtocol},
        {"host", Utf8FromUnits(data.sztHostAddress, MAX_NETWORKNAME_LEN)},
        {"community", Utf8FromUnits(data.sztSNMPCommunity, MAX_SNMP_COMMUNITY_STR_LEN)},
        {"queue", Utf8FromUnits(data.sztQueue, MAX_QUEUENAME_LEN)},
        {"doubleSpool", data.dwDoubleSpool},
        {"portNumber", data.dwPortNumber},
        {"snmpEnabled", data.dwSNMPEnabled},
        {"snmpDeviceIndex", data.dwSNMPDevIndex}};
    return AddPortFor(db, monitor, Utf8FromUnits(data.sztPortName, MAX_PORTNAME_LEN), settings);
  }
  if (command == "DeletePort") {
    // The same rule as for AddPort, with the smaller structure this command takes.
    if (!input || size < sizeof(DELETE_PORT_DATA_1)) return ERROR_INVALID_PARAMETER;
    DELETE_PORT_DATA_1 data;
    std::memcpy(&data, input, sizeof data);
    return DeletePortFor(db, monitor, Utf8FromUnits(data.psztPortName, MAX_PORTNAME_LEN), removed);
  }
  // Any other command name, including one in different letter case, is refused through the
  // monitor's status.
  return ERROR_INVALID_PARAMETER;
}

// The Local Port monitor's commands take the port's name as UTF-16 text.
DWORD LocalCommand(Database& db, const spooler::Monitor& monitor, const std::string& command,
                   const BYTE* input, DWORD size, Removed& removed) {
  // The command is checked first, so an unknown one is refused whatever its input holds.
  if (command != "AddPort" && command != "DeletePort") return ERROR_INVALID_PARAMETER;
  if (!input || size < sizeof(char16_t)) return ERROR_INVALID_PARAMETER;
  // One unit more than the input holds, left at zero, ends the name even when the caller sent no
  // terminator. An input of 7 bytes gives 3 whole units plus that zero.
  std::vector<char16_t> units(size / sizeof(char16_t) + 1, 0);
  // Copies whole units only: of 7 bytes, 6 are taken and the odd last one is dropped.
  std::memcpy(units.data(), input, size / sizeof(char16_t) * sizeof(char16_t));
  const std::string name = Utf8FromUnits(units.data(), units.size());
  // A local port has no settings, so an empty object is stored where the TCP/IP monitor keeps its
  // host and protocol.
  return command == "AddPort" ? AddPortFor(db, monitor, name, json::object())
                              : DeletePortFor(db, monitor, name, removed);
}

}  // namespace

BOOL WINAPI EnumPortsA(LPSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned) {
  // Both counters are required even when the caller only asks for the size, since the results are
  // reported through them.
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  if (!winsim::SpoolerCallStarts("EnumPortsA", pName)) return FALSE;
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  Database& db = State();
  // The ports are copied out within one read and packed afterwards, so the list stays the same
  // while the buffer is filled.
  const std::vector<spooler::Port> ports = db.Read([&] { return spooler::Ports(db); });
  if (Level == 1)
    return Pack<PORT_INFO_1A>(ports, pPorts, cbBuf, pcbNeeded, pcReturned,
                              [](PORT_INFO_1A* record, const spooler::Port& port, Packer& packer) {
                                record->pName = packer.Text(port.name);
                              });
  return Pack<PORT_INFO_2A>(ports, pPorts, cbBuf, pcbNeeded, pcReturned,
                            [](PORT_INFO_2A* record, const spooler::Port& port, Packer& packer) {
                              // Each Text call places one string and moves the packer on, so the
                              // order of these lines is also the order of the strings in the
                              // buffer.
                              record->pPortName = packer.Text(port.name);
                              record->pMonitorName = packer.Text(port.monitor);
                              record->pDescription = packer.Text(port.description);
                              record->fPortType = static_cast<DWORD>(port.type);
                            });
}

BOOL WINAPI AddPortA(LPSTR pName, HWND /*hWnd*/, LPSTR pMonitorName) {
  if (!winsim::SpoolerCallStarts("AddPortA", pName)) return FALSE;
  // Rights are checked before the monitor is looked up, so a caller without them gets
  // ERROR_ACCESS_DENIED even for an unknown monitor name.
  if (!IsAdmin()) return Fail(ERROR_ACCESS_DENIED);
  Database& db = State();
  spooler::Monitor monitor;
  // A null monitor name becomes an empty string in Utf8 and goes through the same lookup as a
  // wrong one.
  if (!db.Read([&] { return spooler::FindMonitor(db, Utf8(pMonitorName), &monitor); }))
    return Fail(ERROR_INVALID_NAME);
  // The monitor's dialog asks the user for the port; the machine holds the answer.
  winsim::JournalAppend(
      {{"call", "AddPort"}, {"monitor", monitor.name}, {"port", monitor.dialogPort}});
  // An empty answer stands for a user who closed the dialog. The journal entry above is already
  // written by then, so a cancelled dialog is recorded too, with an empty port.
  if (monitor.dialogPort.empty()) return Fail(ERROR_CANCELLED);
  // The existence check in AddPortFor runs inside this write call, so the same dialog answer given
  // twice ends in ERROR_ALREADY_EXISTS the second time.
  return WriteCall("AddPortA", [&](Database& state) -> DWORD {
    return AddPortFor(state, monitor, monitor.dialogPort, json::object());
  });
}

BOOL WINAPI DeletePortA(LPSTR pName, HWND /*hWnd*/, LPSTR pPortName) {
  if (!winsim::SpoolerCallStarts("DeletePortA", pName)) return FALSE;
  if (!IsAdmin()) return Fail(ERROR_ACCESS_DENIED);
  return DeleteCall("DeletePortA", [&](Database& db, Removed& removed) -> DWORD {
    spooler::Port port;
    // Unlike DeletePortFor, this accepts a port of any monitor, because the caller names no
    // monitor here.
    if (!spooler::FindPort(db, Utf8(pPortName), &port)) return ERROR_UNKNOWN_PORT;
    // A port that a printer still uses stays, as it does on the XcvData route.
    if (spooler::PortInUse(db, port.name)) return ERROR_BUSY;
    spooler::RemovePort(db, port.id);
    removed.push_back(PortRemoved(port));
    return ERROR_SUCCESS;
  });
}

BOOL WINAPI EnumMonitorsA(LPSTR pName, DWORD Level, LPBYTE pMonitors, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  if (!winsim::SpoolerCallStarts("EnumMonitorsA", pName)) return FALSE;
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  Database& db = State();
  // Read as one list first, so both levels below pack from the same kind of copy as EnumPortsA.
  const std::vector<spooler::Monitor> monitors = db.Read([&] { return spooler::Monitors(db); });
  if (Level == 1)
    return Pack<MONITOR_INFO_1A>(monitors, pMonitors, cbBuf, pcbNeeded, pcReturned,
                                 [](MONITOR_INFO_1A* record, const spooler::Monitor& monitor,
                                    Packer& packer) { record->pName = packer.Text(monitor.name); });
  // Level 2 adds the environment and the DLL name to the name that level 1 gives.
  return Pack<MONITOR_INFO_2A>(
      monitors, pMonitors, cbBuf, pcbNeeded, pcReturned,
      [](MONITOR_INFO_2A* record, const spooler::Monitor& monitor, Packer& packer) {
        record->pName = packer.Text(monitor.name);
        record->pEnvironment = packer.Text(monitor.environment);
        record->pDLLName = packer.Text(monitor.dll);
      });
}

BOOL WINAPI AddMonitorA(LPSTR pName, DWORD Level, LPBYTE pMonitors) {
  if (!winsim::SpoolerCallStarts("AddMonitorA", pName)) return FALSE;
  if (!IsAdmin()) return Fail(ERROR_ACCESS_DENIED);
  if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
  const auto* info = reinterpret_cast<const MONITOR_INFO_2A*>(pMonitors);
  // The name and the DLL must both be present and not empty; the environment may be null and is
  // settled below.
  if (!info || !info->pName || !*info->pName || !info->pDLLName || !*info->pDLLName)
    return Fail(ERROR_INVALID_PARAMETER);
  const winsim::WindowsVersion windows = winsim::MachineWindows();
  // Serves as the default when the caller passes a null environment.
  std::string environment = spooler::NativeEnvironment(windows);
  // CanonicalEnvironment puts its result in environment, which must then equal the machine's own:
  // a monitor for another architecture is refused even if its name is known.
  if (info->pEnvironment &&
      (!spooler::CanonicalEnvironment(Utf8(info->pEnvironment), &environment) ||
       environment != spooler::NativeEnvironment(windows)))
    return Fail(ERROR_INVALID_ENVIRONMENT);
  char system[MAX_PATH];
  const UINT length = GetSystemDirectoryA(system, sizeof system);
  // The DLL must already lie in the system directory under the given name; this call registers it
  // and copies nothing. With a system directory of C:\WINDOWS\system32 and the DLL mon.dll, the
  // path tested is C:\WINDOWS\system32\mon.dll. A directory of that name does not count.
  const DWORD attributes =
      GetFileAttributesA((std::string(system, length) + "\\" + info->pDLLName).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Fail(ERROR_MOD_NOT_FOUND);
  return WriteCall("AddMonitorA", [&](Database& db) -> DWORD {
    spooler::Monitor existing;
    // Looked up in the same write call as the insert, so the name cannot be taken between the two
    // steps.
    if (spooler::FindMonitor(db, Utf8(info->pName), &existing))
      return ERROR_PRINT_MONITOR_ALREADY_INSTALLED;
    std::string reason;
    const json description = {
        {"name", Utf8(info->pName)}, {"environment", environment}, {"dll", Utf8(info->pDLLName)}};
    return spooler::InsertMonitor(db, description, &reason)
               ? static_cast<DWORD>(ERROR_SUCCESS)
               : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
  });
}

BOOL WINAPI DeleteMonitorA(LPSTR pName, LPSTR pEnvironment, LPSTR pMonitorName) {
  if (!winsim::SpoolerCallStarts("DeleteMonitorA", pName)) return FALSE;
  if (!IsAdmin()) return Fail(ERROR_ACCESS_DENIED);
  // The empty environment is the caller's own, as a null one is.
  std::string environment;
  // Only a name that is present and not empty is checked; an unknown one fails before the monitor
  // is looked up.
  if (pEnvironment && *pEnvironment &&
      !spooler::CanonicalEnvironment(Utf8(pEnvironment), &environment))
    return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!pMonitorName || !*pMonitorName) return Fail(ERROR_INVALID_PARAMETER);
  return DeleteCall("DeleteMonitorA", [&](Database& db, Removed& removed) -> DWORD {
    spooler::Monitor monitor;
    if (!spooler::FindMonitor(db, Utf8(pMonitorName), &monitor)) return ERROR_UNKNOWN_PRINT_MONITOR;
    // The ports are listed before the monitor is removed, because they are needed afterwards for
    // the removed list.
    const std::vector<spooler::Port> ports = spooler::PortsOfMonitor(db, monitor.name);
    // All ports are checked before anything is deleted: one port in use keeps the monitor and its
    // other ports as well.
    for (const spooler::Port& port : ports)
      if (spooler::PortInUse(db, port.name)) return ERROR_PRINT_MONITOR_IN_USE;
    spooler::RemoveMonitor(db, monitor.id);
    // Its ports go with it.
    for (const spooler::Port& port : ports) removed.push_back(PortRemoved(port));
    // The monitor's entry follows those of its ports, so the list runs from the parts to the
    // whole.
    removed.push_back({{"call", "DeleteMonitor"}, {"monitor", monitor.name}});
    return ERROR_SUCCESS;
  });
}

BOOL WINAPI XcvDataW(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                     PBYTE /*pOutputData*/, DWORD /*cbOutputData*/, PDWORD pcbOutputNeeded,
                     PDWORD pdwStatus) {
  // No server name is passed, because the handle was already tied to the local server when
  // OpenPrinterA made it.
  if (!winsim::SpoolerCallStarts("XcvDataW")) return FALSE;
  PrinterObject object;
  // Only a handle opened with an XcvMonitor or XcvPort name fits; a printer or server handle is
  // refused.
  if (!Lookup(hXcv, PrinterObject::kXcv, &object)) return Fail(ERROR_INVALID_HANDLE);
  if (!pszDataName || !pcbOutputNeeded || !pdwStatus) return Fail(ERROR_INVALID_PARAMETER);
  *pcbOutputNeeded = 0;
  std::string command;
  // Command names are plain ASCII. Other characters become '?', so such a name matches no command
  // and is answered as unknown.
  for (LPCWSTR c = pszDataName; *c; ++c) command += *c < 0x80 ? static_cast<char>(*c) : '?';
  // The right must have been asked for when the handle was opened. Its lack is an answer in
  // *pdwStatus, not a failure of the call, hence TRUE.
  if (!(object.access & SERVER_ACCESS_ADMINISTER)) {
    *pdwStatus = ERROR_ACCESS_DENIED;
    return TRUE;
  }
  // The starting value matters when the monitor is missing: the call then returns
  // ERROR_INVALID_HANDLE while status still holds ERROR_INVALID_PARAMETER, and that difference is
  // what the test after the call looks for.
  DWORD status = ERROR_INVALID_PARAMETER;
  const BOOL written = DeleteCall("XcvDataW", [&](Database& db, Removed& removed) -> DWORD {
    spooler::Monitor monitor;
    if (!spooler::FindMonitor(db, object.monitor, &monitor)) return ERROR_INVALID_HANDLE;
    // OpenPrinterA gives no handle for a monitor whose xcv is empty, so what is not "tcpip" is
    // treated as the Local Port kind.
    status = monitor.xcv == "tcpip"
                 ? TcpIpCommand(db, monitor, command, pInputData, cbInputData, removed)
                 : LocalCommand(db, monitor, command, pInputData, cbInputData, removed);
    // The call itself succeeds whatever the monitor answered; a refusal changes nothing.
    return status == ERROR_SUCCESS ? static_cast<DWORD>(ERROR_SUCCESS) : status;
  });
  // Tells a monitor's refusal from a failed call by comparing the last error with status. A port
  // in use gives ERROR_BUSY in both, so the caller gets TRUE and ERROR_BUSY in *pdwStatus. If the
  // two differ, the call itself failed and *pdwStatus is not written.
  if (!written && GetLastError() != status) return FALSE;
  *pdwStatus = status;
  return TRUE;
}

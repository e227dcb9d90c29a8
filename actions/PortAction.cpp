/*
 * Carries out the changes an installation or removal makes to printer ports and port monitors. A
 * port goes through the same steps whichever way it is handled: the spooler's list is checked for
 * it, a request is sent, and the answer is judged by whether the port ends up in the wanted state.
 * Requests to a monitor travel as raw bytes through one shared XcvData routine, so the record
 * built must match what that monitor expects. The monitor side adds or removes the monitor itself,
 * or rewrites driver records to name it. Its ownership test decides which drivers and printers are
 * touched, and uses a driver list cached for one run.
 */
#include "PortAction.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "DriverComponent.h"
#include "DriverList.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/SystemPath.h"
#include "common/system/PrinterOp.h"
#include "common/system/SpoolerControl.h"
#include "datamodel/DriversIni.h"

namespace {

// The monitor's answers that leave the port as the action wanted it.
constexpr DWORD kPortAlreadyExists = ERROR_ALREADY_EXISTS;
constexpr DWORD kPortAlreadyGone = ERROR_UNKNOWN_PORT;
// deletePortMonitor stays quiet on this code, because an absent monitor is already the result it
// wants.
constexpr DWORD kMonitorNotInstalled = 3000;
// Bounds the loop in OurEnumPorts: the fifth "buffer too small" answer in a row ends it with that
// error.
constexpr DWORD kMaxEnumCalls = 5;

// The text as UTF-16 units, cut to at most limit units.
std::vector<char16_t> Utf16Units(const CStdString& text, size_t limit) {
  std::vector<char16_t> units;
  if (text.empty()) return units;
  // The length counts the closing zero, so "LPT1" gives 5, an empty text gives 1 and a failed
  // conversion gives 0. Anything up to 1 therefore means there is nothing to copy.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 1) return units;
  std::vector<wchar_t> wide(static_cast<size_t>(length), 0);
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  // Stopping one short of the end leaves out the closing zero. For "LPT1" the buffer holds 5 units
  // and 4 are copied, or fewer if the limit is lower.
  for (size_t i = 0; i + 1 < wide.size() && units.size() < limit; ++i)
    units.push_back(static_cast<char16_t>(wide[i]));
  return units;
}

// Writes no closing zero. The target must be zeroed beforehand, and the limit must be one less
// than the array's size, so that the last unit stays zero.
void CopyUnits(char16_t* target, const CStdString& text, size_t limit) {
  const std::vector<char16_t> units = Utf16Units(text, limit);
  std::copy(units.begin(), units.end(), target);
}

// Turns a fixed-size record into the byte vector sendXcvData takes, so that both kinds of input,
// record and bare name, share one path. It suits only plain structures that hold their text inside
// them, since a pointer would be copied as a mere address.
template <typename Record>
std::vector<BYTE> RecordBytes(const Record& record) {
  std::vector<BYTE> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

std::vector<BYTE> DeletePortInput(const CStdString& port) {
  DELETE_PORT_DATA_1 data;
  // Clears the reserved fields and supplies the zero that ends the port name, which CopyUnits does
  // not write.
  std::memset(&data, 0, sizeof data);
  CopyUnits(data.psztPortName, port, MAX_PORTNAME_LEN - 1);
  data.dwVersion = 1;
  return RecordBytes(data);
}

// The Local Port monitor takes the bare name, zero-terminated.
std::vector<BYTE> LocalPortInput(const CStdString& port) {
  // The byte length serves as a limit that cuts nothing, as an ANSI text does not convert to more
  // UTF-16 units than it has bytes.
  const std::vector<char16_t> units = Utf16Units(port, port.size());
  // One unit more than the name, left zero as its terminator: "LPT1" takes 5 units, or 10 bytes.
  // The size passed on to the monitor includes it.
  std::vector<BYTE> input((units.size() + 1) * sizeof(char16_t), 0);
  std::memcpy(input.data(), units.data(), units.size() * sizeof(char16_t));
  return input;
}

using XcvDataProc = BOOL(WINAPI*)(HANDLE, LPCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);

}  // namespace

// Reads the eight positional parameters. Indexing up to 7 below relies on FitParameters having
// brought the list to that length.
PortAction::PortAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 8);
  const char* operations[] = {"Create", "Delete", "CreateWithAddPort"};
  // The position in the table becomes the operation, so the table must keep the order of the
  // Operation enum: "Delete" is found at 1, which is kDelete.
  for (int i = 0; i < 3; ++i) {
    if (parameters[0].CompareNoCase(operations[i]) == 0) {
      operation_ = i;
      break;
    }
  }
  // An unknown operation is only logged here. It stays kInvalid, and Perform then returns false
  // without touching the spooler.
  if (operation_ == kInvalid)
    GetDebugLog() << "PortAction::ctor: Invalid action type: " << parameters[0] << std::endl;
  port_ = parameters[1];
  monitor_ = parameters[2];
  extra_ = parameters[3];
  host_ = parameters[4];
  // Only a positive number sets the flag: "1" does, while "0", an empty text or a word gives
  // false.
  noAdd_ = std::atoi(parameters[5].c_str()) > 0;
  community_ = parameters[6];
  // An empty parameter keeps the default port number of the header, 9100.
  if (!parameters[7].empty())
    portNumber_ = static_cast<DWORD>(std::strtoul(parameters[7].c_str(), nullptr, 10));
}

std::unique_ptr<Action> PortAction::Make(std::vector<CStdString> parameters) {
  return std::make_unique<PortAction>(std::move(parameters));
}

bool PortAction::Perform() {
  switch (operation_) {
    case kCreate:
      return addPort();
    case kDelete:
      return xcvDeletePort(port_, monitor_);
    case kCreateWithAddPort:
      return useAddPortApi();
    default:
      return false;
  }
}

bool PortAction::equals(const Action& other) const {
  const auto* port = dynamic_cast<const PortAction*>(&other);
  return port && port_.CompareNoCase(port->port_.c_str()) == 0 &&
         extra_.CompareNoCase(port->extra_.c_str()) == 0 &&
         monitor_.CompareNoCase(port->monitor_.c_str()) == 0 &&
         host_.CompareNoCase(port->host_.c_str()) == 0 &&
         community_.CompareNoCase(port->community_.c_str()) == 0 &&
         portNumber_ == port->portNumber_ && operation_ == port->operation_;
}

// Asks again with the size the spooler reported until the records fit. The first call passes no
// buffer, and a later one can still fall short if ports were added in between. The strings the
// records point to lie in the same buffer, so the caller must keep it alive while reading them.
DWORD PortAction::OurEnumPorts(std::vector<BYTE>& buffer, DWORD& count) {
  buffer.clear();
  count = 0;
  DWORD size = 0;
  for (DWORD call = 1;; ++call) {
    if (EnumPortsA(nullptr, 2, buffer.empty() ? nullptr : buffer.data(), size, &size, &count))
      return 0;
    const DWORD error = GetLastError();
    // Emptied before the error is examined, so that both error returns below leave the caller an
    // empty buffer.
    buffer.clear();
    if (error != ERROR_INSUFFICIENT_BUFFER) {
      GetDebugLog() << "PortAction::OurEnumPorts: EnumPorts returned error code " << error
                    << std::endl;
      return error;
    }
    if (call == kMaxEnumCalls) {
      GetDebugLog() << "PortAction::OurEnumPorts: We are trying too hard, giving up." << std::endl;
      return error;
    }
    GetDebugLog() << "PortAction::OurEnumPorts: Buffer is too small - trying again... " << error
                  << std::endl;
    buffer.assign(size, 0);
  }
}

// An enumeration that fails gives an empty list, so to portExists it looks the same as a port that
// is not there.
std::vector<CStdString> PortAction::listPorts(const CStdString& filter) {
  std::vector<CStdString> names;
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (OurEnumPorts(buffer, count) != 0) return names;
  const auto* records = reinterpret_cast<const PORT_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    const CStdString description = records[i].pDescription ? records[i].pDescription : "";
    // A port without a description cannot match a named monitor, so it is listed only when there
    // is no filter.
    const bool listed = description.empty()
                            ? filter.empty()
                            : filter.empty() || description.CompareNoCase(filter.c_str()) == 0;
    if (listed && records[i].pPortName) names.push_back(records[i].pPortName);
  }
  return names;
}

bool PortAction::portExists(const CStdString& filter, const CStdString& port) {
  for (const CStdString& name : listPorts(filter))
    if (name.CompareNoCase(port.c_str()) == 0) return true;
  return false;
}

// Opens the monitor's configuration channel, sends one command and closes it again. Two results
// must be kept apart: the return value tells whether the call went through, and *status holds the
// monitor's verdict, so a caller has to check both. For example, true with ERROR_ALREADY_EXISTS in
// *status means the monitor was reached and declined.
bool PortAction::sendXcvData(const char* operation, const CStdString& port,
                             const CStdString& monitor, const wchar_t* command,
                             std::vector<BYTE>& input, bool reportOpenFailure, DWORD* status) {
  *status = 0;
  CStdString name;
  // A name of this form makes OpenPrinter open the port monitor itself instead of a printer.
  name.Format(",XcvMonitor %s", monitor.c_str());
  // Adding and deleting ports needs administrative access to the spooler, so a user without it
  // already fails at OpenPrinter.
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE handle = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(name.c_str()), &handle, &defaults)) {
    const DWORD error = GetLastError();
    GetDebugLog() << "PortAction::" << operation << ": Port " << port
                  << ": OpenPrinter returned code " << error << std::endl;
    if (reportOpenFailure) showPortError(error, port);
    return false;
  }
  bool called = false;
  // XcvDataW is looked up at run time. If the library or the export is not there, called stays
  // false and the function returns false after closing the handle.
  HMODULE library = LoadLibraryA("WINSPOOL.DRV");
  auto xcvData = library ? reinterpret_cast<XcvDataProc>(
                               reinterpret_cast<void (*)()>(GetProcAddress(library, "XcvDataW")))
                         : nullptr;
  if (xcvData) {
    DWORD needed = 0;
    called = xcvData(handle, command, input.data(), static_cast<DWORD>(input.size()), nullptr, 0,
                     &needed, status) != FALSE;
    // Failure of the call itself is shown to the user whatever reportOpenFailure says; that flag
    // covers only the open above.
    if (!called) {
      const DWORD error = GetLastError();
      GetDebugLog() << "PortAction::" << operation << ": Port " << port
                    << ": XcvData returned code " << error << std::endl;
      showPortError(error, port);
    } else if (*status != 0) {
      GetDebugLog() << "PortAction::" << operation << ": Port " << port
                    << " : XcvData succeeded, but status was " << *status << std::endl;
    }
  }
  if (library) FreeLibrary(library);
  ClosePrinter(handle);
  return called;
}

bool PortAction::addPort() {
  // The monitor's name serves as the filter on the port description, so a port of the same name
  // under another description does not count as existing here.
  if (portExists(monitor_, port_)) {
    GetDebugLog() << "PortAction::addPort: " << port_ << " already exists." << std::endl;
    return true;
  }
  std::vector<BYTE> input;
  // "Local Port" takes just a name, while any other monitor is sent the record of the standard
  // TCP/IP monitor, with host, protocol and SNMP settings.
  if (monitor_.CompareNoCase("Local Port") != 0) {
    PORT_DATA_1 data;
    // The zeros end the three texts copied in below, each of which is cut to one unit less than
    // its field.
    std::memset(&data, 0, sizeof data);
    CopyUnits(data.sztPortName, port_, MAX_PORTNAME_LEN - 1);
    data.dwVersion = 1;
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof data;
    CopyUnits(data.sztHostAddress, host_, MAX_NETWORKNAME_LEN - 1);
    // Without a community in the parameters, the usual SNMP default "public" is used.
    CopyUnits(data.sztSNMPCommunity, community_.empty() ? CStdString("public") : community_,
              MAX_SNMP_COMMUNITY_STR_LEN - 1);
    data.dwPortNumber = portNumber_;
    data.dwSNMPEnabled = 1;
    data.dwSNMPDevIndex = 1;
    input = RecordBytes(data);
  } else {
    input = LocalPortInput(port_);
  }
  DWORD status = 0;
  // A failed open or call has been reported inside sendXcvData, so returning at once avoids a
  // second message. Only a refusal in status is shown below.
  if (!sendXcvData("add()", port_, monitor_, L"AddPort", input, true, &status)) return false;
  // A port the monitor did not add is a failure, unless it exists already.
  if (status == 0 || status == kPortAlreadyExists) return true;
  showPortError(status, port_);
  return false;
}

// Deletes without first checking that the port exists, and relies on the monitor's answer for
// that. The input must have the same form addPort would choose for this monitor. An open that
// fails is logged but not shown to the user.
bool PortAction::xcvDeletePort(const CStdString& port, const CStdString& monitor) {
  std::vector<BYTE> input;
  if (monitor.CompareNoCase("Local Port") != 0)
    input = DeletePortInput(port);
  else
    input = LocalPortInput(port);
  DWORD status = 0;
  if (!sendXcvData("delete()", port, monitor, L"DeletePort", input, false, &status)) return false;
  // A port the monitor kept (a printer uses it) is a failure, unless it is gone already.
  return status == 0 || status == kPortAlreadyGone;
}

bool PortAction::useAddPortApi() {
  // The empty filter accepts the port under any monitor, unlike the check in addPort.
  if (portExists("", port_)) {
    GetDebugLog() << "PortAction::usePortApi: " << port_ << " exists." << std::endl;
    return true;
  }
  // With the no-add flag a missing port is left missing, and the action still succeeds.
  if (noAdd_) return true;
  // AddPort receives the monitor's name but not port_: the monitor asks the user for the port in
  // its own dialog.
  if (AddPortA(nullptr, nullptr, const_cast<LPSTR>(monitor_.c_str()))) {
    GetDebugLog() << "PortAction::useAddPortApi: AddPort successfully called.  (Port: " << port_
                  << ")" << std::endl;
    return true;
  }
  const DWORD error = GetLastError();
  GetDebugLog() << "PortAction::useAddPortApi: AddPort failed with code " << error << std::endl;
  // An error from AddPort does not prove the port is absent, so the list is read again, this time
  // for this monitor only, before the failure is reported.
  if (portExists(monitor_, port_)) {
    GetDebugLog() << "\tIn spite of that, " << port_ << " exists anyway!!" << std::endl;
    return true;
  }
  GetDebugLog() << "\t" << port_ << " definitely does not exist." << std::endl;
  showPortError(error, port_);
  return false;
}

void PortAction::showPortError(DWORD code, const CStdString& port) {
  // Without a host to show the message nothing happens here; the log lines are written by the
  // callers' side.
  if (!CurrentGuiTransfer) return;
  // The language text is a message, not a format: only its first "%s" takes the port name.
  CStdString message = ResolveText("%Errors.PortFailed%");
  const size_t slot = message.find("%s");
  if (slot != CStdString::npos) message.replace(slot, 2, port);
  CStdString detail;
  detail.Format("\n%s (%lu)", GetSystemErrorText(code).c_str(), static_cast<unsigned long>(code));
  CurrentGuiTransfer->showMessage(GetNlsString("ERROR_TITLE"), message + detail);
}

MonitorAction::MonitorAction(std::vector<CStdString> parameters) {
  weight_ = 5;
  parameters = FitParameters(std::move(parameters), 4);
  const char* operations[] = {"Create", "Delete", "Associate", "Disassociate"};
  // As with the ports, the table order must match the Operation enum. An unknown word leaves
  // kNone, for which Perform does nothing and returns true.
  for (int i = 0; i < 4; ++i) {
    if (parameters[0].CompareNoCase(operations[i]) == 0) {
      operation_ = i;
      break;
    }
  }
  monitor_ = parameters[1];
  // The third parameter is a list number when drivers are tied or untied, and a file name
  // otherwise. A text that is not a number gives list 0, not the default of -1.
  if (operation_ == kAssociate || operation_ == kDisassociate)
    driverList_ = std::atoi(parameters[2].c_str());
  else
    library_ = parameters[2];
  environment_ = parameters[3];
}

std::unique_ptr<Action> MonitorAction::Make(std::vector<CStdString> parameters) {
  return std::make_unique<MonitorAction>(std::move(parameters));
}

bool MonitorAction::Perform() {
  switch (operation_) {
    case kCreate: {
      if (monitorExists()) return true;
      MONITOR_INFO_2A info{const_cast<LPSTR>(monitor_.c_str()),
                           environment_.empty() ? nullptr : const_cast<LPSTR>(environment_.c_str()),
                           const_cast<LPSTR>(library_.c_str())};
      if (AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) return true;
      GetDebugLog() << "MonitorAction::Perform: Call to AddMonitor failed. Error Code: "
                    << GetLastError() << std::endl;
      return false;
    }
    case kDelete:
      // deletePortMonitor returns nothing, so a monitor that had to stay does not fail the action;
      // the log tells of calls that failed.
      deletePortMonitor(monitor_);
      return true;
    case kAssociate:
    case kDisassociate: {
      // The installation's driver list as it is now, once for this run.
      installationListRead_ = false;
      installationList_.reset();
      // The level selects the record type, DRIVER_INFO_6 or DRIVER_INFO_3, and associate must read
      // and write with the same one.
      const DWORD level = OSInfo().Is2000OrLater() ? 6 : 3;
      associate(level, operation_ == kDisassociate);
      if (operation_ == kAssociate) checkBidi();
      return true;
    }
    default:
      return true;
  }
}

bool MonitorAction::monitorExists() const {
  DWORD needed = 0;
  DWORD count = 0;
  // This call is meant to fail: with no buffer it only reports the size needed. A size of zero
  // leaves nothing to search.
  EnumMonitorsA(nullptr, 1, nullptr, 0, &needed, &count);
  if (needed == 0) {
    GetDebugLog() << "MonitorAction::MonitorExists: First call to EnumMonitors failed with code "
                  << GetLastError() << std::endl;
    return false;
  }
  std::vector<BYTE> buffer(needed, 0);
  if (!EnumMonitorsA(nullptr, 1, buffer.data(), needed, &needed, &count)) {
    GetDebugLog() << "MonitorAction::monitorExists: Call to EnumMonitors() failed. Error code: "
                  << GetLastError() << std::endl;
    return false;
  }
  const auto* records = reinterpret_cast<const MONITOR_INFO_1A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (records[i].pName && monitor_ == records[i].pName) return true;
  return false;
}

void MonitorAction::deletePortMonitor(const CStdString& monitor) {
  SpoolerControl spooler;
  // The spooler has to be running again before the lists below are read, as the enumeration and
  // delete calls are served by it. Hence the restart comes first, with two seconds between stop
  // and start.
  spooler.StopPrinting();
  Sleep(2000);
  spooler.StartPrinting();

  std::vector<BYTE> printerBuffer;
  DWORD printerCount = 0;
  // Without the printers there is no telling which ports are in use, so nothing is deleted.
  if (!PrinterOp::EnumLocalPrinters(printerBuffer, printerCount)) {
    GetDebugLog() << "MonitorAction::deletePortMonitor: EnumPrinters failed with error "
                  << GetLastError() << std::endl;
    return;
  }
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(printerBuffer.data());

  std::vector<BYTE> portBuffer;
  DWORD portCount = 0;
  if (const DWORD error = PortAction::OurEnumPorts(portBuffer, portCount)) {
    GetDebugLog() << "MonitorAction::deletePortMonitor: EnumPorts failed with error " << error
                  << std::endl;
    return;
  }
  const auto* ports = reinterpret_cast<const PORT_INFO_2A*>(portBuffer.data());
  bool failed = false;
  // Deletes free ports in list order until one is found in use or cannot be deleted. With ports A
  // (free), B (used) and C (free), A is deleted, B sets failed, C is passed over, and the monitor
  // stays.
  for (DWORD i = 0; i < portCount; ++i) {
    const CStdString description = ports[i].pDescription ? ports[i].pDescription : "";
    if (description.CompareNoCase(monitor.c_str()) != 0 || !ports[i].pPortName) continue;
    const CStdString port = ports[i].pPortName;
    bool used = false;
    for (DWORD p = 0; p < printerCount && !used; ++p)
      used = printers[p].pPortName && port == printers[p].pPortName;
    if (used) {
      failed = true;
      continue;
    }
    if (failed) continue;
    if (!DeletePortA(nullptr, nullptr, const_cast<LPSTR>(port.c_str()))) {
      GetDebugLog() << "MonitorAction::deletePortMonitor: DeletePort of port " << port
                    << " failed with error code " << GetLastError() << std::endl;
      failed = true;
      break;
    }
  }
  // The monitor is deleted only after its ports are gone, so one port left behind keeps it
  // installed.
  if (failed) return;
  // DeleteMonitor needs the environment the monitor was installed for, so it follows the system's
  // own bitness.
  const char* environment = OSInfo().Is64Bit() ? "Windows x64" : "Windows NT x86";
  if (!DeleteMonitorA(nullptr, const_cast<LPSTR>(environment),
                      const_cast<LPSTR>(monitor.c_str()))) {
    const DWORD error = GetLastError();
    if (error != kMonitorNotInstalled)
      GetDebugLog() << "MonitorAction::deletePortMonitor: DeleteMonitor of " << monitor
                    << " failed with code " << error << std::endl;
  }
}

// Rewrites the monitor name in the enumerated driver records and hands each changed record back.
// Drivers already in the wanted state are skipped, which spares them being added again.
void MonitorAction::associate(DWORD level, bool disassociate) {
  DWORD needed = 0;
  DWORD count = 0;
  EnumPrinterDriversA(nullptr, nullptr, level, nullptr, 0, &needed, &count);
  if (needed == 0) return;
  std::vector<BYTE> buffer(needed, 0);
  if (!EnumPrinterDriversA(nullptr, nullptr, level, buffer.data(), needed, &needed, &count)) {
    GetDebugLog() << "MonitorAction::associate: EnumPrinterDrivers failed with code "
                  << GetLastError() << std::endl;
    return;
  }
  // Level 6 records are longer than level 3 ones, so the step must follow the level; a wrong step
  // would read from the middle of a record.
  const size_t stride = level == 6 ? sizeof(DRIVER_INFO_6A) : sizeof(DRIVER_INFO_3A);
  for (DWORD i = 0; i < count; ++i) {
    BYTE* record = buffer.data() + i * stride;
    // DRIVER_INFO_6 begins with the same fields as DRIVER_INFO_3, so the name and monitor can be
    // read through the shorter type at either level.
    auto* driver = reinterpret_cast<DRIVER_INFO_3A*>(record);
    // The wider catalogue is consulted only when untying, so tying is limited to drivers in the
    // numbered list or the installation's file.
    if (!driver->pName || !isOwnDriver(driver->pName, driverList_, disassociate)) continue;
    const CStdString current = driver->pMonitorName ? driver->pMonitorName : "";
    const bool tied = current.CompareNoCase(monitor_.c_str()) == 0;
    if (disassociate) {
      if (!tied) continue;
      driver->pMonitorName = nullptr;
    } else {
      if (tied && !current.empty()) continue;
      // The record borrows the text of monitor_, which must stay unchanged until
      // UpdatePrinterDriver below has returned.
      driver->pMonitorName = const_cast<LPSTR>(monitor_.c_str());
    }
    DriverComponent::UpdatePrinterDriver(record, level);
  }
}

void MonitorAction::checkBidi() {
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!PrinterOp::EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, buffer, count)) {
    GetDebugLog() << "MonitorAction::checkBidi: EnumPrinters returned: " << GetLastError()
                  << std::endl;
    return;
  }
  auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    PRINTER_INFO_2A& printer = printers[i];
    // Uses the same narrower test as tying does, so the printers changed are those whose drivers
    // associate accepts.
    if (!printer.pDriverName || !isOwnDriver(printer.pDriverName, driverList_, false)) continue;
    const char* name = printer.pPrinterName ? printer.pPrinterName : "";
    // SetPrinter fails on a handle opened with ordinary access, so full access is requested. A
    // printer that refuses it is logged and the rest are still handled.
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(name), &handle, &defaults)) {
      GetDebugLog() << "MonitorAction::checkBidi: OpenPrinter of printer " << name
                    << " failed with code " << GetLastError() << std::endl;
      continue;
    }
    // Adds one bit and writes the whole level 2 record back, so the printer's other attributes
    // stay as they were read.
    printer.Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    if (!SetPrinterA(handle, 2, reinterpret_cast<LPBYTE>(&printer), 0))
      GetDebugLog() << "MonitorAction::checkBidi: SetPrinter of printer " << name
                    << " failed with code " << GetLastError() << std::endl;
    ClosePrinter(handle);
  }
}

DriversIni* MonitorAction::installationDriverList() {
  if (installationListRead_) return installationList_.get();
  // Set before the file is looked for, so a missing file is remembered too and later calls return
  // null without another look at the disk. The pointer returned belongs to installationList_ and
  // ends with the reset in Perform.
  installationListRead_ = true;
  PathObject file;
  file.SetDirectory(SystemPath(SystemPath::kSourceRoot).GetDirectory());
  file.AppendDirectory("Install");
  file.AppendDirectory("Config");
  file.SetFileName("DriverUnst.ini");
  if (FileOp::Exists(file)) installationList_ = std::make_unique<DriversIni>(file.GetFullPath());
  return installationList_.get();
}

// Tries the sources in turn, and the first that knows the driver settles it. The installation's
// file comes last and is read only if the others did not match.
bool MonitorAction::isOwnDriver(const CStdString& driver, int list, bool useCatalogue) {
  if (IsDriverListed(driver, GlobalUninstallLog(), list)) return true;
  if (useCatalogue && DriversIni::IsKnownDriver(driver, nullptr)) return true;
  DriversIni* catalogue = installationDriverList();
  if (!catalogue || !catalogue->IsKnownDriver(driver)) return false;
  const int level = catalogue->GetNWLevel(driver);
  // A level counts for the list of the same number, and level 0 also counts for list -1. So level
  // 2 matches list 2 alone, while level 0 matches 0 and -1.
  return level == list || (level == 0 && list == -1);
}

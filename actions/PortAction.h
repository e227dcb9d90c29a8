// Printer ports and port monitors of the local spooler: the "Port" and "Monitor" actions.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>

#include "Action.h"
#include "common/StdString.h"
#include "datamodel/DriversIni.h"

class PortAction : public Action {
 public:
  enum Operation { kCreate = 0, kDelete = 1, kCreateWithAddPort = 2, kInvalid = 3 };

  // operation, port, monitor, extra text, host address, no-add flag, SNMP community, port number
  explicit PortAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action& other) const override;

  // The ports as PORT_INFO_2A records in buffer; 0, or the error that ended the enumeration
  // (buffer then empty).
  static DWORD OurEnumPorts(std::vector<BYTE>& buffer, DWORD& count);
  // The names of the ports whose description equals the filter (no case); an empty filter takes
  // every port.
  static std::vector<CStdString> listPorts(const CStdString& filter);
  static bool portExists(const CStdString& filter, const CStdString& port);
  // Deletes the port through its monitor's configuration interface; a port already gone counts
  // as deleted.
  static bool xcvDeletePort(const CStdString& port, const CStdString& monitor);

  static std::unique_ptr<Action> Make(std::vector<CStdString> parameters);

 private:
  bool addPort();
  bool useAddPortApi();
  // Sends an XcvData command to the monitor's configuration interface, logging a failed call
  // (and reporting it; a failed open only when asked) and a non-zero answer. True when the call
  // went through, with the monitor's answer in *status.
  static bool sendXcvData(const char* operation, const CStdString& port, const CStdString& monitor,
                          const wchar_t* command, std::vector<BYTE>& input, bool reportOpenFailure,
                          DWORD* status);
  static void showPortError(DWORD code, const CStdString& port);

  int operation_ = kInvalid;
  CStdString port_;
  CStdString monitor_;
  CStdString extra_;
  CStdString host_;
  bool noAdd_ = false;
  CStdString community_;
  DWORD portNumber_ = 9100;
};

class MonitorAction : public Action {
 public:
  enum Operation { kNone = -1, kCreate = 0, kDelete = 1, kAssociate = 2, kDisassociate = 3 };

  // operation, monitor, library file (Create) or driver-list number, environment (Create)
  explicit MonitorAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action&) const override { return false; }

  bool monitorExists() const;
  // Removes the monitor's ports and then the monitor, unless a local printer still uses one of
  // its ports.
  static void deletePortMonitor(const CStdString& monitor);

  static std::unique_ptr<Action> Make(std::vector<CStdString> parameters);

  // Ties the suite's drivers of the current environment to the monitor (each re-added with it),
  // or unties those tied to it.
  void associate(DWORD level, bool disassociate);
  // Turns on bidirectional printing for every printer of one of the suite's drivers.
  void checkBidi();
  // Whether the driver is the suite's: in the uninstall log's driver list N, in the driver
  // catalogue (with useCatalogue), or in "DriverUnst.ini" of the installation with level N. The
  // names compare without regard to case, as Windows compares driver names.
  bool isOwnDriver(const CStdString& driver, int list, bool useCatalogue);

 private:
  // "DriverUnst.ini" of the installation, read on the first question of a run of the action and
  // asked through its index for every driver and printer after that; null when there is none.
  DriversIni* installationDriverList();

  bool installationListRead_ = false;
  std::unique_ptr<DriversIni> installationList_;
  int operation_ = kNone;
  CStdString monitor_;
  CStdString library_;
  int driverList_ = -1;
  CStdString environment_;
};

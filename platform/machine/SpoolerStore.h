// The local print spooler in the machine's database: monitors, ports, drivers, printers (with
// their ports) and jobs, each a row found through the index on its folded name; what no call
// looks up by lies in the row's JSON record. Every function runs inside Database::Read or Write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "winsim/SystemFacts.h"

namespace winsim {

class Database;

namespace spooler {

struct Monitor {
  int64_t id = 0;
  std::string name;
  std::string environment;
  std::string dll;
  std::string xcv;         // "tcpip", "local" or ""
  std::string dialogPort;  // what its AddPort dialog makes; "": cancelled
};

struct Port {
  int64_t id = 0;
  std::string name;
  std::string monitor;
  std::string description;
  int64_t type = 0;
  nlohmann::json settings;
};

struct Driver {
  int64_t id = 0;
  std::string name;
  std::string environment;
  int64_t version = 0;
  // driverPath, dataFile, configFile, helpFile (full paths), dependentFiles, monitor,
  // defaultDataType, previousNames, manufacturer, oemUrl, hardwareId, provider, driverVersion
  nlohmann::json record;
};

struct Printer {
  int64_t id = 0;
  std::string name;
  std::string share;
  std::string driver;
  int64_t attributes = 0;
  int64_t status = 0;
  std::vector<std::string> ports;
  // comment, location, sepFile, printProcessor, datatype, parameters, priority,
  // defaultPriority
  nlohmann::json record;
};

struct Job {
  int64_t id = 0;
  int64_t status = 0;
  nlohmann::json record;  // document, user, machine, datatype, priority, pages, pagesPrinted
};

// The canonical spelling of an environment ("Windows NT x86", "Windows x64", "Windows 4.0");
// false for one Windows does not know.
bool CanonicalEnvironment(const std::string& name, std::string* canonical);
// The environment of a 32-bit program on this Windows, and the one the spooler itself uses.
std::string CallerEnvironment(const WindowsVersion& windows);
std::string NativeEnvironment(const WindowsVersion& windows);
// The driver directory of an environment and its version's folder (Windows paths, UTF-8).
std::string DriverDirectory(const WindowsVersion& windows, const std::string& environment);
std::string VersionDirectory(const WindowsVersion& windows, const std::string& environment,
                             int64_t version);

bool FindMonitor(Database& db, const std::string& name, Monitor* monitor);
std::vector<Monitor> Monitors(Database& db);
bool FindPort(Database& db, const std::string& name, Port* port);
std::vector<Port> Ports(Database& db);
std::vector<Port> PortsOfMonitor(Database& db, const std::string& monitor);
// A printer uses the port.
bool PortInUse(Database& db, const std::string& port);
// Drivers of an environment (every one for ""), in the order they were added.
std::vector<Driver> Drivers(Database& db, const std::string& environment);
std::vector<Driver> DriversNamed(Database& db, const std::string& environment,
                                 const std::string& name);
bool FindPrinter(Database& db, const std::string& name, Printer* printer);
bool LoadPrinter(Database& db, int64_t id, Printer* printer);
std::vector<Printer> Printers(Database& db);
bool PrinterUsesDriver(Database& db, const std::string& driver);
std::vector<Job> Jobs(Database& db, int64_t printer);
int64_t JobCount(Database& db, int64_t printer);

// Adding from descriptions (winsim/Spooler.h); false, with the reason, for a wrong one. What
// exists under the same name is replaced.
bool InsertMonitor(Database& db, const nlohmann::json& description, std::string* reason);
bool InsertPort(Database& db, const nlohmann::json& description, std::string* reason);
bool InsertDriver(Database& db, const WindowsVersion& windows, const nlohmann::json& description,
                  std::string* reason);
bool InsertPrinter(Database& db, const nlohmann::json& description, std::string* reason);

// Writes a printer's fields and ports back.
void SavePrinter(Database& db, const Printer& printer);
void RemovePrinter(Database& db, int64_t id);
void RemoveJobs(Database& db, int64_t printer);
void RemovePort(Database& db, int64_t id);
void RemoveMonitor(Database& db, int64_t id);
void RemoveDriver(Database& db, int64_t id);

// The files a driver lists (full Windows paths).
std::vector<std::string> DriverFiles(const Driver& driver);
// Whether a driver installed lists the file (a full Windows path), without regard to case.
bool DriverFileListed(Database& db, const std::string& file);

}  // namespace spooler
}  // namespace winsim

/*
 * Stores the print spooler's monitors, ports, drivers, printers and jobs, and reads them back as
 * structs. Fields that are searched have columns of their own, many with a folded twin for lookups
 * without regard to case; the rest travels as JSON text in a record or settings column. The Insert
 * functions check a description against what is already stored, so monitors must come before the
 * ports and drivers that name them, and drivers and ports before printers. The Find and list
 * functions share column lists and row readers, which must be changed together.
 */
#include "machine/SpoolerStore.h"

#include "machine/Database.h"
#include "windows.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace winsim {
namespace spooler {
namespace {

using nlohmann::json;

// A value of the wrong type counts as missing: a numeric name reads as empty and then fails the
// checks for a name.
std::string Text(const json& description, const char* key,
                 const std::string& fallback = std::string()) {
  auto it = description.find(key);
  return it != description.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Takes JSON integers only; 1.0 or "1" gives the fallback.
int64_t Number(const json& description, const char* key, int64_t fallback) {
  auto it = description.find(key);
  return it != description.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

// Parses without exceptions: text that is broken or holds no object becomes an empty object, so
// callers can search the result without testing it first.
json Record(const std::string& text) {
  json record = json::parse(text, nullptr, false);
  return record.is_object() ? record : json::object();
}

// Bytes that are not valid UTF-8 are replaced instead of making dump throw, which matters both for
// stored records and for error messages that quote a description.
std::string Dump(const json& record) {
  return record.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The positions here and in the readers below follow the column lists defined further down; a
// column added in the middle there shifts each number after it.
void ReadMonitor(const Query& query, Monitor* monitor) {
  monitor->id = query.Int(0);
  monitor->name = query.Text(1);
  monitor->environment = query.Text(2);
  monitor->dll = query.Text(3);
  monitor->xcv = query.Text(4);
  monitor->dialogPort = query.Text(5);
}

void ReadPort(const Query& query, Port* port) {
  port->id = query.Int(0);
  port->name = query.Text(1);
  port->monitor = query.Text(2);
  port->description = query.Text(3);
  port->type = query.Int(4);
  port->settings = Record(query.Text(5));
}

void ReadDriver(const Query& query, Driver* driver) {
  driver->id = query.Int(0);
  driver->name = query.Text(1);
  driver->environment = query.Text(2);
  driver->version = query.Int(3);
  driver->record = Record(query.Text(4));
}

// Needs the database as well as the row, because the ports lie in a table of their own and are
// fetched by a second query while the first is still on its row.
void ReadPrinter(Database& db, const Query& query, Printer* printer) {
  printer->id = query.Int(0);
  printer->name = query.Text(1);
  printer->share = query.Text(2);
  printer->driver = query.Text(3);
  printer->attributes = query.Int(4);
  printer->status = query.Int(5);
  printer->record = Record(query.Text(6));
  // The struct may have been filled before; without this its old ports would stay in front of the
  // new ones.
  printer->ports.clear();
  Query ports(db, "SELECT port FROM printer_ports WHERE printer = ? ORDER BY position");
  ports.Bind(printer->id);
  while (ports.Next()) printer->ports.push_back(ports.Text(0));
}

// The rows of a query, each read by read(query, &row).
template <class Row, class Read>
std::vector<Row> AllRows(Query& query, Read read) {
  std::vector<Row> rows;
  while (query.Next()) {
    // The row is added first and filled in place, so nothing is copied after reading.
    rows.emplace_back();
    read(query, &rows.back());
  }
  return rows;
}

// Leaves *row untouched when the query finds nothing.
template <class Row, class Read>
bool FirstRow(Query& query, Read read, Row* row) {
  if (!query.Next()) return false;
  read(query, row);
  return true;
}

// Reads a printer with its ports.
auto PrinterReader(Database& db) {
  // Brings ReadPrinter into the two-argument form that AllRows and FirstRow call. It holds the
  // database by reference, so it must not outlive it.
  return [&db](const Query& query, Printer* printer) { ReadPrinter(db, query, printer); };
}

// Macros rather than constants, because the compiler joins them with the literal that follows; the
// space at the end keeps the table name apart from WHERE or ORDER.
#define MONITOR_COLUMNS "SELECT id, name, environment, dll, xcv, dialog_port FROM print_monitors "
#define PORT_COLUMNS "SELECT id, name, monitor, description, type, settings FROM print_ports "
#define DRIVER_COLUMNS "SELECT id, name, environment, version, record FROM print_drivers "
#define PRINTER_COLUMNS \
  "SELECT id, name, share_name, driver, attributes, status, record FROM printers "

}  // namespace

// Matches without regard to case but hands back the listed spelling, on which the exact
// comparisons in DriverDirectory rely. For an unknown name *canonical keeps its value.
bool CanonicalEnvironment(const std::string& name, std::string* canonical) {
  for (const char* known : {"Windows NT x86", "Windows x64", "Windows 4.0", "Windows IA64"})
    if (SameNameNoCase(name, known)) {
      *canonical = known;
      return true;
    }
  return false;
}

// Takes no account of is64: a 64-bit NT system gives "Windows NT x86" here and "Windows x64" from
// NativeEnvironment.
std::string CallerEnvironment(const WindowsVersion& windows) {
  return windows.nt ? "Windows NT x86" : "Windows 4.0";
}

std::string NativeEnvironment(const WindowsVersion& windows) {
  if (!windows.nt) return "Windows 4.0";
  return windows.is64 ? "Windows x64" : "Windows NT x86";
}

// Expects the canonical spelling; any name not compared below, "Windows NT x86" included, ends in
// w32x86. On the 9x family the environment plays no part.
std::string DriverDirectory(const WindowsVersion& windows, const std::string& environment) {
  if (!windows.nt) return windows.systemRoot + "\\SYSTEM";
  const char* folder = "w32x86";
  if (environment == "Windows x64") folder = "x64";
  if (environment == "Windows 4.0") folder = "WIN40";
  if (environment == "Windows IA64") folder = "IA64";
  return windows.systemRoot + "\\system32\\spool\\drivers\\" + folder;
}

// With the system root C:\WINDOWS, version 3 for "Windows x64" lies in
// C:\WINDOWS\system32\spool\drivers\x64\3. The 9x family has no folder per version.
std::string VersionDirectory(const WindowsVersion& windows, const std::string& environment,
                             int64_t version) {
  const std::string directory = DriverDirectory(windows, environment);
  if (!windows.nt) return directory;
  return directory + "\\" + std::to_string(version);
}

bool FindMonitor(Database& db, const std::string& name, Monitor* monitor) {
  Query query(db, MONITOR_COLUMNS "WHERE folded = ?");
  query.Bind(FoldedText(name));
  return FirstRow(query, ReadMonitor, monitor);
}

std::vector<Monitor> Monitors(Database& db) {
  Query query(db, MONITOR_COLUMNS "ORDER BY id");
  return AllRows<Monitor>(query, ReadMonitor);
}

bool FindPort(Database& db, const std::string& name, Port* port) {
  // Ports are found by name alone, so a name belongs to one port whichever monitor serves it.
  Query query(db, PORT_COLUMNS "WHERE folded = ?");
  query.Bind(FoldedText(name));
  return FirstRow(query, ReadPort, port);
}

std::vector<Port> Ports(Database& db) {
  Query query(db, PORT_COLUMNS "ORDER BY id");
  return AllRows<Port>(query, ReadPort);
}

// Relies on monitor_folded, which InsertPort fills from the monitor's own name.
std::vector<Port> PortsOfMonitor(Database& db, const std::string& monitor) {
  Query query(db, PORT_COLUMNS "WHERE monitor_folded = ? ORDER BY id");
  query.Bind(FoldedText(monitor));
  return AllRows<Port>(query, ReadPort);
}

// Asks the printers' port lists, not the table of ports: a port that exists but is assigned to no
// printer is not in use.
bool PortInUse(Database& db, const std::string& port) {
  Query query(db, "SELECT 1 FROM printer_ports WHERE folded = ? LIMIT 1");
  query.Bind(FoldedText(port));
  return query.Next();
}

// An empty environment lists the drivers of all of them. Both queries are prepared, but only the
// chosen one is run.
std::vector<Driver> Drivers(Database& db, const std::string& environment) {
  Query all(db, DRIVER_COLUMNS "ORDER BY id");
  Query one(db, DRIVER_COLUMNS "WHERE environment_folded = ? ORDER BY id");
  return AllRows<Driver>(environment.empty() ? all : one.Bind(FoldedText(environment)), ReadDriver);
}

// One name can be installed in several versions for an environment; they come in ascending order,
// so the highest is last.
std::vector<Driver> DriversNamed(Database& db, const std::string& environment,
                                 const std::string& name) {
  Query query(db, DRIVER_COLUMNS "WHERE environment_folded = ? AND folded = ? ORDER BY version");
  query.Bind(FoldedText(environment)).Bind(FoldedText(name));
  return AllRows<Driver>(query, ReadDriver);
}

bool FindPrinter(Database& db, const std::string& name, Printer* printer) {
  Query query(db, PRINTER_COLUMNS "WHERE folded = ?");
  query.Bind(FoldedText(name));
  return FirstRow(query, PrinterReader(db), printer);
}

bool LoadPrinter(Database& db, int64_t id, Printer* printer) {
  Query query(db, PRINTER_COLUMNS "WHERE id = ?");
  query.Bind(id);
  return FirstRow(query, PrinterReader(db), printer);
}

std::vector<Printer> Printers(Database& db) {
  Query query(db, PRINTER_COLUMNS "ORDER BY id");
  return AllRows<Printer>(query, PrinterReader(db));
}

// Printers refer to a driver by name alone, so the answer holds for the name in whichever
// environment or version.
bool PrinterUsesDriver(Database& db, const std::string& driver) {
  Query query(db, "SELECT 1 FROM printers WHERE driver_folded = ? LIMIT 1");
  query.Bind(FoldedText(driver));
  return query.Next();
}

// Jobs come in the order of their row ids; the status has its own column and the other details are
// in the record.
std::vector<Job> Jobs(Database& db, int64_t printer) {
  std::vector<Job> jobs;
  Query query(db, "SELECT id, status, record FROM print_jobs WHERE printer = ? ORDER BY id");
  query.Bind(printer);
  while (query.Next()) jobs.push_back(Job{query.Int(0), query.Int(1), Record(query.Text(2))});
  return jobs;
}

int64_t JobCount(Database& db, int64_t printer) {
  Query query(db, "SELECT count(*) FROM print_jobs WHERE printer = ?");
  query.Bind(printer);
  return query.Next() ? query.Int(0) : 0;
}

bool InsertMonitor(Database& db, const json& description, std::string* reason) {
  const std::string name = Text(description, "name");
  std::string environment;
  // An environment left out means "Windows NT x86", whatever system the machine runs.
  if (name.empty() ||
      !CanonicalEnvironment(Text(description, "environment", "Windows NT x86"), &environment)) {
    *reason = "a monitor needs a name and a known environment: " + Dump(description);
    return false;
  }
  const std::string xcv = Text(description, "xcv");
  if (xcv != "" && xcv != "tcpip" && xcv != "local") {
    *reason = "monitor " + name + ": \"xcv\" is \"tcpip\", \"local\" or \"\"";
    return false;
  }
  // The inner SELECT carries the id of a monitor of the same name over to the new row, so a
  // replaced monitor keeps its id and its place in the list. For a new name it yields NULL and
  // SQLite assigns an id. The folded name is ?1 and used twice, which is why it is bound first.
  Query insert(db,
               "INSERT OR REPLACE INTO print_monitors(id, name, folded, environment, dll, xcv, "
               "dialog_port) VALUES((SELECT id FROM print_monitors WHERE folded = ?1), ?2, ?1, "
               "?3, ?4, ?5, ?6)");
  insert.Bind(FoldedText(name))
      .Bind(name)
      .Bind(environment)
      .Bind(Text(description, "dll"))
      .Bind(xcv)
      .Bind(Text(description, "dialogPort"))
      .Run();
  return true;
}

bool InsertPort(Database& db, const json& description, std::string* reason) {
  const std::string name = Text(description, "name");
  Monitor monitor;
  // The monitor is looked up and not just checked: its stored spelling goes into the port's row,
  // and its name also serves as the description when none is given.
  if (name.empty() || !FindMonitor(db, Text(description, "monitor"), &monitor)) {
    *reason = "a port needs a name and an installed monitor: " + Dump(description);
    return false;
  }
  auto settings = description.find("settings");
  // As with monitors, a port of the same name is replaced under its old id.
  Query insert(db,
               "INSERT OR REPLACE INTO print_ports(id, name, folded, monitor, monitor_folded, "
               "description, type, settings) VALUES((SELECT id FROM print_ports WHERE folded = "
               "?1), ?2, ?1, ?3, ?4, ?5, ?6, ?7)");
  insert.Bind(FoldedText(name))
      .Bind(name)
      .Bind(monitor.name)
      .Bind(FoldedText(monitor.name))
      .Bind(Text(description, "description", monitor.name))
      .Bind(Number(description, "type", PORT_TYPE_WRITE | PORT_TYPE_READ))
      .Bind(
          Dump(settings != description.end() && settings->is_object() ? *settings : json::object()))
      .Run();
  return true;
}

bool InsertDriver(Database& db, const WindowsVersion& windows, const json& description,
                  std::string* reason) {
  const std::string name = Text(description, "name");
  std::string environment;
  if (name.empty() ||
      !CanonicalEnvironment(Text(description, "environment", CallerEnvironment(windows)),
                            &environment)) {
    *reason = "a driver needs a name and a known environment: " + Dump(description);
    return false;
  }
  // The version is part of a driver's identity and of its folder, so this default also decides
  // where bare file names are placed.
  const int64_t version = Number(description, "version", windows.nt ? 3 : 0);
  const std::string monitor = Text(description, "monitor");
  Monitor installed;
  // A driver may do without a monitor, but one that it names must be installed already.
  if (!monitor.empty() && !FindMonitor(db, monitor, &installed)) {
    *reason = "driver " + name + ": the monitor " + monitor + " is not installed";
    return false;
  }
  const std::string folder = VersionDirectory(windows, environment, version);
  // Puts a bare file name into the version's folder; a name with a backslash is taken as a path
  // and kept. Empty stays empty, so a missing help file does not turn into the path of the folder.
  auto place = [&](const std::string& file) {
    return file.empty() || file.find('\\') != std::string::npos ? file : folder + "\\" + file;
  };
  json record = json::object();
  for (const char* key : {"driverPath", "dataFile", "configFile", "helpFile"})
    record[key] = place(Text(description, key));
  // Set even when the description has none, so the record holds an array in either case.
  record["dependentFiles"] = json::array();
  auto dependent = description.find("dependentFiles");
  if (dependent != description.end() && dependent->is_array())
    for (const auto& file : *dependent)
      if (file.is_string() && !file.get<std::string>().empty())
        record["dependentFiles"].push_back(place(file.get<std::string>()));
  record["previousNames"] = json::array();
  auto previous = description.find("previousNames");
  if (previous != description.end() && previous->is_array())
    for (const auto& item : *previous)
      if (item.is_string()) record["previousNames"].push_back(item);
  // Keys missing from the description are stored as empty strings.
  for (const char* key :
       {"monitor", "defaultDataType", "manufacturer", "oemUrl", "hardwareId", "provider"})
    record[key] = Text(description, key);
  record["driverVersion"] = Number(description, "driverVersion", 0);
  // A driver is the same only if environment, name and version all agree; then its id is kept.
  // Another version of the name gets a row of its own. The environment appears twice, folded as ?3
  // and as spelled in ?5.
  Query insert(db,
               "INSERT OR REPLACE INTO print_drivers(id, name, folded, environment, "
               "environment_folded, version, record) VALUES((SELECT id FROM print_drivers WHERE "
               "environment_folded = ?3 AND folded = ?1 AND version = ?4), ?2, ?1, ?5, ?3, ?4, "
               "?6)");
  insert.Bind(FoldedText(name))
      .Bind(name)
      .Bind(FoldedText(environment))
      .Bind(version)
      .Bind(environment)
      .Bind(Dump(record))
      .Run();
  // The driver's files, filed so that whether another driver lists a file is one lookup.
  Driver driver;
  driver.record = record;
  // Must be read before the files are filed below, since each of those inserts changes
  // last_insert_rowid.
  Query id(db, "SELECT last_insert_rowid()");
  if (!id.Next()) return true;
  driver.id = id.Int(0);
  // A driver replaced under its name lists only its new files.
  Query forget(db, "DELETE FROM print_driver_files WHERE driver = ?");
  forget.Bind(driver.id).Run();
  // Files are taken from the record just stored, so they are filed with the full paths that place
  // gave them.
  for (const std::string& file : DriverFiles(driver)) {
    Query row(db, "INSERT INTO print_driver_files(driver, folded) VALUES(?, ?)");
    row.Bind(driver.id).Bind(FoldedText(file)).Run();
  }
  return true;
}

bool InsertPrinter(Database& db, const json& description, std::string* reason) {
  const std::string name = Text(description, "name");
  const std::string driver = Text(description, "driver");
  // Backslash, comma and exclamation mark are refused anywhere in the name, not just at its start.
  if (name.empty() || name.find_first_of("\\,!") != std::string::npos) {
    *reason = "a printer needs a name without \"\\\", \",\" or \"!\": " + Dump(description);
    return false;
  }
  // A driver of that name for any environment and in any version is enough.
  Query known(db, "SELECT 1 FROM print_drivers WHERE folded = ? LIMIT 1");
  known.Bind(FoldedText(driver));
  if (!known.Next()) {
    *reason = "printer " + name + ": the driver \"" + driver + "\" is not installed";
    return false;
  }
  Printer printer;
  const bool existed = FindPrinter(db, name, &printer);
  if (existed) RemovePrinter(db, printer.id);
  // Starts from an empty struct, so neither the id nor the ports, attributes or status of a
  // replaced printer reach the new one.
  printer = Printer();
  printer.name = name;
  printer.driver = driver;
  printer.share = Text(description, "share");
  printer.attributes = Number(description, "attributes", PRINTER_ATTRIBUTE_LOCAL);
  // A share name implies the shared bit, even when the description gives attributes without it.
  if (!printer.share.empty()) printer.attributes |= PRINTER_ATTRIBUTE_SHARED;
  auto paused = description.find("paused");
  // True becomes 1, which is PRINTER_STATUS_PAUSED; any value that is not a JSON boolean counts as
  // not paused.
  printer.status = paused != description.end() && paused->is_boolean() && paused->get<bool>();
  // The single "port" comes first, followed by the list in "ports"; SavePrinter stores this order
  // as the positions.
  if (description.contains("port")) printer.ports.push_back(Text(description, "port"));
  auto ports = description.find("ports");
  if (ports != description.end() && ports->is_array())
    for (const auto& port : *ports)
      if (port.is_string()) printer.ports.push_back(port.get<std::string>());
  for (std::string& port : printer.ports) {
    Port found;
    if (!FindPort(db, port, &found)) {
      *reason = "printer " + name + ": the port \"" + port + "\" does not exist";
      return false;
    }
    // Takes the spelling of the port's own row, so "lpt1:" in a description is kept as "LPT1:" if
    // the port is called that.
    port = found.name;
  }
  printer.record = json::object();
  for (const char* key : {"comment", "location", "sepFile", "parameters"})
    printer.record[key] = Text(description, key);
  printer.record["printProcessor"] = Text(description, "printProcessor", "WinPrint");
  printer.record["datatype"] = Text(description, "datatype", "RAW");
  printer.record["priority"] = Number(description, "priority", 1);
  printer.record["defaultPriority"] = Number(description, "defaultPriority", 0);
  printer.record["controlError"] = Number(description, "controlError", 0);
  // A row with empty fields is made first to obtain an id; SavePrinter then fills it, so that
  // columns, folded names and ports are written in one place.
  Query insert(db,
               "INSERT INTO printers(name, folded, share_name, driver, driver_folded, "
               "attributes, status, record) VALUES(?, ?, '', '', '', 0, 0, '{}')");
  insert.Bind(name).Bind(FoldedText(name)).Run();
  Query id(db, "SELECT id FROM printers WHERE folded = ?");
  id.Bind(FoldedText(name));
  if (!id.Next()) return false;
  printer.id = id.Int(0);
  SavePrinter(db, printer);
  auto jobs = description.find("jobs");
  if (jobs != description.end() && jobs->is_array())
    for (const auto& job : *jobs) {
      // Each missing detail gets a default, and a list item that is no object becomes a job made
      // of defaults alone. The status is not in the record but in its own column.
      json record = {{"document", Text(job, "document", "Document")},
                     {"user", Text(job, "user", "Anna")},
                     {"machine", Text(job, "machine")},
                     {"datatype", Text(job, "datatype", "RAW")},
                     {"priority", Number(job, "priority", 1)},
                     {"pages", Number(job, "pages", 1)},
                     {"pagesPrinted", Number(job, "pagesPrinted", 0)}};
      Query add(db, "INSERT INTO print_jobs(printer, status, record) VALUES(?, ?, ?)");
      add.Bind(printer.id).Bind(Number(job, "status", 0)).Bind(Dump(record)).Run();
    }
  return true;
}

// Finds the row by id, so a changed name renames the printer. The id must be that of an existing
// row, and the struct must be complete, because each column is overwritten.
void SavePrinter(Database& db, const Printer& printer) {
  Query update(db,
               "UPDATE printers SET name = ?, folded = ?, share_name = ?, driver = ?, "
               "driver_folded = ?, attributes = ?, status = ?, record = ? WHERE id = ?");
  update.Bind(printer.name)
      .Bind(FoldedText(printer.name))
      .Bind(printer.share)
      .Bind(printer.driver)
      .Bind(FoldedText(printer.driver))
      .Bind(printer.attributes)
      .Bind(printer.status)
      .Bind(Dump(printer.record))
      .Bind(printer.id)
      .Run();
  // The port list is replaced as a whole: ports no longer in the struct disappear, and positions
  // count from 0 again in the order of the vector, which ReadPrinter restores.
  Query forget(db, "DELETE FROM printer_ports WHERE printer = ?");
  forget.Bind(printer.id).Run();
  int position = 0;
  for (const std::string& port : printer.ports) {
    Query add(db, "INSERT INTO printer_ports(printer, position, port, folded) VALUES(?, ?, ?, ?)");
    add.Bind(printer.id).Bind(position++).Bind(port).Bind(FoldedText(port)).Run();
  }
}

void RemovePrinter(Database& db, int64_t id) {
  Query remove(db, "DELETE FROM printers WHERE id = ?");
  remove.Bind(id).Run();
}

// Empties the printer's queue and leaves the printer itself.
void RemoveJobs(Database& db, int64_t printer) {
  Query remove(db, "DELETE FROM print_jobs WHERE printer = ?");
  remove.Bind(printer).Run();
}

void RemovePort(Database& db, int64_t id) {
  Query remove(db, "DELETE FROM print_ports WHERE id = ?");
  remove.Bind(id).Run();
}

void RemoveMonitor(Database& db, int64_t id) {
  // The monitor is read before anything is deleted, because its ports refer to it by folded name
  // and not by id. An unknown id ends here with nothing changed.
  Monitor monitor;
  {
    Query query(db, MONITOR_COLUMNS "WHERE id = ?");
    query.Bind(id);
    if (!FirstRow(query, ReadMonitor, &monitor)) return;
  }
  // Its ports go with it; whether printers still use them is not asked here, which PortInUse can
  // tell beforehand.
  Query ports(db, "DELETE FROM print_ports WHERE monitor_folded = ?");
  ports.Bind(FoldedText(monitor.name)).Run();
  Query remove(db, "DELETE FROM print_monitors WHERE id = ?");
  remove.Bind(id).Run();
}

// An id stands for one version in one environment, so other rows of the same driver name stay.
void RemoveDriver(Database& db, int64_t id) {
  Query remove(db, "DELETE FROM print_drivers WHERE id = ?");
  remove.Bind(id).Run();
}

// Compares whole folded paths as InsertDriver filed them; a bare file name does not match a file
// that was placed in a version's folder.
bool DriverFileListed(Database& db, const std::string& file) {
  Query query(db, "SELECT 1 FROM print_driver_files WHERE folded = ? LIMIT 1");
  query.Bind(FoldedText(file));
  return query.Next();
}

// Gives the four named files first and then the dependent ones, in the order of the record.
std::vector<std::string> DriverFiles(const Driver& driver) {
  std::vector<std::string> files;
  for (const char* key : {"driverPath", "dataFile", "configFile", "helpFile"}) {
    auto it = driver.record.find(key);
    // Empty entries are left out, since InsertDriver stores an empty string for each of these
    // files that the description lacks.
    if (it != driver.record.end() && it->is_string() && !it->get<std::string>().empty())
      files.push_back(it->get<std::string>());
  }
  auto dependent = driver.record.find("dependentFiles");
  if (dependent != driver.record.end() && dependent->is_array())
    for (const auto& file : *dependent)
      if (file.is_string()) files.push_back(file.get<std::string>());
  return files;
}

}  // namespace spooler
}  // namespace winsim

// Making and describing machine folders: the one way tests, the demo and tools write a machine's
// database from outside a program running on it.
#include <unistd.h>

#include <filesystem>

#include "machine/Computers.h"
#include "machine/Database.h"
#include "machine/DeviceStore.h"
#include "machine/RegistryStore.h"
#include "machine/ServiceStore.h"
#include "machine/SpoolerStore.h"
#include "winsim/Spooler.h"
#include "winsim/SystemFacts.h"
#include "winsim/Machine.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace fs = std::filesystem;

namespace winsim {
namespace {

std::string DatabasePath(const std::string& folder) {
  return folder + "/" + kMachineDatabase;
}

// Runs fn in one write transaction on the machine in folder.
template <class F>
bool WriteMachine(const std::string& folder, const char* operation, std::string* error, F&& fn) {
  std::string reason;
  std::unique_ptr<Database> db = Database::Open(DatabasePath(folder), &reason);
  if (!db) {
    *error = DatabasePath(folder) + ": " + reason;
    return false;
  }
  bool done = false;
  const unsigned code = db->Write(operation, [&] { return done = fn(*db); });
  if (code != 0 && error->empty()) *error = DatabasePath(folder) + ": the write failed";
  return done && code == 0;
}

}  // namespace

bool CreateMachine(const std::string& folder, const nlohmann::json& facts, std::string* error) {
  if (!facts.is_object()) {
    *error = "the facts are not an object";
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string path = DatabasePath(folder);
  if (fs::exists(path, ec)) {
    *error = path + ": the folder holds a machine already";
    return false;
  }
  // Made aside and put in place whole: a machine is never half made.
  const std::string building = path + ".new-" + std::to_string(getpid());
  std::string reason;
  {
    std::unique_ptr<Database> db = Database::Create(building, &reason);
    const unsigned code = db ? db->Write("CreateMachine",
                                         [&] {
                                           DescribeComputer(*db, MakeComputer(*db, ""), facts);
                                           return true;
                                         })
                             : 0;
    if (!db || code != 0) {
      if (reason.empty()) reason = "the write failed";
      db.reset();
      fs::remove(building, ec);
      *error = path + ": " + reason;
      return false;
    }
  }
  fs::rename(building, path, ec);
  if (ec) {
    fs::remove(building, ec);
    *error = path + ": " + ec.message();
    return false;
  }
  return true;
}

bool SetMachineFacts(const std::string& folder, const nlohmann::json& facts, std::string* error) {
  if (!facts.is_object()) {
    *error = "the facts are not an object";
    return false;
  }
  return WriteMachine(folder, "SetMachineFacts", error, [&](Database& db) {
    DescribeComputer(db, registry::kThisComputer, facts);
    return true;
  });
}

bool ReadMachineFacts(const std::string& folder, nlohmann::json* facts) {
  std::string reason;
  std::unique_ptr<Database> db = Database::Open(DatabasePath(folder), &reason);
  return db && ReadFacts(*db, registry::kThisComputer, facts, &reason);
}

bool AddRemoteComputer(const std::string& folder, const std::string& name,
                       const nlohmann::json& facts, std::string* error) {
  if (name.empty() || name.find_first_of("\\/") != std::string::npos) {
    *error = "\"" + name + "\" is not a computer name";
    return false;
  }
  if (!facts.is_null() && !facts.is_object()) {
    *error = "the facts are not an object";
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::path(folder) / "network" / name, ec);
  // A described computer shares its system drive with its administrators ("C$").
  if (!facts.is_null()) {
    const std::string root = WindowsFromFacts(facts).systemRoot;
    if (!root.empty())
      fs::create_directories(fs::path(folder) / "network" / name / (root.substr(0, 1) + "$"), ec);
  }
  return WriteMachine(folder, "AddRemoteComputer", error, [&](Database& db) {
    const int64_t computer = MakeComputer(db, name);
    if (!facts.is_null()) DescribeComputer(db, computer, facts);
    return true;
  });
}

bool AddDevice(const std::string& folder, const nlohmann::json& device, std::string* error) {
  if (!device.is_object()) {
    *error = "the device is not an object";
    return false;
  }
  return WriteMachine(folder, "AddDevice", error,
                      [&](Database& db) { return devices::AddDescribedDevice(db, device, error); });
}

bool AddRunningProgram(const std::string& folder, const nlohmann::json& program,
                       std::string* error) {
  const std::string path = FactOf<std::string>(program, "path", std::string());
  if (path.empty()) {
    *error = "a running program needs its path";
    return false;
  }
  return WriteMachine(folder, "AddRunningProgram", error, [&](Database& db) {
    Query insert(db, "INSERT INTO processes(path, folded) VALUES(?, ?) RETURNING id");
    insert.Bind(path).Bind(FoldedText(path));
    const int64_t process = insert.Next() ? insert.Int(0) : 0;
    insert.Run();
    for (const nlohmann::json& window :
         FactOf<nlohmann::json>(program, "windows", nlohmann::json::array())) {
      Query add(db, "INSERT INTO windows(process, title, visible) VALUES(?, ?, ?)");
      add.Bind(process)
          .Bind(FactOf<std::string>(window, "title", std::string()))
          .Bind(FactOf<bool>(window, "visible", true) ? 1 : 0)
          .Run();
    }
    return process != 0;
  });
}

bool AddServices(const std::string& folder, const nlohmann::json& services, std::string* error) {
  if (!services.is_array()) {
    *error = "the services are not a list";
    return false;
  }
  return WriteMachine(folder, "AddServices", error, [&](Database& db) {
    for (const auto& service : services) {
      const std::string computerName =
          service.is_object() && service.contains("computer") && service["computer"].is_string()
              ? service["computer"].get<std::string>()
              : std::string();
      const int64_t computer = FindComputer(db, computerName);
      if (computer < 0) {
        *error = "there is no computer \"" + computerName + "\"";
        return false;
      }
      if (!services::Insert(db, computer, service, error)) return false;
    }
    return true;
  });
}

bool AddSpoolerItems(const std::string& folder, const nlohmann::json& spooler, std::string* error) {
  if (!spooler.is_object()) {
    *error = "the spooler's description is not an object";
    return false;
  }
  return WriteMachine(folder, "AddSpoolerItems", error, [&](Database& db) {
    nlohmann::json facts;
    if (!ReadFacts(db, registry::kThisComputer, &facts, error)) return false;
    const WindowsVersion windows = WindowsFromFacts(facts);
    auto each = [&](const char* kind, auto insert) {
      auto items = spooler.find(kind);
      if (items == spooler.end()) return true;
      if (!items->is_array()) {
        *error = std::string("\"") + kind + "\" is not a list";
        return false;
      }
      for (const auto& item : *items)
        if (!insert(item)) return false;
      return true;
    };
    return each("monitors",
                [&](const nlohmann::json& item) {
                  return spooler::InsertMonitor(db, item, error);
                }) &&
           each("ports",
                [&](const nlohmann::json& item) { return spooler::InsertPort(db, item, error); }) &&
           each("drivers",
                [&](const nlohmann::json& item) {
                  return spooler::InsertDriver(db, windows, item, error);
                }) &&
           each("printers", [&](const nlohmann::json& item) {
             return spooler::InsertPrinter(db, item, error);
           });
  });
}

}  // namespace winsim

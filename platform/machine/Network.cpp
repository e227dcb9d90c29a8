#include "machine/Network.h"

#include "machine/Computers.h"
#include "machine/Database.h"
#include "windows.h"
#include "winsim/Machine.h"
#include "winsim/Network.h"
#include "winsim/Text.h"

namespace winsim::network {

bool FindComputer(const std::string& nameOrAddress, Computer* computer) {
  std::string name = nameOrAddress;
  while (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
  if (name.empty()) return false;
  Database& db = Machine::Get().State();
  return db.Read([&] {
    Query query(db, "SELECT id, name FROM computers WHERE id > 0 ORDER BY id");
    while (query.Next()) {
      Computer found;
      found.id = query.Int(0);
      found.name = query.Text(1);
      std::string reason;
      if (!ReadFacts(db, found.id, &found.facts, &reason)) found.facts = nlohmann::json::object();
      if (FoldedText(found.name) == FoldedText(name) || AddressOf(found) == name) {
        *computer = std::move(found);
        return true;
      }
    }
    return false;
  });
}

std::vector<std::string> ComputerNames() {
  Database& db = Machine::Get().State();
  return db.Read([&] {
    std::vector<std::string> names;
    Query query(db, "SELECT name FROM computers WHERE id > 0 ORDER BY id");
    while (query.Next()) names.push_back(query.Text(0));
    return names;
  });
}

bool IsSwitchedOn(const Computer& computer) {
  return FactOf<bool>(computer.facts, "switchedOn", true);
}

std::string AddressOf(const Computer& computer) {
  return FactOf<std::string>(computer.facts, "ipAddress",
                             "192.168.1." + std::to_string(100 + computer.id % 150));
}

std::string LocalAddress() {
  return Machine::Get().Fact<std::string>("ipAddress", "192.168.1.10");
}

void WaitForNoAnswer() {
  Sleep(kNoAnswerMilliseconds);
}

}  // namespace winsim::network

namespace winsim {

bool ResolveComputerName(const std::string& host, std::string* name) {
  if (host.empty()) return false;
  char local[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof local;
  if (GetComputerNameA(local, &size) && FoldedText(local) == FoldedText(host)) {
    *name = local;
    return true;
  }
  // By name only: the network's address lookup is no host name.
  const std::string wanted = Utf8FromAnsi(host);
  network::Computer computer;
  if (!network::FindComputer(wanted, &computer) || FoldedText(computer.name) != FoldedText(wanted))
    return false;
  *name = AnsiFromUtf8(computer.name);
  return true;
}

}  // namespace winsim

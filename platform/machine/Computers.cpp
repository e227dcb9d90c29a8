/*
 * Keeps the computers table and the facts that belong to each row. MakeComputer or FindComputer
 * turns a name into the id that the other functions take. DescribeComputer stores each fact as
 * JSON text and passes the same facts on as registry entries, while ReadFacts parses the stored
 * text back into one object.
 */
#include "machine/Computers.h"

#include "machine/Database.h"
#include "machine/RegistryStore.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace winsim {

int64_t MakeComputer(Database& db, const std::string& name) {
  const int64_t found = FindComputer(db, name);
  if (found >= 0) return found;
  // The empty name gets id 0; for other names the CASE yields NULL, and SQLite assigns the id
  // itself. ?1 is the folded name, ?2 the name as spelled.
  Query insert(db,
               "INSERT INTO computers(id, name, folded, described) "
               "VALUES(CASE WHEN ?1 = '' THEN 0 END, ?2, ?1, 0)");
  insert.Bind(FoldedText(name)).Bind(name).Run();
  const int64_t computer = FindComputer(db, name);
  registry::MakeHive(db, computer, registry::kLocalMachine);
  registry::MakeHive(db, computer, registry::kUsers);
  return computer;
}

int64_t FindComputer(Database& db, const std::string& name) {
  Query query(db, "SELECT id FROM computers WHERE folded = ?");
  query.Bind(FoldedText(name));
  return query.Next() ? query.Int(0) : -1;
}

void DescribeComputer(Database& db, int64_t computer, const nlohmann::json& facts) {
  // Old facts go first, so a fact absent from the new object does not survive.
  Query forget(db, "DELETE FROM facts WHERE computer = ?");
  forget.Bind(computer).Run();
  for (const auto& fact : facts.items()) {
    Query insert(db, "INSERT INTO facts(computer, name, value) VALUES(?, ?, ?)");
    insert.Bind(computer)
        .Bind(fact.key())
        .Bind(fact.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        .Run();
  }
  Query described(db, "UPDATE computers SET described = 1 WHERE id = ?");
  described.Bind(computer).Run();
  registry::WriteSystemEntries(db, computer, SystemRegistryEntries(facts));
}

bool ReadFacts(Database& db, int64_t computer, nlohmann::json* facts, std::string* reason) {
  *facts = nlohmann::json::object();
  return db.Read([&] {
    Query query(db, "SELECT name, value FROM facts WHERE computer = ?");
    query.Bind(computer);
    while (query.Next()) {
      // Parsing without exceptions returns a discarded value for bad text. Facts read before it
      // stay in the result even though the call returns false.
      nlohmann::json value = nlohmann::json::parse(query.Text(1), nullptr, false);
      if (value.is_discarded()) {
        *reason = "the fact \"" + query.Text(0) + "\" is not JSON";
        return false;
      }
      (*facts)[query.Text(0)] = std::move(value);
    }
    return true;
  });
}

}  // namespace winsim

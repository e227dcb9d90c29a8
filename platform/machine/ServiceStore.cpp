/*
 * Keeps services as rows and works out on reading how far a pending start or stop has come. Load
 * copies a row into a Service and lets Advance move the copy on by the clock; the row itself
 * changes when Settle or SetState writes it. Insert builds rows from JSON descriptions, with
 * dependencies held by name in a table of their own. Dependents walks those names backwards to
 * give an order for stopping. Names are compared in their folded form throughout, so whatever
 * writes a name must write its folded twin as well.
 */
#include "machine/ServiceStore.h"

#include <algorithm>
#include <set>

#include "machine/Database.h"
#include "winsim/Clock.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace winsim {
namespace services {
namespace {

// A pending service reports progress once a second; one that hangs never does.
constexpr uint64_t kCheckPointMilliseconds = 1000;
constexpr uint32_t kHungWaitHint = 2000;

// Reads by position: the numbers must match the column order of the SELECT in Load.
void Read(const Query& query, Service* service) {
  service->id = query.Int(0);
  service->computer = query.Int(1);
  service->name = query.Text(2);
  service->displayName = query.Text(3);
  service->type = static_cast<int>(query.Int(4));
  service->startType = static_cast<int>(query.Int(5));
  service->state = static_cast<int>(query.Int(6));
  service->pendingSince = static_cast<uint64_t>(query.Int(7));
  service->startMilliseconds = query.Int(8);
  service->stopMilliseconds = query.Int(9);
  service->startError = query.Int(10);
  service->stopError = query.Int(11);
  service->markedForDelete = query.Int(12) != 0;
}

// Moves a pending state on by the clock, and fills the progress it reports.
void Advance(Service* service) {
  // Cleared first, so that a service that is not pending, or settles below, reports no progress.
  service->checkPoint = 0;
  service->waitHint = 0;
  if (service->state != kStartPending && service->state != kStopPending) return;
  const int64_t duration =
      service->state == kStartPending ? service->startMilliseconds : service->stopMilliseconds;
  const uint64_t now = ClockNow();
  // A start time later than now counts as no time passed; the unsigned difference would otherwise
  // be huge and settle the state at once.
  const uint64_t elapsed = now > service->pendingSince ? now - service->pendingSince : 0;
  // A duration of 0 settles at the first look, while a negative one never does.
  if (duration >= 0 && elapsed >= static_cast<uint64_t>(duration)) {
    service->state = service->state == kStartPending ? kRunning : kStopped;
    return;
  }
  if (duration < 0) {
    service->checkPoint = 1;
    service->waitHint = kHungWaitHint;
    return;
  }
  // With a duration of 5000 and 2500 milliseconds passed, the check point is 1 + 2 = 3 and the
  // hint stays 5000, the whole duration and not the rest of it.
  service->checkPoint = static_cast<uint32_t>(1 + elapsed / kCheckPointMilliseconds);
  service->waitHint = static_cast<uint32_t>(duration);
}

std::string Text(const nlohmann::json& description, const char* key,
                 const std::string& fallback = std::string()) {
  // A missing key, a value of another type and a description that is no object all end in the
  // fallback, since find gives end() on anything but an object.
  auto it = description.find(key);
  return it != description.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int64_t Number(const nlohmann::json& description, const char* key, int64_t fallback) {
  auto it = description.find(key);
  return it != description.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

}  // namespace

// The state in *service may be ahead of the row: a start that has run its time reads as running
// here while the table still says pending, until Settle stores it.
bool Load(Database& db, int64_t id, Service* service) {
  Query query(db,
              "SELECT id, computer, name, display_name, type, start_type, state, "
              "pending_since, start_milliseconds, stop_milliseconds, start_error, "
              "stop_error, marked_for_delete FROM services WHERE id = ?");
  query.Bind(id);
  if (!query.Next()) return false;
  Read(query, service);
  Advance(service);
  return true;
}

// Looks up only the id and leaves the rest to Load, so the test for a deleted service below sees
// the state after the clock has moved it on.
bool Find(Database& db, int64_t computer, const std::string& name, Service* service) {
  Query query(db, "SELECT id FROM services WHERE computer = ? AND folded = ?");
  query.Bind(computer).Bind(FoldedText(name));
  if (!query.Next() || !Load(db, query.Int(0), service)) return false;
  // A service marked for deletion can still be found while it runs or is pending.
  return !(service->markedForDelete && service->state == kStopped);
}

// Expects a service whose state Load or Find has moved on. An unchanged state is not written,
// because SetState would restart pendingSince and a pending service would never finish if it were
// looked at often enough.
void Settle(Database& db, Service* service) {
  Query query(db, "SELECT state FROM services WHERE id = ?");
  query.Bind(service->id);
  if (!query.Next() || query.Int(0) == service->state) return;
  SetState(db, service, service->state);
}

// Stamps the present time as the start of the state, then advances the copy. With
// startMilliseconds 0, setting kStartPending stores 2 in the row but leaves kRunning (4) in
// *service.
void SetState(Database& db, Service* service, int state) {
  service->state = state;
  service->pendingSince = ClockNow();
  Query update(db, "UPDATE services SET state = ?, pending_since = ? WHERE id = ?");
  update.Bind(state).Bind(static_cast<int64_t>(service->pendingSince)).Bind(service->id).Run();
  Advance(service);
}

bool Insert(Database& db, int64_t computer, const nlohmann::json& description,
            std::string* reason) {
  const std::string name = Text(description, "name");
  // The name was read before the check for an object, which works because Text gives an empty
  // string for anything else.
  if (!description.is_object() || name.empty() || name.find_first_of("\\/") != std::string::npos) {
    *reason = "a service needs a name without slashes: " + description.dump();
    return false;
  }
  const std::string state = Text(description, "state", "stopped");
  if (state != "running" && state != "stopped") {
    *reason = "service " + name + ": the state is \"running\" or \"stopped\"";
    return false;
  }
  // The old row goes first, so the new one starts afresh instead of inheriting a state or a
  // deletion mark.
  Query forget(db, "DELETE FROM services WHERE computer = ? AND folded = ?");
  forget.Bind(computer).Bind(FoldedText(name)).Run();
  Query insert(db,
               "INSERT INTO services(computer, name, folded, display_name, type, start_type, "
               "error_control, binary_path, description, state, pending_since, "
               "start_milliseconds, stop_milliseconds, start_error, stop_error, "
               "marked_for_delete) VALUES(?, ?, ?, ?, ?, ?, 1, ?, ?, ?, 0, ?, ?, ?, ?, 0)");
  insert.Bind(computer)
      .Bind(name)
      .Bind(FoldedText(name))
      .Bind(Text(description, "displayName", name))
      .Bind(Number(description, "type", 0x10))
      .Bind(Number(description, "startType", 3))
      .Bind(Text(description, "binaryPath"));
  // A description that is absent is stored as NULL, one that is present but no string as empty
  // text. Both branches bind one parameter, which keeps the following ones in their places.
  if (description.contains("description"))
    insert.Bind(Text(description, "description"));
  else
    insert.BindNull();
  insert.Bind(state == "running" ? kRunning : kStopped)
      .Bind(Number(description, "startMilliseconds", 0))
      .Bind(Number(description, "stopMilliseconds", 0))
      .Bind(Number(description, "startError", 0))
      .Bind(Number(description, "stopError", 0))
      .Run();
  Query id(db, "SELECT id FROM services WHERE computer = ? AND folded = ?");
  id.Bind(computer).Bind(FoldedText(name));
  if (!id.Next()) return false;
  const int64_t service = id.Int(0);
  int position = 0;
  auto dependencies = description.find("dependencies");
  if (dependencies != description.end() && dependencies->is_array())
    for (const auto& dependency : *dependencies) {
      // Skipped items use up no position: "A", 5, "B" are stored at 0 and 1. The names need not
      // belong to existing services.
      if (!dependency.is_string()) continue;
      Query add(db,
                "INSERT INTO service_dependencies(service, position, name, folded) "
                "VALUES(?, ?, ?, ?)");
      add.Bind(service)
          .Bind(position++)
          .Bind(dependency.get<std::string>())
          .Bind(FoldedText(dependency.get<std::string>()))
          .Run();
    }
  return true;
}

std::vector<std::string> Dependencies(Database& db, int64_t id) {
  std::vector<std::string> names;
  Query query(db, "SELECT name FROM service_dependencies WHERE service = ? ORDER BY position");
  query.Bind(id);
  while (query.Next()) names.push_back(query.Text(0));
  return names;
}

namespace {

// Appends a service after everything that depends on it. If B depends on A and C on B, starting
// from A visits B, then C, and appends C before B.
void CollectDependents(Database& db, const Service& service, std::set<int64_t>* seen,
                       std::vector<Service>* order) {
  std::vector<int64_t> direct;
  {
    // The ids are gathered and the query closed before the recursion, so no cursor stays open per
    // level.
    Query query(db,
                "SELECT s.id FROM service_dependencies AS d JOIN services AS s "
                "ON s.id = d.service WHERE d.folded = ? AND s.computer = ? ORDER BY s.id");
    query.Bind(FoldedText(service.name)).Bind(service.computer);
    while (query.Next()) direct.push_back(query.Int(0));
  }
  for (int64_t id : direct) {
    // Visits each service once, which ends cycles and keeps a service reached by two ways from
    // being listed twice.
    if (!seen->insert(id).second) continue;
    Service dependent;
    if (!Load(db, id, &dependent) || (dependent.markedForDelete && dependent.state == kStopped))
      continue;
    // What depends on the dependent stops before it.
    CollectDependents(db, dependent, seen, order);
    order->push_back(dependent);
  }
}

}  // namespace

std::vector<Service> Dependents(Database& db, const Service& service) {
  // The service itself counts as seen, so a cycle leading back to it does not put it in its own
  // list.
  std::set<int64_t> seen{service.id};
  std::vector<Service> order;
  CollectDependents(db, service, &seen, &order);
  return order;
}

bool SpoolerRunning(Database& db) {
  if (!MachineWindows().nt) return true;
  Service spooler;
  if (!Find(db, 0, "Spooler", &spooler)) return true;
  // A spooler that is still starting or stopping does not answer yet, or any more.
  return spooler.state == kRunning;
}

}  // namespace services
}  // namespace winsim

// The services of a machine's computers in its database (table services, with their
// dependencies in service_dependencies). A state that waits (start or stop pending) settles on
// the machine's clock when it is looked at. Every function runs inside Database::Read or Write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace winsim {

class Database;

namespace services {

// Current states, as SERVICE_STATUS gives them.
constexpr int kStopped = 1;
constexpr int kStartPending = 2;
constexpr int kStopPending = 3;
constexpr int kRunning = 4;

struct Service {
  int64_t id = 0;
  int64_t computer = 0;
  std::string name;  // UTF-8, as spelled
  std::string displayName;
  int type = 0;
  int startType = 0;
  int state = kStopped;
  uint64_t pendingSince = 0;
  int64_t startMilliseconds = 0;
  int64_t stopMilliseconds = 0;
  int64_t startError = 0;
  int64_t stopError = 0;
  bool markedForDelete = false;
  // While pending: the progress it reports.
  uint32_t checkPoint = 0;
  uint32_t waitHint = 0;
};

// The service of a computer by name (without regard to case); false when there is none, or it
// is marked for deletion and has stopped (it is gone then).
bool Find(Database& db, int64_t computer, const std::string& name, Service* service);
// The service of a row; false when the row is gone.
bool Load(Database& db, int64_t id, Service* service);
// Writes a service's settled state when it moved on since it was stored.
void Settle(Database& db, Service* service);
// Inserts a service from its description (winsim/Spooler.h); replaces one of the same name.
// False, with the reason, for a description that is wrong.
bool Insert(Database& db, int64_t computer, const nlohmann::json& description, std::string* reason);
// The names of the services that depend on it, directly or through others, the ones that must
// stop first leading.
std::vector<Service> Dependents(Database& db, const Service& service);
// The names a service depends on.
std::vector<std::string> Dependencies(Database& db, int64_t id);
void SetState(Database& db, Service* service, int state);

// Whether the local print spooler answers: on the 9x family always; on the NT family while the
// service "Spooler" runs (a machine described without one has its spooler running).
bool SpoolerRunning(Database& db);

}  // namespace services
}  // namespace winsim

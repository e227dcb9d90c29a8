#include "winsim/Failures.h"

#include "machine/Database.h"
#include "windows.h"
#include "winsim/Machine.h"

namespace winsim {

void FailNextCall(const std::string& function, unsigned errorCode) {
  Database& db = Machine::Get().State();
  db.Write("FailNextCall", [&] {
    Query query(db, "INSERT INTO failures(function, code) VALUES(?, ?)");
    query.Bind(function).Bind(errorCode).Run();
    return true;
  });
}

bool TakeFailure(const std::string& function, unsigned* errorCode) {
  Database& db = Machine::Get().State();
  // The common case (nothing queued) costs one indexed lookup, not a write.
  const char* first = "SELECT id, code FROM failures WHERE function = ? ORDER BY id LIMIT 1";
  const bool queued = db.Read([&] {
    Query query(db, first);
    query.Bind(function);
    return query.Next();
  });
  if (!queued) return false;
  bool taken = false;
  db.Write("TakeFailure", [&] {
    Query query(db, first);
    query.Bind(function);
    if (!query.Next()) return false;
    *errorCode = static_cast<unsigned>(query.Int(1));
    Query take(db, "DELETE FROM failures WHERE id = ?");
    take.Bind(query.Int(0)).Run();
    taken = true;
    return true;
  });
  return taken;
}

bool TakeInjectedFailure(const std::string& function) {
  unsigned code = 0;
  if (!TakeFailure(function, &code)) return false;
  SetLastError(code);
  return true;
}

}  // namespace winsim

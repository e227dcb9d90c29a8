#include "winsim/Network.h"

#include "machine/Database.h"
#include "windows.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace winsim {

bool ResolveComputerName(const std::string& host, std::string* name) {
  if (host.empty()) return false;
  char local[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof local;
  if (GetComputerNameA(local, &size) && FoldedText(local) == FoldedText(host)) {
    *name = local;
    return true;
  }
  Database& db = Machine::Get().State();
  std::string found;
  const bool known = db.Read([&] {
    Query query(db, "SELECT name FROM computers WHERE folded = ? AND id <> 0");
    query.Bind(FoldedText(Utf8FromAnsi(host)));
    if (!query.Next()) return false;
    found = query.Text(0);
    return true;
  });
  if (known) *name = AnsiFromUtf8(found);
  return known;
}

}  // namespace winsim

/*
 * Turns rows of the processes and windows tables into process ids and window handles, and a handle
 * back into its row. The numbers are computed from row ids, so the arithmetic in both directions
 * must change together. Text leaves the database as UTF-8 and is handed out in the program's code
 * page.
 */
#include "machine/RunningPrograms.h"

#include "machine/Database.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace winsim::programs {
namespace {

// Process ids and window handles as Windows numbers them: multiples of four.
DWORD ProcessId(int64_t row) {
  return static_cast<DWORD>(1000 + row * 4);
}

// Row 3 becomes 0x1000C; FindWindowByHandle undoes exactly this sum.
HWND WindowHandle(int64_t row) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000 + row * 4));
}

// Expects the columns id, process, title, visible in this order.
Window WindowOf(Query& query) {
  return Window{WindowHandle(query.Int(0)), ProcessId(query.Int(1)), AnsiFromUtf8(query.Text(2)),
                query.Int(3) != 0};
}

}  // namespace

std::vector<Process> ListProcesses() {
  Database& db = Machine::Get().State();
  return db.Read([&] {
    std::vector<Process> result;
    Query query(db, "SELECT id, path FROM processes ORDER BY id");
    while (query.Next())
      result.push_back(Process{ProcessId(query.Int(0)), AnsiFromUtf8(query.Text(1))});
    return result;
  });
}

std::vector<Window> ListWindows() {
  Database& db = Machine::Get().State();
  return db.Read([&] {
    std::vector<Window> result;
    Query query(db, "SELECT id, process, title, visible FROM windows ORDER BY id");
    while (query.Next()) result.push_back(WindowOf(query));
    return result;
  });
}

bool FindWindowByHandle(HWND handle, Window* window) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  // Without the lower bound the subtraction below would wrap around; 0x1000D is refused because it
  // lies between two rows.
  if (value < 0x10000 || value % 4 != 0) return false;
  Database& db = Machine::Get().State();
  return db.Read([&] {
    Query query(db, "SELECT id, process, title, visible FROM windows WHERE id = ?");
    query.Bind(static_cast<int64_t>((value - 0x10000) / 4));
    if (!query.Next()) return false;
    *window = WindowOf(query);
    return true;
  });
}

}  // namespace winsim::programs

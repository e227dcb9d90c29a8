// Messages sent to every top-level window: the setting-change broadcasts that programs send after
// changing the environment or other system settings, and the messages that programs register by
// name to talk to each other. The machine's running programs hear them; none answers.
#include "machine/Database.h"
#include "machine/RunningPrograms.h"
#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace {

// Registered messages take the numbers from here up, in the order of their first registration
// on the machine, so every process gets the same number for a name.
constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kLastRegistered = 0xFFFF;

// The name a registered message was given; empty for any other message.
std::string RegisteredName(UINT message) {
  if (message < kFirstRegistered || message > kLastRegistered) return std::string();
  winsim::Database& db = winsim::Machine::Get().State();
  return db.Read([&] {
    winsim::Query query(db, "SELECT name FROM window_messages WHERE id = ?");
    query.Bind(static_cast<int64_t>(message - kFirstRegistered));
    return query.Next() ? query.Text(0) : std::string();
  });
}

}  // namespace

UINT WINAPI RegisterWindowMessageA(LPCSTR lpString) {
  if (!lpString || !*lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string name = winsim::Utf8FromAnsi(lpString);
  winsim::Database& db = winsim::Machine::Get().State();
  int64_t id = -1;
  const unsigned failed = db.Write("RegisterWindowMessageA", [&] {
    winsim::Query known(db, "SELECT id FROM window_messages WHERE folded = ?");
    known.Bind(winsim::FoldedText(name));
    if (known.Next()) {
      id = known.Int(0);
      return false;
    }
    winsim::Query next(db, "SELECT count(*) FROM window_messages");
    id = next.Next() ? next.Int(0) : 0;
    if (id > static_cast<int64_t>(kLastRegistered - kFirstRegistered)) {
      id = -1;
      return false;
    }
    winsim::Query add(db, "INSERT INTO window_messages(id, name, folded) VALUES(?, ?, ?)");
    add.Bind(id).Bind(name).Bind(winsim::FoldedText(name)).Run();
    return true;
  });
  if (failed || id < 0) {
    SetLastError(failed ? failed : static_cast<unsigned>(ERROR_NOT_ENOUGH_MEMORY));
    return 0;
  }
  return kFirstRegistered + static_cast<UINT>(id);
}

LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, DWORD_PTR* lpdwResult) {
  if (lpdwResult) *lpdwResult = 0;
  if (hWnd != HWND_BROADCAST) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  nlohmann::json entry = {{"call", "SendMessageTimeout"},
                          {"window", "broadcast"},
                          {"message", Msg},
                          {"wParam", static_cast<uint64_t>(wParam)},
                          {"flags", fuFlags},
                          {"timeout", uTimeout}};
  // The setting change names the changed section as a text.
  if (Msg == WM_WININICHANGE && lParam)
    entry["text"] = winsim::Utf8FromAnsi(reinterpret_cast<const char*>(lParam));
  else
    entry["lParam"] = static_cast<int64_t>(lParam);
  const std::string name = RegisteredName(Msg);
  if (!name.empty()) entry["name"] = name;
  // The windows it reached: every top-level window of the machine's running programs.
  nlohmann::json reached = nlohmann::json::array();
  for (const winsim::programs::Window& window : winsim::programs::ListWindows())
    reached.push_back(winsim::Utf8FromAnsi(window.title));
  entry["reached"] = reached;
  winsim::JournalAppend(entry);
  return 1;
}

#include "MachineSnapshot.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "DemoRun.h"
#include "MachineDatabase.h"

namespace winsim::testing {

namespace {

namespace fs = std::filesystem;

const char* const kItemQueries[] = {
    "WITH RECURSIVE k(id, path) AS (SELECT id, name FROM registry_keys WHERE parent IS NULL "
    "UNION ALL SELECT r.id, k.path || '\\' || r.name FROM registry_keys r JOIN k ON r.parent = "
    "k.id) SELECT 'key ' || path FROM k UNION ALL SELECT 'value ' || k.path || ',' || v.name "
    "FROM registry_values v JOIN k ON v.key = k.id",
    "SELECT 'printer ' || name FROM printers",
    "SELECT 'driver ' || name FROM print_drivers",
    "SELECT 'port ' || name FROM print_ports",
    "SELECT 'monitor ' || name FROM print_monitors",
    // A stopped service marked for deletion counts as gone.
    "SELECT 'service ' || name FROM services WHERE marked_for_delete = 0 OR state <> 1",
    "SELECT 'device ' || instance || "
    "(CASE present WHEN 1 THEN '' ELSE ' (absent)' END) "
    "FROM devices",
};

}  // namespace

std::set<std::string> MachineSnapshot(const std::string& root) {
  std::set<std::string> items;
  const fs::path drive = fs::path(root) / "drive_c";
  for (auto entry = fs::recursive_directory_iterator(drive);
       entry != fs::recursive_directory_iterator(); ++entry) {
    // A link is named where it leads; one that leads nowhere (a loop) where it lies.
    std::error_code unreachable;
    fs::path relative = fs::relative(entry->path(), drive, unreachable);
    if (unreachable) relative = entry->path().lexically_relative(drive);
    std::string path = "C:\\" + relative.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    items.insert((entry->is_directory(unreachable) ? "folder " : "file ") + path);
  }
  for (const char* query : kItemQueries)
    for (std::string line : SplitLines(SqlOnMachine(root, query))) items.insert(line);
  return items;
}

MachineChange ChangeOf(const std::string& root, const std::function<void()>& change) {
  const std::set<std::string> before = MachineSnapshot(root);
  change();
  MachineChange made;
  made.after = MachineSnapshot(root);
  made.gone = Minus(before, made.after);
  made.added = Minus(made.after, before);
  return made;
}

std::vector<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::vector<std::string> rest;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
  return rest;
}

std::vector<std::string> PendingRebootOperations() {
  std::vector<std::string> pending;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return pending;
  std::vector<char> data(65536);
  DWORD size = static_cast<DWORD>(data.size() - 2);
  if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS) {
    // Pairs of NUL-ended texts; an empty source ends the list.
    for (const char* text = data.data(); *text && text < data.data() + size;) {
      std::string pair = text;
      text += pair.size() + 1;
      if (*text) pair += std::string(" -> ") + text;
      text += std::strlen(text) + 1;
      pending.push_back(pair);
    }
  }
  RegCloseKey(key);
  return pending;
}

}  // namespace winsim::testing

/*
 * Keeps the registry as database rows: a key row points to its parent, a hive is a key row without
 * one, and value rows belong to a key. Lookups compare an upper-case copy of the name, so case
 * does not matter, while the name column holds the spelling given at creation. Functions that look
 * for a key return its id, or 0 for none, and the path functions accept a 0 start, so calls can be
 * chained. KeyPaths remembers ids by path and checks them against the database before use.
 * WriteSystemEntries brings the stated system entries into these tables and records them for the
 * next comparison.
 */
#include "machine/RegistryStore.h"

#include <cstring>

#include "machine/Database.h"
#include "windows.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace winsim::registry {
namespace {

// A member of a system entry (as SystemRegistryEntries makes them), or the fallback.
template <class T>
T Member(const nlohmann::json& entry, const char* name, T fallback) {
  // Only a missing member gives the fallback; one of an unfitting JSON type makes get throw.
  const auto it = entry.find(name);
  return it == entry.end() ? fallback : it->get<T>();
}

// The bytes a system entry states: a text with its NUL, or a number.
std::string EntryBytes(const nlohmann::json& entry) {
  // A "dword" member wins over "text"; an entry with neither gives a single NUL, the empty text.
  if (entry.contains("dword")) {
    const DWORD number = Member<DWORD>(entry, "dword", 0);
    return std::string(reinterpret_cast<const char*>(&number), sizeof number);
  }
  return AnsiFromUtf8(Member<std::string>(entry, "text", "")) + '\0';
}

// A system entry as its row holds it.
struct SystemEntry {
  std::string hive;
  std::string key;
  // False for an entry that states just a key. An empty name with hasValue set is the key's
  // default value, so the two must be kept apart.
  bool hasValue = false;
  std::string name;
  int64_t type = 0;
  std::string bytes;

  // Compares exactly, so even a change of case in a key or name counts as a difference and makes
  // WriteSystemEntries write again.
  bool operator==(const SystemEntry& other) const {
    return hive == other.hive && key == other.key && hasValue == other.hasValue &&
           name == other.name && type == other.type && bytes == other.bytes;
  }
};

std::vector<SystemEntry> EntriesOf(const nlohmann::json& entries) {
  std::vector<SystemEntry> result;
  for (const nlohmann::json& entry : entries) {
    SystemEntry row;
    row.hive = Member<std::string>(entry, "hive", kLocalMachine);
    row.key = Member<std::string>(entry, "key", "");
    row.hasValue = entry.contains("name");
    if (row.hasValue) {
      row.name = Member<std::string>(entry, "name", "");
      row.type = Member<int64_t>(entry, "type", 0);
      row.bytes = EntryBytes(entry);
    }
    result.push_back(std::move(row));
  }
  return result;
}

// Reads back what WriteSystemEntries recorded. The order by position matters, because the lists
// are compared item by item.
std::vector<SystemEntry> StoredEntries(Database& db, int64_t computer) {
  std::vector<SystemEntry> result;
  Query query(db,
              "SELECT hive, key, name, type, data FROM registry_system WHERE computer = ? "
              "ORDER BY position");
  query.Bind(computer);
  while (query.Next()) {
    SystemEntry row;
    row.hive = query.Text(0);
    row.key = query.Text(1);
    // A NULL name marks an entry that states just a key, unlike an empty one.
    row.hasValue = !query.IsNull(2);
    row.name = query.Text(2);
    row.type = query.Int(3);
    row.bytes = query.Blob(4);
    result.push_back(std::move(row));
  }
  return result;
}

// Whether a query about one key finds a row.
bool Finds(Database& db, const char* sql, int64_t key) {
  Query query(db, sql);
  query.Bind(key);
  return query.Next();
}

}  // namespace

// Turns a root key's name, in any case, into a hive and the path inside it, so that aliases share
// the rows of the keys they stand for. An unknown name returns false and leaves *place alone.
bool PredefinedPlace(const std::string& rootName, Place* place) {
  const std::string name = UpperText(rootName);
  if (name == kLocalMachine) {
    *place = Place{kLocalMachine, {}};
  } else if (name == kUsers) {
    *place = Place{kUsers, {}};
  } else if (name == "HKEY_CURRENT_USER") {
    *place = Place{kUsers, {kUserSid}};
  } else if (name == "HKEY_CLASSES_ROOT") {
    *place = Place{kLocalMachine, {"SOFTWARE", "Classes"}};
  } else if (name == "HKEY_CURRENT_CONFIG") {
    *place = Place{kLocalMachine, {"SYSTEM", "CurrentControlSet", "Hardware Profiles", "Current"}};
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    // Empty parts are left out, so "\A\\B\" gives A and B, and an empty path gives no names.
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

int64_t HiveKey(Database& db, int64_t computer, const std::string& hive) {
  Query query(db,
              "SELECT id FROM registry_keys WHERE parent IS NULL AND upper = ? AND computer = ?");
  query.Bind(UpperText(hive)).Bind(computer);
  return query.Next() ? query.Int(0) : 0;
}

int64_t MakeHive(Database& db, int64_t computer, const std::string& hive) {
  if (const int64_t key = HiveKey(db, computer, hive)) return key;
  Query insert(db,
               "INSERT INTO registry_keys(computer, parent, name, upper) VALUES(?, NULL, ?, ?)");
  insert.Bind(computer).Bind(hive).Bind(UpperText(hive)).Run();
  // The id is read back with the same lookup that found no hive before.
  return HiveKey(db, computer, hive);
}

int64_t SubKey(Database& db, int64_t parent, const std::string& name) {
  Query query(db, "SELECT id FROM registry_keys WHERE parent = ? AND upper = ?");
  query.Bind(parent).Bind(UpperText(name));
  return query.Next() ? query.Int(0) : 0;
}

int64_t FindPath(Database& db, int64_t key, const std::vector<std::string>& names) {
  // With no names to follow, the start key itself is checked, so the id of a deleted key gives 0
  // here too.
  if (names.empty()) return key && KeyExists(db, key) ? key : 0;
  for (const std::string& name : names) {
    if (!key) break;
    key = SubKey(db, key, name);
  }
  return key;
}

// Walks down from key and makes what is missing on the way. The acl goes only to the keys made
// here; those already there keep theirs.
int64_t MakePath(Database& db, int64_t key, const std::vector<std::string>& names,
                 const std::string& acl, bool* createdAny) {
  *createdAny = false;
  for (const std::string& name : names) {
    if (!key) break;
    if (const int64_t child = SubKey(db, key, name)) {
      key = child;
      continue;
    }
    // A subkey belongs to its parent's computer.
    Query insert(db,
                 "INSERT INTO registry_keys(computer, parent, name, upper, acl) "
                 "SELECT computer, id, ?, ?, ? FROM registry_keys WHERE id = ?");
    insert.Bind(name).Bind(UpperText(name));
    // An empty acl is stored as NULL. The binds must follow the order of the question marks: name,
    // upper, acl, parent id.
    if (acl.empty())
      insert.BindNull();
    else
      insert.Bind(acl);
    insert.Bind(key).Run();
    key = SubKey(db, key, name);
    *createdAny = true;
  }
  return key;
}

bool KeyExists(Database& db, int64_t key) {
  return Finds(db, "SELECT 1 FROM registry_keys WHERE id = ?", key);
}

// Returns false and leaves *row untouched when the key is gone.
bool ReadKeyRow(Database& db, int64_t key, KeyRow* row) {
  Query query(db, "SELECT parent IS NULL, subkeys FROM registry_keys WHERE id = ?");
  query.Bind(key);
  if (!query.Next()) return false;
  row->hive = query.Int(0) != 0;
  row->subKeys = query.Int(1);
  return true;
}

// ---- KeyPaths

namespace {
// Enough for the keys a run works on at a time; past it the paths are forgotten and found again.
constexpr size_t kKeptPaths = 8192;
}  // namespace

int64_t KeyPaths::Find(Database& db, int64_t computer, const std::string& hive,
                       const std::vector<std::string>& names) {
  // The hive's path starts with the computer's number, as in "3:HKEY_LOCAL_MACHINE\SOFTWARE", and
  // the other Find starts with "#" and a key id, so the two kinds cannot collide in one map.
  return Walk(db, std::to_string(computer) + ":" + UpperText(hive), 0, computer, hive, names);
}

int64_t KeyPaths::Find(Database& db, int64_t key, const std::vector<std::string>& names) {
  if (names.empty()) return key && KeyExists(db, key) ? key : 0;
  return Walk(db, "#" + std::to_string(key), key, 0, std::string(), names);
}

// Looks for the longest beginning of the path with a remembered id and asks the database only for
// the rest. With A\B remembered, finding A\B\C takes one check that B still exists and one SubKey
// call for C. A startKey of 0 means that the walk starts at the hive.
int64_t KeyPaths::Walk(Database& db, std::string path, int64_t startKey, int64_t computer,
                       const std::string& hive, const std::vector<std::string>& names) {
  // ends[i]: where the path of the first i names ends.
  std::vector<size_t> ends;
  ends.reserve(names.size() + 1);
  ends.push_back(path.size());
  for (const std::string& name : names) {
    path += '\\';
    path += UpperText(name);
    ends.push_back(path.size());
  }
  int64_t key = 0;
  size_t from = 0;
  // Tries the full path first and the bare start last; the decrement inside the test lets i reach
  // 0 without wrapping in the body.
  for (size_t i = names.size() + 1; i-- > 0 && !key;) {
    const std::string beginning = path.substr(0, ends[i]);
    const int64_t kept = Kept(beginning);
    if (!kept) continue;
    // DeleteKey does not tell KeyPaths, so a remembered id may belong to a row that is gone. Such
    // an entry is forgotten and a shorter beginning tried.
    if (KeyExists(db, kept)) {
      key = kept;
      from = i;
    } else {
      Forget(beginning);
    }
  }
  if (!key) {
    key = startKey ? startKey : HiveKey(db, computer, hive);
    if (!key) return 0;
    // Only a hive's id is worth remembering here, as a startKey is already known to the caller.
    if (!startKey) Keep(path.substr(0, ends[0]), key);
  }
  for (size_t i = from; i < names.size(); ++i) {
    key = SubKey(db, key, names[i]);
    // A missing key is not remembered, so one made later is found by the next walk.
    if (!key) return 0;
    Keep(path.substr(0, ends[i + 1]), key);
  }
  return key;
}

int64_t KeyPaths::Kept(const std::string& path) {
  // The lock covers just the map access; Walk runs its queries without it, so two threads may look
  // up the same path and store it twice.
  std::lock_guard<std::mutex> guard(mutex_);
  const auto found = keys_.find(path);
  return found == keys_.end() ? 0 : found->second;
}

void KeyPaths::Keep(const std::string& path, int64_t key) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The whole map is emptied at the limit, which costs later walks some queries but loses no data.
  if (keys_.size() >= kKeptPaths) keys_.clear();
  keys_[path] = key;
}

void KeyPaths::Forget(const std::string& path) {
  std::lock_guard<std::mutex> guard(mutex_);
  keys_.erase(path);
}

void DeleteKey(Database& db, int64_t key) {
  // Values and subkeys go with it (ON DELETE CASCADE).
  Query query(db, "DELETE FROM registry_keys WHERE id = ?");
  query.Bind(key).Run();
}

bool FindValue(Database& db, int64_t key, const std::string& name, Value* value) {
  Query query(db, "SELECT name, type, data FROM registry_values WHERE key = ? AND upper = ?");
  query.Bind(key).Bind(UpperText(name));
  if (!query.Next()) return false;
  value->name = query.Text(0);
  value->type = static_cast<unsigned>(query.Int(1));
  value->bytes = query.Blob(2);
  return true;
}

// Tries an update first and inserts only if no row matched. An existing value thus keeps its
// ordinal and the spelling of its name.
void SetValue(Database& db, int64_t key, const std::string& name, unsigned type,
              const std::string& bytes) {
  Query update(db, "UPDATE registry_values SET type = ?, data = ? WHERE key = ? AND upper = ?");
  update.Bind(type).BindBlob(bytes).Bind(key).Bind(UpperText(name)).Run();
  // changes() reports on the latest completed write of the connection, so no other write may come
  // between the update and this query.
  Query changed(db, "SELECT changes()");
  if (changed.Next() && changed.Int(0) > 0) return;
  // A new value gets the key's highest ordinal plus one: after 0, 1 and 4 comes 5, and the first
  // value gets 0. The key is used twice, hence the numbered parameters.
  Query insert(db,
               "INSERT INTO registry_values(key, ordinal, name, upper, type, data) "
               "VALUES(?1, coalesce((SELECT ordinal + 1 FROM registry_values WHERE key = ?1 "
               "ORDER BY ordinal DESC LIMIT 1), 0), ?2, ?3, ?4, ?5)");
  insert.Bind(key).Bind(name).Bind(UpperText(name)).Bind(type).BindBlob(bytes).Run();
}

// Returns whether there was a value to delete.
bool EraseValue(Database& db, int64_t key, const std::string& name) {
  Query erase(db, "DELETE FROM registry_values WHERE key = ? AND upper = ?");
  erase.Bind(key).Bind(UpperText(name)).Run();
  Query changed(db, "SELECT changes()");
  return changed.Next() && changed.Int(0) > 0;
}

void WriteSystemEntries(Database& db, int64_t computer, const nlohmann::json& entries) {
  const std::vector<SystemEntry> wanted = EntriesOf(entries);
  const std::vector<SystemEntry> previous = StoredEntries(db, computer);
  // With the same entries as last time nothing is written, so values changed in the registry since
  // then stay as they are.
  if (wanted == previous) return;
  // Values the former facts stated and the present ones do not (a 9x version on NT ...).
  for (const SystemEntry& old : previous) {
    if (!old.hasValue) continue;
    bool kept = false;
    // Key and name are compared without case, as the lookups do. If X and Y were recorded and only
    // x is wanted now, Y is erased and X is overwritten below.
    for (const SystemEntry& entry : wanted)
      kept = kept || (entry.hasValue && entry.hive == old.hive &&
                      UpperText(entry.key) == UpperText(old.key) &&
                      UpperText(entry.name) == UpperText(old.name));
    if (kept) continue;
    // Only the value goes; its key stays. A key that has since been deleted leaves nothing to
    // erase.
    const int64_t key = FindPath(db, HiveKey(db, computer, old.hive), SplitKeyPath(old.key));
    if (key) EraseValue(db, key, old.name);
  }
  Query forget(db, "DELETE FROM registry_system WHERE computer = ?");
  forget.Bind(computer).Run();
  int64_t position = 0;
  for (const SystemEntry& entry : wanted) {
    bool created = false;
    const int64_t key =
        MakePath(db, MakeHive(db, computer, entry.hive), SplitKeyPath(entry.key), "", &created);
    // Replaces whatever data the value holds by now, while values that no entry names are left
    // alone.
    if (entry.hasValue && key) SetValue(db, key, entry.name, entry.type, entry.bytes);
    Query remember(db,
                   "INSERT INTO registry_system(computer, position, hive, key, name, type, data) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?)");
    // Positions count up from 0 in the order of the entries, which lets StoredEntries return the
    // same sequence.
    remember.Bind(computer).Bind(position++).Bind(entry.hive).Bind(entry.key);
    if (entry.hasValue)
      remember.Bind(entry.name).Bind(entry.type).BindBlob(entry.bytes);
    else
      remember.BindNull().BindNull().BindNull();
    remember.Run();
  }
}

}  // namespace winsim::registry

// The registry of the machine and of its simulated remote computers, kept in the machine's
// database (machine/RegistryStore.h): a handle names a key's row, so every call is a few indexed
// lookups, and a write is one transaction that other processes see at once.
//
// HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes, HKEY_CURRENT_USER is HKU\<the user's SID> and
// HKEY_CURRENT_CONFIG is HKLM\SYSTEM\CurrentControlSet\Hardware Profiles\Current. The values that
// state a computer's facts are written when its facts are (see SystemFacts.h).
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/Computers.h"
#include "machine/Database.h"
#include "machine/Network.h"
#include "ktmw32/Transactions.h"
#include "machine/RegistryStore.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/SecurityLists.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace {

using nlohmann::json;
using winsim::Database;
using winsim::Query;
namespace registry = winsim::registry;

// Where an open handle points.
struct KeyRef {
  int64_t key = 0;  // the key's row; 0 when the place of a predefined key is missing
  REGSAM access = 0;
};

// Where the last enumeration through a handle stopped, so that asking for the next index costs
// one lookup instead of a walk from the first entry. Valid while nothing changed (stamp).
struct Cursor {
  int64_t key = 0;
  DWORD index = 0;
  std::string name;     // subkeys: the upper-cased name at index
  int64_t ordinal = 0;  // values: the ordinal at index
  uint64_t stamp = 0;
  bool valid = false;
};

// An enumeration's queries: ?1 is the key; ?2 the cursor's position or the index.
struct Listing {
  const char* fromCursor;  // the entries at and after the cursor's position, in order
  const char* nth;         // the entry at an index
  int position;            // the column that holds an entry's position
  bool byName;             // subkeys go by name, values by ordinal
};

const Listing kSubKeys = {
    "SELECT name, upper FROM registry_keys WHERE parent = ?1 AND upper >= ?2 ORDER BY upper "
    "LIMIT 2",
    "SELECT name, upper FROM registry_keys WHERE parent = ?1 ORDER BY upper LIMIT 1 OFFSET ?2", 1,
    true};
const Listing kValues = {
    "SELECT name, type, data, ordinal FROM registry_values WHERE key = ?1 AND ordinal >= ?2 "
    "ORDER BY ordinal LIMIT 2",
    "SELECT name, type, data, ordinal FROM registry_values WHERE key = ?1 ORDER BY ordinal "
    "LIMIT 1 OFFSET ?2",
    3, false};

// What RegQueryInfoKeyA reads of a key in one query (?1 the key; ?2 whether the longest subkey
// name is asked): the number of subkeys, that longest name, and of the values nothing, their
// number, or their number and longest name and data. A missing key gives no row, or one whose
// number of subkeys is NULL.
#define KEY_INFO(VALUES, FROM)                                                              \
  "SELECT k.subkeys, CASE WHEN ?2 THEN (SELECT max(length(name)) FROM registry_keys WHERE " \
  "parent = ?1) END, " VALUES " FROM registry_keys AS k " FROM " WHERE k.id = ?1"
const char* const kKeyInfo[] = {
    KEY_INFO("0, 0, 0", ""),
    KEY_INFO("count(v.key), 0, 0", "LEFT JOIN registry_values AS v ON v.key = k.id"),
    KEY_INFO("count(v.key), max(length(v.name)), max(length(v.data))",
             "LEFT JOIN registry_values AS v ON v.key = k.id")};
#undef KEY_INFO

Database& State() {
  return winsim::Machine::Get().State();
}

// Splits a subkey path into its names (UTF-8, as spelled); false for a path that starts with
// a backslash.
bool SplitPath(const char* subKey, std::vector<std::string>* names) {
  names->clear();
  if (!subKey) return true;
  if (*subKey == '\\') return false;
  std::string path(subKey);
  // ASCII, which most paths are, reads the same in UTF-8.
  if (std::any_of(path.begin(), path.end(), [](char c) { return (c & 0x80) != 0; }))
    path = winsim::Utf8FromAnsi(path);
  *names = registry::SplitKeyPath(path);
  return true;
}

// ---- handles

std::mutex g_handlesMutex;
std::map<uintptr_t, KeyRef> g_handles;
std::map<uintptr_t, Cursor> g_keyCursors;
std::map<uintptr_t, Cursor> g_valueCursors;
uintptr_t g_nextHandle = 0x1000;

HKEY NewHandle(const KeyRef& ref) {
  std::lock_guard<std::mutex> guard(g_handlesMutex);
  const uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  g_handles[value] = ref;
  return reinterpret_cast<HKEY>(value);
}

bool IsPredefined(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
         key == HKEY_USERS || key == HKEY_PERFORMANCE_DATA || key == HKEY_CURRENT_CONFIG;
}

const char* PredefinedName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (key == HKEY_USERS) return "HKEY_USERS";
  if (key == HKEY_CURRENT_CONFIG) return "HKEY_CURRENT_CONFIG";
  return "HKEY_LOCAL_MACHINE";
}

// ---- resolving handles

// The paths of keys found on the machine as it is open now (a Reset opens it anew). Asked before
// a transaction begins: asking the machine takes its lock, which must never wait on the
// database's.
registry::KeyPaths& Paths() {
  static std::mutex lock;
  static uint64_t opening = 0;
  static std::unique_ptr<registry::KeyPaths> paths;
  const uint64_t now = winsim::Machine::Get().Opening();
  std::lock_guard<std::mutex> guard(lock);
  if (!paths || opening != now) {
    paths = std::make_unique<registry::KeyPaths>();
    opening = now;
  }
  return *paths;
}

// Where a handle points before any lookup: a predefined key's place in its hive, or the key of
// an open handle.
struct Origin {
  bool predefined = false;
  registry::Place place;
  KeyRef ref;
};

LONG OriginOf(HKEY key, Origin* origin) {
  if (key == HKEY_PERFORMANCE_DATA) return ERROR_INVALID_HANDLE;
  if (IsPredefined(key)) {
    origin->predefined = true;
    registry::PredefinedPlace(PredefinedName(key), &origin->place);
    origin->ref.access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  std::lock_guard<std::mutex> guard(g_handlesMutex);
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
  if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
  origin->ref = it->second;
  return ERROR_SUCCESS;
}

// The key at names below an origin; 0 when one is missing.
int64_t FindFrom(Database& db, registry::KeyPaths& paths, const Origin& origin,
                 const std::vector<std::string>& names) {
  if (!origin.predefined) return paths.Find(db, origin.ref.key, names);
  std::vector<std::string> path = origin.place.path;
  path.insert(path.end(), names.begin(), names.end());
  return paths.Find(db, registry::kThisComputer, origin.place.hive, path);
}

LONG Resolve(Database& db, registry::KeyPaths& paths, HKEY key, KeyRef* ref) {
  Origin origin;
  const LONG code = OriginOf(key, &origin);
  if (code != ERROR_SUCCESS) return code;
  *ref = origin.ref;
  if (origin.predefined) ref->key = db.Read([&] { return FindFrom(db, paths, origin, {}); });
  return ERROR_SUCCESS;
}

// The key a handle stands for, when the handle was opened with the access needed.
LONG ResolveAllowed(Database& db, registry::KeyPaths& paths, HKEY key, REGSAM needed, KeyRef* ref) {
  const LONG code = Resolve(db, paths, key, ref);
  if (code != ERROR_SUCCESS) return code;
  return (ref->access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Runs fn(db, key) in one read transaction on the key of a handle opened with the access needed;
// the handle's error otherwise.
template <class F>
LONG ReadKey(HKEY hKey, REGSAM needed, F&& fn) {
  Database& db = State();
  registry::KeyPaths& paths = Paths();
  return db.Read([&]() -> LONG {
    KeyRef ref;
    const LONG result = ResolveAllowed(db, paths, hKey, needed, &ref);
    return result != ERROR_SUCCESS ? result : fn(db, ref.key);
  });
}

// The same in one write transaction, kept when fn answers ERROR_SUCCESS; a write that fails
// answers its own error (ERROR_DISK_FULL ...).
template <class F>
LONG WriteKey(const char* operation, HKEY hKey, REGSAM needed, F&& fn) {
  Database& db = State();
  registry::KeyPaths& paths = Paths();
  LONG code = ERROR_SUCCESS;
  const unsigned failed = db.Write(operation, [&] {
    KeyRef ref;
    code = ResolveAllowed(db, paths, hKey, needed, &ref);
    if (code == ERROR_SUCCESS) code = fn(db, ref.key);
    return code == ERROR_SUCCESS;
  });
  return failed ? static_cast<LONG>(failed) : code;
}

// ERROR_FILE_NOT_FOUND for something missing in a key that exists, else ERROR_KEY_DELETED.
LONG MissingIn(Database& db, int64_t key) {
  return key && registry::KeyExists(db, key) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

bool Injected(const char* function, LONG* code) {
  unsigned failure = 0;
  if (!winsim::TakeFailure(function, &failure)) return false;
  *code = static_cast<LONG>(failure);
  return true;
}

bool Is9x() {
  return !winsim::MachineWindows().nt;
}

// Copies out a name: ERROR_MORE_DATA when it does not fit with its NUL.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD chars) {
  if (name.size() + 1 > *chars) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Copies out data under the size conventions of RegQueryValueEx and RegEnumValue.
LONG CopyData(const std::string& bytes, LPBYTE data, LPDWORD size) {
  if (!size) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(bytes.size());
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// The key a handle stands for and the names of the sub-key path below it.
LONG ResolveBelow(Database& db, registry::KeyPaths& paths, HKEY key, LPCSTR subKey, KeyRef* ref,
                  std::vector<std::string>* names) {
  const LONG code = Resolve(db, paths, key, ref);
  if (code != ERROR_SUCCESS) return code;
  return SplitPath(subKey, names) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
}

// The same before any lookup: where the handle points and the names below it.
LONG OriginBelow(HKEY key, LPCSTR subKey, Origin* origin, std::vector<std::string>* names) {
  const LONG code = OriginOf(key, origin);
  if (code != ERROR_SUCCESS) return code;
  return SplitPath(subKey, names) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
}

// What a handle opened with this access may do: each generic right stands for the key's
// specific rights, as Windows maps them.
REGSAM GrantedAccess(REGSAM desired) {
  if (desired & MAXIMUM_ALLOWED) return static_cast<REGSAM>(KEY_ALL_ACCESS);
  static const winsim::security::GenericMapping kKeyMapping{KEY_READ, KEY_WRITE, KEY_EXECUTE,
                                                            KEY_ALL_ACCESS};
  return static_cast<REGSAM>(winsim::security::MapGenericRights(desired, kKeyMapping));
}

// ---- access lists

json DefaultAccessList() {
  const BYTE inherit = CONTAINER_INHERIT_ACE;
  return json::array(
      {{{"type", 0}, {"flags", inherit}, {"mask", KEY_ALL_ACCESS}, {"sid", "S-1-5-32-544"}},
       {{"type", 0}, {"flags", inherit}, {"mask", KEY_ALL_ACCESS}, {"sid", "S-1-5-18"}},
       {{"type", 0}, {"flags", inherit}, {"mask", KEY_READ}, {"sid", "S-1-5-32-545"}}});
}

// The entries of a list that a subkey inherits.
json Inherited(const json& list) {
  json inherited = json::array();
  for (json entry : list) {
    const auto flags = entry.find("flags");
    const int value = flags != entry.end() && flags->is_number() ? flags->get<int>() : 0;
    if (!(value & CONTAINER_INHERIT_ACE)) continue;
    entry["flags"] = value | INHERITED_ACE;
    inherited.push_back(entry);
  }
  return inherited;
}

// The access list in force on a key: its own, else what it inherits from the nearest key above
// it that has one (or, at the top, the hive's default list).
json AccessList(Database& db, int64_t key) {
  bool below = false;
  for (int64_t at = key; at;) {
    Query query(db, "SELECT acl, parent FROM registry_keys WHERE id = ?");
    query.Bind(at);
    if (!query.Next()) break;
    if (!query.IsNull(0)) {
      json list = json::parse(query.Text(0), nullptr, false);
      if (list.is_discarded()) {
        db.RecordFailure("the access list of a registry key is not JSON");
        return json::array();
      }
      return below ? Inherited(list) : list;
    }
    if (query.IsNull(1)) break;
    at = query.Int(1);
    below = true;
  }
  return below ? Inherited(DefaultAccessList()) : DefaultAccessList();
}

std::string AclText(const json& acl) {
  return acl.is_null() ? std::string() : acl.dump();
}

void ForgetCursors(uintptr_t handle) {
  g_keyCursors.erase(handle);
  g_valueCursors.erase(handle);
}

// The entry at index of a key's subkeys or values, handed to take: from the handle's cursor when
// it stands at index or just before it and nothing changed since, else counted from the first.
// ERROR_NO_MORE_ITEMS past the last one.
LONG EnumerateAt(Database& db, const Listing& listing, std::map<uintptr_t, Cursor>& cursors,
                 uintptr_t handle, int64_t key, DWORD index,
                 const std::function<void(Query&)>& take) {
  const uint64_t stamp = db.ChangeStamp();
  Cursor cursor;
  {
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    cursor = cursors[handle];
  }
  const bool current = cursor.valid && cursor.stamp == stamp && cursor.key == key &&
                       (index == cursor.index || index == cursor.index + 1);
  Query query(db, current ? listing.fromCursor : listing.nth);
  query.Bind(key);
  if (!current)
    query.Bind(index);
  else if (listing.byName)
    query.Bind(cursor.name);
  else
    query.Bind(cursor.ordinal);
  bool found = false;
  for (DWORD at = current ? cursor.index : index; !found && query.Next(); ++at) {
    if (at != index) continue;
    take(query);
    if (listing.byName)
      cursor.name = query.Text(listing.position);
    else
      cursor.ordinal = query.Int(listing.position);
    found = true;
  }
  if (!found) return key && registry::KeyExists(db, key) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
  cursor.key = key;
  cursor.index = index;
  cursor.stamp = stamp;
  cursor.valid = true;
  std::lock_guard<std::mutex> guard(g_handlesMutex);
  cursors[handle] = cursor;
  return ERROR_SUCCESS;
}

}  // namespace

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                          PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // A failed open leaves the caller no handle.
  *phkResult = nullptr;
  LONG code = ERROR_SUCCESS;
  if (Injected("RegOpenKeyExA", &code)) return code;
  Database& db = State();
  registry::KeyPaths& paths = Paths();
  return db.Read([&]() -> LONG {
    Origin origin;
    std::vector<std::string> names;
    const LONG result = OriginBelow(hKey, lpSubKey, &origin, &names);
    if (result != ERROR_SUCCESS) return result;
    KeyRef ref;
    ref.key = FindFrom(db, paths, origin, names);
    if (!ref.key) return ERROR_FILE_NOT_FOUND;
    ref.access = GrantedAccess(samDesired);
    *phkResult = NewHandle(ref);
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  LONG code = ERROR_SUCCESS;
  if (Injected("RegOpenKeyA", &code)) return code;
  // Without a subkey the call hands back the handle it was given.
  if (!lpSubKey || !*lpSubKey) {
    KeyRef ref;
    if ((code = Resolve(State(), Paths(), hKey, &ref)) != ERROR_SUCCESS) return code;
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/,
                            DWORD /*dwOptions*/, REGSAM samDesired,
                            LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegCreateKeyExA", &code)) return code;
  if (!lpSubKey || !phkResult) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  bool createdAny = false;
  // The 9x family has no key security and ignores the descriptor.
  const bool withSecurity =
      lpSecurityAttributes && lpSecurityAttributes->lpSecurityDescriptor && !Is9x();
  Database& db = State();
  registry::KeyPaths& paths = Paths();
  const unsigned failed = db.Write("RegCreateKeyExA", [&] {
    std::vector<std::string> names;
    if ((code = ResolveBelow(db, paths, hKey, lpSubKey, &ref, &names)) != ERROR_SUCCESS)
      return false;
    json acl = nullptr;
    if (withSecurity &&
        !winsim::security::ListFromDescriptor(lpSecurityAttributes->lpSecurityDescriptor, &acl)) {
      code = ERROR_INVALID_SECURITY_DESCR;
      return false;
    }
    if (!ref.key || !registry::KeyExists(db, ref.key)) {
      code = ERROR_KEY_DELETED;
      return false;
    }
    ref.key = registry::MakePath(db, ref.key, names, AclText(acl), &createdAny);
    return createdAny;
  });
  if (failed) return static_cast<LONG>(failed);
  if (code != ERROR_SUCCESS) return code;
  ref.access = GrantedAccess(samDesired);
  *phkResult = NewHandle(ref);
  if (lpdwDisposition)
    *lpdwDisposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegCloseKey", &code)) return code;
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(g_handlesMutex);
  const uintptr_t handle = reinterpret_cast<uintptr_t>(hKey);
  ForgetCursors(handle);
  return g_handles.erase(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegConnectRegistryA(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegConnectRegistryA", &code)) return code;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (hKey != HKEY_LOCAL_MACHINE && hKey != HKEY_USERS) return ERROR_INVALID_HANDLE;
  const char* hive = hKey == HKEY_USERS ? registry::kUsers : registry::kLocalMachine;
  std::string name = lpMachineName ? lpMachineName : "";
  while (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
  name = winsim::Utf8FromAnsi(name);
  int64_t computer = registry::kThisComputer;
  Database& db = State();
  if (!name.empty() && !winsim::SameNameNoCase(name, winsim::ComputerName())) {
    winsim::network::Computer remote;
    if (!winsim::network::FindComputer(name, &remote)) return ERROR_BAD_NETPATH;
    // A computer that is switched off still has a name, but no answer comes.
    if (!winsim::network::IsSwitchedOn(remote)) {
      winsim::network::WaitForNoAnswer();
      return ERROR_BAD_NETPATH;
    }
    computer = remote.id;
  }
  const int64_t key = db.Read([&] { return registry::HiveKey(db, computer, hive); });
  *phkResult = NewHandle(KeyRef{key, KEY_ALL_ACCESS});
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegQueryValueExA", &code)) return code;
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  const std::string name = winsim::Utf8FromAnsi(lpValueName ? lpValueName : "");
  registry::Value value;
  code = ReadKey(hKey, KEY_QUERY_VALUE, [&](Database& db, int64_t key) {
    return registry::FindValue(db, key, name, &value) ? ERROR_SUCCESS : MissingIn(db, key);
  });
  if (code != ERROR_SUCCESS) return code;
  if (lpType) *lpType = value.type;
  return CopyData(value.bytes, lpData, lpcbData);
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                           const BYTE* lpData, DWORD cbData) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegSetValueExA", &code)) return code;
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  const std::string name = winsim::Utf8FromAnsi(lpValueName ? lpValueName : "");
  std::string bytes =
      lpData ? std::string(reinterpret_cast<const char*>(lpData), cbData) : std::string();
  // A text given without its terminating zero is kept with one, which is read back and counted.
  if ((dwType == REG_SZ || dwType == REG_EXPAND_SZ) && !bytes.empty() && bytes.back() != '\0')
    bytes.push_back('\0');
  return WriteKey("RegSetValueExA", hKey, KEY_SET_VALUE, [&](Database& db, int64_t key) -> LONG {
    if (!key || !registry::KeyExists(db, key)) return ERROR_KEY_DELETED;
    registry::SetValue(db, key, name, dwType, bytes);
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegDeleteValueA", &code)) return code;
  const std::string name = winsim::Utf8FromAnsi(lpValueName ? lpValueName : "");
  return WriteKey("RegDeleteValueA", hKey, KEY_SET_VALUE, [&](Database& db, int64_t key) {
    return registry::EraseValue(db, key, name) ? ERROR_SUCCESS : MissingIn(db, key);
  });
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegDeleteKeyA", &code)) return code;
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  // Windows NT refuses a key that has subkeys; the 9x family deletes the whole tree.
  const bool wholeTree = Is9x();
  Database& db = State();
  registry::KeyPaths& paths = Paths();
  const unsigned failed = db.Write("RegDeleteKeyA", [&] {
    Origin origin;
    std::vector<std::string> names;
    if ((code = OriginBelow(hKey, lpSubKey, &origin, &names)) != ERROR_SUCCESS) return false;
    if (names.empty() && origin.predefined) {
      code = ERROR_ACCESS_DENIED;
      return false;
    }
    const int64_t key = FindFrom(db, paths, origin, names);
    registry::KeyRow row;
    if (!key || !registry::ReadKeyRow(db, key, &row)) {
      code = ERROR_FILE_NOT_FOUND;
    } else if (row.hive || (!wholeTree && row.subKeys > 0)) {
      code = ERROR_ACCESS_DENIED;
    } else {
      registry::DeleteKey(db, key);
      code = ERROR_SUCCESS;
    }
    return code == ERROR_SUCCESS;
  });
  return failed ? static_cast<LONG>(failed) : code;
}

// A transaction is the machine state's write transaction held by this thread: the calls made
// in it join it once it is known to be open.
LONG WINAPI RegOpenKeyTransactedA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                  PHKEY phkResult, HANDLE hTransaction,
                                  PVOID /*pExtendedParemeter*/) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  LONG code = ERROR_SUCCESS;
  if (Injected("RegOpenKeyTransactedA", &code)) return code;
  if ((code = winsim::ktm::CheckOpen(hTransaction)) != ERROR_SUCCESS) return code;
  return RegOpenKeyExA(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}

LONG WINAPI RegDeleteKeyTransactedA(HKEY hKey, LPCSTR lpSubKey, REGSAM /*samDesired*/,
                                    DWORD /*Reserved*/, HANDLE hTransaction,
                                    PVOID /*pExtendedParameter*/) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegDeleteKeyTransactedA", &code)) return code;
  if ((code = winsim::ktm::CheckOpen(hTransaction)) != ERROR_SUCCESS) return code;
  return RegDeleteKeyA(hKey, lpSubKey);
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                          LPDWORD /*lpReserved*/, LPSTR lpClass, LPDWORD lpcchClass,
                          PFILETIME lpftLastWriteTime) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegEnumKeyExA", &code)) return code;
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  const uintptr_t handle = reinterpret_cast<uintptr_t>(hKey);
  std::string name;
  code = ReadKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](Database& db, int64_t key) {
    return EnumerateAt(db, kSubKeys, g_keyCursors, handle, key, dwIndex,
                       [&](Query& row) { name = row.Text(0); });
  });
  if (code != ERROR_SUCCESS) return code;
  const LONG result = CopyName(winsim::AnsiFromUtf8(name), lpName, lpcchName);
  if (result != ERROR_SUCCESS) return result;
  if (lpClass && lpcchClass && *lpcchClass) {
    *lpClass = '\0';
    *lpcchClass = 0;
  }
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{};
  return ERROR_SUCCESS;
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                          LPDWORD /*lpReserved*/, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegEnumValueA", &code)) return code;
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  const uintptr_t handle = reinterpret_cast<uintptr_t>(hKey);
  registry::Value value;
  code = ReadKey(hKey, KEY_QUERY_VALUE, [&](Database& db, int64_t key) {
    return EnumerateAt(db, kValues, g_valueCursors, handle, key, dwIndex, [&](Query& row) {
      value.name = row.Text(0);
      value.type = static_cast<unsigned>(row.Int(1));
      value.bytes = row.Blob(2);
    });
  });
  if (code != ERROR_SUCCESS) return code;
  const std::string name = winsim::AnsiFromUtf8(value.name);
  // The type and the size of the data are told even when the name or the data do not fit.
  if (lpType) *lpType = value.type;
  if (name.size() + 1 > *lpcchValueName) {
    if (lpcbData) *lpcbData = static_cast<DWORD>(value.bytes.size());
    return ERROR_MORE_DATA;
  }
  const LONG result = CopyData(value.bytes, lpData, lpcbData);
  if (result != ERROR_SUCCESS) return result;
  CopyName(name, lpValueName, lpcchValueName);
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD /*lpReserved*/,
                             LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                             LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                             LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                             PFILETIME lpftLastWriteTime) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegQueryInfoKeyA", &code)) return code;
  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0, descriptor = 0;
  code = ReadKey(hKey, KEY_QUERY_VALUE, [&](Database& db, int64_t key) -> LONG {
    // One read of the key's row, which also tells that the key exists. Only what the caller asks
    // is worked out: the number of subkeys is kept in the row, the longest name or data reads
    // every row. Names are counted in characters, which is their length in the code page.
    const bool valueMaxima = lpcbMaxValueNameLen || lpcbMaxValueLen;
    Query info(db, kKeyInfo[valueMaxima ? 2 : lpcValues ? 1 : 0]);
    info.Bind(key).Bind(lpcbMaxSubKeyLen ? 1 : 0);
    if (!key || !info.Next() || info.IsNull(0)) return ERROR_KEY_DELETED;
    subKeys = static_cast<DWORD>(info.Int(0));
    maxSubKey = static_cast<DWORD>(info.Int(1));
    values = static_cast<DWORD>(info.Int(2));
    maxName = static_cast<DWORD>(info.Int(3));
    maxData = static_cast<DWORD>(info.Int(4));
    if (lpcbSecurityDescriptor)
      descriptor =
          static_cast<DWORD>(winsim::security::SelfRelativeDescriptor(AccessList(db, key)).size());
    return ERROR_SUCCESS;
  });
  if (code != ERROR_SUCCESS) return code;
  if (lpClass && lpcchClass && *lpcchClass) *lpClass = '\0';
  if (lpcchClass) *lpcchClass = 0;
  if (lpcSubKeys) *lpcSubKeys = subKeys;
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSubKey;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = values;
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = descriptor;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{};
  return ERROR_SUCCESS;
}

LONG WINAPI RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION /*SecurityInformation*/,
                              PSECURITY_DESCRIPTOR pSecurityDescriptor,
                              LPDWORD lpcbSecurityDescriptor) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegGetKeySecurity", &code)) return code;
  if (Is9x()) return ERROR_CALL_NOT_IMPLEMENTED;
  if (!lpcbSecurityDescriptor) return ERROR_INVALID_PARAMETER;
  std::string descriptor;
  code = ReadKey(hKey, READ_CONTROL, [&](Database& db, int64_t key) -> LONG {
    if (!key || !registry::KeyExists(db, key)) return ERROR_KEY_DELETED;
    descriptor = winsim::security::SelfRelativeDescriptor(AccessList(db, key));
    return ERROR_SUCCESS;
  });
  if (code != ERROR_SUCCESS) return code;
  if (!pSecurityDescriptor || *lpcbSecurityDescriptor < descriptor.size()) {
    *lpcbSecurityDescriptor = static_cast<DWORD>(descriptor.size());
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(pSecurityDescriptor, descriptor.data(), descriptor.size());
  *lpcbSecurityDescriptor = static_cast<DWORD>(descriptor.size());
  return ERROR_SUCCESS;
}

LONG WINAPI RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                              PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegSetKeySecurity", &code)) return code;
  if (Is9x()) return ERROR_CALL_NOT_IMPLEMENTED;
  if (!pSecurityDescriptor) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if ((code = Resolve(State(), Paths(), hKey, &ref)) != ERROR_SUCCESS) return code;
  if (!(SecurityInformation & DACL_SECURITY_INFORMATION)) return ERROR_SUCCESS;
  if ((ref.access & WRITE_DAC) != WRITE_DAC) return ERROR_ACCESS_DENIED;
  json acl;
  if (!winsim::security::ListFromDescriptor(pSecurityDescriptor, &acl))
    return ERROR_INVALID_SECURITY_DESCR;
  Database& db = State();
  const unsigned failed = db.Write("RegSetKeySecurity", [&] {
    if (!ref.key || !registry::KeyExists(db, ref.key)) {
      code = ERROR_KEY_DELETED;
      return false;
    }
    // Without a list of its own the key takes what it inherits.
    Query query(db, "UPDATE registry_keys SET acl = ? WHERE id = ?");
    if (acl.is_null())
      query.BindNull();
    else
      query.Bind(acl.dump());
    query.Bind(ref.key).Run();
    return true;
  });
  return failed ? static_cast<LONG>(failed) : code;
}

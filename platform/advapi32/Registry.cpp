// The registry of the machine and of its simulated remote computers.
//
// Each computer keeps its hives in one state file, "registry" (a remote computer's lies in
// network/NAME/state/registry.json):
//   {"system": entries written from the facts (see SystemFacts.h),
//    "HKEY_LOCAL_MACHINE": key, "HKEY_USERS": key}
//   key   = {"name": spelling, "keys": {UPPER-CASED name: key ...}, "values": [value ...],
//            "acl": access list (absent: inherited from the parent)}
//   value = {"name": spelling, "type": REG_..., and the data as one of "text" (REG_SZ and
//            REG_EXPAND_SZ with one final NUL), "dword" (4 bytes), "multi" (REG_MULTI_SZ) or
//            "hex" (any bytes)}
// Subkeys are held by their upper-cased name, which is also the order in which Windows NT
// enumerates them; values keep the order in which they were made.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "winsim/SecurityLists.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace {

using nlohmann::json;
using winsim::StateFile;
using winsim::UpperText;

constexpr const char* kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr const char* kUsers = "HKEY_USERS";

// Where an open handle points.
struct KeyRef {
  std::string computer;           // host folder of a remote computer; empty for the machine itself
  std::string hive;               // kLocalMachine or kUsers
  std::vector<std::string> path;  // upper-cased names below the hive
  REGSAM access = 0;
};

// Splits a subkey path into its names (UTF-8, as spelled); false for a path that starts with
// a backslash.
bool SplitPath(const char* subKey, std::vector<std::string>* names) {
  names->clear();
  if (!subKey) return true;
  if (*subKey == '\\') return false;
  std::string name;
  for (const char* p = subKey;; ++p) {
    if (*p == '\\' || *p == '\0') {
      if (!name.empty()) names->push_back(winsim::Utf8FromAnsi(name));
      name.clear();
      if (*p == '\0') break;
    } else {
      name += *p;
    }
  }
  return true;
}

// ---- handles

std::mutex g_handlesMutex;
std::map<uintptr_t, KeyRef> g_handles;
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

// ---- state files

StateFile& LocalStore() {
  return winsim::Machine::Get().State("registry");
}

StateFile& RemoteStore(const std::string& computerFolder) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<StateFile>> stores;
  std::lock_guard<std::mutex> guard(mutex);
  auto& slot = stores[computerFolder];
  if (!slot) slot = std::make_unique<StateFile>(computerFolder + "/state/registry.json");
  return *slot;
}

StateFile& StoreOf(const KeyRef& ref) {
  return ref.computer.empty() ? LocalStore() : RemoteStore(ref.computer);
}

// ---- the key tree

const json& EmptyKey() {
  static const json empty = json::object();
  return empty;
}

const json* FindChild(const json& key, const std::string& upperName) {
  auto keys = key.find("keys");
  if (keys == key.end()) return nullptr;
  auto child = keys->find(upperName);
  return child == keys->end() ? nullptr : &*child;
}

const json* FindKey(const json& doc, const std::string& hive,
                    const std::vector<std::string>& path) {
  auto root = doc.find(hive);
  const json* key = root == doc.end() ? &EmptyKey() : &*root;
  for (const std::string& name : path) {
    key = FindChild(*key, name);
    if (!key) return nullptr;
  }
  return key;
}

json* FindKey(json& doc, const std::string& hive, const std::vector<std::string>& path) {
  if (!doc.contains(hive)) doc[hive] = json::object();
  json* key = &doc[hive];
  for (const std::string& name : path) {
    auto keys = key->find("keys");
    if (keys == key->end()) return nullptr;
    auto child = keys->find(name);
    if (child == keys->end()) return nullptr;
    key = &*child;
  }
  return key;
}

// The child of a key, made when missing; *created tells which.
json& MakeChild(json& key, const std::string& spelledName, bool* created) {
  json& keys = key["keys"];
  const std::string upper = UpperText(spelledName);
  *created = !keys.contains(upper);
  if (*created) keys[upper] = {{"name", spelledName}};
  return keys[upper];
}

const json* FindValue(const json& key, const std::string& name) {
  auto values = key.find("values");
  if (values == key.end()) return nullptr;
  const std::string upper = UpperText(name);
  for (const json& value : *values)
    if (UpperText(value.value("name", "")) == upper) return &value;
  return nullptr;
}

std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string BytesOfHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string ValueBytes(const json& value) {
  if (value.contains("text")) return winsim::AnsiFromUtf8(value["text"].get<std::string>()) + '\0';
  if (value.contains("dword")) {
    const DWORD number = value["dword"].get<DWORD>();
    return std::string(reinterpret_cast<const char*>(&number), sizeof number);
  }
  if (value.contains("multi")) {
    std::string bytes;
    for (const json& item : value["multi"])
      bytes += winsim::AnsiFromUtf8(item.get<std::string>()) + '\0';
    return bytes + '\0';
  }
  return BytesOfHex(value.value("hex", ""));
}

// A value record, its data readable in the state file where that keeps the bytes exact.
json ValueRecord(const std::string& name, DWORD type, const std::string& bytes) {
  json value = {{"name", name}, {"type", type}};
  json readable = value;
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    readable["text"] = winsim::Utf8FromAnsi(std::string(bytes.c_str()));
  } else if (type == REG_DWORD && bytes.size() == 4) {
    DWORD number;
    std::memcpy(&number, bytes.data(), 4);
    readable["dword"] = number;
  } else if (type == REG_MULTI_SZ && bytes.size() >= 2) {
    readable["multi"] = json::array();
    for (size_t start = 0; start < bytes.size() && bytes[start];) {
      const std::string item(bytes.c_str() + start);
      readable["multi"].push_back(winsim::Utf8FromAnsi(item));
      start += item.size() + 1;
    }
  }
  if (readable.size() > 2 && ValueBytes(readable) == bytes) return readable;
  value["hex"] = HexOf(bytes);
  return value;
}

void SetValue(json& key, const std::string& name, DWORD type, const std::string& bytes) {
  json& values = key["values"];
  const std::string upper = UpperText(name);
  for (json& value : values)
    if (UpperText(value.value("name", "")) == upper) {
      value = ValueRecord(value.value("name", name), type, bytes);
      return;
    }
  values.push_back(ValueRecord(name, type, bytes));
}

bool EraseValue(json& key, const std::string& name) {
  auto values = key.find("values");
  if (values == key.end()) return false;
  const std::string upper = UpperText(name);
  for (auto it = values->begin(); it != values->end(); ++it)
    if (UpperText(it->value("name", "")) == upper) {
      values->erase(it);
      return true;
    }
  return false;
}

size_t SubkeyCount(const json& key) {
  auto keys = key.find("keys");
  return keys == key.end() ? 0 : keys->size();
}

// The access list in force on a key: its own, else what it inherits.
json DefaultAccessList() {
  const BYTE inherit = CONTAINER_INHERIT_ACE;
  return json::array(
      {{{"type", 0}, {"flags", inherit}, {"mask", KEY_ALL_ACCESS}, {"sid", "S-1-5-32-544"}},
       {{"type", 0}, {"flags", inherit}, {"mask", KEY_ALL_ACCESS}, {"sid", "S-1-5-18"}},
       {{"type", 0}, {"flags", inherit}, {"mask", KEY_READ}, {"sid", "S-1-5-32-545"}}});
}

json AccessList(const json& doc, const std::string& hive, const std::vector<std::string>& path) {
  std::vector<const json*> chain;
  auto root = doc.find(hive);
  chain.push_back(root == doc.end() ? &EmptyKey() : &*root);
  for (const std::string& name : path) {
    const json* child = FindChild(*chain.back(), name);
    if (!child) break;
    chain.push_back(child);
  }
  json list = DefaultAccessList();
  for (size_t i = 0; i < chain.size(); ++i) {
    if (chain[i]->contains("acl")) {
      list = (*chain[i])["acl"];
    } else if (i > 0) {
      json inherited = json::array();
      for (json entry : list)
        if (entry.value("flags", 0) & CONTAINER_INHERIT_ACE) {
          entry["flags"] = entry.value("flags", 0) | INHERITED_ACE;
          inherited.push_back(entry);
        }
      list = inherited;
    }
  }
  return list;
}

// ---- system values from the facts

// The entries of the facts last seen: building them costs more than a registry call should.
std::shared_ptr<const json> SystemEntriesOf(const json& facts) {
  static std::mutex mutex;
  static json cachedFacts;
  static std::shared_ptr<const json> cachedEntries;
  std::lock_guard<std::mutex> guard(mutex);
  if (!cachedEntries || cachedFacts != facts) {
    cachedFacts = facts;
    cachedEntries = std::make_shared<const json>(winsim::SystemRegistryEntries(facts));
  }
  return cachedEntries;
}

void WriteSystemEntries(StateFile& store, const json& facts) {
  const std::shared_ptr<const json> cached = SystemEntriesOf(facts);
  const json& entries = *cached;
  const bool current = store.Read([&](const json& doc) {
    auto it = doc.find("system");
    return it != doc.end() && *it == entries;
  });
  if (current) return;
  store.Update([&](json& doc) {
    auto previous = doc.find("system");
    if (previous != doc.end() && *previous == entries) return false;
    // Values the former facts stated and the present ones do not (a 9x version on NT ...).
    if (previous != doc.end() && previous->is_array())
      for (const json& old : *previous) {
        if (!old.contains("name")) continue;
        bool kept = false;
        for (const json& entry : entries)
          kept = kept || (entry.value("hive", "") == old.value("hive", "") &&
                          UpperText(entry.value("key", "")) == UpperText(old.value("key", "")) &&
                          UpperText(entry.value("name", "")) == UpperText(old.value("name", "")));
        std::vector<std::string> names;
        SplitPath(winsim::AnsiFromUtf8(old.value("key", "")).c_str(), &names);
        for (std::string& name : names) name = UpperText(name);
        json* key = kept ? nullptr : FindKey(doc, old.value("hive", ""), names);
        if (key) EraseValue(*key, old.value("name", ""));
      }
    for (const json& entry : entries) {
      std::vector<std::string> names;
      SplitPath(winsim::AnsiFromUtf8(entry.value("key", "")).c_str(), &names);
      const std::string hive = entry.value("hive", kLocalMachine);
      if (!doc.contains(hive)) doc[hive] = json::object();
      json* key = &doc[hive];
      for (const std::string& name : names) {
        bool created = false;
        key = &MakeChild(*key, name, &created);
      }
      if (entry.contains("name")) {
        json record = entry;
        record.erase("hive");
        record.erase("key");
        SetValue(*key, entry["name"].get<std::string>(), entry.value("type", 0u),
                 ValueBytes(record));
      }
    }
    doc["system"] = entries;
    return true;
  });
}

void WriteRemoteSystemEntries(const std::string& folder) {
  json facts;
  if (winsim::Machine::ReadFacts(folder, &facts)) WriteSystemEntries(RemoteStore(folder), facts);
}

// ---- resolving handles

LONG Resolve(HKEY key, KeyRef* ref) {
  if (IsPredefined(key)) {
    WriteSystemEntries(LocalStore(), winsim::Machine::Get().Facts());
    *ref = KeyRef{"", kLocalMachine, {}, KEY_ALL_ACCESS};
    if (key == HKEY_USERS) {
      ref->hive = kUsers;
    } else if (key == HKEY_CURRENT_USER) {
      ref->hive = kUsers;
      ref->path = {UpperText(winsim::kUserSid)};
    } else if (key == HKEY_CLASSES_ROOT) {
      ref->path = {"SOFTWARE", "CLASSES"};
    } else if (key == HKEY_CURRENT_CONFIG) {
      ref->path = {"SYSTEM", "CURRENTCONTROLSET", "HARDWARE PROFILES", "CURRENT"};
    } else if (key == HKEY_PERFORMANCE_DATA) {
      return ERROR_INVALID_HANDLE;
    }
    return ERROR_SUCCESS;
  }
  std::lock_guard<std::mutex> guard(g_handlesMutex);
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
  if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
  *ref = it->second;
  return ERROR_SUCCESS;
}

bool Allowed(const KeyRef& ref, REGSAM needed) {
  return (ref.access & needed) == needed;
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
LONG ResolveBelow(HKEY key, LPCSTR subKey, KeyRef* ref, std::vector<std::string>* names) {
  const LONG code = Resolve(key, ref);
  if (code != ERROR_SUCCESS) return code;
  return SplitPath(subKey, names) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
}

// What a handle opened with this access may do.
REGSAM GrantedAccess(REGSAM desired) {
  return (desired & MAXIMUM_ALLOWED) ? static_cast<REGSAM>(KEY_ALL_ACCESS) : desired;
}

}  // namespace

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                          PHKEY phkResult) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegOpenKeyExA", &code)) return code;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  std::vector<std::string> names;
  if ((code = ResolveBelow(hKey, lpSubKey, &ref, &names)) != ERROR_SUCCESS) return code;
  for (const std::string& name : names) ref.path.push_back(UpperText(name));
  code = StoreOf(ref).Read([&](const json& doc) {
    return FindKey(doc, ref.hive, ref.path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  if (code != ERROR_SUCCESS) return code;
  ref.access = GrantedAccess(samDesired);
  *phkResult = NewHandle(ref);
  return ERROR_SUCCESS;
}

LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegOpenKeyA", &code)) return code;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // Without a subkey the call hands back the handle it was given.
  if (!lpSubKey || !*lpSubKey) {
    KeyRef ref;
    if ((code = Resolve(hKey, &ref)) != ERROR_SUCCESS) return code;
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
  std::vector<std::string> names;
  if ((code = ResolveBelow(hKey, lpSubKey, &ref, &names)) != ERROR_SUCCESS) return code;
  json acl = nullptr;
  // The 9x family has no key security and ignores the descriptor.
  if (lpSecurityAttributes && lpSecurityAttributes->lpSecurityDescriptor && !Is9x() &&
      !winsim::security::ListFromDescriptor(lpSecurityAttributes->lpSecurityDescriptor, &acl))
    return ERROR_INVALID_SECURITY_DESCR;
  bool createdAny = false;
  code = ERROR_SUCCESS;
  StoreOf(ref).Update([&](json& doc) {
    json* key = FindKey(doc, ref.hive, ref.path);
    if (!key) {
      code = ERROR_KEY_DELETED;
      return false;
    }
    for (const std::string& name : names) {
      bool created = false;
      key = &MakeChild(*key, name, &created);
      if (created && !acl.is_null()) (*key)["acl"] = acl;
      createdAny = createdAny || created;
    }
    return createdAny;
  });
  if (code != ERROR_SUCCESS) return code;
  for (const std::string& name : names) ref.path.push_back(UpperText(name));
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
  return g_handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegConnectRegistryA(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegConnectRegistryA", &code)) return code;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (hKey != HKEY_LOCAL_MACHINE && hKey != HKEY_USERS) return ERROR_INVALID_HANDLE;
  const char* hive = hKey == HKEY_USERS ? kUsers : kLocalMachine;
  std::string name = lpMachineName ? lpMachineName : "";
  while (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
  const winsim::Machine& machine = winsim::Machine::Get();
  if (name.empty() || winsim::SameNameNoCase(winsim::Utf8FromAnsi(name), winsim::ComputerName())) {
    WriteSystemEntries(LocalStore(), machine.Facts());
    *phkResult = NewHandle(KeyRef{"", hive, {}, KEY_ALL_ACCESS});
    return ERROR_SUCCESS;
  }
  const std::string folder = winsim::ComputerFolder(winsim::Utf8FromAnsi(name));
  if (folder.empty()) return ERROR_BAD_NETPATH;
  WriteRemoteSystemEntries(folder);
  *phkResult = NewHandle(KeyRef{folder, hive, {}, KEY_ALL_ACCESS});
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegQueryValueExA", &code)) return code;
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if ((code = Resolve(hKey, &ref)) != ERROR_SUCCESS) return code;
  if (!Allowed(ref, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  const std::string name = winsim::Utf8FromAnsi(lpValueName ? lpValueName : "");
  return StoreOf(ref).Read([&](const json& doc) -> LONG {
    const json* key = FindKey(doc, ref.hive, ref.path);
    if (!key) return ERROR_KEY_DELETED;
    const json* value = FindValue(*key, name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = value->value("type", 0u);
    return CopyData(ValueBytes(*value), lpData, lpcbData);
  });
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                           const BYTE* lpData, DWORD cbData) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegSetValueExA", &code)) return code;
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if ((code = Resolve(hKey, &ref)) != ERROR_SUCCESS) return code;
  if (!Allowed(ref, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const std::string name = winsim::Utf8FromAnsi(lpValueName ? lpValueName : "");
  const std::string bytes =
      lpData ? std::string(reinterpret_cast<const char*>(lpData), cbData) : std::string();
  StoreOf(ref).Update([&](json& doc) {
    json* key = FindKey(doc, ref.hive, ref.path);
    if (!key) {
      code = ERROR_KEY_DELETED;
      return false;
    }
    SetValue(*key, name, dwType, bytes);
    return true;
  });
  return code;
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegDeleteValueA", &code)) return code;
  KeyRef ref;
  if ((code = Resolve(hKey, &ref)) != ERROR_SUCCESS) return code;
  if (!Allowed(ref, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const std::string name = winsim::Utf8FromAnsi(lpValueName ? lpValueName : "");
  StoreOf(ref).Update([&](json& doc) {
    json* key = FindKey(doc, ref.hive, ref.path);
    code = !key ? ERROR_KEY_DELETED : EraseValue(*key, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    return code == ERROR_SUCCESS;
  });
  return code;
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegDeleteKeyA", &code)) return code;
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  std::vector<std::string> names;
  if ((code = ResolveBelow(hKey, lpSubKey, &ref, &names)) != ERROR_SUCCESS) return code;
  if (names.empty() && IsPredefined(hKey)) return ERROR_ACCESS_DENIED;
  for (const std::string& name : names) ref.path.push_back(UpperText(name));
  if (ref.path.empty()) return ERROR_ACCESS_DENIED;  // a hive itself
  // Windows NT refuses a key that has subkeys; the 9x family deletes the whole tree.
  const bool wholeTree = Is9x();
  StoreOf(ref).Update([&](json& doc) {
    std::vector<std::string> parentPath(ref.path.begin(), ref.path.end() - 1);
    json* parent = FindKey(doc, ref.hive, parentPath);
    const json* key = parent ? FindChild(*parent, ref.path.back()) : nullptr;
    if (!key) {
      code = ERROR_FILE_NOT_FOUND;
    } else if (SubkeyCount(*key) && !wholeTree) {
      code = ERROR_ACCESS_DENIED;
    } else {
      (*parent)["keys"].erase(ref.path.back());
      code = ERROR_SUCCESS;
    }
    return code == ERROR_SUCCESS;
  });
  return code;
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                          LPDWORD /*lpReserved*/, LPSTR lpClass, LPDWORD lpcchClass,
                          PFILETIME lpftLastWriteTime) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegEnumKeyExA", &code)) return code;
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if ((code = Resolve(hKey, &ref)) != ERROR_SUCCESS) return code;
  if (!Allowed(ref, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  return StoreOf(ref).Read([&](const json& doc) -> LONG {
    const json* key = FindKey(doc, ref.hive, ref.path);
    if (!key) return ERROR_KEY_DELETED;
    if (dwIndex >= SubkeyCount(*key)) return ERROR_NO_MORE_ITEMS;
    auto child = (*key)["keys"].begin();
    std::advance(child, dwIndex);
    const LONG result = CopyName(winsim::AnsiFromUtf8(child->value("name", "")), lpName, lpcchName);
    if (result != ERROR_SUCCESS) return result;
    if (lpClass && lpcchClass && *lpcchClass) {
      *lpClass = '\0';
      *lpcchClass = 0;
    }
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                          LPDWORD /*lpReserved*/, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegEnumValueA", &code)) return code;
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if ((code = Resolve(hKey, &ref)) != ERROR_SUCCESS) return code;
  if (!Allowed(ref, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return StoreOf(ref).Read([&](const json& doc) -> LONG {
    const json* key = FindKey(doc, ref.hive, ref.path);
    if (!key) return ERROR_KEY_DELETED;
    auto values = key->find("values");
    if (values == key->end() || dwIndex >= values->size()) return ERROR_NO_MORE_ITEMS;
    const json& value = (*values)[dwIndex];
    const std::string name = winsim::AnsiFromUtf8(value.value("name", ""));
    if (name.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
    const LONG result = CopyData(ValueBytes(value), lpData, lpcbData);
    if (result != ERROR_SUCCESS) return result;
    CopyName(name, lpValueName, lpcchValueName);
    if (lpType) *lpType = value.value("type", 0u);
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD /*lpReserved*/,
                             LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                             LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                             LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                             PFILETIME lpftLastWriteTime) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegQueryInfoKeyA", &code)) return code;
  KeyRef ref;
  if ((code = Resolve(hKey, &ref)) != ERROR_SUCCESS) return code;
  if (!Allowed(ref, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return StoreOf(ref).Read([&](const json& doc) -> LONG {
    const json* key = FindKey(doc, ref.hive, ref.path);
    if (!key) return ERROR_KEY_DELETED;
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    if (auto keys = key->find("keys"); keys != key->end())
      for (const json& child : *keys) {
        ++subKeys;
        maxSubKey = std::max<DWORD>(
            maxSubKey, static_cast<DWORD>(winsim::AnsiFromUtf8(child.value("name", "")).size()));
      }
    if (auto list = key->find("values"); list != key->end())
      for (const json& value : *list) {
        ++values;
        maxName = std::max<DWORD>(
            maxName, static_cast<DWORD>(winsim::AnsiFromUtf8(value.value("name", "")).size()));
        maxData = std::max<DWORD>(maxData, static_cast<DWORD>(ValueBytes(value).size()));
      }
    if (lpClass && lpcchClass && *lpcchClass) *lpClass = '\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = subKeys;
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSubKey;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = values;
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor)
      *lpcbSecurityDescriptor = static_cast<DWORD>(
          winsim::security::SelfRelativeDescriptor(AccessList(doc, ref.hive, ref.path)).size());
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION /*SecurityInformation*/,
                              PSECURITY_DESCRIPTOR pSecurityDescriptor,
                              LPDWORD lpcbSecurityDescriptor) {
  LONG code = ERROR_SUCCESS;
  if (Injected("RegGetKeySecurity", &code)) return code;
  if (Is9x()) return ERROR_CALL_NOT_IMPLEMENTED;
  if (!lpcbSecurityDescriptor) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if ((code = Resolve(hKey, &ref)) != ERROR_SUCCESS) return code;
  if (!Allowed(ref, READ_CONTROL)) return ERROR_ACCESS_DENIED;
  std::string descriptor;
  code = StoreOf(ref).Read([&](const json& doc) -> LONG {
    if (!FindKey(doc, ref.hive, ref.path)) return ERROR_KEY_DELETED;
    descriptor = winsim::security::SelfRelativeDescriptor(AccessList(doc, ref.hive, ref.path));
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
  if ((code = Resolve(hKey, &ref)) != ERROR_SUCCESS) return code;
  if (!(SecurityInformation & DACL_SECURITY_INFORMATION)) return ERROR_SUCCESS;
  if (!Allowed(ref, WRITE_DAC)) return ERROR_ACCESS_DENIED;
  json acl;
  if (!winsim::security::ListFromDescriptor(pSecurityDescriptor, &acl))
    return ERROR_INVALID_SECURITY_DESCR;
  StoreOf(ref).Update([&](json& doc) {
    json* key = FindKey(doc, ref.hive, ref.path);
    if (!key) {
      code = ERROR_KEY_DELETED;
      return false;
    }
    if (acl.is_null()) {
      key->erase("acl");
    } else {
      (*key)["acl"] = acl;
    }
    return true;
  });
  return code;
}

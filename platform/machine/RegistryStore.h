// The registry's rows in the machine's database: the keys of every computer's hives as a tree
// (registry_keys), their values (registry_values) and the entries written from each computer's
// facts (registry_system). Used by the registry functions, the making of machines and the import
// of .reg files; every function runs inside Database::Read or Database::Write.
//
// Names are UTF-8 as spelled; a key is found by its upper-cased name, which is also the order in
// which subkeys enumerate (as on Windows NT); values keep the order in which they were made
// (ordinal) and their exact bytes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace winsim {
class Database;
}

namespace winsim::registry {

constexpr int64_t kThisComputer = 0;
constexpr const char* kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr const char* kUsers = "HKEY_USERS";

// Where a predefined key lies: a hive and the names below it.
struct Place {
  std::string hive;
  std::vector<std::string> path;
};
// The place of a predefined key by its name ("HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER" ...,
// without regard to case); false for any other name.
bool PredefinedPlace(const std::string& rootName, Place* place);

// The names of a key path ("A\B\C"); empty names (doubled backslashes) are skipped.
std::vector<std::string> SplitKeyPath(const std::string& path);

// Keys are rows; 0 stands for none.
int64_t HiveKey(Database& db, int64_t computer, const std::string& hive);
int64_t MakeHive(Database& db, int64_t computer, const std::string& hive);
int64_t SubKey(Database& db, int64_t parent, const std::string& name);
// The key at names below key (key itself when names is empty); 0 when one is missing.
int64_t FindPath(Database& db, int64_t key, const std::vector<std::string>& names);
// Makes the missing keys of names below key, new ones with the access list acl (JSON text;
// empty: inherited); *createdAny tells whether any was made. The last key.
int64_t MakePath(Database& db, int64_t key, const std::vector<std::string>& names,
                 const std::string& acl, bool* createdAny);
bool KeyExists(Database& db, int64_t key);
// What one read of a key's row tells; false when the key does not exist.
struct KeyRow {
  bool hive = false;  // the top of a hive
  int64_t subKeys = 0;
};
bool ReadKeyRow(Database& db, int64_t key, KeyRow* row);
// Deletes the key with its values and subkeys.
void DeleteKey(Database& db, int64_t key);

// Keys found by their path, kept for the next lookup of the same path on the same database. A
// key never moves and its row number is never given to another key (AUTOINCREMENT), so a key
// kept for a path is still the key there as long as its row exists: a lookup whose path is kept
// reads that one row instead of one row per name, and a key deleted since (by any process) is
// looked up again. Safe for several threads; every lookup runs inside Database::Read or Write.
class KeyPaths {
 public:
  // The key at names below the hive of computer (the hive itself without names); 0 when one is
  // missing.
  int64_t Find(Database& db, int64_t computer, const std::string& hive,
               const std::vector<std::string>& names);
  // The key at names below key (key itself without names, when it exists); 0 when one is missing.
  int64_t Find(Database& db, int64_t key, const std::vector<std::string>& names);

 private:
  // Walks names from the longest kept beginning of path (start, then "\NAME" per name).
  int64_t Walk(Database& db, std::string path, int64_t startKey, int64_t computer,
               const std::string& hive, const std::vector<std::string>& names);
  int64_t Kept(const std::string& path);
  void Keep(const std::string& path, int64_t key);
  void Forget(const std::string& path);

  std::mutex mutex_;
  std::unordered_map<std::string, int64_t> keys_;
};

struct Value {
  std::string name;
  unsigned type = 0;
  std::string bytes;
};
bool FindValue(Database& db, int64_t key, const std::string& name, Value* value);
// Sets a value: a new one goes after the others; an existing one keeps its place and spelling.
void SetValue(Database& db, int64_t key, const std::string& name, unsigned type,
              const std::string& bytes);
bool EraseValue(Database& db, int64_t key, const std::string& name);

// Writes the entries that state a computer's facts (see SystemRegistryEntries), unless they are
// those written last: values that the former entries stated and these do not are removed first.
void WriteSystemEntries(Database& db, int64_t computer, const nlohmann::json& entries);

}  // namespace winsim::registry

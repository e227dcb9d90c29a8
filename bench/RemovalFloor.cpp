// removal_floor MACHINE [--read-only]: the least a removal of the bench components of an enlarged
// machine (see ScaledDemo.h) must do, written straight against the host, as the floor the
// uninstaller's removal is measured against. It reads the uninstall log; then, unless
// --read-only, it opens each logged folder once (never through a link), lists it, unlinks each
// logged name that is there, removes the emptied folders, and deletes the logged registry keys
// and the parents they empty from the machine's database in one transaction. What it reads is
// measured alone with
// --read-only, so that the bench takes it off as it takes the uninstaller's reading off.
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// The logged items of the bench components: files by their folder's host path (names folded, as
// Windows compares them), the folders, and the registry keys below HKLM as their names.
struct Logged {
  std::map<std::string, std::set<std::string>> filesByFolder;
  std::vector<std::string> folders;
  std::vector<std::vector<std::string>> keys;
};

std::string HostPath(const std::string& root, std::string_view windows) {
  std::string host = root + "/drive_c/";
  for (char c : windows.substr(3)) host += c == '\\' ? '/' : c;
  return host;
}

std::vector<std::string> KeyNames(std::string_view path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool ReadLog(const std::string& root, Logged* logged) {
  std::ifstream in(root + "/drive_c/WINDOWS/system32/CvnFiles.ulf", std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  enum { kOther, kFiles, kKeys } section = kOther;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() == '[') {
      const bool bench = line.substr(0, 6) == "[Bench";
      section = !bench                                           ? kOther
                : line.find("_Files,") != std::string_view::npos ? kFiles
                : line.find("_Reg,") != std::string_view::npos   ? kKeys
                                                                 : kOther;
      continue;
    }
    const size_t equals = line.rfind('=');
    if (section == kOther || equals == std::string_view::npos) continue;
    const std::string_view item = line.substr(0, equals);
    const std::string_view kind = line.substr(equals + 1);
    if (section == kKeys) {
      if (item.substr(0, 5) == "HKLM,") logged->keys.push_back(KeyNames(item.substr(5)));
    } else if (kind == "2") {
      logged->folders.push_back(HostPath(root, item));
    } else {
      const size_t slash = item.rfind('\\');
      logged->filesByFolder[HostPath(root, item.substr(0, slash))].insert(
          Folded(item.substr(slash + 1)));
    }
  }
  return true;
}

// Each folder opened once without following a link, listed, and each logged name in it unlinked
// relative to it; the logged folders removed once emptied.
bool RemoveFiles(const Logged& logged) {
  for (const auto& [folder, names] : logged.filesByFolder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    DIR* listing = fdopendir(fd);
    if (!listing) {
      close(fd);
      return false;
    }
    std::vector<std::string> present;
    while (const dirent* entry = readdir(listing))
      if (names.count(Folded(entry->d_name))) present.emplace_back(entry->d_name);
    for (const std::string& name : present) unlinkat(fd, name.c_str(), 0);
    closedir(listing);
  }
  for (const std::string& folder : logged.folders) rmdir(folder.c_str());
  return true;
}

// Every logged key found by its names below HKEY_LOCAL_MACHINE and deleted with its values, and
// then the parents the deletions emptied, climbing while they empty (never a key right below the
// hive, such as SOFTWARE), all in one transaction.
bool DeleteKeys(const std::string& root, const Logged& logged) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((root + "/machine.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* empty = nullptr;
  bool ok = sqlite3_exec(db, "PRAGMA foreign_keys=ON; BEGIN IMMEDIATE", nullptr, nullptr,
                         nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "SELECT id FROM registry_keys WHERE parent IS ?1 AND upper = ?2 "
                               "AND computer = 0",
                               -1, &find, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "DELETE FROM registry_keys WHERE id = ?", -1, &erase, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "SELECT 1 FROM registry_keys WHERE id = ?1 AND subkeys = 0 AND "
                               "NOT EXISTS (SELECT 1 FROM registry_values WHERE key = ?1)",
                               -1, &empty, nullptr) == SQLITE_OK;
  std::string upper;
  // The keys above each deleted one, from the hive's child down to its parent; each once.
  std::set<std::vector<sqlite3_int64>> parents;
  std::vector<sqlite3_int64> way;
  for (const std::vector<std::string>& names : logged.keys) {
    if (!ok) break;
    sqlite3_int64 key = 0;
    bool found = true;
    way.clear();
    for (size_t level = 0; found && level <= names.size(); ++level) {
      if (level >= 3) way.push_back(key);
      upper = level == 0 ? "HKEY_LOCAL_MACHINE" : names[level - 1];
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (level == 0)
        sqlite3_bind_null(find, 1);
      else
        sqlite3_bind_int64(find, 1, key);
      sqlite3_bind_text(find, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_STATIC);
      found = sqlite3_step(find) == SQLITE_ROW;
      if (found) key = sqlite3_column_int64(find, 0);
      sqlite3_reset(find);
    }
    if (!found) continue;
    sqlite3_bind_int64(erase, 1, key);
    ok = sqlite3_step(erase) == SQLITE_DONE;
    sqlite3_reset(erase);
    parents.insert(way);
  }
  std::set<sqlite3_int64> gone;
  for (const std::vector<sqlite3_int64>& above : parents) {
    for (size_t level = above.size(); ok && level > 0; --level) {
      const sqlite3_int64 key = above[level - 1];
      if (gone.count(key)) continue;
      sqlite3_bind_int64(empty, 1, key);
      const bool emptied = sqlite3_step(empty) == SQLITE_ROW;
      sqlite3_reset(empty);
      if (!emptied) break;
      sqlite3_bind_int64(erase, 1, key);
      ok = sqlite3_step(erase) == SQLITE_DONE;
      sqlite3_reset(erase);
      gone.insert(key);
    }
  }
  sqlite3_finalize(find);
  sqlite3_finalize(erase);
  sqlite3_finalize(empty);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool readOnly = argc == 3 && std::string(argv[2]) == "--read-only";
  if (argc != 2 && !readOnly) {
    std::fprintf(stderr, "usage: removal_floor MACHINE [--read-only]\n");
    return 2;
  }
  const std::string root = argv[1];
  Logged logged;
  if (!ReadLog(root, &logged)) {
    std::fprintf(stderr, "removal_floor: cannot read the uninstall log of %s\n", root.c_str());
    return 1;
  }
  if (readOnly) return 0;
  return RemoveFiles(logged) && DeleteKeys(root, logged) ? 0 : 1;
}

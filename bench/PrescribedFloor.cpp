// prescribed_floor MACHINE [--read-only]: the work the removal of the bench components of an
// enlarged machine (see ScaledDemo.h) is prescribed to do, done the shortest way, straight
// against the host, as the floor the silent run is measured against beside removal_floor:
// - each logged folder opened once from the drive's root, a component at a time and never
//   through a link, listed once, the logged names in it unlinked relative to it, and the logged
//   folders removed relative to their parents;
// - each component's logged keys (their values go with them) and the parents they empty deleted
//   in one transaction of the machine's database, with the platform's journal mode, its
//   synchronous setting and its way of writing the write-ahead log (a commit's frames handed to
//   the system as one write);
// - the lines the run writes into its debug log for these components and printers, each line
//   appended by opening the file, writing and closing it;
// - the bench's printers, their drivers and ports deleted from the spooler's tables;
// - the uninstall log written once, less what went, to a new file renamed over it.
// With --read-only it only reads the log, so that the bench takes the reading off as it takes
// the uninstaller's off.
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// One bench component as the log records it: its files by their folder (a path below C:\, its
// names folded), its folders, its registry keys below HKLM.
struct Component {
  std::string name;
  bool top = false;
  std::map<std::string, std::set<std::string>> filesByFolder;
  std::vector<std::string> folders;
  std::vector<std::string> keys;
};

struct Log {
  std::string text;
  // The byte ranges of the text that go with the bench components: their sections and their
  // lines in [Install].
  std::vector<std::pair<size_t, size_t>> cut;
  std::vector<Component> components;
};

const std::string kLogPath = "drive_c/WINDOWS/system32/CvnFiles.ulf";

Component& ComponentNamed(Log* log, std::unordered_map<std::string, size_t>* index,
                          std::string_view name) {
  auto found = index->find(std::string(name));
  if (found != index->end()) return log->components[found->second];
  index->emplace(std::string(name), log->components.size());
  log->components.push_back(Component{std::string(name), false, {}, {}, {}});
  return log->components.back();
}

bool ReadLog(const std::string& root, Log* log) {
  std::ifstream in(root + "/" + kLogPath, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  log->text.resize(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  if (!in.read(log->text.data(), static_cast<std::streamsize>(log->text.size()))) return false;
  const std::string& text = log->text;
  std::unordered_map<std::string, size_t> index;
  enum { kOther, kInstall, kTree, kFiles, kKeys, kBench } section = kOther;
  Component* current = nullptr;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      const std::string_view name = line.substr(1, line.find_first_of("_,]") - 1);
      const bool bench = name.substr(0, 5) == "Bench";
      // A bench section goes from its header to the next one, its empty line with it.
      if (!log->cut.empty() && log->cut.back().second == text.size())
        log->cut.back().second = start;
      current = nullptr;
      section = line == "[Install]" ? kInstall : kOther;
      if (bench) {
        current = &ComponentNamed(log, &index, name);
        section = line[1 + name.size()] == ','                     ? kTree
                  : line.find("_Files,") != std::string_view::npos ? kFiles
                  : line.find("_Reg,") != std::string_view::npos   ? kKeys
                                                                   : kBench;
        log->cut.emplace_back(start, text.size());
      }
      continue;
    }
    const size_t equals = line.rfind('=');
    if (section == kInstall && line.substr(0, 5) == "Bench" && equals != std::string_view::npos) {
      ComponentNamed(log, &index, line.substr(0, line.find(','))).top = true;
      log->cut.emplace_back(start, std::min(at, text.size()));
    }
    if (equals == std::string_view::npos || !current) continue;
    const std::string_view item = line.substr(0, equals);
    const std::string_view kind = line.substr(equals + 1);
    if (section == kKeys && item.substr(0, 5) == "HKLM,") {
      current->keys.emplace_back(item.substr(5));
    } else if (section == kFiles && item.substr(0, 3) == "C:\\") {
      if (kind == "2") {
        current->folders.emplace_back(item.substr(3));
      } else {
        const size_t slash = item.rfind('\\');
        current->filesByFolder[std::string(item.substr(3, slash - 3))].insert(
            Folded(item.substr(slash + 1)));
      }
    }
  }
  std::sort(log->cut.begin(), log->cut.end());
  return true;
}

// ---- Folders held open, each opened once from the drive's root without following a link

class Folders {
 public:
  explicit Folders(const std::string& drive)
      : root_(open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
  ~Folders() {
    for (const auto& held : held_) close(held.second);
    if (root_ >= 0) close(root_);
  }
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;

  // The folder of that path below the drive's root, opened from the nearest held folder above
  // it, one name at a time; -1 when a name on the way is missing, not a folder or a link.
  int Hold(const std::string& path) {
    if (path.empty()) return root_;
    const std::string key = Folded(path);
    auto found = held_.find(key);
    if (found != held_.end()) return found->second;
    const size_t slash = path.rfind('\\');
    const int parent = Hold(slash == std::string::npos ? std::string() : path.substr(0, slash));
    if (parent < 0) return -1;
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) held_.emplace(key, fd);
    return fd;
  }

  // The folder opened from its held parent, not held itself (the caller closes it).
  int Open(const std::string& path) {
    const size_t slash = path.rfind('\\');
    const int parent = Hold(slash == std::string::npos ? std::string() : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return parent < 0
               ? -1
               : openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }

  // The folder removed relative to its parent; it is held no more.
  bool Remove(const std::string& path) {
    auto found = held_.find(Folded(path));
    if (found != held_.end()) {
      close(found->second);
      held_.erase(found);
    }
    const size_t slash = path.rfind('\\');
    const int parent = Hold(slash == std::string::npos ? std::string() : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return parent >= 0 && unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
  }

 private:
  int root_;
  std::unordered_map<std::string, int> held_;
};

// Each logged folder opened from its held parent and listed once through that handle; the
// logged names in it unlinked relative to it.
bool RemoveFiles(Folders& folders, const Component& component) {
  std::vector<std::string> present;
  for (const auto& [folder, names] : component.filesByFolder) {
    const int fd = folders.Open(folder);
    if (fd < 0) continue;
    DIR* listing = fdopendir(fd);
    if (!listing) {
      close(fd);
      return false;
    }
    present.clear();
    while (const dirent* entry = readdir(listing))
      if (names.count(Folded(entry->d_name))) present.emplace_back(entry->d_name);
    for (const std::string& name : present) unlinkat(fd, name.c_str(), 0);
    closedir(listing);
  }
  for (const std::string& folder : component.folders) folders.Remove(folder);
  return true;
}

// ---- The debug log, a line at a time

class DebugLines {
 public:
  DebugLines(Folders& folders, const std::string& folder) : folder_(folders.Hold(folder)) {}
  bool Write(const std::string& line) {
    const int fd = openat(folder_, "CvnUninst.log",
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string text = line + "\r\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
  }

 private:
  int folder_;
};

// ---- The write-ahead log's writes, as the platform's database writes them: what is written at
// the log's end is held until the commit frame's page is complete and then handed to the system
// as one write (or before anything else is done with the file).

struct HeldLog {
  sqlite3_file base;
  sqlite3_file* real;
  std::string* held;
  sqlite3_int64 heldAt;
  sqlite3_int64 last;
  bool commitHeader;
};

sqlite3_vfs* SystemVfs() {
  static sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
  return system;
}

HeldLog* Held(sqlite3_file* file) {
  return reinterpret_cast<HeldLog*>(file);
}

sqlite3_file* Real(sqlite3_file* file) {
  return Held(file)->real;
}

int Flush(sqlite3_file* file) {
  HeldLog* log = Held(file);
  if (log->held->empty()) return SQLITE_OK;
  const int rc = log->real->pMethods->xWrite(log->real, log->held->data(),
                                             static_cast<int>(log->held->size()), log->heldAt);
  log->held->clear();
  return rc;
}

int HeldWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  HeldLog* log = Held(file);
  const bool appends = offset == log->last;
  const bool commitPage = appends && log->commitHeader;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // A frame header names the database's size in pages only on a commit frame.
  log->commitHeader = amount == 24 && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
  log->last = offset + amount;
  if (!appends) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : log->real->pMethods->xWrite(log->real, data, amount, offset);
  }
  if (log->held->empty()) log->heldAt = offset;
  log->held->append(static_cast<const char*>(data), static_cast<size_t>(amount));
  return commitPage || log->held->size() >= 64 * 1024 ? Flush(file) : SQLITE_OK;
}

int HeldClose(sqlite3_file* file) {
  const int flushed = Flush(file);
  const int rc = Real(file)->pMethods ? Real(file)->pMethods->xClose(Real(file)) : SQLITE_OK;
  delete Held(file)->held;
  return flushed != SQLITE_OK ? flushed : rc;
}

int HeldRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  const int rc = Flush(file);
  return rc != SQLITE_OK ? rc : Real(file)->pMethods->xRead(Real(file), data, amount, offset);
}

int HeldTruncate(sqlite3_file* file, sqlite3_int64 size) {
  const int rc = Flush(file);
  return rc != SQLITE_OK ? rc : Real(file)->pMethods->xTruncate(Real(file), size);
}

int HeldSync(sqlite3_file* file, int flags) {
  const int rc = Flush(file);
  return rc != SQLITE_OK ? rc : Real(file)->pMethods->xSync(Real(file), flags);
}

int HeldFileSize(sqlite3_file* file, sqlite3_int64* size) {
  const int rc = Flush(file);
  return rc != SQLITE_OK ? rc : Real(file)->pMethods->xFileSize(Real(file), size);
}

int HeldLock(sqlite3_file* file, int lock) {
  return Real(file)->pMethods->xLock(Real(file), lock);
}

int HeldUnlock(sqlite3_file* file, int lock) {
  return Real(file)->pMethods->xUnlock(Real(file), lock);
}

int HeldCheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}

int HeldFileControl(sqlite3_file* file, int op, void* arg) {
  if (op != SQLITE_FCNTL_LAST_ERRNO) {
    const int rc = Flush(file);
    if (rc != SQLITE_OK) return rc;
  }
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}

int HeldSectorSize(sqlite3_file* file) {
  return Real(file)->pMethods->xSectorSize(Real(file));
}

int HeldDeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

const sqlite3_io_methods kHeldMethods = {1,
                                         HeldClose,
                                         HeldRead,
                                         HeldWrite,
                                         HeldTruncate,
                                         HeldSync,
                                         HeldFileSize,
                                         HeldLock,
                                         HeldUnlock,
                                         HeldCheckReservedLock,
                                         HeldFileControl,
                                         HeldSectorSize,
                                         HeldDeviceCharacteristics,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};

int OpenHeld(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs* system = SystemVfs();
  if (!(flags & SQLITE_OPEN_WAL)) return system->xOpen(system, name, file, flags, outFlags);
  HeldLog* log = Held(file);
  log->base.pMethods = nullptr;
  log->real = reinterpret_cast<sqlite3_file*>(log + 1);
  const int rc = system->xOpen(system, name, log->real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  log->held = new std::string();
  log->heldAt = 0;
  log->last = -1;
  log->commitHeader = false;
  log->base.pMethods = &kHeldMethods;
  return SQLITE_OK;
}

const char* HeldLogVfs() {
  static sqlite3_vfs vfs = [] {
    sqlite3_vfs own = *SystemVfs();
    own.pNext = nullptr;
    own.szOsFile = static_cast<int>(sizeof(HeldLog)) + SystemVfs()->szOsFile;
    own.zName = "prescribed-floor";
    own.xOpen = OpenHeld;
    return own;
  }();
  static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  return registered ? vfs.zName : nullptr;
}

// ---- The machine's database

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return statement_ != nullptr; }
  Statement& Bind(sqlite3_int64 value) {
    if (parameter_ == 0) sqlite3_reset(statement_);
    sqlite3_bind_int64(statement_, ++parameter_, value);
    return *this;
  }
  Statement& Bind(const std::string& text) {
    if (parameter_ == 0) sqlite3_reset(statement_);
    sqlite3_bind_text(statement_, ++parameter_, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindNull() {
    if (parameter_ == 0) sqlite3_reset(statement_);
    sqlite3_bind_null(statement_, ++parameter_);
    return *this;
  }
  // The next row; done() tells a statement that ended well from one that failed.
  bool Step() {
    parameter_ = 0;
    const int rc = sqlite3_step(statement_);
    done_ = rc == SQLITE_ROW || rc == SQLITE_DONE;
    return rc == SQLITE_ROW;
  }
  bool done() const { return done_; }
  sqlite3_int64 Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    return text ? reinterpret_cast<const char*>(text) : "";
  }
  void Reset() {
    parameter_ = 0;
    sqlite3_reset(statement_);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int parameter_ = 0;
  bool done_ = false;
};

class Registry {
 public:
  explicit Registry(sqlite3* db)
      : db_(db),
        find_(db, "SELECT id FROM registry_keys WHERE parent IS ? AND upper = ? AND computer = 0"),
        erase_(db, "DELETE FROM registry_keys WHERE id = ?"),
        empty_(db,
               "SELECT 1 FROM registry_keys WHERE id = ?1 AND subkeys = 0 AND NOT EXISTS "
               "(SELECT 1 FROM registry_values WHERE key = ?1)") {}
  bool ok() const { return find_.ok() && erase_.ok() && empty_.ok(); }

  // A component's keys and the parents they empty, in one transaction.
  bool DeleteKeys(const std::vector<std::string>& keys) {
    if (keys.empty()) return true;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    std::vector<std::string> parents;  // upper-cased paths below the hive
    for (const std::string& key : keys) {
      const std::string path = Upper(key);
      const sqlite3_int64 id = Find(path);
      if (id == 0) continue;
      erase_.Bind(id).Step();
      ok = erase_.done() && ok;
      const std::string parent = path.substr(0, path.rfind('\\'));
      if (std::find(parents.begin(), parents.end(), parent) == parents.end())
        parents.push_back(parent);
    }
    // An emptied parent goes, and so on up; a key right below the hive (SOFTWARE) never does.
    for (std::string path : parents) {
      for (size_t slash = path.rfind('\\'); ok && slash != std::string::npos;
           slash = path.rfind('\\')) {
        const sqlite3_int64 id = Find(path);
        const bool empty = id != 0 && empty_.Bind(id).Step();
        empty_.Reset();
        if (!empty) break;
        erase_.Bind(id).Step();
        ok = erase_.done();
        ids_.erase(path);
        path.resize(slash);
      }
    }
    return sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK &&
           ok;
  }

 private:
  // A key by its upper-cased path below HKEY_LOCAL_MACHINE, 0 when missing; the ids of the keys
  // above it are kept, as a key found by its path is found again by one read.
  sqlite3_int64 Find(const std::string& path) {
    auto known = ids_.find(path);
    if (known != ids_.end()) return known->second;
    const size_t slash = path.rfind('\\');
    const sqlite3_int64 parent = slash == std::string::npos ? Hive() : Find(path.substr(0, slash));
    if (parent == 0) return 0;
    const bool found = find_.Bind(parent).Bind(path.substr(slash + 1)).Step();
    const sqlite3_int64 id = found ? find_.Int(0) : 0;
    find_.Reset();
    if (found) ids_.emplace(path, id);
    return id;
  }

  sqlite3_int64 Hive() {
    if (hive_ == 0) {
      if (find_.BindNull().Bind(std::string("HKEY_LOCAL_MACHINE")).Step()) hive_ = find_.Int(0);
      find_.Reset();
    }
    return hive_;
  }

  sqlite3* db_;
  Statement find_;
  Statement erase_;
  Statement empty_;
  sqlite3_int64 hive_ = 0;
  std::unordered_map<std::string, sqlite3_int64> ids_;
};

sqlite3* OpenDatabase(const std::string& root) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((root + "/machine.db").c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, HeldLogVfs()) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 10000);
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

// The bench's printers with their drivers and ports, gone in one transaction; a debug line each
// for the printer, its driver and its port, as the run writes them.
bool RemovePrinters(sqlite3* db, DebugLines& debug) {
  struct Printer {
    sqlite3_int64 id;
    std::string name, driver, port;
  };
  std::vector<Printer> printers;
  {
    Statement list(
        db,
        "SELECT p.id, p.name, p.driver, pp.port FROM printers AS p JOIN printer_ports "
        "AS pp ON pp.printer = p.id WHERE p.folded GLOB 'bench printer *' ORDER BY p.id");
    if (!list.ok()) return false;
    while (list.Step()) printers.push_back({list.Int(0), list.Text(1), list.Text(2), list.Text(3)});
  }
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  bool ok = true;
  {
    Statement printer(db, "DELETE FROM printers WHERE id = ?");
    Statement driver(db, "DELETE FROM print_drivers WHERE folded = ?");
    Statement port(db, "DELETE FROM print_ports WHERE folded = ?");
    for (const Printer& p : printers) {
      printer.Bind(p.id).Step();
      driver.Bind(Folded(p.driver)).Step();
      port.Bind(Folded(p.port)).Step();
      ok = ok && printer.done() && driver.done() && port.done();
    }
  }
  ok = sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  for (const Printer& p : printers) {
    ok = debug.Write("Engine::DoUninstallA: remove printer " + p.name) && ok;
    ok = debug.Write("SpoolerRemoval::removePrinters: removed printer " + p.name) && ok;
    ok = debug.Write("SpoolerRemoval::removeDrivers: removed driver " + p.driver) && ok;
    ok = debug.Write("SpoolerRemoval::removePorts: removed port " + p.port) && ok;
  }
  return ok;
}

// The log less what went, written once to a new file beside it and renamed over it.
bool WriteLog(Folders& folders, const Log& log) {
  std::string text;
  text.reserve(log.text.size());
  size_t from = 0;
  for (const auto& [start, end] : log.cut) {
    if (start > from) text.append(log.text, from, start - from);
    from = std::max(from, end);
  }
  if (from < log.text.size()) text.append(log.text, from, std::string::npos);
  const int folder = folders.Hold("WINDOWS\\system32");
  if (folder < 0) return false;
  const int fd = openat(folder, "CvnFiles.ulf.new",
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && written &&
         renameat(folder, "CvnFiles.ulf.new", folder, "CvnFiles.ulf") == 0;
}

bool Remove(const std::string& root, const Log& log) {
  Folders folders(root + "/drive_c");
  DebugLines debug(folders, "WINDOWS\\Temp");
  sqlite3* db = OpenDatabase(root);
  if (!db) return false;
  bool ok = true;
  {
    Registry registry(db);
    ok = registry.ok();
    // A first-level component's two lines, then each of its own: as the run writes them.
    for (const Component& component : log.components) {
      if (!ok) break;
      if (component.top) {
        ok = debug.Write("Engine::DoUninstallA: remove component " + component.name) &&
             debug.Write("ComponentRemoval::Run: uninstalling component " + component.name);
      }
      ok = ok &&
           debug.Write("ComponentRemoval::make: component " + component.name +
                       " has no description; removing what the log records for it") &&
           debug.Write("") && debug.Write("[--Uninstalling: " + component.name + "--]") &&
           debug.Write("- Component: " + component.name) && RemoveFiles(folders, component) &&
           registry.DeleteKeys(component.keys);
    }
  }
  ok = ok && RemovePrinters(db, debug);
  ok = sqlite3_close(db) == SQLITE_OK && ok;
  return ok && WriteLog(folders, log);
}

}  // namespace

int main(int argc, char** argv) {
  const bool readOnly = argc == 3 && std::string(argv[2]) == "--read-only";
  if (argc != 2 && !readOnly) {
    std::fprintf(stderr, "usage: prescribed_floor MACHINE [--read-only]\n");
    return 2;
  }
  const std::string root = argv[1];
  Log log;
  if (!ReadLog(root, &log)) {
    std::fprintf(stderr, "prescribed_floor: cannot read the uninstall log of %s\n", root.c_str());
    return 1;
  }
  if (readOnly) return 0;
  if (!Remove(root, log)) {
    std::fprintf(stderr, "prescribed_floor: the removal failed on %s\n", root.c_str());
    return 1;
  }
  return 0;
}

#include "machine/Database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"

namespace winsim {
namespace {

// The layout of the state. A database of another version is refused, never converted.
constexpr int kSchemaVersion = 3;

// Names that Windows compares without regard to case are kept as spelled and folded ("upper":
// upper-cased as the registry keeps and orders them; files: folded to lower case); the indexes
// hold the folded form.
constexpr const char* kSchema = R"sql(
CREATE TABLE computers(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  folded TEXT NOT NULL UNIQUE,
  described INTEGER NOT NULL
) STRICT;
CREATE TABLE facts(
  computer INTEGER NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY(computer, name)
) STRICT, WITHOUT ROWID;
CREATE TABLE registry_keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  computer INTEGER NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
  parent INTEGER REFERENCES registry_keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  upper TEXT NOT NULL,
  acl TEXT,
  subkeys INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE UNIQUE INDEX registry_keys_by_name ON registry_keys(parent, upper, computer);
CREATE TRIGGER registry_keys_counted_in AFTER INSERT ON registry_keys WHEN NEW.parent IS NOT NULL
BEGIN
  UPDATE registry_keys SET subkeys = subkeys + 1 WHERE id = NEW.parent;
END;
CREATE TRIGGER registry_keys_counted_out AFTER DELETE ON registry_keys WHEN OLD.parent IS NOT NULL
BEGIN
  UPDATE registry_keys SET subkeys = subkeys - 1 WHERE id = OLD.parent;
END;
CREATE TABLE registry_values(
  id INTEGER PRIMARY KEY,
  key INTEGER NOT NULL REFERENCES registry_keys(id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL,
  name TEXT NOT NULL,
  upper TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL
) STRICT;
CREATE UNIQUE INDEX registry_values_by_name ON registry_values(key, upper);
CREATE UNIQUE INDEX registry_values_in_order ON registry_values(key, ordinal);
CREATE TABLE registry_system(
  computer INTEGER NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  hive TEXT NOT NULL,
  key TEXT NOT NULL,
  name TEXT,
  type INTEGER,
  data BLOB,
  PRIMARY KEY(computer, position)
) STRICT, WITHOUT ROWID;
CREATE TABLE files(
  path TEXT PRIMARY KEY,
  attributes INTEGER,
  use TEXT
) STRICT, WITHOUT ROWID;
CREATE TABLE answers(
  id INTEGER PRIMARY KEY,
  answer TEXT NOT NULL,
  match TEXT NOT NULL
) STRICT;
CREATE TABLE programs(
  name TEXT PRIMARY KEY,
  exit_code INTEGER NOT NULL,
  run_milliseconds INTEGER NOT NULL
) STRICT, WITHOUT ROWID;
CREATE TABLE failures(
  id INTEGER PRIMARY KEY,
  function TEXT NOT NULL,
  code INTEGER NOT NULL
) STRICT;
CREATE INDEX failures_by_function ON failures(function, id);
CREATE TABLE devices(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  instance TEXT NOT NULL,
  upper TEXT NOT NULL UNIQUE,
  present INTEGER NOT NULL
) STRICT;
CREATE TABLE device_properties(
  device INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
  property INTEGER NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(device, property)
) STRICT, WITHOUT ROWID;
CREATE TABLE device_ids(
  device INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
  compatible INTEGER NOT NULL,
  position INTEGER NOT NULL,
  upper TEXT NOT NULL,
  PRIMARY KEY(device, compatible, position)
) STRICT, WITHOUT ROWID;
CREATE INDEX device_ids_by_name ON device_ids(upper, compatible);
CREATE TABLE processes(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  path TEXT NOT NULL,
  folded TEXT NOT NULL
) STRICT;
CREATE INDEX processes_by_path ON processes(folded);
CREATE TABLE windows(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  process INTEGER NOT NULL REFERENCES processes(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  visible INTEGER NOT NULL
) STRICT;
CREATE INDEX windows_by_process ON windows(process, id);
CREATE TABLE window_messages(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  folded TEXT NOT NULL UNIQUE
) STRICT;
CREATE TABLE services(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  computer INTEGER NOT NULL REFERENCES computers(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  display_name TEXT NOT NULL,
  type INTEGER NOT NULL,
  start_type INTEGER NOT NULL,
  error_control INTEGER NOT NULL,
  binary_path TEXT NOT NULL,
  description TEXT,
  state INTEGER NOT NULL,
  pending_since INTEGER NOT NULL,
  start_milliseconds INTEGER NOT NULL,
  stop_milliseconds INTEGER NOT NULL,
  start_error INTEGER NOT NULL,
  stop_error INTEGER NOT NULL,
  marked_for_delete INTEGER NOT NULL
) STRICT;
CREATE UNIQUE INDEX services_by_name ON services(computer, folded);
CREATE TABLE service_dependencies(
  service INTEGER NOT NULL REFERENCES services(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  PRIMARY KEY(service, position)
) STRICT, WITHOUT ROWID;
CREATE INDEX service_dependencies_by_name ON service_dependencies(folded);
CREATE TABLE print_monitors(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  folded TEXT NOT NULL UNIQUE,
  environment TEXT NOT NULL,
  dll TEXT NOT NULL,
  xcv TEXT NOT NULL,
  dialog_port TEXT NOT NULL
) STRICT;
CREATE TABLE print_ports(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  folded TEXT NOT NULL UNIQUE,
  monitor TEXT NOT NULL,
  monitor_folded TEXT NOT NULL,
  description TEXT NOT NULL,
  type INTEGER NOT NULL,
  settings TEXT NOT NULL
) STRICT;
CREATE INDEX print_ports_by_monitor ON print_ports(monitor_folded);
CREATE TABLE print_drivers(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  environment TEXT NOT NULL,
  environment_folded TEXT NOT NULL,
  version INTEGER NOT NULL,
  record TEXT NOT NULL
) STRICT;
CREATE UNIQUE INDEX print_drivers_by_name ON print_drivers(environment_folded, folded, version);
CREATE INDEX print_drivers_by_driver ON print_drivers(folded);
CREATE TABLE print_driver_files(
  driver INTEGER NOT NULL REFERENCES print_drivers(id) ON DELETE CASCADE,
  folded TEXT NOT NULL
) STRICT;
CREATE INDEX print_driver_files_by_file ON print_driver_files(folded);
CREATE INDEX print_driver_files_by_driver ON print_driver_files(driver);
CREATE TABLE printers(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  folded TEXT NOT NULL UNIQUE,
  share_name TEXT NOT NULL,
  driver TEXT NOT NULL,
  driver_folded TEXT NOT NULL,
  attributes INTEGER NOT NULL,
  status INTEGER NOT NULL,
  record TEXT NOT NULL
) STRICT;
CREATE INDEX printers_by_driver ON printers(driver_folded);
CREATE TABLE printer_ports(
  printer INTEGER NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  port TEXT NOT NULL,
  folded TEXT NOT NULL,
  PRIMARY KEY(printer, position)
) STRICT, WITHOUT ROWID;
CREATE INDEX printer_ports_by_port ON printer_ports(folded);
CREATE TABLE print_jobs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer INTEGER NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
  status INTEGER NOT NULL,
  record TEXT NOT NULL
) STRICT;
CREATE INDEX print_jobs_by_printer ON print_jobs(printer, id);
CREATE VIEW registry AS
WITH RECURSIVE paths(id, computer, path) AS (
  SELECT id, computer, name FROM registry_keys WHERE parent IS NULL
  UNION ALL
  SELECT k.id, k.computer, paths.path || '\' || k.name
  FROM registry_keys AS k JOIN paths ON k.parent = paths.id)
SELECT c.name AS computer, paths.path AS key, v.name AS name,
  CASE
    WHEN v.type IN (1, 2) AND substr(v.data, -1) = x'00'
      THEN CAST(substr(v.data, 1, length(v.data) - 1) AS TEXT)
    WHEN v.type IN (1, 2) THEN CAST(v.data AS TEXT)
    WHEN v.type = 4 AND length(v.data) = 4 THEN 'dword:' || substr(hex(v.data), 7, 2) ||
      substr(hex(v.data), 5, 2) || substr(hex(v.data), 3, 2) || substr(hex(v.data), 1, 2)
    ELSE 'hex(' || v.type || '):' || hex(v.data)
  END AS data
FROM paths JOIN computers AS c ON c.id = paths.computer
  JOIN registry_values AS v ON v.key = paths.id
ORDER BY c.id, paths.path, v.ordinal;
)sql";

// A writer holds the database for microseconds; a wait this long means a process is stuck.
constexpr int kBusyMilliseconds = 60000;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

uint32_t BigEndian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// The permission bits of the file at path (those of a new file when it cannot be looked at).
mode_t PermissionsOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0666 : 0644;
}

// Whether path can be a database: a file that is not empty. Looked at without opening it: a
// descriptor of the file opened and closed beside SQLite's would drop the locks this process
// holds on it (POSIX locks belong to the process), and another process would then take the
// database for unused, fold its write-ahead log in and delete it under this process's feet.
bool CheckFile(const std::string& path, std::string* reason) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *reason = std::string("cannot open it: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *reason = "it is not a file";
    return false;
  }
  if (st.st_size == 0) {
    *reason = "the file is empty";
    return false;
  }
  return true;
}

// A file cut short: its header counts more pages than the file holds. Read through the
// connection's own handle of the file (see CheckFile). Only meaningful while no write-ahead log
// holds pages the file has not received yet.
bool CheckLength(sqlite3* connection, const std::string& path, std::string* reason) {
  struct stat wal {};
  if (stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) return true;
  sqlite3_file* file = nullptr;
  sqlite3_int64 size = 0;
  unsigned char header[100];
  if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      !file || !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
    *reason = "cannot open it";
    return false;
  }
  if (size < static_cast<sqlite3_int64>(sizeof header) ||
      file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK ||
      std::memcmp(header, "SQLite format 3", 16) != 0) {
    *reason = "file is not a database";
    return false;
  }
  uint64_t pageSize = BigEndian(header + 16, 2);
  if (pageSize == 1) pageSize = 65536;
  const uint64_t pages = BigEndian(header + 28, 4);
  // The page count is valid when written by the same change as the counter beside it.
  const bool countValid = pages > 0 && BigEndian(header + 24, 4) == BigEndian(header + 92, 4);
  if (countValid && static_cast<uint64_t>(size) < pages * pageSize) {
    *reason = "the file is truncated (" + std::to_string(size) + " bytes of " +
              std::to_string(pages * pageSize) + ")";
    return false;
  }
  return true;
}

// The tables, columns, indexes and triggers of a database, by table, index or trigger name.
std::map<std::string, std::string> ShapeOf(Database& db) {
  std::map<std::string, std::string> shape;
  Query columns(db,
                "SELECT t.name, t.strict, c.name, c.type, c.\"notnull\", c.pk "
                "FROM pragma_table_list AS t JOIN pragma_table_info(t.name) AS c "
                "WHERE t.schema = 'main' AND t.type = 'table' AND t.name NOT LIKE 'sqlite_%' "
                "ORDER BY t.name, c.cid");
  while (columns.Next())
    shape["table " + columns.Text(0)] += (columns.Int(1) ? "strict " : "") + columns.Text(2) + " " +
                                         columns.Text(3) + (columns.Int(4) ? " not null" : "") +
                                         " pk" + std::to_string(columns.Int(5)) + ";";
  Query others(db,
               "SELECT type, name, sql FROM sqlite_schema "
               "WHERE type IN ('index', 'trigger') AND sql IS NOT NULL");
  while (others.Next()) shape[others.Text(0) + " " + others.Text(1)] = others.Text(2);
  return shape;
}

const std::map<std::string, std::string>& ExpectedShape() {
  static const std::map<std::string, std::string> shape = [] {
    std::unique_ptr<Database> fresh = Database::InMemory();
    return fresh->Read([&] { return ShapeOf(*fresh); });
  }();
  return shape;
}

// The host error behind a failed read or write: the write-ahead log's file keeps its own (where
// a commit writes), the database file its own; the connection's may be gone by now.
int FileErrno(sqlite3* db) {
  int error = 0;
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log &&
      log->pMethods)
    log->pMethods->xFileControl(log, SQLITE_FCNTL_LAST_ERRNO, &error);
  if (error == 0) sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
  return error ? error : sqlite3_system_errno(db);
}

bool IsDiskFull(int code, int error) {
  return (code & 0xFF) == SQLITE_FULL ||
         ((code & 0xFF) == SQLITE_IOERR && (error == ENOSPC || error == EFBIG || error == EDQUOT));
}

// ---- The write-ahead log's writes, handed to the system together
//
// SQLite writes each page of a commit to the write-ahead log as two writes, the frame's header
// and the page, one after the other at the log's end: a commit of five pages costs ten system
// calls. The log's file is opened through this layer over the system's own methods, which holds
// what is written at the end of the log until the commit's last frame is complete (the frame
// whose header names the database's size in pages, which only a commit frame does) and hands it
// to the system as one write then, or before anything else is done with the file. So a commit is
// in the file when the write of its last page returns, before SQLite makes it visible to other
// connections, and that write answers any failure, as without this layer; nothing is held
// between two calls of the platform. A write anywhere else (a header written again) goes to the
// system at once.
struct LogFile {
  sqlite3_file base;
  sqlite3_file* real;  // the system's file, in the memory that follows this one
  std::string* held;
  sqlite3_int64 heldAt;
  sqlite3_int64 last;  // where the last write ended; -1 before the first
  bool commitHeader;   // the last write was the header of a commit frame
};

constexpr int kFrameHeaderBytes = 24;
// Past this much the held writes go to the file whatever comes next; the system's method writes
// less than 128 KiB in one call.
constexpr size_t kMostHeld = 64 * 1024;

sqlite3_vfs* SystemFiles() {
  static sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
  return system;
}

LogFile* Log(sqlite3_file* file) {
  return reinterpret_cast<LogFile*>(file);
}

int Flush(LogFile* log) {
  if (log->held->empty()) return SQLITE_OK;
  const int rc = log->real->pMethods->xWrite(log->real, log->held->data(),
                                             static_cast<int>(log->held->size()), log->heldAt);
  log->held->clear();
  return rc;
}

int LogWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  LogFile* log = Log(file);
  const bool appends = offset == log->last;
  // The page of a commit frame follows its header, whether that was held or not.
  const bool commitPage = appends && log->commitHeader;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  log->commitHeader =
      amount == kFrameHeaderBytes && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
  log->last = offset + amount;
  if (!appends) {
    const int rc = Flush(log);
    return rc != SQLITE_OK ? rc : log->real->pMethods->xWrite(log->real, data, amount, offset);
  }
  if (log->held->empty()) log->heldAt = offset;
  log->held->append(static_cast<const char*>(data), static_cast<size_t>(amount));
  return commitPage || log->held->size() >= kMostHeld ? Flush(log) : SQLITE_OK;
}

int LogClose(sqlite3_file* file) {
  LogFile* log = Log(file);
  const int flushed = Flush(log);
  const int rc = log->real->pMethods ? log->real->pMethods->xClose(log->real) : SQLITE_OK;
  delete log->held;
  return flushed != SQLITE_OK ? flushed : rc;
}

int LogRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  const int rc = Flush(Log(file));
  return rc != SQLITE_OK ? rc
                         : Log(file)->real->pMethods->xRead(Log(file)->real, data, amount, offset);
}

int LogTruncate(sqlite3_file* file, sqlite3_int64 size) {
  const int rc = Flush(Log(file));
  return rc != SQLITE_OK ? rc : Log(file)->real->pMethods->xTruncate(Log(file)->real, size);
}

int LogSync(sqlite3_file* file, int flags) {
  const int rc = Flush(Log(file));
  return rc != SQLITE_OK ? rc : Log(file)->real->pMethods->xSync(Log(file)->real, flags);
}

int LogFileSize(sqlite3_file* file, sqlite3_int64* size) {
  const int rc = Flush(Log(file));
  return rc != SQLITE_OK ? rc : Log(file)->real->pMethods->xFileSize(Log(file)->real, size);
}

int LogLock(sqlite3_file* file, int lock) {
  return Log(file)->real->pMethods->xLock(Log(file)->real, lock);
}

int LogUnlock(sqlite3_file* file, int lock) {
  return Log(file)->real->pMethods->xUnlock(Log(file)->real, lock);
}

int LogCheckReservedLock(sqlite3_file* file, int* out) {
  return Log(file)->real->pMethods->xCheckReservedLock(Log(file)->real, out);
}

int LogFileControl(sqlite3_file* file, int op, void* arg) {
  // The error of the last failed call is asked after it; anything else sees the file whole.
  if (op != SQLITE_FCNTL_LAST_ERRNO) {
    const int rc = Flush(Log(file));
    if (rc != SQLITE_OK) return rc;
  }
  return Log(file)->real->pMethods->xFileControl(Log(file)->real, op, arg);
}

int LogSectorSize(sqlite3_file* file) {
  return Log(file)->real->pMethods->xSectorSize(Log(file)->real);
}

int LogDeviceCharacteristics(sqlite3_file* file) {
  return Log(file)->real->pMethods->xDeviceCharacteristics(Log(file)->real);
}

const sqlite3_io_methods kLogMethods = {1,
                                        LogClose,
                                        LogRead,
                                        LogWrite,
                                        LogTruncate,
                                        LogSync,
                                        LogFileSize,
                                        LogLock,
                                        LogUnlock,
                                        LogCheckReservedLock,
                                        LogFileControl,
                                        LogSectorSize,
                                        LogDeviceCharacteristics,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

int OpenFile(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs* system = SystemFiles();
  if (!(flags & SQLITE_OPEN_WAL)) return system->xOpen(system, name, file, flags, outFlags);
  LogFile* log = Log(file);
  log->base.pMethods = nullptr;
  log->real = reinterpret_cast<sqlite3_file*>(log + 1);
  const int rc = system->xOpen(system, name, log->real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  log->held = new std::string();
  log->heldAt = 0;
  log->last = -1;
  log->commitHeader = false;
  log->base.pMethods = &kLogMethods;
  return SQLITE_OK;
}

// The files of the machine's database: the system's, with the log's writes held as above. Named
// after its own address, since another copy of the platform in the process (the engine
// library's) registers its own.
struct MachineFiles {
  sqlite3_vfs vfs{};
  std::string name;

  MachineFiles() {
    sqlite3_vfs* system = SystemFiles();
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(this));
    name = std::string("winsim-") + address;
    vfs = *system;
    vfs.pNext = nullptr;
    vfs.szOsFile = static_cast<int>(sizeof(LogFile)) + system->szOsFile;
    vfs.zName = name.c_str();
    vfs.xOpen = OpenFile;
    sqlite3_vfs_register(&vfs, 0);
  }
  ~MachineFiles() { sqlite3_vfs_unregister(&vfs); }
};

const char* MachineFilesName() {
  static MachineFiles files;
  return files.name.c_str();
}

}  // namespace

// ---- Query

Query::Query(Database& db, const char* sql) : db_(db) {
  statement_ = db_.Take(sql, &busy_);
}

Query::~Query() {
  if (statement_) Database::Give(statement_, busy_);
}

Query& Query::Bind(int64_t value) {
  if (statement_) sqlite3_bind_int64(statement_, ++parameter_, value);
  return *this;
}

Query& Query::Bind(const std::string& text) {
  if (statement_)
    sqlite3_bind_text(statement_, ++parameter_, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  return *this;
}

Query& Query::BindBlob(const std::string& bytes) {
  // A zero-length blob, not NULL: an empty value has data.
  if (statement_)
    sqlite3_bind_blob(statement_, ++parameter_, bytes.empty() ? "" : bytes.data(),
                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}

Query& Query::BindNull() {
  if (statement_) sqlite3_bind_null(statement_, ++parameter_);
  return *this;
}

bool Query::Next() {
  if (!statement_) return false;
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) db_.RecordFailure(rc);
  return false;
}

void Query::Run() {
  while (Next()) {
  }
}

int64_t Query::Int(int column) const {
  return statement_ ? sqlite3_column_int64(statement_, column) : 0;
}

std::string Query::Text(int column) const {
  if (!statement_) return std::string();
  const unsigned char* text = sqlite3_column_text(statement_, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
              : std::string();
}

std::string Query::Blob(int column) const {
  if (!statement_) return std::string();
  const void* data = sqlite3_column_blob(statement_, column);
  return data ? std::string(static_cast<const char*>(data),
                            static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
              : std::string();
}

bool Query::IsNull(int column) const {
  return !statement_ || sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// ---- Database

Database::Database(sqlite3* connection, std::string path)
    : db_(connection), path_(std::move(path)) {}

Database::~Database() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  for (auto& entry : statements_) sqlite3_finalize(entry.second.statement);
  sqlite3_close(db_);
}

std::unique_ptr<Database> Database::Open(const std::string& path, std::string* reason) {
  if (!CheckFile(path, reason)) return nullptr;
  sqlite3* connection = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &connection,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, MachineFilesName());
  if (rc != SQLITE_OK) {
    *reason = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
    sqlite3_close(connection);
    return nullptr;
  }
  std::unique_ptr<Database> db(new Database(connection, path));
  if (!CheckLength(connection, path, reason)) return nullptr;
  sqlite3_busy_timeout(connection, kBusyMilliseconds);
  std::lock_guard<std::recursive_mutex> guard(db->mutex_);
  // A file-size limit or a full disk met while opening (the write-ahead log's index grows at the
  // first read) is a full disk, not damage.
  auto failure = [&db] {
    return IsDiskFull(db->failedCode_, db->failedErrno_)
               ? "the disk is full (" + db->failedMessage_ + ")"
               : db->failedMessage_;
  };
  // Only reads until the database has shown that it is one of ours.
  int64_t version = 0;
  {
    Query query(*db, "PRAGMA user_version");
    if (query.Next()) version = query.Int(0);
  }
  std::map<std::string, std::string> shape;
  if (!db->failed_ && version == kSchemaVersion) shape = ShapeOf(*db);
  if (db->failed_) {
    *reason = failure();
    return nullptr;
  }
  if (version != kSchemaVersion) {
    *reason = "its schema version is " + std::to_string(version) + ", not " +
              std::to_string(kSchemaVersion);
    return nullptr;
  }
  for (const auto& expected : ExpectedShape()) {
    auto found = shape.find(expected.first);
    if (found == shape.end()) {
      *reason = expected.first + " is missing";
      return nullptr;
    }
    if (found->second != expected.second) {
      *reason = expected.first + " has other columns or types than this version's";
      return nullptr;
    }
  }
  // Every page of every table and index read once (not the slower cross-checks of
  // integrity_check): damage anywhere is found before anything is written on top of it.
  {
    Query query(*db, "PRAGMA quick_check(1)");
    const std::string verdict = query.Next() ? query.Text(0) : std::string();
    if (db->failed_) {
      *reason = failure();
      return nullptr;
    }
    if (verdict != "ok") {
      *reason = "the file is damaged: " + verdict;
      return nullptr;
    }
  }
  std::string mode;
  {
    Query query(*db, "PRAGMA journal_mode");
    if (query.Next()) mode = query.Text(0);
  }
  if ((mode != "wal" && !db->Execute("PRAGMA journal_mode=WAL")) ||
      !db->Execute("PRAGMA synchronous=NORMAL") || !db->Execute("PRAGMA foreign_keys=ON")) {
    *reason = failure();
    return nullptr;
  }
  db->fileRecordCommits_ =
      std::make_unique<CommitCount>(path + "-file-records", PermissionsOf(path));
  return db;
}

std::unique_ptr<Database> Database::Create(const std::string& path, std::string* reason) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    *reason = "it exists already";
    return nullptr;
  }
  sqlite3* connection = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &connection,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 MachineFilesName());
  if (rc != SQLITE_OK) {
    *reason = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
    sqlite3_close(connection);
    return nullptr;
  }
  std::unique_ptr<Database> db(new Database(connection, path));
  sqlite3_busy_timeout(connection, kBusyMilliseconds);
  const std::string schema = std::string("BEGIN;") + kSchema +
                             "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
  if (!db->Execute(schema.c_str()) || !db->Execute("PRAGMA journal_mode=WAL") ||
      !db->Execute("PRAGMA synchronous=NORMAL") || !db->Execute("PRAGMA foreign_keys=ON")) {
    *reason = db->failedMessage_;
    return nullptr;
  }
  db->fileRecordCommits_ = std::make_unique<CommitCount>(std::string(), 0);
  return db;
}

std::unique_ptr<Database> Database::InMemory() {
  sqlite3* connection = nullptr;
  sqlite3_open_v2(":memory:", &connection,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<Database> db(new Database(connection, std::string()));
  db->Execute(kSchema);
  db->Execute("PRAGMA foreign_keys=ON");
  // Only memory fails here; nothing can run without it.
  if (db->failed_) MachineUnusable("Database::InMemory", "", ":memory:", db->failedMessage_);
  db->fileRecordCommits_ = std::make_unique<CommitCount>(std::string(), 0);
  return db;
}

sqlite3_stmt* Database::Take(const char* sql, bool** busy) {
  Slot& slot = statements_[sql];
  if (slot.statement && !slot.busy) {
    slot.busy = true;
    *busy = &slot.busy;
    return slot.statement;
  }
  // Without a cached statement, or with one in use further up (a query inside a loop over the
  // same query): a new one, kept when the slot is free.
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    RecordFailure(sqlite3_extended_errcode(db_));
    sqlite3_finalize(statement);
    return nullptr;
  }
  *busy = nullptr;
  if (!slot.statement) {
    slot.statement = statement;
    slot.busy = true;
    *busy = &slot.busy;
  }
  return statement;
}

void Database::Give(sqlite3_stmt* statement, bool* busy) {
  if (!busy) {
    sqlite3_finalize(statement);
    return;
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  *busy = false;
}

bool Database::Execute(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    RecordFailure(rc);
    if (message) failedMessage_ = message;
  }
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

void Database::RecordFailure(int code) {
  if (failed_) return;
  failed_ = true;
  failedCode_ = sqlite3_extended_errcode(db_) ? sqlite3_extended_errcode(db_) : code;
  failedErrno_ = FileErrno(db_);
  failedMessage_ = sqlite3_errmsg(db_);
}

void Database::RecordFailure(const std::string& message) {
  if (failed_) return;
  failed_ = true;
  failedCode_ = SQLITE_CORRUPT;
  failedErrno_ = 0;
  failedMessage_ = message;
}

bool Database::Step(const char* sql) {
  Query query(*this, sql);
  query.Run();
  return !failed_;
}

unsigned Database::FailureError() const {
  if (IsDiskFull(failedCode_, failedErrno_)) return ERROR_DISK_FULL;
  if ((failedCode_ & 0xFF) == SQLITE_BUSY || (failedCode_ & 0xFF) == SQLITE_LOCKED)
    return ERROR_BUSY;
  return ERROR_WRITE_FAULT;
}

unsigned Database::Finish(const char* operation, bool commit) {
  if (!failed_) Step(commit ? "COMMIT" : "ROLLBACK");
  const bool fileRecordsChanged = changingFileRecords_;
  changingFileRecords_ = false;
  if (!failed_) {
    if (commit) {
      ++commits_;
      if (fileRecordsChanged && fileRecordCommits_) fileRecordCommits_->Count();
    }
    return ERROR_SUCCESS;
  }
  const int code = failedCode_;
  const std::string message = failedMessage_;
  const unsigned result = FailureError();
  failed_ = false;
  // A failed statement or commit may have undone the transaction already.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if ((code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB)
    MachineUnusable("Database::Write", FolderOf(path_), path_, message);
  if (!path_.empty())
    JournalAppendTo(FolderOf(path_), {{"call", "StateWriteFailed"},
                                      {"operation", operation},
                                      {"file", path_},
                                      {"reason", message},
                                      {"error", result}});
  return result;
}

unsigned Database::Hold(const char* operation) {
  std::unique_lock<std::recursive_mutex> guard(mutex_);
  WaitUnlessHolder(guard);
  if (depth_ > 0) return ERROR_BUSY;
  if (!Step("BEGIN IMMEDIATE")) return Finish(operation, false);
  depth_ = 1;
  writing_ = true;
  held_ = true;
  holder_ = std::this_thread::get_id();
  return ERROR_SUCCESS;
}

unsigned Database::Release(const char* operation, bool commit) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (!held_) return ERROR_INVALID_PARAMETER;
  // Not from inside a call of the transaction's own.
  if (depth_ != 1) return ERROR_BUSY;
  held_ = false;
  writing_ = false;
  depth_ = 0;
  const unsigned result = Finish(operation, commit);
  released_.notify_all();
  return result;
}

void Database::ReadFailed() {
  MachineUnusable("Database::Read", path_.empty() ? std::string() : FolderOf(path_),
                  path_.empty() ? std::string(":memory:") : path_, failedMessage_);
}

uint64_t Database::ChangeStamp() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  Query query(*this, "PRAGMA data_version");
  const uint64_t version = query.Next() ? static_cast<uint64_t>(query.Int(0)) : 0;
  return (version << 32) ^ commits_;
}

void MachineUnusable(const char* where, const std::string& root, const std::string& file,
                     const std::string& reason) {
  std::fprintf(stderr, "%s: the machine's state in %s cannot be used: %s\n", where, file.c_str(),
               reason.c_str());
  std::fflush(stderr);
  if (!root.empty())
    JournalAppendTo(root, {{"call", "MachineUnusable"}, {"file", file}, {"reason", reason}});
  _exit(kMachineUnusableExitCode);
}

}  // namespace winsim

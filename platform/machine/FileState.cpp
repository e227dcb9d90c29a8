/*
 * Turns Windows paths into host files and keeps what the host file system cannot hold: Windows
 * attributes and a simulated "in use" state, stored in the files table under the case-folded full
 * path. Resolve comes first and fills a Target; its host path serves stat and open calls, its key
 * finds the FileRecord that AttributesOf, WriteRefusal and DeleteRefusal judge by. Changes to
 * records go through WriteRecords, so that LookupRecord's memory of folders without records goes
 * stale in time. Sharing between open files is tracked apart from the database, in a mutex-guarded
 * table that FileObject fills and empties. A short list of held folder descriptors lets
 * OpenResolved open by name within a folder already seen.
 */
#include "machine/FileState.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "machine/CopyState.h"
#include "machine/Database.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace winsim {
namespace files {
namespace {

// Applied both when storing and when reading, so a record never supplies the directory, reparse
// point or normal bits; AttributesOf derives those from the host.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// 100-nanosecond intervals from 1 January 1601 to 1 January 1970.
constexpr long long kUnixEpochInFileTime = 116444736000000000LL;
constexpr long long kTicksPerSecond = 10000000LL;

// Takes an unsigned char because a plain char may be negative for ANSI bytes above 127, which
// would then count as below 32. The colon is refused too, so callers must skip the drive part.
bool IsInvalidNameCharacter(unsigned char c) {
  return c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// These words are what the use column holds, so they must stay in step with UseOfWord. kFree has
// no word: StoreUse writes NULL for it.
const char* WordOfUse(FileUse use) {
  switch (use) {
    case FileUse::kWriteDenied:
      return "write";
    case FileUse::kLocked:
      return "locked";
    case FileUse::kDeleteDenied:
      return "delete";
    case FileUse::kFree:
      break;
  }
  return "";
}

FileUse UseOfWord(const std::string& word) {
  if (word == "write") return FileUse::kWriteDenied;
  if (word == "locked") return FileUse::kLocked;
  if (word == "delete") return FileUse::kDeleteDenied;
  return FileUse::kFree;
}

// Paths below a folder's path begin with this ("C:\" is a folder's path already).
std::string BelowPrefix(const std::string& key) {
  // The closing backslash keeps neighbours apart: "C:\DIR" gives "C:\DIR\", which "C:\DIRECTORY"
  // does not begin with.
  return !key.empty() && key.back() == '\\' ? key : key + '\\';
}

void ForgetAtOrBelow(Database& db, const std::string& key) {
  // The range stands for "begins with ?2". The byte 0xFF occurs in no UTF-8 text, so in byte order
  // each path with that prefix sorts below the upper bound, and no wildcard in a file name needs
  // escaping.
  Query query(db, "DELETE FROM files WHERE path = ?1 OR (path >= ?2 AND path < ?2 || x'ff')");
  query.Bind(key).Bind(BelowPrefix(key)).Run();
}

// A record that keeps neither attributes nor a use says nothing.
void DropIfEmpty(Database& db, const std::string& path) {
  // Run after a column may have been set to NULL, within the same transaction, so that empty rows
  // do not pile up.
  Query query(db, "DELETE FROM files WHERE path = ? AND attributes IS NULL AND use IS NULL");
  query.Bind(path).Run();
}

}  // namespace

std::string StateKey(const std::string& fullWindowsPath) {
  std::string key;
  StateKeyInto(fullWindowsPath, key);
  return key;
}

// Folding makes spellings that differ only in case share one record. The path must already be a
// full one, as nothing is completed here. Assigning into the caller's string lets its storage be
// used again.
void StateKeyInto(const std::string& fullWindowsPath, std::string& key) {
  key.assign(fullWindowsPath);
  for (char& c : key) c = FoldCase(c);
}

// A drive root counts its backslash, a share root does not: "C:\DIR" gives 3, "\\SRV\SHARE\A"
// gives 11, the index of the backslash after the share. The result never exceeds the length of the
// text.
size_t RootLength(const std::string& full) {
  if (full.size() >= 2 && full[0] == '\\' && full[1] == '\\') {
    // \\COMPUTER\share
    size_t computerEnd = full.find('\\', 2);
    if (computerEnd == std::string::npos) return full.size();
    size_t shareEnd = full.find('\\', computerEnd + 1);
    return shareEnd == std::string::npos ? full.size() : shareEnd;
  }
  return full.size() < 3 ? full.size() : 3;
}

bool IsRoot(const std::string& full) {
  return RootLength(full) >= full.size();
}

// Checks go from cheap to costly, and the first failure sets the last error. The target's texts
// are overwritten along the way, so after false the target must not be used.
bool Resolve(LPCSTR path, Target* target, PathUse use) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // Written into the target's own texts: a target kept by its caller keeps their storage.
  std::string& full = target->full;
  FullWindowsPathInto(path, full);
  // Starting after the root lets the drive's colon pass: "C:\A:B" is refused for the colon at
  // index 4, not the one at index 1.
  for (size_t i = RootLength(full); i < full.size(); ++i) {
    if (IsInvalidNameCharacter(static_cast<unsigned char>(full[i]))) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
  }
  // Stands if ResolveFullPath fails without setting an error of its own.
  unsigned error = ERROR_PATH_NOT_FOUND;
  if (!ResolveFullPath(full, use, &target->seen, &error)) {
    SetLastError(error);
    return false;
  }
  StateKeyInto(full, target->key);
  // Swapping hands over the new host path without copying and leaves the old storage in seen for
  // the next Resolve. After this the path is in target->host only; seen.host is empty.
  target->host.swap(target->seen.host);
  target->seen.host.clear();
  target->writable = target->seen.writable;
  return true;
}

bool StatTarget(const Target& target, struct stat* st) {
  // What Resolve already learned is used again instead of asking the host, so the answer is as old
  // as that Resolve.
  if (target.seen.known) {
    if (target.seen.exists) {
      *st = target.seen.st;
      return true;
    }
    // As the host answers: the file, or the folder it would lie in, is not there.
    SetLastError(target.seen.folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (stat(target.host.c_str(), st) == 0) return true;
  SetLastError(ErrorFromErrno(errno, target.host));
  return false;
}

// A single write may take only part of the data, so the loop goes on from where it stopped. On
// false, some bytes may already be in the file and errno tells why.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      // A signal came before anything was written; data and size have not moved, so the same write
      // is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// A name that cannot be opened, or a file shorter than four bytes, counts as not ELF; no error is
// reported apart from that.
bool IsElfFileAt(int folderFd, const char* name) {
  const int fd = openat(folderFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4] = {};
  const bool elf = read(fd, magic, sizeof magic) == sizeof magic && std::memcmp(magic,
                                                                                "\x7f"
                                                                                "ELF",
                                                                                4) == 0;
  close(fd);
  return elf;
}

// A failed open leaves the stream in a failed state, so the read below fails as well and the
// answer is false.
bool IsElfFile(const std::string& host) {
  char magic[4] = {};
  std::ifstream in(host, std::ios::binary);
  return in.read(magic, sizeof magic) && std::memcmp(magic,
                                                     "\x7f"
                                                     "ELF",
                                                     4) == 0;
}

// "/a/b" gives "/a"; both "/a" and a text without any slash give "/".
std::string HostParent(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

// The result has two meanings, as in the Windows path calls. For "C:\A" a size of 5 copies and
// returns 4, the length without the terminator; a size of 4 writes nothing and returns 5, the size
// needed.
DWORD CopyPathOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// Windows tells a missing file from a missing folder where the host has one ENOENT for both, so
// the parent is looked at.
DWORD MissingError(const std::string& host) {
  struct stat st {};
  return stat(HostParent(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                         : ERROR_PATH_NOT_FOUND;
}

// The error comes in by value because the stat in MissingError may overwrite errno. The host path
// matters for ENOENT alone.
DWORD ErrorFromErrno(int error, const std::string& host) {
  switch (error) {
    case ENOENT:
      return MissingError(host);
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EFBIG:  // past the largest file the host allows: Windows knows only a full disk
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    // Takes in EACCES, EPERM and EROFS among others.
    default:
      return ERROR_ACCESS_DENIED;
  }
}

BOOL JournalDiskFull(BOOL result, const char* function, const std::string& fullWindowsPath) {
  if (!result && GetLastError() == ERROR_DISK_FULL) {
    JournalAppend(
        {{"call", "DiskFull"}, {"function", function}, {"path", Utf8FromAnsi(fullWindowsPath)}});
    // Set again because appending to the journal may change the last error, which the caller of
    // the simulated function still has to see.
    SetLastError(ERROR_DISK_FULL);
  }
  return result;
}

namespace {

// Whether anything is recorded at the path (a key's UTF-8 form) or below it.
bool AnyRecordAtOrBelow(Database& db, const std::string& path) {
  // EXISTS yields one row whether or not a record is found and can stop at the first match, so
  // large subtrees cost little.
  Query query(db,
              "SELECT EXISTS(SELECT 1 FROM files WHERE path = ?1 OR "
              "(path >= ?2 AND path < ?2 || x'ff'))");
  query.Bind(path).Bind(BelowPrefix(path));
  return query.Next() && query.Int(0) != 0;
}

// Folders with no record at or below them, as the machine's state was at one count of changes of
// file records in one opening: a removal asks for the record of each entry it deletes, folder by
// folder, and nearly every folder has none. A change of any record, by any process, makes them
// unknown again.
class RecordlessFolders {
 public:
  // A kept folder answers for itself and for what lies below it. With a different opening or stamp
  // the list says nothing about the present state, so the answer is false, meaning "not known".
  bool Hold(uint64_t opening, uint64_t stamp, const std::string& key) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (opening != opening_ || stamp != stamp_) return false;
    for (const std::string& folder : folders_) {
      // With "C:\A" kept, "C:\A\B" is held but "C:\AB" is not: the character after the folder must
      // be a backslash.
      if (key.compare(0, folder.size(), folder) == 0 &&
          (key.size() == folder.size() || key[folder.size()] == '\\'))
        return true;
    }
    return false;
  }
  void Keep(uint64_t opening, uint64_t stamp, const std::string& folder) {
    std::lock_guard<std::mutex> guard(mutex_);
    // All entries share one opening and stamp, so a new pair empties the list. A full list is
    // emptied as well, which costs a few lookups again but never correctness.
    if (opening != opening_ || stamp != stamp_ || folders_.size() >= kKept) {
      folders_.clear();
      opening_ = opening;
      stamp_ = stamp;
    }
    folders_.push_back(folder);
  }

 private:
  static constexpr size_t kKept = 16;
  std::mutex mutex_;
  // Zero stands for no stamp; LookupRecord neither asks nor keeps under a stamp of 0.
  uint64_t opening_ = 0;
  uint64_t stamp_ = 0;
  std::vector<std::string> folders_;  // keys
};

}  // namespace

// Asks the kept recordless folders first and the database only if they cannot tell. When
// anyAtOrBelow is given, it also learns whether the path or anything below it has a record.
FileRecord LookupRecord(const std::string& key, bool* anyAtOrBelow) {
  Machine& machine = Machine::Get();
  Database& db = machine.State();
  const uint64_t opening = machine.Opening();
  // Taken before the state is read, so that a commit meanwhile leaves nothing kept under it. A
  // transaction of this process may have changed records it has not committed.
  const uint64_t stamp = db.InTransaction() ? 0 : db.FileRecordsStamp();
  const std::shared_ptr<RecordlessFolders> recordless = StateOfThisCopy<RecordlessFolders>();
  // A stamp of 0 means the kept folders are not to be used. A hit also settles anyAtOrBelow, since
  // nothing below a kept folder has a record.
  if (stamp != 0 && recordless->Hold(opening, stamp, key)) {
    if (anyAtOrBelow) *anyAtOrBelow = false;
    return FileRecord();
  }
  const std::string path = Utf8FromAnsi(key);
  const size_t root = RootLength(key);
  // Of an entry without a record, the folders it lies in are asked about in the same look, from
  // its own up to the highest one without records (never a drive's root), which is kept.
  size_t recordlessEnd = 0;
  FileRecord record = db.Read([&] {
    FileRecord found;
    Query query(db, "SELECT attributes, use FROM files WHERE path = ?");
    query.Bind(path);
    const bool recorded = query.Next();
    if (recorded) {
      if (!query.IsNull(0)) {
        found.hasAttributes = true;
        // A stored 0 differs from NULL: hasAttributes is set for the first and not for the second,
        // and AttributesOf depends on that.
        found.attributes = static_cast<DWORD>(query.Int(0)) & kKeptAttributes;
      }
      found.use = UseOfWord(query.Text(1));
    }
    // The subtree is searched only if the caller asked and the path has no record itself.
    if (anyAtOrBelow) *anyAtOrBelow = recorded || AnyRecordAtOrBelow(db, path);
    if (recorded || stamp == 0) return found;
    // For "C:\A\B\F" this tries "C:\A\B" and then "C:\A", and stops at the drive's backslash,
    // which is not past the root. If "C:\A" has records, "C:\A\B" is the one kept.
    for (size_t end = key.rfind('\\'); end != std::string::npos && end > root;
         end = key.rfind('\\', end - 1)) {
      // A record below this folder is also below each folder above it, so going further up is
      // pointless.
      if (AnyRecordAtOrBelow(db, Utf8FromAnsi(key.substr(0, end)))) break;
      recordlessEnd = end;
    }
    return found;
  });
  if (recordlessEnd != 0) recordless->Keep(opening, stamp, key.substr(0, recordlessEnd));
  return record;
}

// Fetches the records of a folder's direct entries in one query, for callers that list a folder.
// The map is keyed by the entry's name alone, in ANSI and case-folded, so names must be folded
// before they are looked up.
std::unordered_map<std::string, FileRecord> RecordsIn(const std::string& folderKey) {
  Database& db = Machine::Get().State();
  const std::string prefix = BelowPrefix(Utf8FromAnsi(folderKey));
  return db.Read([&] {
    std::unordered_map<std::string, FileRecord> records;
    Query query(db,
                "SELECT path, attributes, use FROM files WHERE path >= ?1 AND path < ?1 || x'ff'");
    query.Bind(prefix);
    while (query.Next()) {
      // The search starts past the prefix: under "C:\A\" the path "C:\A\B" has no further
      // backslash and stays, "C:\A\B\C" has one and is skipped.
      const std::string path = query.Text(0);
      // Entries deeper down are not the folder's own.
      if (path.find('\\', prefix.size()) != std::string::npos) continue;
      FileRecord record;
      if (!query.IsNull(1)) {
        record.hasAttributes = true;
        record.attributes = static_cast<DWORD>(query.Int(1)) & kKeptAttributes;
      }
      record.use = UseOfWord(query.Text(2));
      records.emplace(AnsiFromUtf8(path.substr(prefix.size())), record);
    }
    return records;
  });
}

// lstat looks at the link itself, where stat would report what it points to. A path that cannot be
// examined counts as no link.
bool IsHostLink(const std::string& host) {
  struct stat st {};
  return lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsLinkTarget(const Target& target) {
  return target.seen.linkKnown ? target.seen.isLink : IsHostLink(target.host);
}

DWORD AttributesOf(const struct stat& st, const FileRecord& record, bool isLink) {
  const DWORD link = isLink ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | link | record.attributes;
  // A file nobody set attributes on has archive, as Windows gives every new or changed file.
  const DWORD attributes =
      (record.hasAttributes ? record.attributes : FILE_ATTRIBUTE_ARCHIVE) | link;
  // FILE_ATTRIBUTE_NORMAL is valid only alone, so it appears only when nothing else is set, as for
  // a plain file whose attributes were stored as 0.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

namespace {

// Changes file records in one write transaction, whose commit tells every process that they
// changed (see LookupRecord).
template <class F>
DWORD WriteRecords(const char* operation, F&& fn) {
  Database& db = Machine::Get().State();
  return db.Write(operation, [&] {
    // Must stay in the same transaction as the change. A write to the files table that skipped
    // this would let LookupRecord go on answering "no record" from its kept folders.
    db.ChangingFileRecords();
    return fn(db);
  });
}

}  // namespace

// The upsert touches only the attributes, so a use stored for the same path survives. Attributes
// of 0 are stored as a value, not as NULL, and keep the record alive.
DWORD StoreAttributes(const std::string& key, DWORD attributes) {
  return WriteRecords("StoreAttributes", [&](Database& db) {
    Query query(db,
                "INSERT INTO files(path, attributes) VALUES(?1, ?2) "
                "ON CONFLICT(path) DO UPDATE SET attributes = ?2");
    query.Bind(Utf8FromAnsi(key)).Bind(attributes & kKeptAttributes).Run();
    return true;
  });
}

DWORD StoreUse(const std::string& key, FileUse use) {
  return WriteRecords("StoreUse", [&](Database& db) {
    if (use != FileUse::kFree) {
      Query query(db,
                  "INSERT INTO files(path, use) VALUES(?1, ?2) "
                  "ON CONFLICT(path) DO UPDATE SET use = ?2");
      query.Bind(Utf8FromAnsi(key)).Bind(std::string(WordOfUse(use))).Run();
      return true;
    }
    // An update rather than an insert: freeing a path without a record must not create one. The
    // row goes only if no attributes remain in it.
    Query query(db, "UPDATE files SET use = NULL WHERE path = ?");
    query.Bind(Utf8FromAnsi(key)).Run();
    DropIfEmpty(db, Utf8FromAnsi(key));
    return true;
  });
}

DWORD CopyAttributes(const std::string& fromKey, const std::string& toKey) {
  return WriteRecords("CopyAttributes", [&](Database& db) {
    // If the source has no record the inner SELECT gives NULL, which clears the destination's
    // attributes; DropIfEmpty then removes the row unless it has a use. The use itself is not
    // copied.
    Query query(db,
                "INSERT INTO files(path, attributes) "
                "VALUES(?1, (SELECT attributes FROM files WHERE path = ?2)) "
                "ON CONFLICT(path) DO UPDATE SET attributes = excluded.attributes");
    query.Bind(Utf8FromAnsi(toKey)).Bind(Utf8FromAnsi(fromKey)).Run();
    DropIfEmpty(db, Utf8FromAnsi(toKey));
    return true;
  });
}

// Forgets the whole subtree, so one call is enough for a removed folder.
DWORD ForgetRecords(const std::string& key) {
  return WriteRecords("ForgetRecords", [&](Database& db) {
    ForgetAtOrBelow(db, Utf8FromAnsi(key));
    return true;
  });
}

DWORD MoveRecords(const std::string& fromKey, const std::string& toKey) {
  const std::string from = Utf8FromAnsi(fromKey);
  const std::string to = Utf8FromAnsi(toKey);
  return WriteRecords("MoveRecords", [&](Database& db) {
    // What was there before has been replaced.
    ForgetAtOrBelow(db, to);
    // Swaps the leading part of each path: from "C:\A" to "D:\X", "C:\A\F" keeps "\F" and becomes
    // "D:\X\F", while "C:\A" itself keeps nothing and becomes "D:\X". length and substr both count
    // characters, so names beyond ASCII are cut at the right place. The destination is cleared
    // first because path is unique.
    Query move(db,
               "UPDATE files SET path = ?3 || substr(path, length(?4) + 1) "
               "WHERE path = ?1 OR (path >= ?2 AND path < ?2 || x'ff')");
    move.Bind(from).Bind(BelowPrefix(from)).Bind(to).Bind(from).Run();
    return true;
  });
}

DWORD ForgetUses() {
  return WriteRecords("ForgetUses", [&](Database& db) {
    Query clear(db, "UPDATE files SET use = NULL WHERE use IS NOT NULL");
    clear.Run();
    // Rows that held only a use are now empty; those with attributes stay.
    Query drop(db, "DELETE FROM files WHERE attributes IS NULL AND use IS NULL");
    drop.Run();
    return true;
  });
}

// Read-only wins over any use. kDeleteDenied does not hinder writing. Zero means the write may go
// on.
DWORD WriteRefusal(const FileRecord& record) {
  if (record.attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
  if (record.use == FileUse::kWriteDenied) return ERROR_SHARING_VIOLATION;
  if (record.use == FileUse::kLocked) return ERROR_LOCK_VIOLATION;
  return 0;
}

// A locked file gives a sharing violation here, but a lock violation in WriteRefusal.
DWORD DeleteRefusal(const FileRecord& record) {
  if (record.attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
  switch (record.use) {
    case FileUse::kWriteDenied:
    case FileUse::kLocked:
      return ERROR_SHARING_VIOLATION;
    case FileUse::kDeleteDenied:
      return ERROR_ACCESS_DENIED;
    case FileUse::kFree:
      break;
  }
  return 0;
}

// Counts in steps of 100 nanoseconds, dropping the remainder: one second and 150 nanoseconds after
// the Unix epoch is 116444736000000000 + 10000000 + 1.
FILETIME FileTimeFromHost(const timespec& time) {
  long long ticks = static_cast<long long>(time.tv_sec) * kTicksPerSecond + time.tv_nsec / 100 +
                    kUnixEpochInFileTime;
  // Times before 1601 have no place in an unsigned FILETIME, so they become its zero.
  if (ticks < 0) ticks = 0;
  const unsigned long long value = static_cast<unsigned long long>(ticks);
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

timespec HostTimeFromFileTime(const FILETIME& time) {
  const unsigned long long value =
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const long long ticks = static_cast<long long>(value) - kUnixEpochInFileTime;
  long long seconds = ticks / kTicksPerSecond;
  long long rest = ticks % kTicksPerSecond;
  // Division rounds toward zero, but tv_nsec may not be negative. One tick before 1970 gives 0
  // seconds and a rest of -1, which becomes -1 seconds and 9999999 ticks, or 999999900
  // nanoseconds.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  timespec result{};
  result.tv_sec = static_cast<time_t>(seconds);
  result.tv_nsec = static_cast<long>(rest * 100);
  return result;
}

namespace {

FILETIME FileTimeOf(const statx_timestamp& t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t.tv_sec);
  ts.tv_nsec = static_cast<long>(t.tv_nsec);
  return FileTimeFromHost(ts);
}

void TimesOf(const struct statx& sx, FILETIME* created, FILETIME* accessed, FILETIME* written) {
  // Not every host file system records a creation time; the last write time stands in when the
  // mask says it is absent.
  if (created) *created = FileTimeOf((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
  if (accessed) *accessed = FileTimeOf(sx.stx_atime);
  if (written) *written = FileTimeOf(sx.stx_mtime);
}

// The facts of the file at path, or of the open fd when path is empty.
bool HostStatx(int fd, const std::string& path, struct statx* sx) {
  // With an empty path the descriptor itself is examined; otherwise fd is ignored and the path is
  // followed through links.
  const int flags = path.empty() ? AT_EMPTY_PATH : 0;
  return statx(path.empty() ? fd : AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME,
               sx) == 0;
}

}  // namespace

bool HostFileTimes(int fd, const std::string& path, FILETIME* created, FILETIME* accessed,
                   FILETIME* written) {
  struct statx sx {};
  if (!HostStatx(fd, path, &sx)) return false;
  TimesOf(sx, created, accessed, written);
  return true;
}

namespace {

// Fills only the fields listed; the others, times and owner among them, stay zero. The device is
// built with makedev so that it compares equal to one from stat, which the sharing table and
// HoldFolder rely on.
void StatOf(const struct statx& sx, struct stat* st) {
  *st = {};
  st->st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st->st_ino = sx.stx_ino;
  st->st_mode = sx.stx_mode;
  st->st_nlink = sx.stx_nlink;
  st->st_size = static_cast<off_t>(sx.stx_size);
}

}  // namespace

// One statx supplies both the stat and the times, so they describe the same file and cost a single
// call. On failure no output is touched.
bool HostStatAndTimesAt(int folderFd, const char* name, struct stat* st, FILETIME* created,
                        FILETIME* accessed, FILETIME* written, bool followLink) {
  struct statx sx {};
  if (statx(folderFd, name, followLink ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
            &sx) != 0)
    return false;
  StatOf(sx, st);
  TimesOf(sx, created, accessed, written);
  return true;
}

void InOneRead(const std::function<void()>& fn) {
  Database& db = Machine::Get().State();
  db.Read([&] {
    fn();
    return true;
  });
}

namespace {

// What an access asks of the file, as far as sharing goes.
constexpr DWORD kFileExecute = 0x0020;
// Execution counts as reading for sharing, though WantsRead leaves it out.
constexpr DWORD kReads =
    GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA | kFileExecute;
constexpr DWORD kWrites = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kDeletes = GENERIC_ALL | DELETE;

// The file is known by device and inode, not by path, so opens through different names of one file
// still meet.
struct OpenShare {
  dev_t dev;
  ino_t ino;
  DWORD access;
  DWORD share;
};

std::mutex g_sharesMutex;
// By the open file's object; never destroyed, so that objects closed late in the exit find it.
// It lives in static storage rather than on the heap: a library's own copy of the platform is
// unloaded with it, and an empty table then leaves nothing behind.
using ShareTable = std::map<const FileObject*, OpenShare>;
ShareTable& Shares() {
  alignas(ShareTable) static unsigned char storage[sizeof(ShareTable)];
  static ShareTable* shares = new (storage) ShareTable();
  return *shares;
}

// Whether an open with `access` is allowed by one that shares `share`.
bool Allows(DWORD share, DWORD access) {
  // Each kind of access asked for needs its own share flag; a kind not asked for passes.
  return (!(access & kReads) || (share & FILE_SHARE_READ)) &&
         (!(access & kWrites) || (share & FILE_SHARE_WRITE)) &&
         (!(access & kDeletes) || (share & FILE_SHARE_DELETE));
}

}  // namespace

// Sharing has to hold both ways: earlier opens must permit the new access, and the new share must
// permit theirs. If a file is open for reading with only read shared, a new open for writing fails
// whatever it shares itself. Pass own to leave an object's own entry out.
DWORD SharingViolation(const struct stat& st, DWORD access, DWORD share, const FileObject* own) {
  std::lock_guard<std::mutex> guard(g_sharesMutex);
  for (const auto& entry : Shares()) {
    if (entry.first == own) continue;
    const OpenShare& open = entry.second;
    if (open.dev != st.st_dev || open.ino != st.st_ino) continue;
    if (!Allows(open.share, access) || !Allows(share, open.access)) return ERROR_SHARING_VIOLATION;
  }
  return 0;
}

bool WantsWrite(DWORD access) {
  return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
}

// Broader than WantsWrite: changing attributes, deleting and changing security count too, though
// they write no data.
bool WantsChange(DWORD access) {
  return WantsWrite(access) ||
         (access & (FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER));
}

bool WantsRead(DWORD access) {
  return access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
}

// Takes over fd, which the destructor closes. Passing known spares an fstat.
FileObject::FileObject(int fd, DWORD access, DWORD share, const struct stat* known)
    : fd_(fd), access_(access) {
  CountShare(share, known);
}

// Borrows the descriptor of a held folder, and the shared pointer keeps it open as long as this
// object lives. The folder must not be null. fd_ reads folder_, so folder_ has to be declared
// before it in the class.
FileObject::FileObject(std::shared_ptr<const HeldFolder> folder, DWORD access, DWORD share,
                       const struct stat* known)
    : folder_(std::move(folder)), fd_(folder_->Fd()), access_(access) {
  CountShare(share, known);
}

// For an open without a descriptor of its own; it still takes part in sharing through the stat
// given.
FileObject::FileObject(const struct stat& st, DWORD access, DWORD share)
    : fd_(-1), access_(access) {
  CountShare(share, st);
}

void FileObject::CountShare(DWORD share, const struct stat* known) {
  if (known) return CountShare(share, *known);
  struct stat st {};
  // If the file cannot be examined, the open is simply not counted.
  if (fstat(fd_, &st) == 0) CountShare(share, st);
}

void FileObject::CountShare(DWORD share, const struct stat& st) {
  // An open for neither data nor deletion (times, attributes) takes part in no sharing.
  if (!(access_ & (kReads | kWrites | kDeletes))) return;
  std::lock_guard<std::mutex> guard(g_sharesMutex);
  // Keyed by this object's address; the destructor removes the entry under the same mutex.
  Shares()[this] = OpenShare{st.st_dev, st.st_ino, access_, share};
}

// The entry goes before the descriptor is closed, and the lock is released in between. Erasing
// does nothing for an object that was never counted. A descriptor borrowed from a held folder is
// left open, as others may be using it.
FileObject::~FileObject() {
  {
    std::lock_guard<std::mutex> guard(g_sharesMutex);
    Shares().erase(this);
  }
  if (!folder_ && fd_ >= 0) close(fd_);
}

namespace {

// Folders held open, the latest used first. Few: each is a descriptor of the process.
constexpr size_t kHeldFolders = 8;

struct HeldFolders {
  std::mutex mutex;
  struct Entry {
    dev_t dev;
    ino_t ino;
    std::shared_ptr<const HeldFolder> folder;
  };
  std::vector<Entry> entries;
};

std::shared_ptr<HeldFolders> TheHeldFolders() {
  return StateOfThisCopy<HeldFolders>();
}

}  // namespace

// Returns a shared descriptor for the folder that st describes, or null if it cannot be opened or
// the path now leads elsewhere. The mutex is held throughout, so two threads do not open the same
// folder twice.
std::shared_ptr<const HeldFolder> HoldFolder(const std::string& host, const struct stat& st) {
  const std::shared_ptr<HeldFolders> held = TheHeldFolders();
  std::lock_guard<std::mutex> guard(held->mutex);
  auto& entries = held->entries;
  // A hit moves to the front: with A, B, C held, asking for C gives C, A, B, and B becomes the
  // next to be dropped.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].dev != st.st_dev || entries[i].ino != st.st_ino) continue;
    // An open descriptor keeps its inode: the same numbers are the same folder.
    std::rotate(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i),
                entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return entries.front().folder;
  }
  // O_PATH needs no read permission on the folder; the descriptor serves only as a starting point
  // for calls such as openat and fstat.
  const int fd = open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto folder = std::make_shared<const HeldFolder>(fd);
  // What the path led to a moment ago is what is held, or nothing is.
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
    return nullptr;
  // The last entry is the one unused for longest. Whoever still has its shared pointer keeps that
  // folder.
  if (entries.size() >= kHeldFolders) entries.pop_back();
  entries.insert(entries.begin(), HeldFolders::Entry{st.st_dev, st.st_ino, folder});
  return folder;
}

// Splits a host path into a held folder and a name in it: "/srv/d/f" becomes "/srv/d" and "f".
// Without a known parent, or directly under "/", the full path stays as the name. name_ points
// into host, which must therefore outlive this object.
ResolvedPlace::ResolvedPlace(const std::string& host, const HostTarget& seen)
    : name_(host.c_str()) {
  const size_t slash = host.find_last_of('/');
  if (!seen.parentKnown || slash == 0 || slash == std::string::npos) return;
  folder_ = HoldFolder(host.substr(0, slash), seen.parent);
  if (!folder_) {
    // OpenResolved returns -1 in this case, and its caller reads the reason from errno as after a
    // failed open.
    fd_ = -1;
    errno = ENOENT;
    return;
  }
  fd_ = folder_->Fd();
  name_ = host.c_str() + slash + 1;
}

int OpenResolved(const std::string& host, const HostTarget& seen, int flags, mode_t mode) {
  // A link, or a file that might be one, is opened by its full path so that the link is followed.
  if (seen.exists && (!seen.linkKnown || seen.isLink)) return open(host.c_str(), flags, mode);
  const ResolvedPlace place(host, seen);
  if (!place.Held()) return -1;
  // Resolve found no link here, so O_NOFOLLOW makes the open fail if one has taken the name since.
  // A file that does not exist yet also comes this way and can be created in the held folder.
  return openat(place.Folder(), place.Name(), flags | (place.Relative() ? O_NOFOLLOW : 0), mode);
}

}  // namespace files

// The path is completed and folded just as in FileInUse, so both reach the same record however the
// path was spelled. kFree ends the use.
void SetFileInUse(const std::string& windowsPath, FileUse use) {
  files::StoreUse(files::StateKey(FullWindowsPath(windowsPath)), use);
}

FileUse FileInUse(const std::string& windowsPath) {
  return files::LookupRecord(files::StateKey(FullWindowsPath(windowsPath))).use;
}

}  // namespace winsim

#include "machine/FileState.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace winsim {
namespace files {
namespace {

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// 100-nanosecond intervals from 1 January 1601 to 1 January 1970.
constexpr long long kUnixEpochInFileTime = 116444736000000000LL;
constexpr long long kTicksPerSecond = 10000000LL;

StateFile& FilesState() {
  return Machine::Get().State("files");
}

bool IsInvalidNameCharacter(unsigned char c) {
  return c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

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

bool IsAtOrBelow(const std::string& key, const std::string& base) {
  if (key.compare(0, base.size(), base) != 0) return false;
  return key.size() == base.size() || key[base.size()] == '\\' || base.back() == '\\';
}

}  // namespace

std::string StateKey(const std::string& fullWindowsPath) {
  return FoldedText(fullWindowsPath);
}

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

bool Resolve(LPCSTR path, Target* target, PathUse use) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string full = FullWindowsPath(path);
  for (size_t i = RootLength(full); i < full.size(); ++i) {
    if (IsInvalidNameCharacter(static_cast<unsigned char>(full[i]))) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
  }
  unsigned error = ERROR_PATH_NOT_FOUND;
  HostTarget resolved;
  if (!ResolveFullPath(full, use, &resolved, &error)) {
    SetLastError(error);
    return false;
  }
  target->key = StateKey(full);
  target->full = std::move(full);
  target->host = std::move(resolved.host);
  target->writable = resolved.writable;
  return true;
}

bool StatTarget(const Target& target, struct stat* st) {
  if (stat(target.host.c_str(), st) == 0) return true;
  SetLastError(ErrorFromErrno(errno, target.host));
  return false;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool IsElfFile(const std::string& host) {
  char magic[4] = {};
  std::ifstream in(host, std::ios::binary);
  return in.read(magic, sizeof magic) && std::memcmp(magic,
                                                     "\x7f"
                                                     "ELF",
                                                     4) == 0;
}

std::string HostParent(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

DWORD CopyPathOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

DWORD MissingError(const std::string& host) {
  struct stat st {};
  return stat(HostParent(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                         : ERROR_PATH_NOT_FOUND;
}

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
    default:
      return ERROR_ACCESS_DENIED;
  }
}

BOOL JournalDiskFull(BOOL result, const char* function, const std::string& fullWindowsPath) {
  if (!result && GetLastError() == ERROR_DISK_FULL) {
    JournalAppend(
        {{"call", "DiskFull"}, {"function", function}, {"path", Utf8FromAnsi(fullWindowsPath)}});
    SetLastError(ERROR_DISK_FULL);
  }
  return result;
}

FileRecord LookupRecord(const std::string& key) {
  return FilesState().Read([&](const nlohmann::json& doc) {
    FileRecord record;
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_object()) return record;
    auto attributes = it->find("attributes");
    if (attributes != it->end() && attributes->is_number_unsigned()) {
      record.hasAttributes = true;
      record.attributes = attributes->get<DWORD>() & kKeptAttributes;
    }
    record.use = UseOfWord(it->value("use", ""));
    return record;
  });
}

DWORD AttributesOf(const struct stat& st, const FileRecord& record) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | record.attributes;
  // A file nobody set attributes on has archive, as Windows gives every new or changed file.
  const DWORD attributes = record.hasAttributes ? record.attributes : FILE_ATTRIBUTE_ARCHIVE;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

void StoreAttributes(const std::string& key, DWORD attributes) {
  FilesState().Update([&](nlohmann::json& doc) {
    doc[key]["attributes"] = attributes & kKeptAttributes;
    return true;
  });
}

void StoreUse(const std::string& key, FileUse use) {
  FilesState().Update([&](nlohmann::json& doc) {
    if (use != FileUse::kFree) {
      doc[key]["use"] = WordOfUse(use);
      return true;
    }
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_object() || !it->contains("use")) return false;
    it->erase("use");
    if (it->empty()) doc.erase(it);
    return true;
  });
}

void CopyAttributes(const std::string& fromKey, const std::string& toKey) {
  FilesState().Update([&](nlohmann::json& doc) {
    auto from = doc.find(fromKey);
    if (from != doc.end() && from->is_object() && from->contains("attributes")) {
      doc[toKey]["attributes"] = (*from)["attributes"];
      return true;
    }
    auto to = doc.find(toKey);
    if (to == doc.end() || !to->is_object() || !to->contains("attributes")) return false;
    to->erase("attributes");
    if (to->empty()) doc.erase(to);
    return true;
  });
}

void ForgetRecords(const std::string& key) {
  FilesState().Update([&](nlohmann::json& doc) {
    bool changed = false;
    for (auto it = doc.begin(); it != doc.end();) {
      if (IsAtOrBelow(it.key(), key)) {
        it = doc.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
    return changed;
  });
}

void MoveRecords(const std::string& fromKey, const std::string& toKey) {
  FilesState().Update([&](nlohmann::json& doc) {
    std::vector<std::pair<std::string, nlohmann::json>> moving;
    bool changed = false;
    for (auto it = doc.begin(); it != doc.end();) {
      if (IsAtOrBelow(it.key(), fromKey)) {
        moving.emplace_back(toKey + it.key().substr(fromKey.size()), std::move(it.value()));
        it = doc.erase(it);
        changed = true;
      } else if (IsAtOrBelow(it.key(), toKey)) {
        // What was there before has been replaced.
        it = doc.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
    for (auto& entry : moving) doc[entry.first] = std::move(entry.second);
    return changed;
  });
}

void ForgetUses() {
  FilesState().Update([&](nlohmann::json& doc) {
    bool changed = false;
    for (auto it = doc.begin(); it != doc.end();) {
      if (it->is_object() && it->contains("use")) {
        it->erase("use");
        changed = true;
      }
      if (it->is_object() && it->empty())
        it = doc.erase(it);
      else
        ++it;
    }
    return changed;
  });
}

DWORD WriteRefusal(const FileRecord& record) {
  if (record.attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
  if (record.use == FileUse::kWriteDenied) return ERROR_SHARING_VIOLATION;
  if (record.use == FileUse::kLocked) return ERROR_LOCK_VIOLATION;
  return 0;
}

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

FILETIME FileTimeFromHost(const timespec& time) {
  long long ticks = static_cast<long long>(time.tv_sec) * kTicksPerSecond + time.tv_nsec / 100 +
                    kUnixEpochInFileTime;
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
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  timespec result{};
  result.tv_sec = static_cast<time_t>(seconds);
  result.tv_nsec = static_cast<long>(rest * 100);
  return result;
}

bool HostFileTimes(int fd, const std::string& path, FILETIME* created, FILETIME* accessed,
                   FILETIME* written) {
  struct statx sx {};
  const int flags = path.empty() ? AT_EMPTY_PATH : 0;
  if (statx(path.empty() ? fd : AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME,
            &sx) != 0)
    return false;
  auto convert = [](const statx_timestamp& t) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t.tv_sec);
    ts.tv_nsec = static_cast<long>(t.tv_nsec);
    return FileTimeFromHost(ts);
  };
  if (created) *created = convert((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
  if (accessed) *accessed = convert(sx.stx_atime);
  if (written) *written = convert(sx.stx_mtime);
  return true;
}

}  // namespace files

void SetFileInUse(const std::string& windowsPath, FileUse use) {
  files::StoreUse(files::StateKey(FullWindowsPath(windowsPath)), use);
}

FileUse FileInUse(const std::string& windowsPath) {
  return files::LookupRecord(files::StateKey(FullWindowsPath(windowsPath))).use;
}

}  // namespace winsim

// Directory searches: FindFirstFileA, FindNextFileA and FindClose with Windows wild cards.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "machine/FileState.h"
#include "windows.h"
#include "winsim/Handles.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

using namespace winsim::files;
using winsim::TakeInjectedFailure;

namespace {

// Windows matches a search pattern after turning its wild cards into DOS forms: "?" matches one
// character but none at a "." or at the end of the name; "*" before a "." stops at the name's
// last "."; a "." before a wild card or at the end also matches the end of the name. So "*.*"
// matches every name, "*." the names without a dot, and "file?.txt" also "file.txt".
enum Symbol : int { kStar = 256, kDosStar, kDosQuestion, kDosDot };

std::vector<int> TranslatePattern(const std::string& pattern) {
  std::vector<int> symbols;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '?') {
      symbols.push_back(kDosQuestion);
    } else if (c == '*') {
      symbols.push_back(next == '.' ? kDosStar : kStar);
    } else if (c == '.' && (next == '?' || next == '*' || next == '\0')) {
      symbols.push_back(kDosDot);
    } else {
      symbols.push_back(static_cast<unsigned char>(winsim::FoldCase(c)));
    }
  }
  return symbols;
}

// Matching with a table of settled (pattern, name) positions, so that many stars stay cheap.
class PatternMatch {
 public:
  PatternMatch(const std::vector<int>& pattern, const std::string& name)
      : pattern_(pattern),
        name_(name),
        lastDot_(name.find_last_of('.')),
        settled_((pattern.size() + 1) * (name.size() + 1), kUnknown) {}

  bool Matches() { return At(0, 0); }

 private:
  enum : char { kUnknown, kNo, kYes };

  bool At(size_t p, size_t n) {
    char& slot = settled_[p * (name_.size() + 1) + n];
    if (slot == kUnknown) slot = Compute(p, n) ? kYes : kNo;
    return slot == kYes;
  }

  bool Compute(size_t p, size_t n) {
    const size_t end = name_.size();
    if (p == pattern_.size()) return n == end;
    switch (pattern_[p]) {
      case kStar:
        return At(p + 1, n) || (n < end && At(p, n + 1));
      case kDosStar:
        return At(p + 1, n) || (n < end && n != lastDot_ && At(p, n + 1));
      case kDosQuestion:
        if (n == end || name_[n] == '.') {
          size_t after = p;
          while (after < pattern_.size() && pattern_[after] == kDosQuestion) ++after;
          return At(after, n);
        }
        return At(p + 1, n + 1);
      case kDosDot:
        if (n == end) return At(p + 1, n);
        return name_[n] == '.' && At(p + 1, n + 1);
      default:
        return n < end && static_cast<unsigned char>(winsim::FoldCase(name_[n])) == pattern_[p] &&
               At(p + 1, n + 1);
    }
  }

  const std::vector<int>& pattern_;
  const std::string& name_;
  const size_t lastDot_;
  std::vector<char> settled_;
};

class FindObject : public winsim::KernelObject {
 public:
  explicit FindObject(std::vector<WIN32_FIND_DATAA> entries) : entries_(std::move(entries)) {}

  bool Next(WIN32_FIND_DATAA* data) {
    if (next_ >= entries_.size()) return false;
    *data = entries_[next_++];
    return true;
  }

 private:
  std::vector<WIN32_FIND_DATAA> entries_;
  size_t next_ = 0;
};

// Where a link listed in a folder leads, when that is what the machine shows.
bool IsShown(const std::string& full, winsim::HostTarget* target) {
  unsigned error = 0;
  return winsim::ResolveFullPath(full, winsim::PathUse::kRead, target, &error);
}

HANDLE FailFind(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// NTFS lists a directory in the order of its upper-cased names.
bool ListedBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(winsim::UpperCase(x)) <
           static_cast<unsigned char>(winsim::UpperCase(y));
  });
}

// An entry of the folder searched: its name, whether it is a link where readdir says so, and
// for a link what resolving its path saw where it leads.
struct Listed {
  std::string name;
  unsigned char type = DT_UNKNOWN;
  winsim::HostTarget shown;
};

// What a search says of an entry: its stat and times (a link's of where it leads, when that is
// the entry resolving its path found) and whether it is a link.
struct Seen {
  struct stat st {};
  FILETIME times[3] = {};
  bool isLink = false;
  bool linkItself = false;  // a link described by itself alone: no size, no target's data
};

// Whether the link `name` in the folder held as folderFd leads to the entry that resolving its
// path saw (shown): then *st and times receive that entry's.
bool LeadsToShown(int folderFd, const std::string& name, const winsim::HostTarget& shown,
                  struct stat* st, FILETIME* times) {
  struct stat target {};
  FILETIME targetTimes[3] = {};
  if (!shown.known || !shown.exists ||
      !HostStatAndTimesAt(folderFd, name.c_str(), &target, &targetTimes[0], &targetTimes[1],
                          &targetTimes[2], true) ||
      target.st_dev != shown.st.st_dev || target.st_ino != shown.st.st_ino)
    return false;
  *st = target;
  std::copy(targetTimes, targetTimes + 3, times);
  return true;
}

// The entry looked at in the folder held as folderFd (its Windows path prefix + name). One
// changed since the folder was read is described as it is now, never skipped: a link that is
// not the one resolving saw (it became a link, or another link) by where it leads when the
// machine shows that, else by the link itself alone. False only for an entry gone.
bool StatListed(int folderFd, const std::string& prefix, const Listed& entry, Seen* seen) {
  FILETIME* times = seen->times;
  if (!HostStatAndTimesAt(folderFd, entry.name.c_str(), &seen->st, &times[0], &times[1],
                          &times[2])) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    // Not to be looked at now: as the folder's names said it was.
    seen->st.st_mode = entry.type == DT_DIR ? S_IFDIR : S_IFREG;
    seen->isLink = seen->linkItself = entry.type == DT_LNK;
    return true;
  }
  seen->isLink = S_ISLNK(seen->st.st_mode);
  if (!seen->isLink || LeadsToShown(folderFd, entry.name, entry.shown, &seen->st, times))
    return true;
  winsim::HostTarget now;
  if (IsShown(prefix + entry.name, &now) &&
      LeadsToShown(folderFd, entry.name, now, &seen->st, times))
    return true;
  // Its own stat and times, from the first look (LeadsToShown leaves them when it fails).
  seen->linkItself = true;
  return true;
}

void FillFindData(const std::string& name, const Seen& seen, const FileRecord& record,
                  WIN32_FIND_DATAA* data) {
  std::memset(data, 0, sizeof *data);
  data->ftCreationTime = seen.times[0];
  data->ftLastAccessTime = seen.times[1];
  data->ftLastWriteTime = seen.times[2];
  data->dwFileAttributes = AttributesOf(seen.st, record, seen.isLink);
  if (!S_ISDIR(seen.st.st_mode) && !seen.linkItself) {
    const unsigned long long size = static_cast<unsigned long long>(seen.st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  }
  const size_t length = std::min(name.size(), sizeof data->cFileName - 1);
  std::memcpy(data->cFileName, name.data(), length);
}

}  // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (TakeInjectedFailure("FindFirstFileA")) return INVALID_HANDLE_VALUE;
  if (!lpFileName || !lpFindFileData) return FailFind(ERROR_INVALID_PARAMETER);
  std::string pattern = lpFileName;
  for (char& c : pattern)
    if (c == '/') c = '\\';
  // A pattern must end in a name: "C:\WINDOWS\" finds nothing.
  if (pattern.empty() || pattern.back() == '\\' || pattern.back() == ':')
    return FailFind(ERROR_FILE_NOT_FOUND);
  std::string folder;
  std::string name;
  const size_t backslash = pattern.find_last_of('\\');
  if (backslash != std::string::npos) {
    folder = pattern.substr(0, backslash);
    name = pattern.substr(backslash + 1);
    if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder += '\\';
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    folder = pattern.substr(0, 2);  // "C:name": in the current directory of drive C:
    name = pattern.substr(2);
  } else {
    folder = ".";
    name = pattern;
  }
  if (folder.find_first_of("*?") != std::string::npos) return FailFind(ERROR_INVALID_NAME);

  Target directory;
  if (!Resolve(folder.c_str(), &directory, winsim::PathUse::kRead)) return INVALID_HANDLE_VALUE;
  struct stat st {};
  if (!StatTarget(directory, &st) || !S_ISDIR(st.st_mode)) return FailFind(ERROR_PATH_NOT_FOUND);
  // The folder resolving found is listed, or none: its path exchanged for a link since leads
  // nowhere else.
  const int folderFd = open(directory.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return FailFind(ErrorFromErrno(errno, directory.host));
  struct stat opened {};
  if (fstat(folderFd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    close(folderFd);
    return FailFind(ERROR_PATH_NOT_FOUND);
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(folderFd), closedir);
  if (!dir) {
    close(folderFd);
    return FailFind(ErrorFromErrno(errno, directory.host));
  }
  const std::string prefix = directory.full.back() == '\\' ? directory.full : directory.full + "\\";
  std::vector<Listed> names;
  while (dirent* entry = readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    Listed listed{entry->d_name, entry->d_type, {}};
    // A link that leads out of what the machine shows is no entry of it.
    if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
        !IsShown(prefix + entry->d_name, &listed.shown))
      continue;
    names.push_back(std::move(listed));
  }
  std::sort(names.begin(), names.end(),
            [](const Listed& a, const Listed& b) { return ListedBefore(a.name, b.name); });
  // Every directory but the root of a drive or share lists itself and its parent first.
  if (!IsRoot(directory.full))
    names.insert(names.begin(), {Listed{".", DT_DIR, {}}, Listed{"..", DT_DIR, {}}});

  const std::vector<int> symbols = TranslatePattern(name);
  const std::string keyPrefix = directory.key.back() == '\\' ? directory.key : directory.key + "\\";
  std::vector<WIN32_FIND_DATAA> entries;
  // The entries' records are read together.
  InOneRead([&] {
    for (const Listed& entry : names) {
      if (!PatternMatch(symbols, entry.name).Matches()) continue;
      Seen seen;
      std::string key;
      if (entry.name == "." || entry.name == "..") {
        // Looked at from the folder opened: its path exchanged for a link since leads nowhere
        // else.
        if (!HostStatAndTimesAt(folderFd, entry.name.c_str(), &seen.st, &seen.times[0],
                                &seen.times[1], &seen.times[2]))
          continue;
        const bool self = entry.name == ".";
        key = self ? directory.key : StateKey(winsim::FullWindowsPath(directory.full + "\\.."));
        seen.isLink = self ? IsLinkTarget(directory) : IsHostLink(HostParent(directory.host));
      } else {
        winsim::EntryRaceMoment(folderFd, entry.name.c_str());
        if (!StatListed(folderFd, prefix, entry, &seen)) continue;
        key = keyPrefix + StateKey(entry.name);
      }
      WIN32_FIND_DATAA data;
      FillFindData(entry.name, seen, LookupRecord(key), &data);
      entries.push_back(data);
    }
  });
  if (entries.empty()) return FailFind(ERROR_FILE_NOT_FOUND);
  auto search = std::make_unique<FindObject>(std::move(entries));
  search->Next(lpFindFileData);
  return winsim::AddHandle(std::move(search));
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto search = winsim::LookupHandleAs<FindObject>(hFindFile);
  if (!search || !lpFindFileData) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!search->Next(lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  if (!winsim::LookupHandleAs<FindObject>(hFindFile) || !winsim::RemoveHandle(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

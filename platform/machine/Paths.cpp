#include "winsim/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "machine/CopyState.h"
#include "machine/FileState.h"
#include "machine/FolderNames.h"
#include "windows.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"
#include "winsim/ThreadRoom.h"

namespace winsim {
namespace {

// Children made by fork count themselves here: what a copy of the platform held open for its
// process (below) names the parent's files in a child.
std::atomic<unsigned> forks{0};

// The folder of this process's open files in /proc, held open by this copy of the platform:
// naming where an open file lies is then one step from it rather than a walk from the root
// through "self". Closed when the copy goes (a library unloaded); a call under way keeps it.
struct FdFolder {
  std::mutex mutex;
  int fd = -1;
  unsigned forksSeen = 0;  // the count of forks when it was opened
  ~FdFolder() {
    if (fd >= 0) close(fd);
  }
  // The folder's descriptor, opened anew in a child made by fork; -1 without /proc.
  int Held() {
    static std::once_flag counting;
    std::call_once(counting, [] { pthread_atfork(nullptr, nullptr, [] { ++forks; }); });
    const std::lock_guard<std::mutex> guard(mutex);
    const unsigned now = forks.load();
    if (fd >= 0 && forksSeen == now) return fd;
    if (fd >= 0) close(fd);  // the parent's, inherited
    fd = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    forksSeen = now;
    return fd;
  }
};

// Links followed for one path before it counts as a loop, as the host's own limit.
constexpr int kMaxLinks = 40;
// Folders and listings kept; past it the cache starts again.
constexpr size_t kMaxCached = 4096;

// What a resolved host path allows, from nothing to writing; a path allows the least of what
// the folders it passes through allow.
enum class Reach { kNone, kRead, kWrite };

Reach Narrower(Reach a, Reach b) {
  return a < b ? a : b;
}

// A component as Windows names it: a name ending in one period loses it ("Remove Me." is
// "Remove Me"), and the last component of a path that does not end in a separator loses all its
// trailing periods and blanks ("Remove Me . " too). Names of periods only are left to the rules
// of "." and "..".
std::string TrimComponent(std::string part, bool last) {
  if (part.find_first_not_of('.') == std::string::npos) return part;
  if (last) {
    const size_t end = part.find_last_not_of(". ");
    part.erase(end == std::string::npos ? 0 : end + 1);
  } else if (part.size() >= 2 && part.back() == '.' && part[part.size() - 2] != '.') {
    part.pop_back();
  }
  return part;
}

// The components of a Windows path from `from` on, trimmed as Windows does, with "." and ".."
// applied; ".." never removes the first `kept` of them (the computer and share of a UNC path).
std::vector<std::string> SplitComponents(const std::string& path, size_t from, size_t kept) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = from; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      part = TrimComponent(std::move(part), i == path.size());
      if (part == "..") {
        if (parts.size() > kept) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    } else {
      part.push_back(path[i]);
    }
  }
  return parts;
}

std::string Join(const std::string& prefix, const std::vector<std::string>& parts) {
  std::string out = prefix;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += parts[i];
  }
  return out;
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAtOrBelow(std::string_view path, std::string_view base) {
  if (base.empty() || path.compare(0, base.size(), base) != 0) return false;
  return path.size() == base.size() || base == "/" || path[base.size()] == '/';
}

std::string ParentFolder(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

std::string Below(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder of the running program: drive Z: of a program outside the machine.
const std::string& ProgramFolder() {
  static const std::string folder = [] {
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return length > 0 ? ParentFolder(std::string(exe, static_cast<size_t>(length))) : std::string();
  }();
  return folder;
}

// What the machine shows of the host: the machine folder (canonical) and the folder of Z:, empty
// when the program lies inside the machine.
struct Boundary {
  std::string root;
  std::string zFolder;
};

// The folder of Z: beside the machine folder root: the program's folder when it lies off the
// machine, else none (empty).
std::string_view ZFolder(const std::string& root) {
  const std::string& program = ProgramFolder();
  return IsAtOrBelow(program, root) ? std::string_view() : std::string_view(program);
}

Boundary CurrentBoundary() {
  Boundary boundary;
  boundary.root = Machine::Get().Root();
  boundary.zFolder = std::string(ZFolder(boundary.root));
  return boundary;
}

bool IsDriveFolderName(std::string_view name) {
  return name.size() == 7 && name.compare(0, 6, "drive_") == 0 && name[6] >= 'a' && name[6] <= 'z';
}

// A share is a folder of a computer's folder; the computer's own state lies beside its shares.
bool IsShareFolder(const std::string& host) {
  const std::string name = host.substr(host.find_last_of('/') + 1);
  if (SameNameNoCase(name, "state") || SameNameNoCase(name, "kernel")) return false;
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a canonical host path allows: the machine's drives and shares are written, the folder of
// Z: is read, and nothing else is shown, the machine's own files least of all.
Reach Classify(const std::string& real, const Boundary& boundary) {
  if (IsAtOrBelow(real, boundary.root)) {
    // The first components below the root: "drive_x", or "network", a computer and a share.
    const size_t first = boundary.root.size() + 1;
    if (first >= real.size()) return Reach::kNone;
    const size_t firstEnd = std::min(real.find('/', first), real.size());
    if (firstEnd - first == 7 && IsDriveFolderName(real.substr(first, 7))) return Reach::kWrite;
    if (real.compare(first, firstEnd - first, "network") != 0 || firstEnd >= real.size())
      return Reach::kNone;
    const size_t computerEnd = std::min(real.find('/', firstEnd + 1), real.size());
    if (computerEnd >= real.size()) return Reach::kNone;
    const size_t shareEnd = std::min(real.find('/', computerEnd + 1), real.size());
    if (shareEnd == computerEnd + 1) return Reach::kNone;
    return IsShareFolder(real.substr(0, shareEnd)) ? Reach::kWrite : Reach::kNone;
  }
  return IsAtOrBelow(real, boundary.zFolder) ? Reach::kRead : Reach::kNone;
}

// Where the link at host leads, opened once: its stat and its real path, both of the entry it
// led to at that moment. False when it leads nowhere.
bool FollowLink(const std::string& host, struct stat* st, std::string* real) {
  const int fd = open(host.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  const bool seen = HostPathOfDescriptor(fd, *real) && fstat(fd, st) == 0;
  close(fd);
  return seen;
}

// Where a host path really leads: every link followed as far as the path exists (a link to
// something missing too, since creating through it creates its target), the rest as written.
// Empty for a loop of links.
std::string RealPath(const std::string& path, int links = 0) {
  if (links > kMaxLinks) return std::string();
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer)) return buffer;
  if (path.empty() || path == "/") return "/";
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const std::string parent = RealPath(ParentFolder(path), links);
  if (parent.empty() || name.empty() || name == ".") return parent;
  if (name == "..") return ParentFolder(parent);
  const std::string joined = Below(parent, name);
  struct stat st {};
  if (lstat(joined.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return joined;
  const ssize_t length = readlink(joined.c_str(), buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  const std::string target(buffer, static_cast<size_t>(length));
  return RealPath(target[0] == '/' ? target : parent + "/" + target, links + 1);
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// True when a change made from now on gives the folder other times than these. The file system
// takes its times from a clock that moves in ticks (of a second where it keeps no fractions), so
// a change within the tick of the last one would leave them as they are.
bool Settled(const struct stat& folder) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  const bool whole = folder.st_mtim.tv_nsec == 0 && folder.st_ctim.tv_nsec == 0;
  for (const timespec& time : {folder.st_mtim, folder.st_ctim}) {
    const time_t seconds = time.tv_sec + (whole ? 1 : 0);
    if (now.tv_sec < seconds || (now.tv_sec == seconds && now.tv_nsec <= time.tv_nsec))
      return false;
  }
  return true;
}

// Whether the folder's file system stamps every change made after its times were read with a
// later change time, even within one tick of the clock (Linux 6.13 on, for ext4, xfs, btrfs and
// tmpfs: a change after a look is stamped with the fine clock). Known once such a stamp is seen,
// a change time later than the coarse clock, which no stamp of the tick can be.
struct StampKinds {
  bool kernelKnown = false;
  bool kernelStamps = false;                 // the kernel is one that stamps so
  std::unordered_map<dev_t, bool> seenFine;  // by device: such a stamp seen
};

bool KernelStampsFinely() {
  utsname name{};
  int major = 0;
  int minor = 0;
  return uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
         (major > 6 || (major == 6 && minor >= 13));
}

bool StampsFinely(StampKinds& kinds, const std::string& folder, const struct stat& st) {
  if (!kinds.kernelKnown) {
    kinds.kernelStamps = KernelStampsFinely();
    kinds.kernelKnown = true;
  }
  if (!kinds.kernelStamps) return false;
  auto seen = kinds.seenFine.find(st.st_dev);
  if (seen != kinds.seenFine.end() && seen->second) return true;
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  const bool later = st.st_ctim.tv_sec > now.tv_sec ||
                     (st.st_ctim.tv_sec == now.tv_sec && st.st_ctim.tv_nsec > now.tv_nsec);
  if (!later) return false;
  struct statfs fs {};
  constexpr unsigned long kExt4 = 0xEF53;
  constexpr unsigned long kXfs = 0x58465342;
  constexpr unsigned long kBtrfs = 0x9123683E;
  constexpr unsigned long kTmpfs = 0x01021994;
  const bool local = statfs(folder.c_str(), &fs) == 0;
  const auto type = static_cast<unsigned long>(fs.f_type);
  const bool fine = local && (type == kExt4 || type == kXfs || type == kBtrfs || type == kTmpfs);
  kinds.seenFine[st.st_dev] = fine;
  return fine;
}

// A folder's names by their case-folded form, kept while its times stay.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};
  std::unordered_map<std::string, std::string> names;  // the first spelling listed
  bool stale = false;  // this process changed the folder since: read again before use
  bool twins = false;  // two names listed differ in case alone: a deletion leaves the other
};

// A resolved folder, kept while the same folder is found at its host path.
struct Folder {
  std::string host;
  std::string real;
  dev_t dev = 0;
  ino_t ino = 0;
  Reach reach = Reach::kNone;
};

bool SameFolder(const Folder& folder, const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_dev == folder.dev && st.st_ino == folder.ino;
}

// Resolved folders by a text that names them. The one found last is kept aside: a removal asks
// for the same folder item after item, and comparing one text costs less than a lookup.
class FolderCache {
 public:
  // The folder cached under the key when one stat finds it still at its host path (folderStat
  // receives that stat); one gone or replaced is forgotten.
  const Folder* StillThere(const std::string& key, struct stat* folderStat) {
    if (!last_ || key != last_->first) {
      const auto it = folders_.find(key);
      if (it == folders_.end()) return nullptr;
      last_ = &*it;
    }
    if (stat(last_->second.host.c_str(), folderStat) == 0 && SameFolder(last_->second, *folderStat))
      return &last_->second;
    folders_.erase(folders_.find(last_->first));
    last_ = nullptr;
    return nullptr;
  }
  void Put(const std::string& key, Folder folder) {
    if (folders_.size() >= kMaxCached) Clear();
    // A node keeps its place when the table grows or its folder is replaced: last_ stays good.
    folders_[key] = std::move(folder);
  }
  void Clear() {
    folders_.clear();
    last_ = nullptr;
  }

 private:
  using Entries = std::unordered_map<std::string, Folder>;
  Entries folders_;
  const Entries::value_type* last_ = nullptr;  // the entry found last, while it is cached
};

struct Caches {
  std::mutex mutex;
  bool boundaryKnown = false;
  Boundary boundary;     // the machine the entries belong to
  dev_t rootDevice = 0;  // the device of the machine's folder
  bool rootDeviceKnown = false;
  std::unordered_map<std::string, Listing> listings;  // by host folder
  FolderCache folders;                                // by folded full Windows path
  // The folder a path's last component lies in, by the text of the path before it as callers
  // wrote it: the next file of the same folder skips splitting, folding and probing its path.
  FolderCache parents;
  std::string probe;  // reused for lookups in parents
  StampKinds stamps;
};

// The caches in use.
std::shared_ptr<Caches> TheCaches() {
  return StateOfThisCopy<Caches>();
}

bool IsCurrent(const Listing& listing, const struct stat& st) {
  return !listing.stale && listing.dev == st.st_dev && listing.ino == st.st_ino &&
         SameTime(listing.mtime, st.st_mtim) && SameTime(listing.ctime, st.st_ctim);
}

// The names of a host folder by their folded form, the first spelling listed kept; read with
// the fewest calls, as a removal reads a folder again after each file it deletes.
// The folder is opened by its path, or from folderFd (the folder held open) when that is given.
bool ReadFolderNames(const std::string& folder, int folderFd, Listing* listing) {
  const int fd = folderFd >= 0 ? openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return VisitFolderNames(fd, [&](const char* name) {
    if (!listing->names.emplace(FoldedText(name), name).second) listing->twins = true;
    return true;
  });
}

// The spelling on disk of a folded name in a folder, from its listing; the listing is read again
// when the folder's times have changed.
bool ListedSpelling(Caches& caches, const std::string& folder, const struct stat& st,
                    const std::string& folded, std::string* spelling, int folderFd = -1) {
  auto it = caches.listings.find(folder);
  if (it != caches.listings.end()) {
    const Listing& cached = it->second;
    if (IsCurrent(cached, st)) {
      auto name = cached.names.find(folded);
      if (name == cached.names.end()) return false;
      *spelling = name->second;
      return true;
    }
    caches.listings.erase(it);
  }
  Listing listing;
  listing.dev = st.st_dev;
  listing.ino = st.st_ino;
  listing.mtime = st.st_mtim;
  listing.ctime = st.st_ctim;
  if (!ReadFolderNames(folder, folderFd, &listing)) return false;
  auto name = listing.names.find(folded);
  const bool found = name != listing.names.end();
  if (found) *spelling = name->second;
  // Read after st was taken: a change since then shows in the folder's times, once they can no
  // longer stay as they are within the tick.
  if (Settled(st) || StampsFinely(caches.stamps, folder, st)) {
    if (caches.listings.size() >= kMaxCached) caches.listings.clear();
    caches.listings.emplace(folder, std::move(listing));
  }
  return found;
}

// The entry of a host folder that matches a name without regard to case: the name as written
// when it is there, else the first one listed. *entry receives its lstat. The folder is looked
// into as the folder folderStat found, held: when its path has been exchanged for a link since,
// nothing is found, never what lies where the link leads.
bool MatchEntry(Caches& caches, const std::string& folder, const struct stat& folderStat,
                const std::string& name, std::string* spelling, struct stat* entry) {
  const std::shared_ptr<const files::HeldFolder> held = files::HoldFolder(folder, folderStat);
  if (!held) return false;
  auto look = [&](const std::string& each) {
    return fstatat(held->Fd(), each.c_str(), entry, AT_SYMLINK_NOFOLLOW) == 0;
  };
  const std::string folded = FoldedText(name);
  auto kept = caches.listings.find(folder);
  if (kept != caches.listings.end() &&
      kept->second.names.find(folded) == kept->second.names.end()) {
    // A name that the folder's current listing lacks is not there: no look on disk.
    if (IsCurrent(kept->second, folderStat)) return false;
    // One that it lacked before the folder changed most likely still is not: the folder is
    // listed again at once rather than after a look for the name.
    if (!ListedSpelling(caches, folder, folderStat, folded, spelling, held->Fd())) return false;
    if (look(name)) {
      *spelling = name;
      return true;
    }
    return look(*spelling);
  }
  if (look(name)) {
    *spelling = name;
    return true;
  }
  if (errno != ENOENT || !ListedSpelling(caches, folder, folderStat, folded, spelling, held->Fd()))
    return false;
  return look(*spelling);
}

std::string ComputerFolderLocked(Caches& caches, const Boundary& boundary,
                                 const std::string& name) {
  if (boundary.root.empty() || name.empty() || name == "." || name == "..") return std::string();
  const std::string network = boundary.root + "/network";
  struct stat st {};
  if (stat(network.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  std::string spelling;
  struct stat entry {};
  if (!MatchEntry(caches, network, st, name, &spelling, &entry)) return std::string();
  const std::string folder = network + "/" + spelling;
  // A computer linked elsewhere, even into the machine, is no computer of its network.
  if (ParentFolder(RealPath(folder)) != network) return std::string();
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? folder : std::string();
}

// A drive, share or Z: and the components of a path below it.
struct Area {
  std::string host;  // its host folder
  std::string key;   // its folded Windows root, without a trailing backslash
  Reach reach = Reach::kNone;
  unsigned missing = ERROR_PATH_NOT_FOUND;  // when its folder is not there
};

unsigned FindArea(Caches& caches, const Boundary& boundary, const std::string& full, Area* area,
                  std::vector<std::string>* parts) {
  area->reach = Reach::kWrite;
  if (full.size() >= 2 && full[0] == '\\' && full[1] == '\\') {
    *parts = SplitComponents(full, 2, 2);
    const std::string computer =
        parts->empty() ? std::string() : ComputerFolderLocked(caches, boundary, (*parts)[0]);
    if (computer.empty()) return ERROR_BAD_NETPATH;
    struct stat st {};
    struct stat entry {};
    std::string share;
    if (parts->size() < 2 || stat(computer.c_str(), &st) != 0 ||
        !MatchEntry(caches, computer, st, (*parts)[1], &share, &entry) ||
        !IsShareFolder(computer + "/" + share))
      return ERROR_BAD_NET_NAME;
    area->host = computer + "/" + share;
    area->key = "\\\\" + FoldedText((*parts)[0]) + "\\" + FoldedText((*parts)[1]);
    area->missing = ERROR_BAD_NET_NAME;
    parts->erase(parts->begin(), parts->begin() + 2);
    return 0;
  }
  const char letter = FoldCase(full[0]);
  *parts = SplitComponents(full, 3, 0);
  area->key = std::string(1, letter) + ":";
  if (letter == 'z' && !boundary.zFolder.empty()) {
    area->host = boundary.zFolder;
    area->reach = Reach::kRead;
    return 0;
  }
  if (boundary.root.empty()) return ERROR_PATH_NOT_FOUND;
  area->host = boundary.root + "/drive_" + std::string(1, letter);
  return 0;
}

void Remember(Caches& caches, const std::string& key, Folder folder) {
  caches.folders.Put(key, std::move(folder));
}

// Where the last component of a drive path begins, when the component is one that resolving
// takes as written (not ".", "..", empty or losing trailing periods or blanks), so that the
// folder it lies in depends on the text before it alone; 0 otherwise.
size_t PlainLastComponent(const std::string& full) {
  if (full.size() < 4 || full[1] != ':' || full[2] != '\\') return 0;
  const size_t backslash = full.find_last_of('\\');
  const size_t start = backslash + 1;
  if (start >= full.size() || full.back() == '.' || full.back() == ' ') return 0;
  return start;
}

}  // namespace

bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

namespace {

// A path that is full and in the form FullWindowsPath gives already: "X:\" with an upper-case
// letter, then components separated by single backslashes, none of them "." or "..", none
// ending in a period or blank.
bool IsFullWindowsPath(std::string_view path) {
  if (path.size() < 3 || path[0] < 'A' || path[0] > 'Z' || path[1] != ':' || path[2] != '\\')
    return false;
  size_t start = 3;
  for (size_t i = 3; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '\\';
    if (c == '/') return false;
    if (c != '\\') continue;
    if (i == start) {
      if (i == path.size() && i == 3) return true;  // the root itself
      return false;
    }
    const char end = path[i - 1];
    if (end == '.' || end == ' ') return false;
    start = i + 1;
  }
  return true;
}

}  // namespace

void FullWindowsPathInto(const char* input, std::string& full) {
  if (IsFullWindowsPath(input))
    full.assign(input);
  else
    full = FullWindowsPath(input);
}

std::string FullWindowsPath(const std::string& input) {
  if (IsFullWindowsPath(input)) return input;
  std::string path = input;
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // \\COMPUTER\share\...: the computer and share are the root.
    return Join("\\\\", SplitComponents(path, 2, 2));
  }
  std::string drive;
  std::string rest;
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    drive = std::string(1, UpperCase(path[0])) + ":";
    rest = path.substr(2);
    if (rest.empty() || rest[0] != '\\') {
      // "C:file" is relative to the current directory when that is on the same drive.
      const std::string current = CurrentWindowsDirectory();
      const bool sameDrive = current.size() >= 2 && SameNameNoCase(current.substr(0, 2), drive);
      rest = (sameDrive ? current.substr(2) : std::string()) + "\\" + rest;
    }
  } else {
    const std::string current = CurrentWindowsDirectory();
    if (current.size() >= 2 && current[0] == '\\' && current[1] == '\\') {
      std::vector<std::string> base = SplitComponents(current, 2, 2);
      std::string root =
          "\\\\" + (base.size() > 0 ? base[0] : "") + "\\" + (base.size() > 1 ? base[1] : "");
      return FullWindowsPath(path.empty() || path[0] != '\\' ? current + "\\" + path : root + path);
    }
    drive = current.substr(0, 2);
    rest = (!path.empty() && path[0] == '\\') ? path : current.substr(2) + "\\" + path;
  }
  return Join(drive + "\\", SplitComponents(rest, 0, 0));
}

bool ResolveFullPath(const std::string& full, PathUse use, HostTarget* target, unsigned* error) {
  auto fail = [&](unsigned code) {
    if (error) *error = code;
    return false;
  };
  const std::string& root = Machine::Get().Root();
  const std::shared_ptr<Caches> held = TheCaches();
  Caches& caches = *held;
  std::lock_guard<std::mutex> guard(caches.mutex);
  if (!caches.boundaryKnown || caches.boundary.root != root) {
    caches.listings.clear();
    caches.folders.Clear();
    caches.parents.Clear();
    caches.boundary = CurrentBoundary();
    caches.boundaryKnown = true;
    struct stat rootStat {};
    caches.rootDeviceKnown =
        !caches.boundary.root.empty() && stat(caches.boundary.root.c_str(), &rootStat) == 0;
    caches.rootDevice = rootStat.st_dev;
  }
  const Boundary& boundary = caches.boundary;
  // What lies on another device than the machine's folder (a mount inside it) is the host's:
  // it may be read, never written.
  auto onDevice = [&](Reach reach, const struct stat& st) {
    return caches.rootDeviceKnown && st.st_dev != caches.rootDevice ? Narrower(reach, Reach::kRead)
                                                                    : reach;
  };

  // The room resolving works in, the thread's own and kept from one path to the next: a call
  // made for every item of a removal takes no memory each time.
  struct Room {
    std::string host;
    std::string real;
    std::vector<std::string> parts;
    std::string key;
    std::vector<size_t> keyEnds;
  };
  RoomForCall<Room> kept;
  Room& room = *kept;
  std::string& host = room.host;
  std::string& real = room.real;
  std::vector<std::string>& parts = room.parts;
  std::string& key = room.key;
  std::vector<size_t>& keyEnds = room.keyEnds;
  host.clear();
  real.clear();
  parts.clear();
  key.clear();
  keyEnds.clear();
  Reach reach = Reach::kNone;
  struct stat folderStat {};
  size_t done = 0;

  const size_t lastStart = PlainLastComponent(full);
  // The last component itself is asked for: a link there is not followed.
  const bool itself = use == PathUse::kEntry;
  const bool writes = use == PathUse::kWrite || use == PathUse::kDelete;
  // A path that names a folder resolved on the way to another path (the folder of files looked
  // up before) is that folder when one stat finds the same folder there: asked about again for
  // each of its files, it costs that stat alone. (Not when the entry itself is asked for: the
  // folder may have been reached through a link of that name.)
  if (lastStart > 0 && !itself) {
    caches.probe.assign(full);
    for (char& c : caches.probe) c = FoldCase(c);
    if (const Folder* folder = caches.folders.StillThere(caches.probe, &folderStat)) {
      if (folder->reach == Reach::kNone || (writes && folder->reach != Reach::kWrite))
        return fail(ERROR_ACCESS_DENIED);
      target->host = folder->host;
      target->writable = folder->reach == Reach::kWrite;
      target->exists = true;
      target->known = true;
      target->st = folderStat;
      target->folderExists = true;
      // Whether the folder's own entry is a link is left to the caller's look.
      target->linkKnown = false;
      target->isLink = false;
      target->parentKnown = false;
      return true;
    }
  }

  // The folder the last component lies in, found by the text before it when a path of the same
  // folder was resolved before and one stat finds the same folder there.
  bool parentFound = false;
  if (lastStart > 0) {
    caches.probe.assign(full, 0, lastStart - 1);
    if (const Folder* folder = caches.parents.StillThere(caches.probe, &folderStat)) {
      host = folder->host;
      real = folder->real;
      reach = folder->reach;
      parts.emplace_back(full, lastStart);
      parentFound = true;
    }
  }

  if (!parentFound) {
    Area area;
    if (const unsigned code = FindArea(caches, boundary, full, &area, &parts)) return fail(code);

    // The folders on the way: from the deepest one cached that is still there, checked with one
    // stat, so that a deep path costs one resolution, not one host call per level.
    const size_t folderCount = parts.empty() ? 0 : parts.size() - 1;
    // The key of each folder on the way is a prefix of the deepest one's: its length.
    key = area.key;
    keyEnds.assign(folderCount + 1, key.size());
    for (size_t i = 1; i <= folderCount; ++i) {
      key += '\\';
      key += FoldedText(parts[i - 1]);
      keyEnds[i] = key.size();
    }
    bool found = false;
    for (size_t i = folderCount + 1; i-- > 0 && !found;) {
      caches.probe.assign(key, 0, keyEnds[i]);
      if (const Folder* folder = caches.folders.StillThere(caches.probe, &folderStat)) {
        host = folder->host;
        real = folder->real;
        reach = folder->reach;
        done = i;
        found = true;
      }
    }
    if (!found) {
      if (stat(area.host.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
        return fail(area.missing);
      host = area.host;
      real = RealPath(area.host);
      reach = onDevice(Narrower(area.reach, Classify(real, boundary)), folderStat);
      Remember(caches, key.substr(0, keyEnds[0]),
               Folder{host, real, folderStat.st_dev, folderStat.st_ino, reach});
    }
  }

  // What is not cached: each component matched on disk (the rest, once one is missing, kept as
  // written), and wherever a link leads followed.
  bool exists = true;
  bool folderExists = true;  // of the last component
  bool parentKnown = false;  // folderStat was the last component's folder
  struct stat parentStat {};
  bool isLink = false;   // of the last component, when it was looked at
  struct stat entry {};  // of the last component matched, where its links lead
  for (size_t i = done; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (last) {
      folderExists = exists;
      parentKnown = exists;
      parentStat = folderStat;
      // The folder of a plain last component, for the next path of the same folder.
      if (exists && lastStart > 0 && !parentFound) {
        caches.parents.Put(full.substr(0, lastStart - 1),
                           Folder{host, real, folderStat.st_dev, folderStat.st_ino, reach});
      }
    }
    std::string spelling = parts[i];
    exists = exists && MatchEntry(caches, host, folderStat, parts[i], &spelling, &entry);
    host += '/';
    host += spelling;
    isLink = exists && S_ISLNK(entry.st_mode);
    // A link asked for itself lies where its name does.
    const bool followed = isLink && !(last && itself);
    if (followed) {
      // Where it leads and what is there, seen in one look: a link exchanged between two looks
      // must not lend one place's stat to another place's path.
      if (!FollowLink(host, &entry, &real)) {
        real = RealPath(host);
        entry.st_mode = 0;
      }
    } else if (!real.empty()) {
      real += '/';
      real += spelling;
    }
    reach = real.empty() ? Reach::kNone : Narrower(reach, Classify(real, boundary));
    if (!exists) continue;
    if (entry.st_mode != 0) reach = onDevice(reach, entry);
    if (last) continue;
    if (!S_ISDIR(entry.st_mode)) {
      exists = false;  // nothing lies below a file
      continue;
    }
    folderStat = entry;
    Remember(caches, key.substr(0, keyEnds[i + 1]),
             Folder{host, real, entry.st_dev, entry.st_ino, reach});
  }
  if (exists && !parts.empty() && entry.st_mode != 0) {
    // Only files and folders are opened (and links asked for themselves): a pipe, device or
    // socket would block or reach the host.
    if (!S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode) && !(itself && S_ISLNK(entry.st_mode)))
      reach = Reach::kNone;
    // A file with another name elsewhere (a hard link) may be the host's: it is not written.
    // Its name alone may go: the other names keep the file as it is.
    if (S_ISREG(entry.st_mode) && entry.st_nlink > 1 && use != PathUse::kDelete && !itself)
      reach = Narrower(reach, Reach::kRead);
  }
  if (reach == Reach::kNone || (writes && reach != Reach::kWrite)) return fail(ERROR_ACCESS_DENIED);
  target->host.assign(host);
  target->writable = reach == Reach::kWrite;
  target->exists = exists;
  // A link that leads nowhere is left to the caller's own look.
  target->known = !exists || done == parts.size() || entry.st_mode != 0;
  target->st = done == parts.size() ? folderStat : entry;
  target->folderExists = folderExists;
  target->linkKnown = exists && done < parts.size();
  target->isLink = isLink;
  target->parentKnown = parentKnown;
  target->parent = parentStat;
  return true;
}

std::string HostPath(const std::string& windowsPath, unsigned* error, PathUse use) {
  HostTarget target;
  if (!ResolveFullPath(FullWindowsPath(windowsPath), use, &target, error)) return std::string();
  return target.host;
}

namespace {

// Absolute, without "." or ".." components or doubled slashes: what the kernel reports of an
// open file is, and normalizing it again would only cost allocations.
bool IsLexicallyNormalAbsolute(std::string_view path) {
  if (path.empty() || path[0] != '/' || path.find("//") != std::string_view::npos) return false;
  for (size_t start = 1; start < path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const size_t length = end - start;
    if (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.')))
      return false;
    start = end + 1;
  }
  return true;
}

// Appends a host path's rest ("/a/b") with backslashes.
void AppendBackslashed(std::string_view rest, std::string& windows) {
  const size_t start = windows.size();
  windows.append(rest);
  for (size_t i = start; i < windows.size(); ++i)
    if (windows[i] == '/') windows[i] = '\\';
}

// The Windows path of a normal absolute host path without a trailing slash, in windows.
void WindowsPathOfNormal(std::string_view host, std::string& windows) {
  windows.clear();
  const std::string& root = Machine::Get().Root();
  if (IsAtOrBelow(host, root)) {
    const std::string_view below = host.substr(root.size());
    if (below.empty()) return;
    const size_t end = below.find('/', 1);
    const std::string_view first = below.substr(1, end == std::string_view::npos ? end : end - 1);
    const std::string_view rest =
        end == std::string_view::npos ? std::string_view() : below.substr(end);
    if (IsDriveFolderName(first)) {
      windows += UpperCase(first[6]);
      windows += ':';
      if (rest.empty()) windows += '\\';
      AppendBackslashed(rest, windows);
      return;
    }
    // network/COMPUTER/share/...: a computer's folder itself holds no files of its shares.
    if (first == "network" && rest.size() > 1 && rest.find('/', 1) != std::string_view::npos) {
      windows += '\\';
      AppendBackslashed(rest, windows);
    }
    return;
  }
  const std::string_view zFolder = ZFolder(root);
  if (!IsAtOrBelow(host, zFolder)) return;
  const std::string_view rest = host.substr(zFolder == "/" ? 0 : zFolder.size());
  windows += "Z:";
  if (rest.empty() || rest == "/") {
    windows += '\\';
    return;
  }
  AppendBackslashed(rest, windows);
}

}  // namespace

void WindowsPathInto(std::string_view hostPath, std::string& windows) {
  if (!IsLexicallyNormalAbsolute(hostPath)) {
    std::error_code ec;
    const std::string host =
        std::filesystem::absolute(std::string(hostPath), ec).lexically_normal().string();
    std::string_view trimmed = host;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    WindowsPathOfNormal(trimmed, windows);
    return;
  }
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
  WindowsPathOfNormal(hostPath, windows);
}

std::string WindowsPath(const std::string& hostPath) {
  std::string windows;
  WindowsPathInto(hostPath, windows);
  return windows;
}

std::string CurrentWindowsDirectory(bool* hostsOwn) {
  if (hostsOwn) *hostsOwn = false;
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer)) {
    const std::string current = WindowsPath(buffer);
    if (!current.empty()) {
      if (hostsOwn) *hostsOwn = true;
      return current;
    }
  }
  // The host's directory is nothing the machine shows: the process starts where a program
  // started on the machine would.
  const Boundary boundary = CurrentBoundary();
  if (boundary.root.empty()) return "Z:\\";
  if (boundary.zFolder.empty()) {
    const std::string program = WindowsPath(ProgramFolder());
    if (!program.empty()) return program;
  }
  return "C:\\";
}

std::string ComputerFolder(const std::string& name) {
  const Boundary boundary = CurrentBoundary();
  const std::shared_ptr<Caches> held = TheCaches();
  Caches& caches = *held;
  std::lock_guard<std::mutex> guard(caches.mutex);
  return ComputerFolderLocked(caches, boundary, name);
}

void ForgetCachedEntry(const std::string& hostPath) {
  const std::shared_ptr<Caches> held = TheCaches();
  Caches& caches = *held;
  std::lock_guard<std::mutex> guard(caches.mutex);
  // The folder's listing is read again before its next use; kept until then, it tells which
  // names it lacked.
  auto parent = caches.listings.find(ParentFolder(hostPath));
  if (parent != caches.listings.end()) parent->second.stale = true;
  caches.listings.erase(hostPath);
}

bool ListedNameAt(int folderFd, const std::string& folderHost, const std::string& name,
                  std::string* spelling) {
  struct stat folderStat {};
  if (fstat(folderFd, &folderStat) != 0) return false;
  const std::shared_ptr<Caches> held = TheCaches();
  Caches& caches = *held;
  std::lock_guard<std::mutex> guard(caches.mutex);
  return ListedSpelling(caches, folderHost, folderStat, FoldedText(name), spelling, folderFd);
}

bool HostPathOfDescriptor(int fd, std::string& host) {
  const std::shared_ptr<FdFolder> held = StateOfThisCopy<FdFolder>();
  const int folder = held->Held();
  char name[32];
  std::snprintf(name, sizeof name, folder >= 0 ? "%d" : "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t length = readlinkat(folder >= 0 ? folder : AT_FDCWD, name, path, sizeof path - 1);
  if (length <= 0 || path[0] != '/') return false;
  host.assign(path, static_cast<size_t>(length));
  return true;
}

int RemoveHostEntry(const std::string& hostPath, int folderFd, const char* name, int flags) {
  const std::string folder = ParentFolder(hostPath);
  // The folder's stat: of the folder held open, else at its path.
  auto statFolder = [&](struct stat* st) {
    return folderFd == AT_FDCWD ? stat(folder.c_str(), st) == 0 : fstat(folderFd, st) == 0;
  };
  const std::shared_ptr<Caches> held = TheCaches();
  Caches& caches = *held;
  bool listed = false;  // a listing of the folder is kept that the deletion may keep up to date
  {
    std::lock_guard<std::mutex> guard(caches.mutex);
    const auto it = caches.listings.find(folder);
    listed = it != caches.listings.end() && !it->second.stale;
  }
  struct stat before {};
  const bool seenBefore = listed && statFolder(&before);
  if (unlinkat(folderFd, name, flags) != 0) return -1;
  struct stat after {};
  const bool seenAfter = seenBefore && statFolder(&after);

  std::lock_guard<std::mutex> guard(caches.mutex);
  caches.listings.erase(hostPath);  // its own, when it was a folder
  auto it = caches.listings.find(folder);
  if (it == caches.listings.end()) return 0;
  Listing& listing = it->second;
  // The listing stays the folder's when it was so just before the deletion and the folder's
  // times after it can show the next change: then it lacks the name and takes the new times,
  // and a removal in a large folder does not read the whole folder again for each missing name.
  // (What another process changed in the folder while this one deleted, between the two stats,
  // takes the same times and is not seen; the check with the stats leaves only that.) Otherwise
  // the folder is read again before the listing's next use.
  const std::string removed = hostPath.substr(folder == "/" ? 1 : folder.size() + 1);
  const std::string folded = FoldedText(removed);
  const auto entry = listing.names.find(folded);
  const bool keep = seenAfter && !listing.twins && IsCurrent(listing, before) &&
                    after.st_dev == before.st_dev && after.st_ino == before.st_ino &&
                    entry != listing.names.end() && entry->second == removed &&
                    (Settled(after) || StampsFinely(caches.stamps, folder, after));
  if (!keep) {
    listing.stale = true;
    return 0;
  }
  listing.names.erase(entry);
  listing.mtime = after.st_mtim;
  listing.ctime = after.st_ctim;
  return 0;
}

}  // namespace winsim

#include "machine/Entries.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/FolderNames.h"
#include "machine/MappedModules.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace winsim::files {
namespace {

// Deleting opens the entry for deletion, sharing everything.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a directory is the process's current directory. The host's own is looked at as ".":
// resolving its path again for every folder deleted cost three calls more.
bool IsCurrentDirectory(const struct stat& st) {
  bool hostsOwn = false;
  const std::string current = CurrentWindowsDirectory(&hostsOwn);
  const std::string host = hostsOwn ? std::string(".") : HostPath(current);
  struct stat currentStat {};
  return !host.empty() && stat(host.c_str(), &currentStat) == 0 && SameEntry(st, currentStat);
}

// Whether the folder open as fd (consumed) holds nothing but "." and "..".
bool IsEmptyFolder(int fd) {
  bool empty = true;
  return VisitFolderNames(fd, [&](const char*) { return empty = false; }) && empty;
}

// The Windows path of an entry in a folder.
std::string Below(const std::string& folderFull, const std::string& name) {
  return !folderFull.empty() && folderFull.back() == '\\' ? folderFull + name
                                                          : folderFull + '\\' + name;
}

// The entry named in the folder held open, seen without following it: its stat and its
// spelling on disk; false with errno when it is not there.
bool FindNamed(int folderFd, const std::string& folderHost, const std::string& name,
               std::string* spelling, struct stat* st) {
  spelling->assign(name);
  if (fstatat(folderFd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  if (!ListedNameAt(folderFd, folderHost, name, spelling)) {
    errno = ENOENT;
    return false;
  }
  return fstatat(folderFd, spelling->c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The host descriptor of an entry found as `st` in the folder held open: a directory readable,
// to be listed; a file for the data asked; else the entry itself (O_PATH). -1 with errno when
// it cannot be opened; with ENOENT when its name names another entry by now.
int OpenFound(int folderFd, const EntryPlace& place, DWORD access) {
  int flags = O_PATH;
  if (place.kind == EntryKind::kDirectory) {
    flags = O_RDONLY | O_DIRECTORY;
  } else if (place.kind == EntryKind::kFile && (WantsRead(access) || WantsWrite(access))) {
    flags = WantsWrite(access) ? (WantsRead(access) ? O_RDWR : O_WRONLY) : O_RDONLY;
  }
  EntryRaceMoment(folderFd, place.name.c_str());
  int fd = openat(folderFd, place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  // A folder the host does not let be read is still held, to open what lies in it.
  if (fd < 0 && errno == EACCES && place.kind == EntryKind::kDirectory)
    fd = openat(folderFd, place.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !SameEntry(opened, place.st)) {
    close(fd);
    errno = ENOENT;
    return -1;
  }
  return fd;
}

// Opens the entry of the folder (`folder`, held open as `held`) without following it; with
// `expected`, only the entry that was resolved: another in its place is refused.
NTSTATUS OpenEntryIn(const EntryPlace& folder, const std::shared_ptr<const HeldFolder>& held,
                     const std::string& name, DWORD access, DWORD share, ULONG options,
                     const struct stat* expected, HANDLE* handle) {
  EntryPlace place;
  if (!FindNamed(held->Fd(), folder.host, name, &place.name, &place.st))
    return StatusFromErrno(errno);
  if (expected && !SameEntry(*expected, place.st)) return STATUS_ACCESS_DENIED;
  const mode_t mode = place.st.st_mode;
  if (S_ISLNK(mode)) {
    place.kind = EntryKind::kLink;
    if (!(options & FILE_OPEN_REPARSE_POINT)) return STATUS_REPARSE_POINT_ENCOUNTERED;
    struct stat target {};
    place.leadsToDirectory =
        fstatat(held->Fd(), place.name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode);
  } else if (S_ISDIR(mode)) {
    place.kind = EntryKind::kDirectory;
  } else if (!S_ISREG(mode)) {
    // A pipe, device or socket would block or reach the host.
    return STATUS_ACCESS_DENIED;
  }
  const bool directory = place.kind == EntryKind::kDirectory || place.leadsToDirectory;
  if ((options & FILE_DIRECTORY_FILE) && !directory) return STATUS_NOT_A_DIRECTORY;
  if ((options & FILE_NON_DIRECTORY_FILE) && directory) return STATUS_FILE_IS_A_DIRECTORY;

  // What lies on another device (a mount inside the machine) is the host's.
  place.writable = folder.writable && place.st.st_dev == folder.st.st_dev;
  if (WantsChange(access) && !place.writable) return STATUS_ACCESS_DENIED;
  place.full = Below(folder.full, place.name);
  StateKeyInto(place.full, place.key);
  if (WantsWrite(access)) {
    // Directories are not written; a file with other names (hard links) may be the host's.
    if (place.kind != EntryKind::kFile || place.st.st_nlink > 1) return STATUS_ACCESS_DENIED;
    // Writing a locked file fails at the locked bytes, not at the open.
    const DWORD refusal = WriteRefusal(LookupRecord(place.key));
    if (refusal == ERROR_ACCESS_DENIED) return STATUS_ACCESS_DENIED;
    if (refusal == ERROR_SHARING_VIOLATION) return STATUS_SHARING_VIOLATION;
  }
  if (SharingViolation(place.st, access, share)) return STATUS_SHARING_VIOLATION;
  place.host = folder.host + '/' + place.name;
  place.folder = held;

  // An entry opened for neither its data nor a change of its times needs no descriptor: it is
  // known by its folder, its name and its stat. So deleting a file costs no open and no close.
  if (place.kind != EntryKind::kDirectory && !WantsRead(access) && !WantsWrite(access) &&
      !(access & FILE_WRITE_ATTRIBUTES)) {
    *handle = AddHandle(std::make_unique<EntryObject>(access, share, std::move(place)));
    return STATUS_SUCCESS;
  }
  const int fd = OpenFound(held->Fd(), place, access);
  if (fd < 0) return StatusFromErrno(errno);
  if (place.kind == EntryKind::kDirectory) {
    *handle = AddHandle(std::make_unique<EntryObject>(std::make_shared<const HeldFolder>(fd),
                                                      access, share, std::move(place)));
  } else {
    *handle = AddHandle(std::make_unique<EntryObject>(fd, access, share, std::move(place)));
  }
  return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS StatusFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return STATUS_OBJECT_NAME_NOT_FOUND;
    case ENOTDIR:
      return STATUS_OBJECT_PATH_NOT_FOUND;
    case ELOOP:
      return STATUS_REPARSE_POINT_ENCOUNTERED;
    case ENAMETOOLONG:
      return STATUS_NAME_TOO_LONG;
    case EMFILE:
    case ENFILE:
      return STATUS_TOO_MANY_OPENED_FILES;
    case ENOMEM:
      return STATUS_INSUFFICIENT_RESOURCES;
    case ENOSPC:
      return STATUS_DISK_FULL;
    default:
      return STATUS_ACCESS_DENIED;
  }
}

DWORD EntryAttributes(const struct stat& st, const FileRecord& record, bool leadsToDirectory) {
  if (!S_ISLNK(st.st_mode)) return AttributesOf(st, record, false);
  struct stat shown = st;
  shown.st_mode = leadsToDirectory ? S_IFDIR : S_IFREG;
  return AttributesOf(shown, record, true);
}

EntryObject::EntryObject(int fd, DWORD access, DWORD share, EntryPlace place)
    : FileObject(fd, access, share, &place.st), place_(std::move(place)) {
  SetKey(place_.key);
}

EntryObject::EntryObject(std::shared_ptr<const HeldFolder> directory, DWORD access, DWORD share,
                         EntryPlace place)
    : FileObject(std::move(directory), access, share, &place.st), place_(std::move(place)) {
  SetKey(place_.key);
}

EntryObject::EntryObject(DWORD access, DWORD share, EntryPlace place)
    : FileObject(place.st, access, share), place_(std::move(place)) {
  SetKey(place_.key);
}

bool EntryObject::Stat(struct stat* st) const {
  if (Fd() >= 0) return fstat(Fd(), st) == 0;
  // By its name in its folder, while that names it; else as it was when opened.
  if (fstatat(place_.folder->Fd(), place_.name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameEntry(*st, place_.st))
    *st = place_.st;
  return true;
}

bool EntryObject::Times(FILETIME* created, FILETIME* accessed, FILETIME* written) const {
  if (Fd() >= 0) return HostFileTimes(Fd(), "", created, accessed, written);
  struct stat st {};
  if (HostStatAndTimesAt(place_.folder->Fd(), place_.name.c_str(), &st, created, accessed,
                         written) &&
      SameEntry(st, place_.st))
    return true;
  // Renamed or replaced since: as it was when opened, the last write standing for its birth.
  if (created) *created = FileTimeFromHost(place_.st.st_mtim);
  if (accessed) *accessed = FileTimeFromHost(place_.st.st_atim);
  if (written) *written = FileTimeFromHost(place_.st.st_mtim);
  return true;
}

EntryObject::~EntryObject() {
  DeleteNow();
}

DWORD EntryObject::MarkForDeletion(bool deleteIt) {
  if (!deleteIt) {
    deletePending_ = false;
    return ERROR_SUCCESS;
  }
  // A drive's root is never deleted.
  if (!(Access() & (DELETE | GENERIC_ALL)) || !place_.folder || !place_.writable)
    return ERROR_ACCESS_DENIED;
  const DoomedEntry entry{place_.folder->Fd(), place_.name.c_str(), place_.host, place_.key,
                          place_.st};
  DWORD refusal = ERROR_SUCCESS;
  switch (place_.kind) {
    case EntryKind::kFile:
      refusal = FileDeletionRefusal(entry, this, &recorded_);
      break;
    case EntryKind::kDirectory:
      refusal = DirectoryDeletionRefusal(entry, Directory()->Fd(), &recorded_);
      break;
    case EntryKind::kLink:
      // A link goes as a link, whatever it leads to; its own record with it.
      LookupRecord(place_.key, &recorded_);
      break;
  }
  if (refusal != ERROR_SUCCESS) return refusal;
  deletePending_ = true;
  return ERROR_SUCCESS;
}

void EntryObject::DeleteNow() {
  if (!deletePending_) return;
  // Only what was opened goes: when the name names something else now (renamed or replaced
  // meanwhile), nothing is deleted.
  struct stat now {};
  const int folderFd = place_.folder->Fd();
  if (fstatat(folderFd, place_.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameEntry(now, place_.st) || (now.st_mode & S_IFMT) != (place_.st.st_mode & S_IFMT))
    return;
  const DoomedEntry entry{folderFd, place_.name.c_str(), place_.host, place_.key, place_.st};
  const DWORD error =
      DeleteEntry(entry, recorded_, place_.kind == EntryKind::kDirectory ? AT_REMOVEDIR : 0);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    JournalDiskFull(FALSE, "CloseHandle", place_.full);
  }
}

DWORD EntryObject::List(bool restart, bool withFacts) {
  if (place_.kind != EntryKind::kDirectory) return ERROR_INVALID_PARAMETER;
  if (listedYet_ && !restart && (factsListed_ || !withFacts)) return ERROR_SUCCESS;
  const int folderFd = Directory()->Fd();
  if (!listedYet_ || restart) {
    listed_.clear();
    nextListed_ = 0;
    listedYet_ = factsListed_ = false;
    // Every directory but the root of a drive or share lists itself and its parent first.
    if (place_.folder) {
      listed_.push_back({".", place_.st, FILE_ATTRIBUTE_DIRECTORY});
      listed_.push_back({"..", {}, FILE_ATTRIBUTE_DIRECTORY});
    }
    const int names = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool read = VisitFolderNames(names, [&](const char* name) {
      listed_.emplace_back();
      listed_.back().name = name;
      return true;
    });
    if (!read) return ErrorFromErrno(errno, place_.host);
    listedYet_ = true;
  }
  if (!withFacts) return ERROR_SUCCESS;
  const size_t first = place_.folder ? 2 : 0;
  if (place_.folder && fstat(place_.folder->Fd(), &listed_[1].st) != 0)
    return ErrorFromErrno(errno, place_.host);
  // An empty folder's listing asks the records nothing.
  const std::unordered_map<std::string, FileRecord> records =
      listed_.size() > first ? RecordsIn(place_.key)
                             : std::unordered_map<std::string, FileRecord>();
  const FileRecord none;
  for (size_t i = first; i < listed_.size();) {
    ListedEntry& entry = listed_[i];
    EntryRaceMoment(folderFd, entry.name.c_str());
    // An entry changed since it was read is listed as it is now; one deleted since is no longer
    // listed. One that cannot be looked at fails the listing rather than leave a gap in it.
    if (fstatat(folderFd, entry.name.c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return ErrorFromErrno(errno, place_.host);
      listed_.erase(listed_.begin() + static_cast<std::ptrdiff_t>(i));
      if (nextListed_ > i) --nextListed_;
      continue;
    }
    struct stat target {};
    const bool leadsToDirectory = S_ISLNK(entry.st.st_mode) &&
                                  fstatat(folderFd, entry.name.c_str(), &target, 0) == 0 &&
                                  S_ISDIR(target.st_mode);
    const auto record = records.find(FoldedText(entry.name));
    entry.attributes = EntryAttributes(entry.st, record == records.end() ? none : record->second,
                                       leadsToDirectory);
    ++i;
  }
  factsListed_ = true;
  return ERROR_SUCCESS;
}

NTSTATUS OpenEntryAt(const EntryObject& parent, const std::string& name, DWORD access, DWORD share,
                     ULONG options, HANDLE* handle) {
  if (parent.Place().kind == EntryKind::kLink) return STATUS_REPARSE_POINT_ENCOUNTERED;
  if (parent.Place().kind != EntryKind::kDirectory) return STATUS_NOT_A_DIRECTORY;
  return OpenEntryIn(parent.Place(), parent.Directory(), name, access, share, options, nullptr,
                     handle);
}

HANDLE OpenResolvedEntry(const Target& target, DWORD access, DWORD share, DWORD flags) {
  auto fail = [](DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  // Directories open with backup semantics only, as CreateFileA opens them.
  const ULONG options = FILE_OPEN_REPARSE_POINT |
                        ((flags & FILE_FLAG_BACKUP_SEMANTICS) ? 0 : FILE_NON_DIRECTORY_FILE);
  if (IsRoot(target.full)) {
    // A drive's root is opened by its path; it lies in no folder of the machine.
    const int fd = open(target.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EntryPlace place;
    if (fd < 0) return fail(ErrorFromErrno(errno, target.host));
    if (fstat(fd, &place.st) != 0 || !SameEntry(place.st, target.seen.st) ||
        (options & FILE_NON_DIRECTORY_FILE) || WantsWrite(access)) {
      close(fd);
      return fail(ERROR_ACCESS_DENIED);
    }
    place.kind = EntryKind::kDirectory;
    place.full = target.full;
    place.key = target.key;
    place.host = target.host;
    place.writable = target.writable;
    return AddHandle(std::make_unique<EntryObject>(std::make_shared<const HeldFolder>(fd), access,
                                                   share, std::move(place)));
  }
  // The folder it lies in, held open, must be the folder the path leads to now.
  EntryPlace folder;
  folder.full =
      target.full.substr(0, std::max(target.full.find_last_of('\\'), RootLength(target.full)));
  folder.host = HostParent(target.host);
  folder.writable = target.writable;
  StateKeyInto(folder.full, folder.key);
  HostTarget resolved;
  unsigned error = ERROR_PATH_NOT_FOUND;
  if (!ResolveFullPath(folder.full, PathUse::kRead, &resolved, &error)) return fail(error);
  const int folderFd = open(folder.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return fail(ErrorFromErrno(errno, folder.host));
  const auto held = std::make_shared<const HeldFolder>(folderFd);
  if (fstat(folderFd, &folder.st) != 0 || !resolved.exists || !resolved.known ||
      !SameEntry(folder.st, resolved.st))
    return fail(ERROR_ACCESS_DENIED);
  const std::string name = target.host.substr(folder.host == "/" ? 1 : folder.host.size() + 1);
  HANDLE handle = INVALID_HANDLE_VALUE;
  const NTSTATUS status =
      OpenEntryIn(folder, held, name, access, share, options, &target.seen.st, &handle);
  if (status != STATUS_SUCCESS) return fail(RtlNtStatusToDosError(status));
  return handle;
}

DWORD FileDeletionRefusal(const DoomedEntry& entry, const FileObject* own, bool* recorded) {
  if (S_ISDIR(entry.st.st_mode)) return ERROR_ACCESS_DENIED;
  if (IsMappedModule(entry.st) && IsElfFileAt(entry.folderFd, entry.name))
    return ERROR_ACCESS_DENIED;
  if (DWORD violation = SharingViolation(entry.st, DELETE, kShareAll, own)) return violation;
  return DeleteRefusal(LookupRecord(entry.key, recorded));
}

DWORD DirectoryDeletionRefusal(const DoomedEntry& entry, int directoryFd, bool* recorded) {
  const FileRecord record = LookupRecord(entry.key, recorded);
  if (record.attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
  // A directory that is a process's current directory is in use.
  if (record.use != FileUse::kFree || IsCurrentDirectory(entry.st)) return ERROR_SHARING_VIOLATION;
  const int fd = directoryFd >= 0 ? openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : open(entry.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!IsEmptyFolder(fd)) return ERROR_DIR_NOT_EMPTY;
  return ERROR_SUCCESS;
}

DWORD DeleteEntry(const DoomedEntry& entry, bool recorded, int flags) {
  // The records go first: when that write fails, the entry is still there as it was.
  if (recorded) {
    if (DWORD error = ForgetRecords(entry.key)) return error;
  }
  if (RemoveHostEntry(entry.host, entry.folderFd, entry.name, flags) != 0)
    return ErrorFromErrno(errno, entry.host);
  return ERROR_SUCCESS;
}

}  // namespace winsim::files

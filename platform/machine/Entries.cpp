#include "machine/Entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

bool IsCurrentDirectory(const struct stat& st) {
  const std::string current = HostPath(CurrentWindowsDirectory());
  struct stat currentStat {};
  return !current.empty() && stat(current.c_str(), &currentStat) == 0 && SameEntry(st, currentStat);
}

// Whether the folder open as fd (consumed) holds nothing but "." and "..".
bool IsEmptyFolder(int fd) {
  if (fd < 0) return false;
  alignas(dirent64) char buffer[1024];
  bool empty = true;
  const ssize_t got = getdents64(fd, buffer, sizeof buffer);
  if (got < 0) empty = false;
  for (ssize_t at = 0; empty && at < got;) {
    const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
    at += entry->d_reclen;
    empty = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
  }
  close(fd);
  return empty;
}

// The Windows path of an entry in a folder.
std::string Below(const std::string& folderFull, const std::string& name) {
  return !folderFull.empty() && folderFull.back() == '\\' ? folderFull + name
                                                          : folderFull + '\\' + name;
}

// Reads the names of the folder open as fd (consumed), "." and ".." left out.
bool ReadNames(int fd, std::vector<ListedEntry>* listed) {
  if (fd < 0) return false;
  alignas(dirent64) char buffer[32768];
  bool ok = true;
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      listed->emplace_back();
      listed->back().name = entry->d_name;
    }
  }
  close(fd);
  return ok;
}

// The entry named in the folder held open, without following it: its descriptor (O_PATH) and
// its spelling on disk; -1 with errno when it is not there.
int OpenNamed(int folderFd, const std::string& folderHost, const std::string& name,
              std::string* spelling) {
  spelling->assign(name);
  int fd = openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  if (!ListedNameAt(folderFd, folderHost, name, spelling)) {
    errno = ENOENT;
    return -1;
  }
  return openat(folderFd, spelling->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// Opens the entry of the folder (`folder`, held open as `held`) without following it; with
// `expected`, only the entry that was resolved: another in its place is refused.
NTSTATUS OpenEntryIn(const EntryPlace& folder, const std::shared_ptr<const HeldFolder>& held,
                     const std::string& name, DWORD access, DWORD share, ULONG options,
                     const struct stat* expected, HANDLE* handle) {
  EntryPlace place;
  const int pathFd = OpenNamed(held->Fd(), folder.host, name, &place.name);
  if (pathFd < 0) return StatusFromErrno(errno);
  auto refuse = [&](NTSTATUS status) {
    close(pathFd);
    return status;
  };
  if (fstat(pathFd, &place.st) != 0) return refuse(StatusFromErrno(errno));
  if (expected && !SameEntry(*expected, place.st)) return refuse(STATUS_ACCESS_DENIED);
  const mode_t mode = place.st.st_mode;
  if (S_ISLNK(mode)) {
    place.kind = EntryKind::kLink;
    if (!(options & FILE_OPEN_REPARSE_POINT)) return refuse(STATUS_REPARSE_POINT_ENCOUNTERED);
    struct stat target {};
    place.leadsToDirectory =
        fstatat(held->Fd(), place.name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode);
  } else if (S_ISDIR(mode)) {
    place.kind = EntryKind::kDirectory;
  } else if (!S_ISREG(mode)) {
    // A pipe, device or socket would block or reach the host.
    return refuse(STATUS_ACCESS_DENIED);
  }
  const bool directory = place.kind == EntryKind::kDirectory || place.leadsToDirectory;
  if ((options & FILE_DIRECTORY_FILE) && !directory) return refuse(STATUS_NOT_A_DIRECTORY);
  if ((options & FILE_NON_DIRECTORY_FILE) && directory) return refuse(STATUS_FILE_IS_A_DIRECTORY);

  // What lies on another device (a mount inside the machine) is the host's.
  place.writable = folder.writable && place.st.st_dev == folder.st.st_dev;
  place.full = Below(folder.full, place.name);
  place.host = folder.host + '/' + place.name;
  StateKeyInto(place.full, place.key);
  if (WantsChange(access) && !place.writable) return refuse(STATUS_ACCESS_DENIED);
  if (WantsWrite(access)) {
    // Directories are not written; a file with other names (hard links) may be the host's.
    if (place.kind != EntryKind::kFile || place.st.st_nlink > 1)
      return refuse(STATUS_ACCESS_DENIED);
    // Writing a locked file fails at the locked bytes, not at the open.
    const DWORD refusal = WriteRefusal(LookupRecord(place.key));
    if (refusal == ERROR_ACCESS_DENIED) return refuse(STATUS_ACCESS_DENIED);
    if (refusal == ERROR_SHARING_VIOLATION) return refuse(STATUS_SHARING_VIOLATION);
  }
  if (SharingViolation(place.st, access, share)) return refuse(STATUS_SHARING_VIOLATION);

  place.folder = held;
  std::unique_ptr<EntryObject> object;
  if (place.kind == EntryKind::kDirectory) {
    // Readable, to be listed; "." of the descriptor is the very folder opened.
    int fd = openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      close(pathFd);
    } else {
      fd = pathFd;
    }
    object = std::make_unique<EntryObject>(std::make_shared<const HeldFolder>(fd), access, share,
                                           std::move(place));
  } else if (place.kind == EntryKind::kFile && (WantsRead(access) || WantsWrite(access))) {
    const int flags = WantsWrite(access) ? (WantsRead(access) ? O_RDWR : O_WRONLY) : O_RDONLY;
    const int fd = openat(held->Fd(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0) return refuse(StatusFromErrno(errno));
    if (fstat(fd, &opened) != 0 || !SameEntry(opened, place.st)) {
      close(fd);
      return refuse(STATUS_OBJECT_NAME_NOT_FOUND);
    }
    close(pathFd);
    object = std::make_unique<EntryObject>(fd, access, share, std::move(place));
  } else {
    object = std::make_unique<EntryObject>(pathFd, access, share, std::move(place));
  }
  *handle = AddHandle(std::move(object));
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
    : FileObject(fd, access, share), place_(std::move(place)) {
  SetKey(place_.key);
}

EntryObject::EntryObject(std::shared_ptr<const HeldFolder> directory, DWORD access, DWORD share,
                         EntryPlace place)
    : FileObject(std::move(directory), access, share), place_(std::move(place)) {
  SetKey(place_.key);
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

DWORD EntryObject::List(bool restart) {
  if (place_.kind != EntryKind::kDirectory) return ERROR_INVALID_PARAMETER;
  if (listedYet_ && !restart) return ERROR_SUCCESS;
  listed_.clear();
  nextListed_ = 0;
  listedYet_ = false;
  const int folderFd = Directory()->Fd();
  // Every directory but the root of a drive or share lists itself and its parent first.
  if (place_.folder) {
    ListedEntry self;
    self.name = ".";
    self.st = place_.st;
    ListedEntry parent;
    parent.name = "..";
    if (fstat(place_.folder->Fd(), &parent.st) != 0) return ErrorFromErrno(errno, place_.host);
    self.attributes = parent.attributes = FILE_ATTRIBUTE_DIRECTORY;
    listed_.push_back(std::move(self));
    listed_.push_back(std::move(parent));
  }
  const size_t first = listed_.size();
  if (!ReadNames(openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), &listed_))
    return ErrorFromErrno(errno, place_.host);
  const std::unordered_map<std::string, FileRecord> records = RecordsIn(place_.key);
  const FileRecord none;
  for (size_t i = first; i < listed_.size();) {
    ListedEntry& entry = listed_[i];
    // An entry deleted since it was read is no longer listed.
    if (fstatat(folderFd, entry.name.c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) != 0) {
      listed_.erase(listed_.begin() + static_cast<std::ptrdiff_t>(i));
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
  listedYet_ = true;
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

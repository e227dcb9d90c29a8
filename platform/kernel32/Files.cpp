// Attributes, deleting, copying and moving files, directories, temporary names, file handles
// and times, and path forms.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "machine/Entries.h"
#include "machine/FileState.h"
#include "machine/MappedModules.h"
#include "windows.h"
#include "winsim/Handles.h"
#include "winsim/Paths.h"
#include "winsim/ThreadRoom.h"

using namespace winsim::files;
using winsim::PathUse;
using winsim::TakeInjectedFailure;

namespace {

// Deleting and renaming open the file for deletion, sharing everything.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "C:" or "\\computer\share" folded: files move between volumes only by copying.
std::string VolumeOf(const std::string& full) {
  return StateKey(full.substr(0, RootLength(full)));
}

std::string LastComponent(const std::string& full) {
  const size_t backslash = full.find_last_of('\\');
  return backslash == std::string::npos ? full : full.substr(backslash + 1);
}

// Copies the bytes and the times of a regular file through a temporary file beside the
// destination, which replaces it only once complete: a copy that fails (a full disk) leaves the
// destination as it was and no partial file behind.
bool CopyContents(const Target& from, const struct stat& source, const Target& to,
                  const ResolvedPlace& destination) {
  const int in = OpenResolved(from.host, from.seen, O_RDONLY | O_CLOEXEC, 0);
  if (in < 0) return Fail(ErrorFromErrno(errno, from.host));
  // A free name beside the destination, made there.
  std::string temporary;
  int out = -1;
  const std::string beside = destination.Relative() ? std::string() : HostParent(to.host) + "/";
  for (int tries = 0; out < 0 && tries < 100; ++tries) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    temporary = beside + ".copy-" + suffix;
    out = openat(destination.Folder(), temporary.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    const int error = errno;
    close(in);
    return Fail(ErrorFromErrno(error, to.host));
  }
  char buffer[65536];
  bool ok = true;
  int error = 0;
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      ok = false;
      break;
    }
    if (!WriteAll(out, buffer, static_cast<size_t>(got))) {
      error = errno;
      ok = false;
      break;
    }
  }
  if (ok) {
    // Windows keeps the source's last-write time on the copy.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    futimens(out, times);
    fchmod(out, 0644);
  }
  if (close(out) != 0 && ok) {
    error = errno;
    ok = false;
  }
  close(in);
  if (ok && renameat(destination.Folder(), temporary.c_str(), destination.Folder(),
                     destination.Name()) != 0) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    unlinkat(destination.Folder(), temporary.c_str(), 0);
    return Fail(ErrorFromErrno(error, to.host));
  }
  winsim::ForgetCachedEntry(to.host);
  return true;
}

BOOL CopyResolved(const Target& from, const Target& to, bool failIfExists) {
  struct stat source {};
  if (!StatTarget(from, &source)) return FALSE;
  if (S_ISDIR(source.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // The source is read sharing reading; the destination written sharing nothing.
  if (DWORD violation = SharingViolation(source, GENERIC_READ, FILE_SHARE_READ))
    return Fail(violation);
  const ResolvedPlace destination(to.host, to.seen);
  if (!destination.Held()) return Fail(ErrorFromErrno(errno, to.host));
  struct stat existing {};
  if (fstatat(destination.Folder(), destination.Name(), &existing, 0) == 0) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (DWORD violation = SharingViolation(existing, GENERIC_WRITE, 0)) return Fail(violation);
    // Copying a file onto itself would empty it; Windows refuses it as a file in use.
    if (SameFile(source, existing)) return Fail(ERROR_SHARING_VIOLATION);
    if (S_ISDIR(existing.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    const FileRecord record = LookupRecord(to.key);
    if (record.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))
      return Fail(ERROR_ACCESS_DENIED);
    if (DWORD refusal = WriteRefusal(record)) return Fail(refusal);
  } else {
    const DWORD error = ErrorFromErrno(errno, to.host);
    if (error != ERROR_FILE_NOT_FOUND) return Fail(error);
  }
  if (!CopyContents(from, source, to, destination)) return FALSE;
  if (DWORD error = CopyAttributes(from.key, to.key)) {
    unlinkat(destination.Folder(), destination.Name(), 0);
    return Fail(error);
  }
  return TRUE;
}

BOOL DeleteResolved(const Target& target) {
  struct stat st {};
  if (!StatTarget(target, &st)) return FALSE;
  const ResolvedPlace place(target.host, target.seen);
  if (!place.Held()) return Fail(ErrorFromErrno(errno, target.host));
  const DoomedEntry entry{place.Folder(), place.Name(), target.host, target.key, st};
  bool recorded = false;
  if (DWORD refusal = FileDeletionRefusal(entry, nullptr, &recorded)) return Fail(refusal);
  if (DWORD error = DeleteEntry(entry, recorded, 0)) return Fail(error);
  return TRUE;
}

BOOL MoveTargets(const Target& from, const Target& to, DWORD flags);

BOOL MoveResolved(const char* function, LPCSTR existingName, LPCSTR newName, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return DelayUntilReboot(existingName, newName, flags);
  if (!newName) return Fail(ERROR_INVALID_PARAMETER);
  Target from;
  Target to;
  if (!Resolve(existingName, &from, PathUse::kWrite) || !Resolve(newName, &to, PathUse::kWrite))
    return FALSE;
  return JournalDiskFull(MoveTargets(from, to, flags), function, to.full);
}

BOOL MoveTargets(const Target& from, const Target& to, DWORD flags) {
  struct stat source {};
  if (!StatTarget(from, &source)) return FALSE;
  if (IsRoot(from.full) || IsRoot(to.full)) return Fail(ERROR_ACCESS_DENIED);
  const bool isDirectory = S_ISDIR(source.st_mode);
  if (DWORD violation = SharingViolation(source, DELETE, kShareAll)) return Fail(violation);
  // Both names are changed where they lie, in the folders resolving found.
  const ResolvedPlace origin(from.host, from.seen);
  if (!origin.Held()) return Fail(ErrorFromErrno(errno, from.host));
  const ResolvedPlace destination(to.host, to.seen);
  if (!destination.Held()) return Fail(ErrorFromErrno(errno, to.host));
  const std::string newHost = HostParent(to.host) + "/" + LastComponent(to.full);
  // The name as given, in the destination's folder.
  const std::string newName = destination.Relative() ? LastComponent(to.full) : newHost;

  struct stat existing {};
  if (fstatat(destination.Folder(), destination.Name(), &existing, 0) == 0) {
    if (SameFile(source, existing) && from.key == to.key) {
      // The same file under another spelling: only the case of its name changes.
      if (renameat(origin.Folder(), origin.Name(), destination.Folder(), newName.c_str()) != 0)
        return Fail(ErrorFromErrno(errno, from.host));
      winsim::ForgetCachedEntry(from.host);
      return TRUE;
    }
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    if (isDirectory || S_ISDIR(existing.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (DWORD violation = SharingViolation(existing, DELETE, kShareAll)) return Fail(violation);
    if (DWORD refusal = DeleteRefusal(LookupRecord(to.key))) return Fail(refusal);
  } else {
    const DWORD error = ErrorFromErrno(errno, to.host);
    if (error != ERROR_FILE_NOT_FOUND) return Fail(error);
  }

  if (VolumeOf(from.full) != VolumeOf(to.full)) {
    if (!(flags & MOVEFILE_COPY_ALLOWED) || isDirectory) return Fail(ERROR_NOT_SAME_DEVICE);
    if (!CopyResolved(from, to, false)) return FALSE;
    // Windows reports the move done and keeps the source when it cannot delete it.
    DeleteResolved(from);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  // The file replaced may be spelled otherwise than the new name: it is replaced, not kept
  // beside a second file of the same name, and the moved file takes the name as given.
  if (renameat(origin.Folder(), origin.Name(), destination.Folder(), destination.Name()) != 0)
    return Fail(ErrorFromErrno(errno, from.host));
  if (to.host != newHost)
    renameat(destination.Folder(), destination.Name(), destination.Folder(), newName.c_str());
  winsim::ForgetCachedEntry(from.host);
  winsim::ForgetCachedEntry(to.host);
  winsim::ForgetCachedEntry(newHost);
  if (DWORD error = MoveRecords(from.key, to.key)) {
    renameat(destination.Folder(), newName.c_str(), origin.Folder(), origin.Name());
    return Fail(error);
  }
  return TRUE;
}

}  // namespace

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (TakeInjectedFailure("GetFileAttributesA")) return INVALID_FILE_ATTRIBUTES;
  Target target;
  struct stat st {};
  if (!Resolve(lpFileName, &target, PathUse::kRead) || !StatTarget(target, &st))
    return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(st, LookupRecord(target.key), IsLinkTarget(target));
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  if (TakeInjectedFailure("SetFileAttributesA")) return FALSE;
  Target target;
  struct stat st {};
  if (!Resolve(lpFileName, &target, PathUse::kWrite) || !StatTarget(target, &st)) return FALSE;
  // FILE_ATTRIBUTE_NORMAL (alone) clears them all; the directory bit is not the caller's.
  if (DWORD error = StoreAttributes(target.key, dwFileAttributes)) return Fail(error);
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (TakeInjectedFailure("DeleteFileA")) return FALSE;
  // Kept by the thread, as a removal deletes file after file.
  winsim::RoomForCall<Target, struct DeleteFileTag> room;
  Target& target = *room;
  if (!Resolve(lpFileName, &target, PathUse::kDelete)) return FALSE;
  return DeleteResolved(target);
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  if (TakeInjectedFailure("CopyFileA")) return FALSE;
  Target from;
  Target to;
  if (!Resolve(lpExistingFileName, &from, PathUse::kRead) ||
      !Resolve(lpNewFileName, &to, PathUse::kWrite))
    return FALSE;
  return JournalDiskFull(CopyResolved(from, to, bFailIfExists != FALSE), "CopyFileA", to.full);
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  if (TakeInjectedFailure("MoveFileA")) return FALSE;
  return MoveResolved("MoveFileA", lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (TakeInjectedFailure("MoveFileExA")) return FALSE;
  return MoveResolved("MoveFileExA", lpExistingFileName, lpNewFileName, dwFlags);
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) {
  if (TakeInjectedFailure("CreateDirectoryA")) return FALSE;
  Target target;
  if (!Resolve(lpPathName, &target, PathUse::kWrite)) return FALSE;
  // As resolving saw it: there already, or its folder missing.
  struct stat st {};
  if (StatTarget(target, &st)) return Fail(ERROR_ALREADY_EXISTS);
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return Fail(ERROR_PATH_NOT_FOUND);
  const ResolvedPlace place(target.host, target.seen);
  if (!place.Held() || mkdirat(place.Folder(), place.Name(), 0755) != 0)
    return JournalDiskFull(Fail(ErrorFromErrno(errno, target.host)), "CreateDirectoryA",
                           target.full);
  winsim::ForgetCachedEntry(target.host);
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  if (TakeInjectedFailure("RemoveDirectoryA")) return FALSE;
  Target target;
  struct stat st {};
  if (!Resolve(lpPathName, &target, PathUse::kWrite) || !StatTarget(target, &st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (IsRoot(target.full)) return Fail(ERROR_ACCESS_DENIED);
  // A link to a directory (a junction or symbolic link on Windows) goes itself, whatever its
  // target holds; the target stays.
  const ResolvedPlace place(target.host, target.seen);
  if (!place.Held()) return Fail(ErrorFromErrno(errno, target.host));
  if (IsLinkTarget(target)) {
    if (winsim::RemoveHostEntry(target.host, place.Folder(), place.Name(), 0) != 0)
      return Fail(ErrorFromErrno(errno, target.host));
    return TRUE;
  }
  const DoomedEntry entry{place.Folder(), place.Name(), target.host, target.key, st};
  // Looked into where it lies, never through a link laid in its place, and only when it is the
  // directory looked at: another laid there since is not judged for it.
  winsim::EntryRaceMoment(place.Folder(), place.Name());
  const int directory =
      openat(place.Folder(), place.Name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return Fail(ErrorFromErrno(errno, target.host));
  struct stat opened {};
  if (fstat(directory, &opened) != 0 || !SameFile(opened, st)) {
    close(directory);
    return Fail(ERROR_ACCESS_DENIED);
  }
  bool recorded = false;
  const DWORD refusal = DirectoryDeletionRefusal(entry, directory, &recorded);
  close(directory);
  if (refusal) return Fail(refusal);
  if (DWORD error = DeleteEntry(entry, recorded, AT_REMOVEDIR)) return Fail(error);
  return TRUE;
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                             LPSTR lpTempFileName) {
  if (TakeInjectedFailure("GetTempFileNameA")) return 0;
  if (!lpPathName || !lpTempFileName) return Fail(ERROR_INVALID_PARAMETER);
  const std::string directory = lpPathName;
  if (directory.size() > MAX_PATH - 14) return Fail(ERROR_BUFFER_OVERFLOW);
  // <path>\<up to three characters of the prefix><number in hex>.tmp
  std::string base = directory;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  base += std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
  auto nameOf = [&](UINT number) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", number & 0xFFFFu);
    return base + hex + ".tmp";
  };
  if (uUnique != 0) {
    // The caller's number: only the name is made, unchecked.
    const std::string name = nameOf(uUnique);
    std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return uUnique;
  }
  Target folder;
  struct stat st {};
  if (!Resolve(directory.empty() ? "." : directory.c_str(), &folder, PathUse::kWrite))
    return Fail(GetLastError() == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : ERROR_DIRECTORY);
  if (stat(folder.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  // Start from the clock, as Windows does, and count up past the names already taken.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  UINT number =
      static_cast<UINT>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) &
      0xFFFFu;
  for (UINT tries = 0; tries < 0xFFFFu; ++tries) {
    if (number == 0) number = 1;
    const std::string name = nameOf(number);
    Target file;
    if (!Resolve(name.c_str(), &file, PathUse::kWrite)) return 0;
    const int fd =
        OpenResolved(file.host, file.seen, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      winsim::ForgetCachedEntry(file.host);
      std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
      return number;
    }
    if (errno != EEXIST)
      return JournalDiskFull(Fail(ErrorFromErrno(errno, file.host)), "GetTempFileNameA", file.full);
    number = (number + 1) & 0xFFFFu;
  }
  return Fail(ERROR_FILE_EXISTS);
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE /*hTemplateFile*/) {
  if (TakeInjectedFailure("CreateFileA")) return INVALID_HANDLE_VALUE;
  // Kept by the thread (nothing here opens another file through this call): a removal asks for
  // a folder's handle for every item it judges.
  winsim::RoomForCall<Target, struct CreateFileTag> room;
  Target& target = *room;
  const bool itself = dwFlagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT;
  if (!Resolve(lpFileName, &target, itself ? PathUse::kEntry : PathUse::kRead))
    return INVALID_HANDLE_VALUE;
  const bool write = WantsWrite(dwDesiredAccess);
  const bool truncate =
      dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
      (dwCreationDisposition == TRUNCATE_EXISTING && !write)) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // What resolving saw of it, where it could tell; else one look.
  struct stat st {};
  bool exists = false;
  int statError = ENOENT;
  if (target.seen.known && (target.seen.exists || target.seen.folderExists)) {
    exists = target.seen.exists;
    st = target.seen.st;
  } else {
    exists = (itself ? lstat(target.host.c_str(), &st) : stat(target.host.c_str(), &st)) == 0;
    statError = errno;
  }
  // The entry itself, never what a link leads to. Opened as it is: it is not made or emptied.
  if (itself && exists) {
    if (dwCreationDisposition == CREATE_NEW) {
      Fail(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    if (truncate) {
      Fail(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    target.seen.st = st;
    return OpenResolvedEntry(target, dwDesiredAccess, dwShareMode, dwFlagsAndAttributes);
  }
  // Z: is read-only: only an existing file opened to be read is there to have.
  const bool creates = !exists && dwCreationDisposition != OPEN_EXISTING &&
                       dwCreationDisposition != TRUNCATE_EXISTING;
  if (!target.writable && (WantsChange(dwDesiredAccess) || truncate || creates)) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  if (exists) {
    DWORD refusal = 0;
    if (dwCreationDisposition == CREATE_NEW) {
      refusal = ERROR_FILE_EXISTS;
    } else if (S_ISDIR(st.st_mode)) {
      // Directories open only for their times and attributes, with backup semantics.
      if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || write || truncate)
        refusal = ERROR_ACCESS_DENIED;
      flags |= O_RDONLY | O_DIRECTORY;
    } else if (write || truncate) {
      const FileRecord record = LookupRecord(target.key);
      refusal = WriteRefusal(record);
      // Writing a locked file fails at the locked bytes, not at the open; emptying it fails now.
      if (refusal == ERROR_LOCK_VIOLATION && !truncate) refusal = 0;
    }
    // Emptying the file writes it.
    const DWORD asked = dwDesiredAccess | (truncate ? GENERIC_WRITE : 0);
    if (!refusal) refusal = SharingViolation(st, asked, dwShareMode);
    if (refusal) {
      Fail(refusal);
      return INVALID_HANDLE_VALUE;
    }
  } else {
    const DWORD error = ErrorFromErrno(statError, target.host);
    if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING ||
        error != ERROR_FILE_NOT_FOUND) {
      Fail(error);
      return INVALID_HANDLE_VALUE;
    }
    flags |= O_CREAT | O_EXCL;
  }
  if (!(flags & O_DIRECTORY)) {
    flags |= write ? (WantsRead(dwDesiredAccess) ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (truncate && exists) flags |= O_TRUNC;
  } else if (!WantsChange(dwDesiredAccess)) {
    // A directory asked about only (its times, where it really lies) shares the folder held
    // open for such questions.
    if (auto folder = winsim::files::HoldFolder(target.host, st)) {
      auto file = std::make_unique<FileObject>(std::move(folder), dwDesiredAccess, dwShareMode);
      file->SetKey(target.key);
      return winsim::AddHandle(std::move(file));
    }
  }
  const int fd = OpenResolved(target.host, target.seen, flags, 0644);
  if (fd < 0) {
    JournalDiskFull(Fail(ErrorFromErrno(errno, target.host)), "CreateFileA", target.full);
    return INVALID_HANDLE_VALUE;
  }
  if (!exists) {
    winsim::ForgetCachedEntry(target.host);
    const DWORD attributes = dwFlagsAndAttributes & (FILE_ATTRIBUTE_READONLY |
                                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (attributes) {
      if (DWORD error = StoreAttributes(target.key, attributes | FILE_ATTRIBUTE_ARCHIVE)) {
        close(fd);
        // The file just made goes again, from where it was made.
        const ResolvedPlace place(target.host, target.seen);
        if (place.Held()) unlinkat(place.Folder(), place.Name(), 0);
        Fail(error);
        return INVALID_HANDLE_VALUE;
      }
    }
  }
  if (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
    SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  auto file = std::make_unique<FileObject>(fd, dwDesiredAccess, dwShareMode);
  file->SetKey(target.key);
  return winsim::AddHandle(std::move(file));
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
  auto file = winsim::LookupHandleAs<FileObject>(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  // An entry opened without a descriptor is asked by its name in its folder.
  const auto* entry = dynamic_cast<const EntryObject*>(file.get());
  if (!(entry ? entry->Times(lpCreationTime, lpLastAccessTime, lpLastWriteTime)
              : HostFileTimes(file->Fd(), "", lpCreationTime, lpLastAccessTime, lpLastWriteTime)))
    return Fail(ErrorFromErrno(errno, ""));
  return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* /*lpCreationTime*/,
                        const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
  auto file = winsim::LookupHandleAs<FileObject>(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (!WantsWrite(file->Access()) && !(file->Access() & FILE_WRITE_ATTRIBUTES))
    return Fail(ERROR_ACCESS_DENIED);
  timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (lpLastAccessTime) times[0] = HostTimeFromFileTime(*lpLastAccessTime);
  if (lpLastWriteTime) times[1] = HostTimeFromFileTime(*lpLastWriteTime);
  if (futimens(file->Fd(), times) != 0) return Fail(ErrorFromErrno(errno, ""));
  return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  const unsigned long long first =
      (static_cast<unsigned long long>(lpFileTime1->dwHighDateTime) << 32) |
      lpFileTime1->dwLowDateTime;
  const unsigned long long second =
      (static_cast<unsigned long long>(lpFileTime2->dwHighDateTime) << 32) |
      lpFileTime2->dwLowDateTime;
  return first < second ? -1 : first > second ? 1 : 0;
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                              LPSTR* lpFilePart) {
  if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
  if (!*lpFileName) return Fail(ERROR_INVALID_NAME);
  const std::string input = lpFileName;
  std::string full = winsim::FullWindowsPath(input);
  // A trailing separator stays: the caller named a directory.
  if ((input.back() == '\\' || input.back() == '/') && full.back() != '\\') full += '\\';
  const DWORD result = CopyPathOut(full, lpBuffer, nBufferLength);
  if (result == full.size() && lpFilePart) {
    const size_t backslash = full.find_last_of('\\');
    *lpFilePart = backslash + 1 < full.size() ? lpBuffer + backslash + 1 : nullptr;
  }
  return result;
}

DWORD WINAPI GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath,
                                       DWORD dwFlags) {
  if (TakeInjectedFailure("GetFinalPathNameByHandleA")) return 0;
  if (dwFlags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) return Fail(ERROR_INVALID_PARAMETER);
  const auto file = winsim::LookupHandleAs<FileObject>(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  // Kept by the thread from one call to the next: asked for every item a removal judges.
  struct FinalPathRoom {
    std::string host;
    std::string windows;
    std::string named;
  };
  winsim::RoomForCall<FinalPathRoom> room;
  std::string& windows = (*room).windows;
  std::string& named = (*room).named;
  const auto* entry = dynamic_cast<const EntryObject*>(file.get());
  if (entry && file->Fd() < 0) {
    // An entry held without a descriptor lies where it was opened: in its folder, by its name.
    windows.assign(entry->Place().full);
  } else {
    // The kernel knows where the open file really lies, with every link resolved.
    std::string& host = (*room).host;
    if (!winsim::HostPathOfDescriptor(file->Fd(), host)) return Fail(ERROR_PATH_NOT_FOUND);
    winsim::WindowsPathInto(host, windows);
  }
  if (windows.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  const bool share = windows.compare(0, 2, "\\\\") == 0;
  named.assign(share ? "\\\\?\\UNC\\" : "\\\\?\\");
  named.append(windows, share ? 2 : 0, std::string::npos);
  // The length without the NUL, or the size needed with it.
  return CopyPathOut(named, lpszFilePath, cchFilePath);
}

DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
  if (TakeInjectedFailure("GetShortPathNameA")) return 0;
  Target target;
  struct stat st {};
  if (!Resolve(lpszLongPath, &target, PathUse::kRead) || !StatTarget(target, &st)) return 0;
  // No 8.3 names are simulated: every existing path is its own short form, given back as
  // written, with Windows' sizes (the length without the NUL, or the size needed with it).
  const std::string path = lpszLongPath;
  return CopyPathOut(path, lpszShortPath, cchBuffer);
}

// Shared by the file-system functions: resolving a path argument, the state the machine keeps
// per file (attributes and use by other processes), file handles, and the Windows error codes
// of host failures.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Files.h"
#include "winsim/Handles.h"
#include "winsim/Paths.h"

namespace winsim::files {

// A path argument resolved on the machine.
struct Target {
  std::string full;       // absolute Windows path
  std::string host;       // host path
  std::string key;        // key in the table "files": the full path folded to lower case
  bool writable = false;  // on the machine's drives and shares, where files change, load and run
  HostTarget seen;        // what resolving saw of it (see StatTarget); its host is left empty
};

// False, with the last error set, when the path is null or empty, has a character Windows does
// not allow in names, lies on a missing drive, computer or share, or is refused (see
// ResolveFullPath in winsim/Paths.h).
bool Resolve(LPCSTR path, Target* target, PathUse use);
// stat of the target; false with the Windows error set when it does not exist. Answered from
// what resolving saw where it could: called in the call that resolved it, before it changes
// anything there.
bool StatTarget(const Target& target, struct stat* st);

std::string StateKey(const std::string& fullWindowsPath);
// The same, written into key (its storage kept).
void StateKeyInto(const std::string& fullWindowsPath, std::string& key);
// Length of the root of a full Windows path: "C:\" or "\\COMPUTER\share".
size_t RootLength(const std::string& fullWindowsPath);
bool IsRoot(const std::string& fullWindowsPath);

// Writes all the bytes, as far as the host lets it; false with errno set.
bool WriteAll(int fd, const char* data, size_t size);

// True for an ELF file: what runs or loads here in place of a Windows executable or library.
bool IsElfFile(const std::string& host);
// The same of the file `name` in the folder held open as folderFd (AT_FDCWD: name is a path).
bool IsElfFileAt(int folderFd, const char* name);

// The folder of a host path ("/" for a top-level entry).
std::string HostParent(const std::string& host);
// Hands a path to the caller as most path functions do: its length on success; when the buffer
// is too small, the size needed with the terminating NUL.
DWORD CopyPathOut(const std::string& text, LPSTR buffer, DWORD size);

// For a host path that does not exist: ERROR_FILE_NOT_FOUND when its folder exists, else
// ERROR_PATH_NOT_FOUND.
DWORD MissingError(const std::string& host);
DWORD ErrorFromErrno(int error, const std::string& host);
// A call that failed for want of space (ERROR_DISK_FULL from the host) is journaled once
// ("DiskFull", with the function and the path it wrote); the result is handed back.
BOOL JournalDiskFull(BOOL result, const char* function, const std::string& fullWindowsPath);

// What the table "files" holds for one path.
struct FileRecord {
  bool hasAttributes = false;
  DWORD attributes = 0;  // read-only, hidden, system and archive as set
  FileUse use = FileUse::kFree;
};
// With anyAtOrBelow, whether anything is recorded at the path or below it (what ForgetRecords
// would have to forget), read in the same look.
FileRecord LookupRecord(const std::string& key, bool* anyAtOrBelow = nullptr);
// The records of the entries directly in a folder (its key given), by their folded names, in
// one read.
std::unordered_map<std::string, FileRecord> RecordsIn(const std::string& folderKey);
// The attributes Windows reports for a host entry (st where its links lead) with its record; the
// entry itself being a link makes it a reparse point, as a junction or symbolic link is.
DWORD AttributesOf(const struct stat& st, const FileRecord& record, bool isLink);
// The host entry is a symbolic link (not followed).
bool IsHostLink(const std::string& host);
// The target's entry is a symbolic link: as resolving saw it, else looked at.
bool IsLinkTarget(const Target& target);
// The writes of records answer ERROR_SUCCESS or the Windows error of a failed state write
// (ERROR_DISK_FULL ...), after which the records are as they were.
DWORD StoreAttributes(const std::string& key, DWORD attributes);
DWORD StoreUse(const std::string& key, FileUse use);
// The copy of a file takes the attributes of its source.
DWORD CopyAttributes(const std::string& fromKey, const std::string& toKey);
// Records of a path and of everything below it.
DWORD ForgetRecords(const std::string& key);
DWORD MoveRecords(const std::string& fromKey, const std::string& toKey);
// Every file's use by other processes ends (the machine restarts).
DWORD ForgetUses();

// MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT: records the operation for the next start (see
// winsim/Reboot.h).
BOOL DelayUntilReboot(LPCSTR existingName, LPCSTR newName, DWORD flags);

// Why writing into an existing file is refused (0 when it is not).
DWORD WriteRefusal(const FileRecord& record);
// Why deleting or replacing an existing file is refused (0 when it is not).
DWORD DeleteRefusal(const FileRecord& record);

FILETIME FileTimeFromHost(const timespec& time);
timespec HostTimeFromFileTime(const FILETIME& time);
// Creation, last access and last write times of an open host file (path empty) or of a path;
// where the file system keeps no birth time, the last write stands in for it.
bool HostFileTimes(int fd, const std::string& path, FILETIME* created, FILETIME* accessed,
                   FILETIME* written);
// The stat and the three times of the entry `name` in the folder held open as folderFd, in one
// look; a link not followed unless asked (followLink).
bool HostStatAndTimesAt(int folderFd, const char* name, struct stat* st, FILETIME* created,
                        FILETIME* accessed, FILETIME* written, bool followLink = false);
// Runs fn with the record lookups it makes in one read of the machine's state.
void InOneRead(const std::function<void()>& fn);

// Share modes of the files this process holds open (CreateFileA), checked as Windows checks
// them at every open of the same file: ERROR_SHARING_VIOLATION when an open with this access
// and sharing meets one that does not share what it asks for, or asks for what it does not
// share; 0 otherwise. The other functions check the opens they stand for: deleting and moving
// ask DELETE, copying reads the source and writes the destination.
// `own` is an open of the caller's that the check passes over.
class FileObject;
DWORD SharingViolation(const struct stat& st, DWORD access, DWORD share,
                       const FileObject* own = nullptr);

// What an access asks of a file: writing into it; any change (its data, times, security or
// deletion), which needs a drive of the machine; reading its data.
bool WantsWrite(DWORD access);
bool WantsChange(DWORD access);
bool WantsRead(DWORD access);

// A folder held open on the host: for the directory handles that neither read nor change it
// (O_PATH), so that a folder asked about for each of its files (where its links lead) is opened
// once, not once per question; and for a directory opened itself (Entries.h), which the entries
// opened below it share. The descriptor names the same folder for as long as it is open, and
// keeps its inode number from being given to another folder.
class HeldFolder {
 public:
  explicit HeldFolder(int fd) : fd_(fd) {}
  ~HeldFolder() { close(fd_); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  int Fd() const { return fd_; }

 private:
  int fd_;
};

// The held folder whose stat is st, found at host a moment ago; opened when none is held yet
// (a few are kept, the latest used). Null when host no longer leads to that folder.
std::shared_ptr<const HeldFolder> HoldFolder(const std::string& host, const struct stat& st);

// Where a change of a resolved path's last component is made (host, and what resolving saw of
// it): in the folder resolving found it in, held, by the component's name there, so that a
// folder on the way exchanged for a link since leads the change nowhere. When resolving did not
// look at that folder, the change is made by the path (the folder AT_FDCWD, the name the host
// path).
class ResolvedPlace {
 public:
  ResolvedPlace(const std::string& host, const HostTarget& seen);
  // False (errno ENOENT) when the path no longer leads to the folder resolving found.
  bool Held() const { return fd_ != -1; }
  int Folder() const { return fd_; }
  const char* Name() const { return name_; }
  // Whether the change is made relative to the held folder.
  bool Relative() const { return folder_ != nullptr; }

 private:
  std::shared_ptr<const HeldFolder> folder_;
  int fd_ = AT_FDCWD;
  const char* name_;
};

// open(2) of a resolved path: the last component is opened in its ResolvedPlace without
// following a link there, so that a link laid in its place leads it nowhere either (-1 with
// errno ELOOP, or ENOENT when the path no longer leads to that folder). A last component that
// resolving followed as a link is opened by its path.
int OpenResolved(const std::string& host, const HostTarget& seen, int flags, mode_t mode);

// An open file or directory (CreateFileA); its share mode counts while it is open.
class FileObject : public KernelObject {
 public:
  // known: the stat of what fd (or the folder) is open on, when the caller has it (its share
  // mode counts for that file without another look).
  FileObject(int fd, DWORD access, DWORD share, const struct stat* known = nullptr);
  // A directory handle on a held folder.
  FileObject(std::shared_ptr<const HeldFolder> folder, DWORD access, DWORD share,
             const struct stat* known = nullptr);
  // A handle without a host descriptor (Fd() is -1), whose share mode counts for the file of st.
  FileObject(const struct stat& st, DWORD access, DWORD share);
  ~FileObject() override;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  int Fd() const { return fd_; }
  DWORD Access() const { return access_; }
  // Its key in the table "files"; empty when not known.
  const std::string& Key() const { return key_; }
  void SetKey(const std::string& key) { key_ = key; }

 protected:
  const std::shared_ptr<const HeldFolder>& Folder() const { return folder_; }

 private:
  void CountShare(DWORD share, const struct stat* known);
  void CountShare(DWORD share, const struct stat& st);

  std::shared_ptr<const HeldFolder> folder_;
  int fd_;
  DWORD access_;
  std::string key_;
};

}  // namespace winsim::files

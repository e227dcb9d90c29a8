// Windows paths on the machine: drives are folders "drive_<letter>" of the machine, "\" and "/"
// both separate, components resolve without regard to case, and "\\COMPUTER\share\..." lies in
// the machine's folder network/COMPUTER/share. A program that lies outside the machine sees its
// own folder as drive Z:, read-only; nothing else of the host is visible, nor the machine's own
// files (its state, journal and kernel objects), however a path is written or linked.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace winsim {

// What a path is resolved for. Writing covers everything that changes, creates, deletes,
// renames or schedules a file, and loading or running one: only the machine's drives and
// shares allow it.
enum class PathUse {
  kRead,
  kWrite,
  // Deleting the last component's name: as writing, except that a file with other names (hard
  // links) may lose this one, as the others keep the file.
  kDelete,
  // The last component itself, to be read or changed: a link there is not followed but judged
  // by the folder it lies in (HostTarget::st is then the link's own), and a file with other
  // names is writable as far as its name goes; writing into such a file is the caller's to
  // refuse.
  kEntry,
};

// The absolute, normalised form of a Windows path: backslashes only, "." and ".." applied (never
// above a drive's root or a share), the current directory and drive filled in, no trailing
// backslash except after a drive root.
std::string FullWindowsPath(const std::string& path);
// The same, written into full (its storage kept from one call to the next).
void FullWindowsPathInto(const char* path, std::string& full);

// A Windows path resolved on the host.
struct HostTarget {
  std::string host;       // existing components spelled as on disk, the rest as written
  bool writable = false;  // on a drive or share of the machine, not on Z:
  bool exists = false;    // the last component was there
  // What the resolution saw of the last component, so that the call need not look again:
  // known is true when st holds its stat (where its links lead), or when it is missing and
  // folderExists says whether the folder it would lie in is there.
  bool known = false;
  struct stat st {};
  bool folderExists = false;
  // When it exists and linkKnown, whether the last component itself is a symbolic link.
  bool linkKnown = false;
  bool isLink = false;
  // When parentKnown, the stat of the folder the last component was looked for in: what a call
  // holds to open the last component, so that no link laid on the way since can lead it
  // elsewhere.
  bool parentKnown = false;
  struct stat parent {};
};

// Resolves a full Windows path (FullWindowsPath). False with the Windows error in *error when
// the drive, computer or share does not exist (ERROR_PATH_NOT_FOUND, ERROR_BAD_NETPATH,
// ERROR_BAD_NET_NAME) or when the path, once links are followed, leaves what the machine shows
// or is to be written on Z: (ERROR_ACCESS_DENIED).
bool ResolveFullPath(const std::string& full, PathUse use, HostTarget* target, unsigned* error);

// The host path of a Windows path; empty, with the Windows error in *error (when given), when
// ResolveFullPath refuses it.
std::string HostPath(const std::string& windowsPath, unsigned* error = nullptr,
                     PathUse use = PathUse::kRead);

// The Windows path of a host path; empty when the machine does not show it.
std::string WindowsPath(const std::string& hostPath);
// The same, written into windows (its storage kept from one call to the next).
void WindowsPathInto(std::string_view hostPath, std::string& windows);

// Where an open host descriptor really lies, every link resolved, as the kernel names it; false
// when it cannot be told.
bool HostPathOfDescriptor(int fd, std::string& host);

// The process's current directory: the host's when the machine shows it, otherwise the folder
// the process starts in: the program's folder when it lies on the machine, else the root of
// drive C: (of Z: when there is no machine). *hostsOwn, when given, tells whether it is the
// host's current directory (".").
std::string CurrentWindowsDirectory(bool* hostsOwn = nullptr);

// The host folder of a simulated remote computer (network/NAME, matched without regard to
// case); empty when there is none or its folder leads outside the machine's network folder.
std::string ComputerFolder(const std::string& name);

// The platform changed the entry at this host path (created, deleted or renamed it): what is
// cached of its folder, and of it when it is a folder, is forgotten.
void ForgetCachedEntry(const std::string& hostPath);

// Deletes the entry at this host path with unlinkat(folderFd, name, flags) (flags 0 or
// AT_REMOVEDIR; folderFd AT_FDCWD with name the host path itself, or the folder held open with
// the entry's name there; -1 with errno as it left it when that fails), and keeps its folder's
// cached listing, less the name, when nothing else changed the folder since it was read;
// otherwise as ForgetCachedEntry.
int RemoveHostEntry(const std::string& hostPath, int folderFd, const char* name, int flags);

// The spelling on disk of a name that a folder held open (folderFd, found at folderHost) lacks
// as written: the first name listed that matches it without regard to case, from the folder's
// cached listing (read from the descriptor when it is not current). False when there is none.
bool ListedNameAt(int folderFd, const std::string& folderHost, const std::string& name,
                  std::string* spelling);

// Case-insensitive comparison that folds A-Z only, as path comparison on the machine does.
bool SameNameNoCase(const std::string& a, const std::string& b);

}  // namespace winsim

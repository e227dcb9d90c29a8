// Entries opened themselves, never through a link: the handles of CreateFileA with
// FILE_FLAG_OPEN_REPARSE_POINT and of NtCreateFile. Each knows the folder it lies in, held open,
// and its name there, so that what is opened below it, listed from it or deleted is found
// relative to that folder, never by a path resolved again. Also the checks and bookkeeping of
// deleting an entry, shared by DeleteFileA, RemoveDirectoryA and deletion by handle.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "machine/FileState.h"
#include "winternl.h"

namespace winsim::files {

// What an entry is, seen without following it.
enum class EntryKind { kFile, kDirectory, kLink };

// Where an opened entry lies and what the machine calls it.
struct EntryPlace {
  std::shared_ptr<const HeldFolder> folder;  // the folder it lies in; null for a drive's root
  std::string name;                          // its name there, as on disk
  std::string full;                          // its Windows path
  std::string key;                           // its key in the table "files"
  std::string host;                          // its host path when it was opened
  struct stat st {};                         // its own, a link's not followed
  EntryKind kind = EntryKind::kFile;
  bool leadsToDirectory = false;  // a link whose target is a directory
  bool writable = false;          // on a drive or share of the machine, on its device
};

// One entry of a directory listed from its handle.
struct ListedEntry {
  std::string name;
  struct stat st {};  // its own, a link's not followed
  DWORD attributes = 0;
};

// An open entry. A directory's descriptor is held as a HeldFolder that the entries opened
// below it share, so a child outlives its parent's handle. Closing the handle of an entry
// marked for deletion deletes it, when its name in its folder still names it.
class EntryObject : public FileObject {
 public:
  EntryObject(int fd, DWORD access, DWORD share, EntryPlace place);
  EntryObject(std::shared_ptr<const HeldFolder> directory, DWORD access, DWORD share,
              EntryPlace place);
  // Without a host descriptor: a file or link opened for neither its data nor a change of its
  // times (Fd() is -1).
  EntryObject(DWORD access, DWORD share, EntryPlace place);
  ~EntryObject() override;

  const EntryPlace& Place() const { return place_; }
  // Its stat, a link's own; and its times. Without a descriptor, looked up by its name in its
  // folder while that names it, else as it was when opened.
  bool Stat(struct stat* st) const;
  bool Times(FILETIME* created, FILETIME* accessed, FILETIME* written) const;
  // The folder this entry is, for opens and listings below it; null unless a directory.
  const std::shared_ptr<const HeldFolder>& Directory() const { return Folder(); }

  // Marks the entry for deletion at its close (FileDispositionInfo), or takes the mark back:
  // ERROR_SUCCESS, or why it may not be deleted (as DeleteFileA or RemoveDirectoryA refuse).
  DWORD MarkForDeletion(bool deleteIt);

  // The listing: read from the directory at the first call and after a restart; with facts,
  // each entry's stat and attributes too (a listing of names alone takes no look at each entry).
  // ERROR_SUCCESS, or the error of reading it.
  DWORD List(bool restart, bool withFacts = true);
  const std::vector<ListedEntry>& Listed() const { return listed_; }
  size_t NextListed() const { return nextListed_; }
  void SkipListed(size_t count) { nextListed_ += count; }

 private:
  void DeleteNow();

  EntryPlace place_;
  bool deletePending_ = false;
  bool recorded_ = false;  // records kept at or below it, to be forgotten with it
  bool listedYet_ = false;
  bool factsListed_ = false;
  std::vector<ListedEntry> listed_;
  size_t nextListed_ = 0;
};

// Opens the entry named `name` (one component, as on disk or in another case) in the folder
// of `parent` (a directory's EntryObject) without following it, with NtCreateFile's access,
// sharing and options. STATUS_SUCCESS with the new handle in *handle, or the refusal.
NTSTATUS OpenEntryAt(const EntryObject& parent, const std::string& name, DWORD access, DWORD share,
                     ULONG options, HANDLE* handle);
// CreateFileA with FILE_FLAG_OPEN_REPARSE_POINT of an existing entry resolved (PathUse::kEntry)
// as target: INVALID_HANDLE_VALUE with the last error set when it fails.
HANDLE OpenResolvedEntry(const Target& target, DWORD access, DWORD share, DWORD flags);

// The attributes Windows gives an entry seen without following it (st its own stat), with its
// record; a link shows FILE_ATTRIBUTE_REPARSE_POINT and, when it leads to one, the directory bit.
DWORD EntryAttributes(const struct stat& st, const FileRecord& record, bool leadsToDirectory);

// An entry about to be deleted: its folder held open (AT_FDCWD when `name` is its host path),
// its name there, its host path (for the caches), its key and its stat (for a link, where it
// leads, unless it goes as a link).
struct DoomedEntry {
  int folderFd;
  const char* name;
  const std::string& host;
  const std::string& key;
  const struct stat& st;
};
// Why DeleteFileA may not delete the file now (0 when it may): a directory, a running program
// or loaded library, a file in use (sharing; `own` is the caller's handle, passed over), a
// read-only or used file by its record. *recorded tells whether records lie at or below it.
DWORD FileDeletionRefusal(const DoomedEntry& entry, const FileObject* own, bool* recorded);
// Why RemoveDirectoryA may not remove the directory now (0 when it may): read-only, in use or
// the current directory, not empty. directoryFd is the directory held open, or -1 to open it
// by its path.
DWORD DirectoryDeletionRefusal(const DoomedEntry& entry, int directoryFd, bool* recorded);
// Forgets the records first (when recorded: if that fails, the entry stays as it was), then
// deletes the entry (flags 0 or AT_REMOVEDIR). ERROR_SUCCESS or the Windows error.
DWORD DeleteEntry(const DoomedEntry& entry, bool recorded, int flags);

// The Windows error of a status, and the status of a host error.
NTSTATUS StatusFromErrno(int error);

}  // namespace winsim::files

// The handle calls every removal of files is made of, the program's and the shell's alike: a
// folder's entry opened relative to the folder's handle without following a link, a folder
// listed from its handle, an entry deleted by its handle, and the way to a path opened from its
// drive's root one folder at a time. Nothing here takes a path below a root, so nothing here can
// be led elsewhere by a link laid or swapped in on the way: a link is opened, listed and deleted
// as the link itself. Written with the Windows calls alone, as a program would write them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "windows.h"

namespace winsim {

// What an entry is opened for.
enum class EntryUse {
  kFolder,          // held, to open, list and delete what is inside it
  kFile,            // a file (or a link to one) to delete; a folder is not opened
  kFileAttributes,  // a file whose attributes are to change (its read-only one cleared)
  kFolderToDelete,  // a folder (or a link to one, or a file) to empty and delete
};

// A drive's or share's root ("C:", "\\host\share"), held to open what is below it.
HANDLE OpenRoot(const std::string& root, DWORD* error);
// The entry named (one component, never "." or "..") in the folder held by folder, never
// following a link; with its attributes in *attributes when asked (FILE_ATTRIBUTE_REPARSE_POINT
// for a link). INVALID_HANDLE_VALUE with the Windows error in *error when it cannot be opened
// (ERROR_ACCESS_DENIED for a folder opened as a file, as DeleteFileA answers).
HANDLE OpenEntry(HANDLE folder, std::string_view name, EntryUse use, DWORD* attributes,
                 DWORD* error);
// The attributes of an opened entry, a link's own; false with the Windows error in *error.
bool AttributesOf(HANDLE entry, DWORD* attributes, DWORD* error);
inline bool IsLink(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
inline bool IsFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsLink(attributes);
}
// What a listing's attributes say may be a folder or a link to one: what a walk opens as a
// folder, so that the handle, not the listing, tells which it is.
inline bool MayBeFolder(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

// The folder that holds a path's last component, opened from the path's drive or share root one
// component at a time, never through a link, with that component's name in *name. The path is
// made full first (FullWindowsPath). INVALID_HANDLE_VALUE with the Windows error in *error:
// ERROR_PATH_NOT_FOUND for a folder on the way that is missing or no folder,
// ERROR_REPARSE_POINT_ENCOUNTERED for one that is a link, ERROR_INVALID_NAME for a root.
HANDLE OpenWay(const std::string& path, std::string* name, DWORD* error);

// The entries of a folder, "." and ".." left out: their names one after another, each ended by
// a NUL, and for each where its name begins and its attributes. Kept from folder to folder, so
// a walk down a tree takes no memory per entry once it has grown.
struct FolderListing {
  struct Entry {
    uint32_t name;
    DWORD attributes;
  };
  std::string names;
  std::vector<Entry> entries;
  const char* NameOf(const Entry& entry) const { return names.c_str() + entry.name; }
};
// Lists the folder held by folder into *listing; false with the Windows error in *error.
bool ListFolder(HANDLE folder, FolderListing* listing, DWORD* error);
// The same with the names alone (every entry's attributes 0), which takes no look at each entry.
bool ListNames(HANDLE folder, FolderListing* listing, DWORD* error);

// Deletes the opened entry (a link as the link); false with the Windows error in *error
// (ERROR_ACCESS_DENIED for a read-only one, ERROR_DIR_NOT_EMPTY for a folder with entries).
bool DeleteOpened(HANDLE entry, DWORD* error);
// Clears the read-only attribute of the opened entry; false when it had none or it stays.
bool ClearReadOnly(HANDLE entry, DWORD attributes);
// Clears the read-only attribute of the file named name in folder, opened there as file, on a
// handle of its own that may change its attributes; false when it had none or it stays.
bool ClearReadOnlyIn(HANDLE folder, std::string_view name, HANDLE file);
// Deletes the file named name in folder, opened there as file; a read-only one (refused with
// ERROR_ACCESS_DENIED) goes once the attribute is cleared on a handle of its own, so that most
// files cost no look at their attributes. False with the Windows error in *error.
bool DeleteOpenedFile(HANDLE folder, std::string_view name, HANDLE file, DWORD* error);

}  // namespace winsim

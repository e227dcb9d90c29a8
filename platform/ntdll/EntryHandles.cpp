#include "winsim/EntryHandles.h"

#include <cstring>
#include <type_traits>

#include "winsim/Paths.h"
#include "winternl.h"

namespace winsim {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

ACCESS_MASK AccessFor(EntryUse use) {
  switch (use) {
    case EntryUse::kFolder:
      return FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    case EntryUse::kFile:
      // Asked for no change of its attributes, a file to delete costs the platform no open.
      return DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    case EntryUse::kFileAttributes:
      return FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
    case EntryUse::kFolderToDelete:
      break;
  }
  return FILE_LIST_DIRECTORY | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
}

}  // namespace

bool AttributesOf(HANDLE entry, DWORD* attributes, DWORD* error) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &info, sizeof info)) {
    *error = GetLastError();
    return false;
  }
  *attributes = info.FileAttributes;
  return true;
}

HANDLE OpenRoot(const std::string& root, DWORD* error) {
  char path[MAX_PATH + 2];
  if (root.size() + 2 > sizeof path) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return INVALID_HANDLE_VALUE;
  }
  std::memcpy(path, root.data(), root.size());
  path[root.size()] = '\\';
  path[root.size() + 1] = '\0';
  const HANDLE handle = CreateFileA(
      path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) *error = GetLastError();
  return handle;
}

HANDLE OpenEntry(HANDLE folder, std::string_view name, EntryUse use, DWORD* attributes,
                 DWORD* error) {
  // The name as the platform takes it: UTF-16 of the ANSI code page's bytes.
  WCHAR wide[MAX_PATH];
  const int length = name.empty() || name.size() >= MAX_PATH
                         ? 0
                         : MultiByteToWideChar(CP_ACP, 0, name.data(),
                                               static_cast<int>(name.size()), wide, MAX_PATH);
  if (length <= 0) {
    *error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING objectName;
  objectName.Length = static_cast<USHORT>(length * sizeof(WCHAR));
  objectName.MaximumLength = objectName.Length;
  objectName.Buffer = wide;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &objectName, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  // A folder is told by its attributes, so that a link to one opens as the link it is.
  const ULONG options =
      FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT |
      (use == EntryUse::kFile || use == EntryUse::kFileAttributes ? FILE_NON_DIRECTORY_FILE : 0);
  const NTSTATUS result = NtOpenFile(&handle, AccessFor(use), &object, &status, kShareAll, options);
  if (!NT_SUCCESS(result)) {
    *error =
        result == STATUS_FILE_IS_A_DIRECTORY ? ERROR_ACCESS_DENIED : RtlNtStatusToDosError(result);
    return INVALID_HANDLE_VALUE;
  }
  if (attributes && !AttributesOf(handle, attributes, error)) {
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

namespace {

// Adds an entry of a listing, given by its name in UTF-16; "." and ".." are left out.
void AddListed(const WCHAR* wide, ULONG bytes, DWORD attributes, FolderListing* listing) {
  char name[MAX_PATH * 2];
  const int units = static_cast<int>(bytes / sizeof(WCHAR));
  const int length =
      units > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, units, name, sizeof name, nullptr, nullptr)
                : 0;
  const std::string_view text(name, length > 0 ? static_cast<size_t>(length) : 0);
  if (text.empty() || text == "." || text == "..") return;
  listing->entries.push_back({static_cast<uint32_t>(listing->names.size()), attributes});
  listing->names.append(text);
  listing->names.push_back('\0');
}

}  // namespace

namespace {

// Reads a folder's listing a buffer at a time: fill lays the next entries of type Info (from the
// first when restart) and answers ERROR_SUCCESS, ERROR_NO_MORE_FILES at the end, or the error.
template <class Info, class Fill>
bool ReadListing(FolderListing* listing, DWORD* error, Fill fill) {
  listing->names.clear();
  listing->entries.clear();
  // Aligned for the entries laid in it.
  alignas(8) BYTE buffer[16384];
  for (bool restart = true;; restart = false) {
    const DWORD code = fill(buffer, static_cast<DWORD>(sizeof buffer), restart);
    if (code == ERROR_NO_MORE_FILES) return true;
    if (code != ERROR_SUCCESS) {
      *error = code;
      return false;
    }
    for (size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const Info*>(buffer + offset);
      DWORD attributes = 0;
      if constexpr (std::is_same_v<Info, FILE_FULL_DIR_INFO>) attributes = entry->FileAttributes;
      AddListed(entry->FileName, entry->FileNameLength, attributes, listing);
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

}  // namespace

bool ListFolder(HANDLE folder, FolderListing* listing, DWORD* error) {
  return ReadListing<FILE_FULL_DIR_INFO>(
      listing, error, [&](BYTE* buffer, DWORD size, bool restart) -> DWORD {
        const FILE_INFO_BY_HANDLE_CLASS kind =
            restart ? FileFullDirectoryRestartInfo : FileFullDirectoryInfo;
        return GetFileInformationByHandleEx(folder, kind, buffer, size) ? ERROR_SUCCESS
                                                                        : GetLastError();
      });
}

bool ListNames(HANDLE folder, FolderListing* listing, DWORD* error) {
  return ReadListing<FILE_NAMES_INFORMATION>(
      listing, error, [&](BYTE* buffer, DWORD size, bool restart) -> DWORD {
        IO_STATUS_BLOCK status{};
        const NTSTATUS result =
            NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &status, buffer, size,
                                 FileNamesInformation, FALSE, nullptr, restart ? TRUE : FALSE);
        return result == STATUS_NO_MORE_FILES ? ERROR_NO_MORE_FILES : RtlNtStatusToDosError(result);
      });
}

bool DeleteOpened(HANDLE entry, DWORD* error) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition))
    return true;
  *error = GetLastError();
  return false;
}

bool ClearReadOnly(HANDLE entry, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  FILE_BASIC_INFO basic{};
  // Times of 0 stay as they are; only the attributes a program sets are given.
  basic.FileAttributes = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

bool ClearReadOnlyIn(HANDLE folder, std::string_view name, HANDLE file) {
  DWORD attributes = 0;
  DWORD error = ERROR_SUCCESS;
  if (!AttributesOf(file, &attributes, &error) || !(attributes & FILE_ATTRIBUTE_READONLY))
    return false;
  const HANDLE changer = OpenEntry(folder, name, EntryUse::kFileAttributes, nullptr, &error);
  if (changer == INVALID_HANDLE_VALUE) return false;
  const bool cleared = ClearReadOnly(changer, attributes);
  CloseHandle(changer);
  return cleared;
}

bool DeleteOpenedFile(HANDLE folder, std::string_view name, HANDLE file, DWORD* error) {
  if (DeleteOpened(file, error)) return true;
  if (*error != ERROR_ACCESS_DENIED || !ClearReadOnlyIn(folder, name, file)) return false;
  return DeleteOpened(file, error);
}

HANDLE OpenWay(const std::string& path, std::string* name, DWORD* error) {
  const std::string full = FullWindowsPath(path);
  // The root: "C:" of "C:\...", or "\\host\share" of a share's path.
  size_t rootEnd = 2;
  if (full.compare(0, 2, "\\\\") == 0) {
    const size_t host = full.find('\\', 2);
    rootEnd = host == std::string::npos ? full.size() : full.find('\\', host + 1);
    if (rootEnd == std::string::npos) rootEnd = full.size();
  }
  const size_t last = full.find_last_of('\\');
  if (last == std::string::npos || last + 1 >= full.size() || last < rootEnd) {
    *error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE folder = OpenRoot(full.substr(0, rootEnd), error);
  // Each folder below the root relative to the one above it.
  for (size_t start = rootEnd + 1; folder != INVALID_HANDLE_VALUE && start <= last;) {
    const size_t end = full.find('\\', start);
    DWORD attributes = 0;
    const HANDLE next = OpenEntry(folder, std::string_view(full).substr(start, end - start),
                                  EntryUse::kFolder, &attributes, error);
    CloseHandle(folder);
    folder = next;
    if (folder != INVALID_HANDLE_VALUE && !IsFolder(attributes)) {
      *error = IsLink(attributes) ? ERROR_REPARSE_POINT_ENCOUNTERED : ERROR_PATH_NOT_FOUND;
      CloseHandle(folder);
      folder = INVALID_HANDLE_VALUE;
    } else if (folder == INVALID_HANDLE_VALUE &&
               (*error == ERROR_FILE_NOT_FOUND || *error == ERROR_DIRECTORY)) {
      *error = ERROR_PATH_NOT_FOUND;
    }
    start = end + 1;
  }
  if (folder != INVALID_HANDLE_VALUE) name->assign(full, last + 1, std::string::npos);
  return folder;
}

}  // namespace winsim

// What an open file or directory is, its listing, and its deletion, asked of its handle:
// GetFileInformationByHandle, GetFileInformationByHandleEx and SetFileInformationByHandle.
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "machine/Entries.h"
#include "machine/ListingBuffer.h"
#include "windows.h"
#include "winsim/Text.h"

using namespace winsim::files;
using winsim::TakeInjectedFailure;

namespace {

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

LARGE_INTEGER Large(const FILETIME& time) {
  LARGE_INTEGER value{};
  value.QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                         time.dwLowDateTime);
  return value;
}

LARGE_INTEGER Large(const timespec& time) {
  return Large(FileTimeFromHost(time));
}

LARGE_INTEGER Large(long long value) {
  LARGE_INTEGER large{};
  large.QuadPart = value;
  return large;
}

// What a handle shows of its file: its stat (a link's own for an entry opened itself) and its
// attributes with its record.
struct HandleFacts {
  struct stat st {};
  DWORD attributes = 0;
  bool isLink = false;
};

bool FactsOf(const FileObject& file, HandleFacts* facts) {
  const auto* entry = dynamic_cast<const EntryObject*>(&file);
  if (!(entry ? entry->Stat(&facts->st) : fstat(file.Fd(), &facts->st) == 0))
    return Fail(ErrorFromErrno(errno, ""));
  const FileRecord record = file.Key().empty() ? FileRecord() : LookupRecord(file.Key());
  facts->isLink = S_ISLNK(facts->st.st_mode);
  facts->attributes = entry ? EntryAttributes(facts->st, record, entry->Place().leadsToDirectory)
                            : AttributesOf(facts->st, record, false);
  return true;
}

bool TimesOf(const FileObject& file, FILETIME* created, FILETIME* accessed, FILETIME* written) {
  const auto* entry = dynamic_cast<const EntryObject*>(&file);
  if (entry ? entry->Times(created, accessed, written)
            : HostFileTimes(file.Fd(), "", created, accessed, written))
    return true;
  return Fail(ErrorFromErrno(errno, ""));
}

// The listing classes: as many entries as fit, each at an 8-byte boundary.
template <typename Info>
BOOL FillListing(EntryObject& directory, bool restart, void* buffer, DWORD size) {
  if (size < offsetof(Info, FileName)) return Fail(ERROR_BAD_LENGTH);
  if (reinterpret_cast<uintptr_t>(buffer) % alignof(Info) != 0) return Fail(ERROR_NOACCESS);
  if (DWORD error = directory.List(restart)) return Fail(error);
  size_t used = 0;
  const Laid laid = LayEntries<Info>(
      directory, buffer, size, false, &used, [](Info* info, const ListedEntry& entry) {
        // The file system keeps no birth time in a stat: the last write stands in for it.
        const FILETIME written = FileTimeFromHost(entry.st.st_mtim);
        info->CreationTime = Large(written);
        info->LastAccessTime = Large(FileTimeFromHost(entry.st.st_atim));
        info->LastWriteTime = Large(written);
        info->ChangeTime = Large(entry.st.st_ctim);
        const bool sized = S_ISREG(entry.st.st_mode);
        info->EndOfFile = Large(sized ? static_cast<long long>(entry.st.st_size) : 0);
        info->AllocationSize = Large(sized ? static_cast<long long>(entry.st.st_blocks) * 512 : 0);
        info->FileAttributes = entry.attributes;
        if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) info->EaSize = IO_REPARSE_TAG_SYMLINK;
        if constexpr (std::is_same_v<Info, FILE_ID_BOTH_DIR_INFO>)
          info->FileId = Large(static_cast<long long>(entry.st.st_ino));
      });
  if (laid == Laid::kNone) return Fail(ERROR_NO_MORE_FILES);
  if (laid == Laid::kTooSmall) return Fail(ERROR_MORE_DATA);
  return TRUE;
}

// FileBasicInfo set on an opened entry: its attributes, kept in its record as
// SetFileAttributesA keeps them (0 leaves them as they are).
BOOL SetBasicInfo(const FileObject& file, const void* information, DWORD size) {
  if (size < sizeof(FILE_BASIC_INFO)) return Fail(ERROR_BAD_LENGTH);
  if (!(file.Access() & (FILE_WRITE_ATTRIBUTES | GENERIC_WRITE | GENERIC_ALL)))
    return Fail(ERROR_ACCESS_DENIED);
  const auto* entry = dynamic_cast<const EntryObject*>(&file);
  if (!entry) return Fail(ERROR_NOT_SUPPORTED);
  const DWORD attributes = static_cast<const FILE_BASIC_INFO*>(information)->FileAttributes;
  if (attributes == 0) return TRUE;
  if (DWORD error = StoreAttributes(entry->Place().key, attributes)) return Fail(error);
  return TRUE;
}

}  // namespace

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                       LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  if (TakeInjectedFailure("GetFileInformationByHandle")) return FALSE;
  const auto file = winsim::LookupHandleAs<FileObject>(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
  HandleFacts facts;
  if (!FactsOf(*file, &facts)) return FALSE;
  BY_HANDLE_FILE_INFORMATION& info = *lpFileInformation;
  info = {};
  info.dwFileAttributes = facts.attributes;
  if (!TimesOf(*file, &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime))
    return FALSE;
  info.dwVolumeSerialNumber = static_cast<DWORD>(facts.st.st_dev);
  const unsigned long long size =
      S_ISREG(facts.st.st_mode) ? static_cast<unsigned long long>(facts.st.st_size) : 0;
  info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  info.nNumberOfLinks = static_cast<DWORD>(facts.st.st_nlink);
  const unsigned long long index = facts.st.st_ino;
  info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  info.nFileIndexLow = static_cast<DWORD>(index & 0xFFFFFFFFu);
  return TRUE;
}

BOOL WINAPI GetFileInformationByHandleEx(HANDLE hFile,
                                         FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                         LPVOID lpFileInformation, DWORD dwBufferSize) {
  if (TakeInjectedFailure("GetFileInformationByHandleEx")) return FALSE;
  const auto file = winsim::LookupHandleAs<FileObject>(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
  switch (FileInformationClass) {
    case FileBasicInfo: {
      if (dwBufferSize < sizeof(FILE_BASIC_INFO)) return Fail(ERROR_BAD_LENGTH);
      HandleFacts facts;
      FILETIME created{};
      FILETIME accessed{};
      FILETIME written{};
      if (!FactsOf(*file, &facts) || !TimesOf(*file, &created, &accessed, &written)) return FALSE;
      auto* info = static_cast<FILE_BASIC_INFO*>(lpFileInformation);
      *info = {};
      info->CreationTime = Large(created);
      info->LastAccessTime = Large(accessed);
      info->LastWriteTime = Large(written);
      info->ChangeTime = Large(facts.st.st_ctim);
      info->FileAttributes = facts.attributes;
      return TRUE;
    }
    case FileAttributeTagInfo: {
      if (dwBufferSize < sizeof(FILE_ATTRIBUTE_TAG_INFO)) return Fail(ERROR_BAD_LENGTH);
      HandleFacts facts;
      if (!FactsOf(*file, &facts)) return FALSE;
      auto* info = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(lpFileInformation);
      info->FileAttributes = facts.attributes;
      info->ReparseTag = facts.isLink ? IO_REPARSE_TAG_SYMLINK : 0;
      return TRUE;
    }
    case FileIdBothDirectoryInfo:
    case FileIdBothDirectoryRestartInfo:
    case FileFullDirectoryInfo:
    case FileFullDirectoryRestartInfo: {
      auto* directory = dynamic_cast<EntryObject*>(file.get());
      if (!directory || directory->Place().kind != EntryKind::kDirectory ||
          !(directory->Access() & (FILE_LIST_DIRECTORY | GENERIC_READ | GENERIC_ALL)))
        return Fail(ERROR_INVALID_PARAMETER);
      const bool restart = FileInformationClass == FileIdBothDirectoryRestartInfo ||
                           FileInformationClass == FileFullDirectoryRestartInfo;
      if (FileInformationClass == FileIdBothDirectoryInfo ||
          FileInformationClass == FileIdBothDirectoryRestartInfo)
        return FillListing<FILE_ID_BOTH_DIR_INFO>(*directory, restart, lpFileInformation,
                                                  dwBufferSize);
      return FillListing<FILE_FULL_DIR_INFO>(*directory, restart, lpFileInformation, dwBufferSize);
    }
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}

BOOL WINAPI SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                       LPVOID lpFileInformation, DWORD dwBufferSize) {
  if (TakeInjectedFailure("SetFileInformationByHandle")) return FALSE;
  const auto file = winsim::LookupHandleAs<FileObject>(hFile);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (FileInformationClass == FileBasicInfo && lpFileInformation)
    return SetBasicInfo(*file, lpFileInformation, dwBufferSize);
  if (FileInformationClass != FileDispositionInfo || !lpFileInformation)
    return Fail(ERROR_INVALID_PARAMETER);
  if (dwBufferSize < sizeof(FILE_DISPOSITION_INFO)) return Fail(ERROR_BAD_LENGTH);
  auto* entry = dynamic_cast<EntryObject*>(file.get());
  // Only an entry opened itself knows the folder it lies in and its name there.
  if (!entry) return Fail(ERROR_NOT_SUPPORTED);
  const auto* info = static_cast<const FILE_DISPOSITION_INFO*>(lpFileInformation);
  if (DWORD refusal = entry->MarkForDeletion(info->DeleteFile != 0)) return Fail(refusal);
  return TRUE;
}

// The native file calls: NtCreateFile and NtOpenFile of one entry relative to a directory held
// open, NtQueryDirectoryFile of its names, RtlNtStatusToDosError and RtlInitUnicodeString.
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/Entries.h"
#include "machine/ListingBuffer.h"
#include "windows.h"
#include "winsim/Text.h"
#include "winsim/ThreadRoom.h"
#include "winternl.h"

using namespace winsim::files;

namespace {

// The name of one entry in code page 1252, in `name`: false for a name that is empty, ".",
// "..", holds a separator or a character Windows does not allow in names, or one the code page
// lacks.
bool EntryName(const UNICODE_STRING& text, std::string& name) {
  name.clear();
  if (text.Length % sizeof(WCHAR) != 0 || text.Length > text.MaximumLength ||
      (text.Length > 0 && !text.Buffer))
    return false;
  const size_t count = text.Length / sizeof(WCHAR);
  for (size_t i = 0; i < count; ++i) {
    const int byte = winsim::AnsiByteFromWide(text.Buffer[i]);
    if (byte < 32 || byte == '\\' || byte == '/' || byte == '<' || byte == '>' || byte == ':' ||
        byte == '"' || byte == '|' || byte == '?' || byte == '*')
      return false;
    name.push_back(static_cast<char>(byte));
  }
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

NTSTATUS NTAPI NtCreateFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess,
                            POBJECT_ATTRIBUTES ObjectAttributes, PIO_STATUS_BLOCK IoStatusBlock,
                            PLARGE_INTEGER /*AllocationSize*/, ULONG /*FileAttributes*/,
                            ULONG ShareAccess, ULONG CreateDisposition, ULONG CreateOptions,
                            PVOID /*EaBuffer*/, ULONG /*EaLength*/) {
  auto answer = [&](NTSTATUS status) {
    if (IoStatusBlock) {
      IoStatusBlock->Status = status;
      IoStatusBlock->Information = status == STATUS_SUCCESS ? FILE_OPENED : 0;
    }
    return status;
  };
  if (winsim::TakeInjectedFailure("NtCreateFile")) return answer(STATUS_ACCESS_DENIED);
  if (!FileHandle || !ObjectAttributes || !IoStatusBlock || !ObjectAttributes->ObjectName ||
      ((CreateOptions & FILE_DIRECTORY_FILE) && (CreateOptions & FILE_NON_DIRECTORY_FILE)))
    return answer(STATUS_INVALID_PARAMETER);
  if (CreateDisposition != FILE_OPEN) return answer(STATUS_NOT_IMPLEMENTED);
  if (!ObjectAttributes->RootDirectory) return answer(STATUS_OBJECT_PATH_SYNTAX_BAD);
  const auto parent = winsim::LookupHandleAs<EntryObject>(ObjectAttributes->RootDirectory);
  if (!parent) return answer(STATUS_INVALID_HANDLE);
  // Kept by the thread: a removal opens entry after entry.
  winsim::RoomForCall<std::string, struct NtCreateFileTag> room;
  std::string& name = *room;
  if (!EntryName(*ObjectAttributes->ObjectName, name)) return answer(STATUS_OBJECT_NAME_INVALID);
  HANDLE handle = nullptr;
  const NTSTATUS status =
      OpenEntryAt(*parent, name, DesiredAccess, ShareAccess, CreateOptions, &handle);
  if (status == STATUS_SUCCESS) *FileHandle = handle;
  return answer(status);
}

NTSTATUS NTAPI NtOpenFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess,
                          POBJECT_ATTRIBUTES ObjectAttributes, PIO_STATUS_BLOCK IoStatusBlock,
                          ULONG ShareAccess, ULONG OpenOptions) {
  return NtCreateFile(FileHandle, DesiredAccess, ObjectAttributes, IoStatusBlock, nullptr, 0,
                      ShareAccess, FILE_OPEN, OpenOptions, nullptr, 0);
}

NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                    PVOID /*ApcContext*/, PIO_STATUS_BLOCK IoStatusBlock,
                                    PVOID FileInformation, ULONG Length,
                                    FILE_INFORMATION_CLASS FileInformationClass,
                                    BOOLEAN ReturnSingleEntry, PUNICODE_STRING FileName,
                                    BOOLEAN RestartScan) {
  auto answer = [&](NTSTATUS status, size_t written = 0) {
    if (IoStatusBlock) {
      IoStatusBlock->Status = status;
      IoStatusBlock->Information = written;
    }
    return status;
  };
  if (winsim::TakeInjectedFailure("NtQueryDirectoryFile")) return answer(STATUS_ACCESS_DENIED);
  if (!IoStatusBlock || !FileInformation || Event || ApcRoutine ||
      FileInformationClass != FileNamesInformation)
    return answer(STATUS_INVALID_PARAMETER);
  if (FileName) return answer(STATUS_NOT_IMPLEMENTED);
  constexpr size_t kFixed = offsetof(FILE_NAMES_INFORMATION, FileName);
  if (Length < kFixed) return answer(STATUS_INFO_LENGTH_MISMATCH);
  if (reinterpret_cast<uintptr_t>(FileInformation) % alignof(FILE_NAMES_INFORMATION) != 0)
    return answer(STATUS_INVALID_PARAMETER);
  const auto directory = winsim::LookupHandleAs<EntryObject>(FileHandle);
  if (!directory) return answer(STATUS_INVALID_HANDLE);
  if (directory->Place().kind != EntryKind::kDirectory ||
      !(directory->Access() & (FILE_LIST_DIRECTORY | GENERIC_READ | GENERIC_ALL)))
    return answer(STATUS_INVALID_PARAMETER);
  if (directory->List(RestartScan != 0, false) != ERROR_SUCCESS)
    return answer(STATUS_ACCESS_DENIED);
  size_t used = 0;
  switch (LayEntries<FILE_NAMES_INFORMATION>(*directory, FileInformation, Length,
                                             ReturnSingleEntry != 0, &used,
                                             [](FILE_NAMES_INFORMATION*, const ListedEntry&) {})) {
    case Laid::kNone:
      return answer(STATUS_NO_MORE_FILES);
    case Laid::kTooSmall:
      return answer(STATUS_BUFFER_OVERFLOW);
    case Laid::kSome:
      break;
  }
  return answer(STATUS_SUCCESS, used);
}

ULONG NTAPI RtlNtStatusToDosError(NTSTATUS Status) {
  switch (Status) {
    case STATUS_SUCCESS:
      return ERROR_SUCCESS;
    case STATUS_NO_MORE_FILES:
      return ERROR_NO_MORE_FILES;
    case STATUS_BUFFER_OVERFLOW:
      return ERROR_MORE_DATA;
    case STATUS_INFO_LENGTH_MISMATCH:
      return ERROR_BAD_LENGTH;
    case STATUS_NOT_IMPLEMENTED:
      return ERROR_INVALID_FUNCTION;
    case STATUS_INVALID_HANDLE:
      return ERROR_INVALID_HANDLE;
    case STATUS_INVALID_PARAMETER:
      return ERROR_INVALID_PARAMETER;
    case STATUS_NO_SUCH_FILE:
    case STATUS_OBJECT_NAME_NOT_FOUND:
      return ERROR_FILE_NOT_FOUND;
    case STATUS_ACCESS_DENIED:
    case STATUS_DELETE_PENDING:
    case STATUS_FILE_IS_A_DIRECTORY:
    case STATUS_CANNOT_DELETE:
      return ERROR_ACCESS_DENIED;
    case STATUS_OBJECT_NAME_INVALID:
      return ERROR_INVALID_NAME;
    case STATUS_OBJECT_NAME_COLLISION:
      return ERROR_ALREADY_EXISTS;
    case STATUS_OBJECT_PATH_NOT_FOUND:
      return ERROR_PATH_NOT_FOUND;
    case STATUS_OBJECT_PATH_SYNTAX_BAD:
      return ERROR_BAD_PATHNAME;
    case STATUS_SHARING_VIOLATION:
      return ERROR_SHARING_VIOLATION;
    case STATUS_FILE_LOCK_CONFLICT:
      return ERROR_LOCK_VIOLATION;
    case STATUS_DISK_FULL:
      return ERROR_DISK_FULL;
    case STATUS_INSUFFICIENT_RESOURCES:
      return ERROR_NO_SYSTEM_RESOURCES;
    case STATUS_NOT_SUPPORTED:
      return ERROR_NOT_SUPPORTED;
    case STATUS_DIRECTORY_NOT_EMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case STATUS_NOT_A_DIRECTORY:
      return ERROR_DIRECTORY;
    case STATUS_NAME_TOO_LONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case STATUS_TOO_MANY_OPENED_FILES:
      return ERROR_TOO_MANY_OPEN_FILES;
    case STATUS_REPARSE_POINT_ENCOUNTERED:
      return ERROR_REPARSE_POINT_ENCOUNTERED;
    default:
      return ERROR_MR_MID_NOT_FOUND;
  }
}

void NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString) {
  size_t length = 0;
  if (SourceString)
    while (SourceString[length]) ++length;
  DestinationString->Buffer = const_cast<PWSTR>(SourceString);
  DestinationString->Length = static_cast<USHORT>(length * sizeof(WCHAR));
  DestinationString->MaximumLength =
      static_cast<USHORT>(SourceString ? (length + 1) * sizeof(WCHAR) : 0);
}

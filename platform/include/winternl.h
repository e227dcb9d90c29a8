// The native file calls of ntdll that open an entry relative to a directory held open: the
// name of one entry is looked up in that directory alone, so nothing above it is resolved again
// and, with FILE_OPEN_REPARSE_POINT, no link is followed. The handles are those of CreateFileA
// (win_file.h): they are closed with CloseHandle, asked about and marked for deletion with
// GetFileInformationByHandleEx and SetFileInformationByHandle.
#pragma once

#include "win_types.h"
#include "win_security.h"

#define NTAPI

typedef LONG NTSTATUS;
#define NT_SUCCESS(Status) (static_cast<NTSTATUS>(Status) >= 0)

#define STATUS_SUCCESS (static_cast<NTSTATUS>(0x00000000L))
#define STATUS_BUFFER_OVERFLOW (static_cast<NTSTATUS>(0x80000005L))
#define STATUS_NO_MORE_FILES (static_cast<NTSTATUS>(0x80000006L))
#define STATUS_NOT_IMPLEMENTED (static_cast<NTSTATUS>(0xC0000002L))
#define STATUS_INFO_LENGTH_MISMATCH (static_cast<NTSTATUS>(0xC0000004L))
#define STATUS_INVALID_HANDLE (static_cast<NTSTATUS>(0xC0000008L))
#define STATUS_INVALID_PARAMETER (static_cast<NTSTATUS>(0xC000000DL))
#define STATUS_NO_SUCH_FILE (static_cast<NTSTATUS>(0xC000000FL))
#define STATUS_ACCESS_DENIED (static_cast<NTSTATUS>(0xC0000022L))
#define STATUS_OBJECT_NAME_INVALID (static_cast<NTSTATUS>(0xC0000033L))
#define STATUS_OBJECT_NAME_NOT_FOUND (static_cast<NTSTATUS>(0xC0000034L))
#define STATUS_OBJECT_NAME_COLLISION (static_cast<NTSTATUS>(0xC0000035L))
#define STATUS_OBJECT_PATH_NOT_FOUND (static_cast<NTSTATUS>(0xC000003AL))
#define STATUS_OBJECT_PATH_SYNTAX_BAD (static_cast<NTSTATUS>(0xC000003BL))
#define STATUS_SHARING_VIOLATION (static_cast<NTSTATUS>(0xC0000043L))
#define STATUS_FILE_LOCK_CONFLICT (static_cast<NTSTATUS>(0xC0000054L))
#define STATUS_DELETE_PENDING (static_cast<NTSTATUS>(0xC0000056L))
#define STATUS_DISK_FULL (static_cast<NTSTATUS>(0xC000007FL))
#define STATUS_INSUFFICIENT_RESOURCES (static_cast<NTSTATUS>(0xC000009AL))
#define STATUS_FILE_IS_A_DIRECTORY (static_cast<NTSTATUS>(0xC00000BAL))
#define STATUS_NOT_SUPPORTED (static_cast<NTSTATUS>(0xC00000BBL))
#define STATUS_DIRECTORY_NOT_EMPTY (static_cast<NTSTATUS>(0xC0000101L))
#define STATUS_NOT_A_DIRECTORY (static_cast<NTSTATUS>(0xC0000103L))
#define STATUS_NAME_TOO_LONG (static_cast<NTSTATUS>(0xC0000106L))
#define STATUS_TOO_MANY_OPENED_FILES (static_cast<NTSTATUS>(0xC000011FL))
#define STATUS_CANNOT_DELETE (static_cast<NTSTATUS>(0xC0000121L))
#define STATUS_REPARSE_POINT_ENCOUNTERED (static_cast<NTSTATUS>(0xC000050BL))

// A counted UTF-16 text: Length and MaximumLength count bytes. WCHAR is the platform's wide
// character (see win_types.h): a name holds characters of code page 1252.
typedef struct _UNICODE_STRING {
  USHORT Length;
  USHORT MaximumLength;
  PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING* PCUNICODE_STRING;

#define OBJ_CASE_INSENSITIVE 0x00000040L
#define OBJ_DONT_REPARSE 0x00001000L

typedef struct _OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  PUNICODE_STRING ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

#define InitializeObjectAttributes(p, n, a, r, s) \
  do {                                            \
    (p)->Length = sizeof(OBJECT_ATTRIBUTES);      \
    (p)->RootDirectory = (r);                     \
    (p)->Attributes = (a);                        \
    (p)->ObjectName = (n);                        \
    (p)->SecurityDescriptor = (s);                \
    (p)->SecurityQualityOfService = nullptr;      \
  } while (0)

typedef struct _IO_STATUS_BLOCK {
  __extension__ union {
    NTSTATUS Status;
    PVOID Pointer;
  };
  ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

// CreateDisposition
#define FILE_SUPERSEDE 0x00000000
#define FILE_OPEN 0x00000001
#define FILE_CREATE 0x00000002
#define FILE_OPEN_IF 0x00000003
#define FILE_OVERWRITE 0x00000004
#define FILE_OVERWRITE_IF 0x00000005

// CreateOptions
#define FILE_DIRECTORY_FILE 0x00000001
#define FILE_WRITE_THROUGH 0x00000002
#define FILE_SEQUENTIAL_ONLY 0x00000004
#define FILE_SYNCHRONOUS_IO_ALERT 0x00000010
#define FILE_SYNCHRONOUS_IO_NONALERT 0x00000020
#define FILE_NON_DIRECTORY_FILE 0x00000040
#define FILE_OPEN_FOR_BACKUP_INTENT 0x00004000
#define FILE_OPEN_REPARSE_POINT 0x00200000

// IO_STATUS_BLOCK.Information of a successful open
#define FILE_SUPERSEDED 0x00000000
#define FILE_OPENED 0x00000001
#define FILE_CREATED 0x00000002

// Opens one entry of the directory that ObjectAttributes->RootDirectory holds open (a directory
// handle of CreateFileA or of these calls). ObjectName is the entry's name alone, matched
// without regard to case as every name on the machine: a name with a separator, "." or "..",
// a character Windows does not allow in names, or one outside code page 1252 answers
// STATUS_OBJECT_NAME_INVALID, and an open without RootDirectory STATUS_OBJECT_PATH_SYNTAX_BAD,
// so such an open never leaves the directory. Only FILE_OPEN is simulated (the other
// dispositions answer STATUS_NOT_IMPLEMENTED). With FILE_OPEN_REPARSE_POINT a link is opened
// itself; without it, a link is not followed either: the open answers
// STATUS_REPARSE_POINT_ENCOUNTERED, as with OBJ_DONT_REPARSE. FILE_DIRECTORY_FILE on what is no
// directory answers STATUS_NOT_A_DIRECTORY, FILE_NON_DIRECTORY_FILE on a directory
// STATUS_FILE_IS_A_DIRECTORY (a link counts as the kind it leads to, as a Windows link is made
// for a file or a directory). A missing entry answers STATUS_OBJECT_NAME_NOT_FOUND; a
// RootDirectory that is a file STATUS_NOT_A_DIRECTORY, one that is a link
// STATUS_REPARSE_POINT_ENCOUNTERED. Access and sharing are checked as CreateFileA checks them;
// writing data into a file with other names (hard links) is refused (STATUS_ACCESS_DENIED).
// IoStatusBlock receives the status and, on success, FILE_OPENED.
NTSTATUS NTAPI NtCreateFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess,
                            POBJECT_ATTRIBUTES ObjectAttributes, PIO_STATUS_BLOCK IoStatusBlock,
                            PLARGE_INTEGER AllocationSize, ULONG FileAttributes, ULONG ShareAccess,
                            ULONG CreateDisposition, ULONG CreateOptions, PVOID EaBuffer,
                            ULONG EaLength);
// NtCreateFile with FILE_OPEN.
NTSTATUS NTAPI NtOpenFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess,
                          POBJECT_ATTRIBUTES ObjectAttributes, PIO_STATUS_BLOCK IoStatusBlock,
                          ULONG ShareAccess, ULONG OpenOptions);

// The classes of NtQueryDirectoryFile: the entries' names alone is the one simulated.
typedef enum _FILE_INFORMATION_CLASS {
  FileNamesInformation = 12,
} FILE_INFORMATION_CLASS;

typedef struct _FILE_NAMES_INFORMATION {
  ULONG NextEntryOffset;
  ULONG FileIndex;
  ULONG FileNameLength;  // in bytes
  WCHAR FileName[1];
} FILE_NAMES_INFORMATION, *PFILE_NAMES_INFORMATION;

typedef void(NTAPI* PIO_APC_ROUTINE)(PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock,
                                     ULONG Reserved);

// The next entries of the directory that FileHandle holds open (opened for listing), from the
// first with RestartScan, each at an 8-byte boundary, "." and ".." first but at a drive's root;
// a link is listed by its own name, never followed. Only FileNamesInformation is simulated (any
// other class answers STATUS_INVALID_PARAMETER), synchronously, without a FileName mask (one
// given answers STATUS_NOT_IMPLEMENTED); Event and ApcRoutine must be null. Answers
// STATUS_NO_MORE_FILES past the last entry, STATUS_BUFFER_OVERFLOW when the next entry does not
// fit at all, STATUS_INFO_LENGTH_MISMATCH for a buffer smaller than the class's fixed part.
// IoStatusBlock->Information receives the bytes written.
NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                    PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock,
                                    PVOID FileInformation, ULONG Length,
                                    FILE_INFORMATION_CLASS FileInformationClass,
                                    BOOLEAN ReturnSingleEntry, PUNICODE_STRING FileName,
                                    BOOLEAN RestartScan);

// The Win32 error of a status (ERROR_MR_MID_NOT_FOUND for one without).
ULONG NTAPI RtlNtStatusToDosError(NTSTATUS Status);
// Points the counted text at a NUL-terminated one (or at nothing).
void NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString);

// File-system functions of the simulated Windows: attributes, deleting, copying and moving
// files, directories, temporary names, file times, path forms, directory searches, drive types
// and the well-known system directories. Paths are Windows paths on the machine (see
// winsim/Paths.h); how another process holds a file in use is arranged by winsim/Files.h.
#pragma once

#include "win_types.h"

// File attributes
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(0xFFFFFFFF))

// Access rights and sharing of CreateFileA
#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define GENERIC_EXECUTE 0x20000000
#define GENERIC_ALL 0x10000000
#define FILE_READ_DATA 0x0001
#define FILE_LIST_DIRECTORY 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// Creation dispositions
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
// The entry itself is opened: a link (a symbolic link or junction on Windows) is not followed.
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000

// The reparse tag of a link, as a link's FILE_ATTRIBUTE_TAG_INFO and directory entry give it.
#define IO_REPARSE_TAG_SYMLINK 0xA000000CL

// MoveFileExA
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

// GetDriveTypeA
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* PWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// Attributes. A file keeps read-only, hidden, system and archive as the program sets them (a
// new file has archive); the directory bit comes from the file system.
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);

// Files and handles. With FILE_FLAG_OPEN_REPARSE_POINT the last component is opened itself:
// a link is not followed, and is judged by the folder it lies in rather than where it leads; the
// handle then knows that folder and the entry's name there, for SetFileInformationByHandle and
// as the RootDirectory of NtCreateFile (winternl.h). A directory needs
// FILE_FLAG_BACKUP_SEMANTICS; asked with FILE_LIST_DIRECTORY it can be listed from its handle.
// Writing into a file with other names (hard links) is refused (ERROR_ACCESS_DENIED).
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime);
// The creation time cannot be changed on the machine's file system; it is ignored.
BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime,
                        const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime);
LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

// What an open file or directory is. The file index is the host's inode number; the volume
// serial number is the host's device number.
typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;
BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                       LPBY_HANDLE_FILE_INFORMATION lpFileInformation);

typedef enum _FILE_INFO_BY_HANDLE_CLASS {
  FileBasicInfo = 0,
  FileStandardInfo = 1,
  FileNameInfo = 2,
  FileRenameInfo = 3,
  FileDispositionInfo = 4,
  FileAllocationInfo = 5,
  FileEndOfFileInfo = 6,
  FileStreamInfo = 7,
  FileCompressionInfo = 8,
  FileAttributeTagInfo = 9,
  FileIdBothDirectoryInfo = 10,
  FileIdBothDirectoryRestartInfo = 11,
  FileIoPriorityHintInfo = 12,
  FileRemoteProtocolInfo = 13,
  FileFullDirectoryInfo = 14,
  FileFullDirectoryRestartInfo = 15,
  FileStorageInfo = 16,
  FileAlignmentInfo = 17,
  FileIdInfo = 18,
  FileIdExtdDirectoryInfo = 19,
  FileIdExtdDirectoryRestartInfo = 20,
} FILE_INFO_BY_HANDLE_CLASS,
    *PFILE_INFO_BY_HANDLE_CLASS;

// Times are FILETIME values; the change time is the host's status-change time.
typedef struct _FILE_BASIC_INFO {
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  DWORD FileAttributes;
} FILE_BASIC_INFO, *PFILE_BASIC_INFO;

typedef struct _FILE_ATTRIBUTE_TAG_INFO {
  DWORD FileAttributes;
  DWORD ReparseTag;  // IO_REPARSE_TAG_SYMLINK for a link, else 0
} FILE_ATTRIBUTE_TAG_INFO, *PFILE_ATTRIBUTE_TAG_INFO;

typedef struct _FILE_DISPOSITION_INFO {
  BOOLEAN DeleteFile;
} FILE_DISPOSITION_INFO, *PFILE_DISPOSITION_INFO;

// One entry of a directory listing. Entries follow each other in the buffer, each at
// NextEntryOffset bytes from the one before (0 in the last), on 8-byte boundaries. FileName is
// not terminated: FileNameLength counts its bytes (WCHAR units, each a character of code page
// 1252). A link's entry has FILE_ATTRIBUTE_REPARSE_POINT with its tag in EaSize, and the times
// of the link itself. No short names are simulated: ShortNameLength is 0.
typedef struct _FILE_ID_BOTH_DIR_INFO {
  DWORD NextEntryOffset;
  DWORD FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  DWORD FileAttributes;
  DWORD FileNameLength;
  DWORD EaSize;
  CCHAR ShortNameLength;
  WCHAR ShortName[12];
  LARGE_INTEGER FileId;  // the host's inode number
  WCHAR FileName[1];
} FILE_ID_BOTH_DIR_INFO, *PFILE_ID_BOTH_DIR_INFO;

typedef struct _FILE_FULL_DIR_INFO {
  DWORD NextEntryOffset;
  DWORD FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  DWORD FileAttributes;
  DWORD FileNameLength;
  DWORD EaSize;
  WCHAR FileName[1];
} FILE_FULL_DIR_INFO, *PFILE_FULL_DIR_INFO;

// Simulated classes: FileBasicInfo and FileAttributeTagInfo of any handle; of a directory
// opened for FILE_LIST_DIRECTORY, its listing by FileIdBothDirectoryInfo or
// FileFullDirectoryInfo, as many entries as fit in the buffer per call, "." and ".." first
// except in a drive's root, then ERROR_NO_MORE_FILES; the Restart classes list from the
// beginning again. A buffer too small for the first entry fails with ERROR_MORE_DATA (too small
// for its fixed part: ERROR_BAD_LENGTH; not aligned for LARGE_INTEGER: ERROR_NOACCESS). Every
// other class answers ERROR_INVALID_PARAMETER.
BOOL WINAPI GetFileInformationByHandleEx(HANDLE hFile,
                                         FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                         LPVOID lpFileInformation, DWORD dwBufferSize);
// Simulated class: FileDispositionInfo on a handle opened with DELETE access and
// FILE_FLAG_OPEN_REPARSE_POINT (or NtCreateFile with FILE_OPEN_REPARSE_POINT). DeleteFile TRUE
// marks the entry for deletion, refused as DeleteFileA and RemoveDirectoryA refuse it
// (ERROR_ACCESS_DENIED for a read-only or running file, ERROR_SHARING_VIOLATION for one in use,
// ERROR_DIR_NOT_EMPTY); FALSE takes the mark back. As Windows documents it, the entry goes when
// the handle is closed: a link goes as a link, and a file with other names (hard links) loses
// this name only. When its name no longer names the entry opened (it was renamed or replaced
// meanwhile), nothing is deleted. Other handles answer ERROR_NOT_SUPPORTED.
// Also FileBasicInfo on such a handle opened with FILE_WRITE_ATTRIBUTES: a FileAttributes other
// than 0 replaces the entry's attributes as SetFileAttributesA does; the times are ignored.
BOOL WINAPI SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                       LPVOID lpFileInformation, DWORD dwBufferSize);

// A file with other names (hard links) loses this name only; the others keep the file.
BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
// With MOVEFILE_DELAY_UNTIL_REBOOT the move (or with no new name the deletion) is only recorded,
// in the registry as Windows NT keeps it, for winsim::RebootMachine (winsim/Reboot.h); the 9x
// family answers ERROR_CALL_NOT_IMPLEMENTED.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

// Directories
BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                             LPSTR lpTempFileName);

// Path forms
DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                              LPSTR* lpFilePart);
// The path an open file or directory has once every link on its way is followed, in the "\\?\"
// form ("\\?\C:\WINDOWS", "\\?\UNC\HOST\share\..."); only these flags are known.
#define FILE_NAME_NORMALIZED 0x0
#define VOLUME_NAME_DOS 0x0
DWORD WINAPI GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath,
                                       DWORD dwFlags);
// Short (8.3) names are not simulated: the short form of an existing path is the path itself.
DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);

// Directory searches, with the wild cards "*" and "?" in the last component
HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL WINAPI FindClose(HANDLE hFindFile);

// Drives. A drive is fixed when the machine has its folder, a CD-ROM drive when the machine's
// fact "cdromDrives" lists its letter (e.g. "D" or "DE"; the folder, when present, is the disc).
UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName);

// The Windows directory is the machine's fact "systemRoot" (by default C:\WINDOWS, or C:\WINNT on
// NT 4 and 2000); the system directory is its "system32" ("SYSTEM" on the 9x family); the
// temporary directory is the fact "tempDirectory", else the Windows directory's "Temp".
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

// Decompression of the simulated Windows: the LZ32 functions for files packed by compress.exe
// (the "SZDD" format) and SetupAPI's decompression of single packed files (SZDD files and
// cabinets, "MSCF"). Paths are Windows paths on the machine.
#pragma once

#include "win_types.h"

// LZOpenFileA styles
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_CREATE 0x1000

#define OFS_MAXPATHNAME 128

typedef struct _OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  WORD Reserved1;
  WORD Reserved2;
  CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT, *POFSTRUCT;

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

// Opens a file for LZCopy: OF_READ reads it (expanding it when it is an SZDD file), OF_CREATE
// makes it empty for writing. A handle of 0x400 or more, or an LZERROR_ code (the OFSTRUCT's
// nErrCode holds the Windows error).
INT WINAPI LZOpenFileA(LPSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle);
// Copies the source handle's file, expanded, to the destination handle's; the bytes written or
// an LZERROR_ code.
LONG WINAPI LZCopy(INT hfSource, INT hfDest);
void WINAPI LZClose(INT hFile);
// The name of the file once expanded: an SZDD file that stored the last character of its name
// gets it back in place of its name's last character (the "_"); any other name is copied.
// lpszBuffer holds MAX_PATH characters. 1, or an LZERROR_ code.
INT WINAPI GetExpandedNameA(LPSTR lpszSource, LPSTR lpszBuffer);

// SetupAPI compression types
#define FILE_COMPRESSION_NONE 0
#define FILE_COMPRESSION_WINLZA 1
#define FILE_COMPRESSION_MSZIP 2
#define FILE_COMPRESSION_NTCAB 3

// The compression of a file: SZDD files are WINLZA, cabinets MSZIP (the first file of the
// cabinet is what they expand to), anything else NONE. Sizes are of the file and of what it
// expands to. The actual name is the source's; without a buffer only its length is told.
BOOL WINAPI SetupGetFileCompressionInfoExA(LPCSTR SourceFileName, LPSTR ActualSourceFileNameBuffer,
                                           DWORD ActualSourceFileNameBufferLen,
                                           PDWORD RequiredBufferLen, PDWORD SourceFileSize,
                                           PDWORD TargetFileSize, PUINT CompressionType);
// The same, with the actual name allocated by LocalAlloc (freed with LocalFree); a Windows
// error code.
DWORD WINAPI SetupGetFileCompressionInfoA(LPCSTR SourceFileName, LPSTR* ActualSourceFileName,
                                          PDWORD SourceFileSize, PDWORD TargetFileSize,
                                          PUINT CompressionType);
// Expands (or copies, for NONE) the source to the target, replacing it; the type is found out
// when CompressionType is null. A Windows error code; after a failure the target is as it was.
DWORD WINAPI SetupDecompressOrCopyFileA(LPCSTR SourceFileName, LPCSTR TargetFileName,
                                        PUINT CompressionType);

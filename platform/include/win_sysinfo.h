// System facts of the simulated Windows: version, processor, memory, disk space, whether the
// process runs under 64-bit Windows, and the computer's and the user's names.
#pragma once

#include "win_error.h"
#include "win_types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

// dwOSVersionInfoSize tells which of the two structures the caller passes.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_INTEL_PENTIUM 586

typedef struct _SYSTEM_INFO {
  __extension__ union {
    DWORD dwOemId;
    __extension__ struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// The program is a 32-bit one: under 64-bit Windows it is told x86 as well.
void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName,
                                PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes,
                                PULARGE_INTEGER lpTotalNumberOfFreeBytes);

// Exported by kernel32 from Windows XP SP2 and Server 2003 SP1 on, and by every 64-bit Windows;
// the program looks it up at run time.
BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process);

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

// The computer's name: the machine's fact "computerName" (default "OFFICE-PC"). *nSize is the
// buffer's size in characters; on success it receives the name's length without the NUL. A
// short buffer fails with ERROR_BUFFER_OVERFLOW and *nSize receives the size needed, NUL
// included.
BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);
// The name of the user who runs the program: the fact "userName" (default "Anna"). On success
// *pcbBuffer receives the length with the NUL; a short buffer fails with
// ERROR_INSUFFICIENT_BUFFER and *pcbBuffer receives the size needed.
BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);

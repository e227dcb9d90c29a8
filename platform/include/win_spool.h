// Print-spooler functions of the simulated Windows: printers with their jobs, printer drivers
// per environment and version, ports and port monitors (with the configuration interface of the
// standard monitors, XcvData), and the directories where printer drivers and print processors
// are installed. Only the local print server is simulated. While the service "Spooler" is not
// running every function fails with RPC_S_SERVER_UNAVAILABLE.
#pragma once

#include "win_error.h"
#include "win_security.h"
#include "win_types.h"

// The driver directory of an environment, level 1 only. Environments: "Windows NT x86",
// "Windows x64" and "Windows 4.0" on the NT family, "Windows 4.0" on the 9x family; null is the
// caller's own (this 32-bit program's "Windows NT x86", or "Windows 4.0" on the 9x family). On
// the NT family the directory is <system directory>\spool\drivers\w32x86 ("x64", "WIN40" for
// the others), on the 9x family the system directory. pName names the local computer: null,
// empty or its own name (with or without leading backslashes). *pcbNeeded is the size in bytes
// with the terminating NUL; a smaller cbBuf fails with ERROR_INSUFFICIENT_BUFFER. An unknown
// environment fails with ERROR_INVALID_ENVIRONMENT, another level with ERROR_INVALID_LEVEL.
BOOL WINAPI GetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                       LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);
// The same for print processors: <system directory>\spool\prtprocs\w32x86 ... on the NT family,
// the system directory on the 9x family.
BOOL WINAPI GetPrintProcessorDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                        LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded);

// ---- records and constants

// The simulated spooler keeps no device modes or security descriptors: their fields are null.
struct _devicemodeA;
typedef struct _devicemodeA DEVMODEA, *LPDEVMODEA;

typedef struct _PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  LPDEVMODEA pDevMode;
  ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSA, *PPRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;

typedef struct _PRINTER_INFO_1A {
  DWORD Flags;
  LPSTR pDescription;
  LPSTR pName;
  LPSTR pComment;
} PRINTER_INFO_1A, *PPRINTER_INFO_1A, *LPPRINTER_INFO_1A;

typedef struct _PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;  // the printer's ports, separated by commas
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPDEVMODEA pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2A, *PPRINTER_INFO_2A, *LPPRINTER_INFO_2A;

typedef struct _PRINTER_INFO_4A {
  LPSTR pPrinterName;
  LPSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4A, *PPRINTER_INFO_4A, *LPPRINTER_INFO_4A;

typedef struct _JOB_INFO_1A {
  DWORD JobId;
  LPSTR pPrinterName;
  LPSTR pMachineName;
  LPSTR pUserName;
  LPSTR pDocument;
  LPSTR pDatatype;
  LPSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
} JOB_INFO_1A, *PJOB_INFO_1A, *LPJOB_INFO_1A;

typedef struct _DRIVER_INFO_1A {
  LPSTR pName;
} DRIVER_INFO_1A, *PDRIVER_INFO_1A, *LPDRIVER_INFO_1A;

typedef struct _DRIVER_INFO_2A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
} DRIVER_INFO_2A, *PDRIVER_INFO_2A, *LPDRIVER_INFO_2A;

typedef struct _DRIVER_INFO_3A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
  LPSTR pHelpFile;
  LPSTR pDependentFiles;  // names, each ended by a NUL, the list by another one
  LPSTR pMonitorName;
  LPSTR pDefaultDataType;
} DRIVER_INFO_3A, *PDRIVER_INFO_3A, *LPDRIVER_INFO_3A;

typedef struct _DRIVER_INFO_6A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
  LPSTR pHelpFile;
  LPSTR pDependentFiles;
  LPSTR pMonitorName;
  LPSTR pDefaultDataType;
  LPSTR pszzPreviousNames;
  FILETIME ftDriverDate;
  ULONGLONG dwlDriverVersion;
  LPSTR pszMfgName;
  LPSTR pszOEMUrl;
  LPSTR pszHardwareID;
  LPSTR pszProvider;
} DRIVER_INFO_6A, *PDRIVER_INFO_6A, *LPDRIVER_INFO_6A;

typedef struct _PORT_INFO_1A {
  LPSTR pName;
} PORT_INFO_1A, *PPORT_INFO_1A, *LPPORT_INFO_1A;

typedef struct _PORT_INFO_2A {
  LPSTR pPortName;
  LPSTR pMonitorName;
  LPSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
} PORT_INFO_2A, *PPORT_INFO_2A, *LPPORT_INFO_2A;

typedef struct _MONITOR_INFO_1A {
  LPSTR pName;
} MONITOR_INFO_1A, *PMONITOR_INFO_1A, *LPMONITOR_INFO_1A;

typedef struct _MONITOR_INFO_2A {
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDLLName;
} MONITOR_INFO_2A, *PMONITOR_INFO_2A, *LPMONITOR_INFO_2A;

// The Standard TCP/IP Port monitor's XcvData records, laid out as Windows lays them out: texts
// are UTF-16 units (16 bits, where WCHAR is wider here).
#define MAX_PORTNAME_LEN 64
#define MAX_NETWORKNAME_LEN 49
#define MAX_SNMP_COMMUNITY_STR_LEN 33
#define MAX_QUEUENAME_LEN 33
#define MAX_IPADDR_STR_LEN 16
#define PROTOCOL_RAWTCP_TYPE 1
#define PROTOCOL_LPR_TYPE 2

typedef struct _PORT_DATA_1 {
  char16_t sztPortName[MAX_PORTNAME_LEN];
  DWORD dwVersion;
  DWORD dwProtocol;
  DWORD cbSize;
  DWORD dwReserved;
  char16_t sztHostAddress[MAX_NETWORKNAME_LEN];
  char16_t sztSNMPCommunity[MAX_SNMP_COMMUNITY_STR_LEN];
  DWORD dwDoubleSpool;
  char16_t sztQueue[MAX_QUEUENAME_LEN];
  char16_t sztIPAddress[MAX_IPADDR_STR_LEN];
  BYTE Reserved[540];
  DWORD dwPortNumber;
  DWORD dwSNMPEnabled;
  DWORD dwSNMPDevIndex;
} PORT_DATA_1, *PPORT_DATA_1;
static_assert(sizeof(PORT_DATA_1) == 964, "PORT_DATA_1 as Windows lays it out");

typedef struct _DELETE_PORT_DATA_1 {
  char16_t psztPortName[MAX_PORTNAME_LEN];
  char16_t psztName[MAX_NETWORKNAME_LEN];
  DWORD dwVersion;
  DWORD dwReserved;
} DELETE_PORT_DATA_1, *PDELETE_PORT_DATA_1;
static_assert(sizeof(DELETE_PORT_DATA_1) == 236, "DELETE_PORT_DATA_1 as Windows lays it out");

// EnumPrinters flags
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_SHARED 0x00000020

// Printer access
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define SERVER_ALL_ACCESS 0x000F0003
#define PRINTER_ALL_ACCESS 0x000F000C

// SetPrinter commands
#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

// Printer status
#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004

// Printer attributes
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000
#define PRINTER_ATTRIBUTE_FAX 0x00004000

// PRINTER_INFO_1 flags
#define PRINTER_ENUM_ICON8 0x00800000

// Job status
#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100

// Port types
#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

// AddPrinterDriverEx copy flags
#define APD_STRICT_UPGRADE 0x00000001
#define APD_STRICT_DOWNGRADE 0x00000002
#define APD_COPY_ALL_FILES 0x00000004
#define APD_COPY_NEW_FILES 0x00000008
#define APD_COPY_FROM_DIRECTORY 0x00000010

// DeletePrinterDriverEx flags
#define DPD_DELETE_UNUSED_FILES 0x00000001
#define DPD_DELETE_SPECIFIC_VERSION 0x00000002
#define DPD_DELETE_ALL_FILES 0x00000004

// ---- functions
// pName of the functions that take one names the print server: null, empty or the local
// computer's name (with or without leading backslashes); another fails with
// RPC_S_SERVER_UNAVAILABLE. Enumerations and queries follow the Windows buffer convention:
// *pcbNeeded always receives the size needed; a buffer that is null or smaller fails with
// ERROR_INSUFFICIENT_BUFFER; nothing to list succeeds with a size of 0.

// pPrinterName: a printer's name (also "\\COMPUTER\name" of the local computer), null for the
// local print server, ",XcvMonitor NAME" or ",XcvPort NAME" for a monitor's configuration
// interface (XcvDataW); anything else fails with ERROR_INVALID_PRINTER_NAME. Without
// administrator rights, administering access is refused (ERROR_ACCESS_DENIED).
BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault);
BOOL WINAPI ClosePrinter(HANDLE hPrinter);
// Local printers, levels 1, 2 and 4 (PRINTER_ENUM_LOCAL, or PRINTER_ENUM_NAME with the local
// server; PRINTER_ENUM_SHARED keeps the shared ones). The machine holds no printer connections.
BOOL WINAPI EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned);
BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                        LPDWORD pcbNeeded);
// Level 0 with a command (pause, resume, purge), or level 2 (share name, port, driver,
// comment, location, attributes, priority) with an optional command; both need
// PRINTER_ACCESS_ADMINISTER. On Windows Vista a fax printer refuses to pause or resume
// (ERROR_INVALID_PARAMETER).
BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// A printer with jobs waits for them: it is marked PRINTER_STATUS_PENDING_DELETION.
BOOL WINAPI DeletePrinter(HANDLE hPrinter);
typedef struct _DOC_INFO_1A {
  LPSTR pDocName;
  LPSTR pOutputFile;
  LPSTR pDatatype;
} DOC_INFO_1A, *PDOC_INFO_1A, *LPDOC_INFO_1A;

// A document sent to a printer becomes a job of its queue: StartDocPrinterA (level 1) adds the
// job, spooling, and answers its id; WritePrinter counts its bytes ("size" of the job's record)
// and StartPagePrinter its pages; EndDocPrinter leaves it queued. One document per handle at a
// time (ERROR_INVALID_PRINTER_STATE otherwise); a handle without a document cannot write (ERROR_SPL_NO_STARTDOC).
DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
// Level 1.
BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                      DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);

// pEnvironment: "Windows NT x86", "Windows x64", "Windows 4.0", "all", or null for the caller's
// own (as GetPrinterDriverDirectoryA). Levels 1, 2, 3 and, from Windows 2000 on, 6.
BOOL WINAPI EnumPrinterDriversA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
// Levels 2, 3 and 6 (from Windows 2000 on). A file named without a folder is looked for in the
// environment's driver directory, then in the version's folder below it, and is copied there;
// a missing one fails with ERROR_FILE_NOT_FOUND. A driver of the same name, environment and
// version is replaced. The monitor named must be installed (ERROR_UNKNOWN_PRINT_MONITOR).
BOOL WINAPI AddPrinterDriverA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo);
// The same; the copy flags are accepted (the files that are missing are copied).
BOOL WINAPI AddPrinterDriverExA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo,
                                DWORD dwFileCopyFlags);
// Every version of the driver in the environment; its files stay. A driver that a printer still
// needs fails with ERROR_PRINTER_DRIVER_IN_USE, an unknown one with
// ERROR_UNKNOWN_PRINTER_DRIVER.
BOOL WINAPI DeletePrinterDriverA(LPSTR pName, LPSTR pEnvironment, LPSTR pDriverName);
// DPD_DELETE_SPECIFIC_VERSION: only dwVersionFlag's version. DPD_DELETE_UNUSED_FILES deletes
// the files no other driver lists; DPD_DELETE_ALL_FILES all of them, failing with
// ERROR_PRINTER_DRIVER_IN_USE when another driver lists one.
BOOL WINAPI DeletePrinterDriverExA(LPSTR pName, LPSTR pEnvironment, LPSTR pDriverName,
                                   DWORD dwDeleteFlag, DWORD dwVersionFlag);

// Levels 1 and 2.
BOOL WINAPI EnumPortsA(LPSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned);
// Shows the monitor's dialog (journaled as "AddPort"), which makes the port the machine chose
// for it; without one the user cancels (ERROR_CANCELLED). An unknown monitor fails with
// ERROR_INVALID_NAME, a port that exists with ERROR_ALREADY_EXISTS.
BOOL WINAPI AddPortA(LPSTR pName, HWND hWnd, LPSTR pMonitorName);
// A port a printer uses fails with ERROR_BUSY, an unknown one with ERROR_UNKNOWN_PORT.
BOOL WINAPI DeletePortA(LPSTR pName, HWND hWnd, LPSTR pPortName);

// Levels 1 and 2.
BOOL WINAPI EnumMonitorsA(LPSTR pName, DWORD Level, LPBYTE pMonitors, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned);
// Level 2. The library must lie in the system directory (ERROR_MOD_NOT_FOUND); an installed
// monitor fails with ERROR_PRINT_MONITOR_ALREADY_INSTALLED.
BOOL WINAPI AddMonitorA(LPSTR pName, DWORD Level, LPBYTE pMonitors);
// Removes the monitor with its ports; one whose port a printer uses fails with
// ERROR_PRINT_MONITOR_IN_USE, an unknown one with ERROR_UNKNOWN_PRINT_MONITOR.
BOOL WINAPI DeleteMonitorA(LPSTR pName, LPSTR pEnvironment, LPSTR pMonitorName);

// A monitor's configuration interface, on a handle of OpenPrinterA(",XcvMonitor NAME") or
// (",XcvPort NAME"). The call succeeds when the handle is one; what the monitor answers is
// *pdwStatus. The Standard TCP/IP Port monitor ("tcpip") takes "AddPort" with a PORT_DATA_1 and
// "DeletePort" with a DELETE_PORT_DATA_1; the Local Port monitor ("local") takes both with the
// port's name as a UTF-16 text. An existing port answers ERROR_ALREADY_EXISTS, a missing one
// ERROR_UNKNOWN_PORT, a port a printer uses ERROR_BUSY, a handle opened without
// SERVER_ACCESS_ADMINISTER ERROR_ACCESS_DENIED, anything else ERROR_INVALID_PARAMETER.
BOOL WINAPI XcvDataW(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                     PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded,
                     PDWORD pdwStatus);

// Connections to the shares of the simulated network's computers (mpr.dll). A connection to
// "\\NAME" (or "\\NAME\share") logs on to the computer with a user name and password it knows;
// later connections to the same computer without a user name use that session. A computer that
// is switched off answers nothing: the call waits on the machine's clock and fails with
// ERROR_BAD_NETPATH, as an unknown computer does at once.
#pragma once

#include "win_types.h"

#define ERROR_ALREADY_ASSIGNED 85L
#define ERROR_INVALID_PASSWORD 86L
#define ERROR_BAD_DEV_TYPE 66L
#define ERROR_SESSION_CREDENTIAL_CONFLICT 1219L
#define ERROR_LOGON_FAILURE 1326L
#define ERROR_NOT_CONNECTED 2250L
#define NERR_UseNotFound 2250L

#define RESOURCETYPE_ANY 0x00000000
#define RESOURCETYPE_DISK 0x00000001
#define RESOURCETYPE_PRINT 0x00000002

#define CONNECT_UPDATE_PROFILE 0x00000001

typedef struct _NETRESOURCEA {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  LPSTR lpLocalName;
  LPSTR lpRemoteName;
  LPSTR lpComment;
  LPSTR lpProvider;
} NETRESOURCEA, *LPNETRESOURCEA;

// A connection without a local name; lpUserName may be "user" or "COMPUTER\user". An
// administrative share ("C$") needs an administrator of the computer.
DWORD WINAPI WNetAddConnection2A(LPNETRESOURCEA lpNetResource, LPCSTR lpPassword, LPCSTR lpUserName,
                                 DWORD dwFlags);
DWORD WINAPI WNetCancelConnection2A(LPCSTR lpName, DWORD dwFlags, BOOL fForce);

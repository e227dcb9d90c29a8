// Windows Sockets as far as name resolution goes (ws2_32.dll): host names of the simulated
// network and their addresses. The names that the host's C library also declares (hostent,
// in_addr, gethostbyname ...) are the platform's own under other link names, so that the
// process's real resolver stays untouched.
#pragma once

#include "win_types.h"

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
#define SOCKET_ERROR (-1)

#define WSAEFAULT 10014L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L
#define WSAHOST_NOT_FOUND 11001L

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
} WSADATA, *LPWSADATA;

struct WinSockInAddr {
  union {
    struct {
      unsigned char s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    ULONG S_addr;
  } S_un;
};
#define in_addr WinSockInAddr

struct WinSockHostEnt {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
#define hostent WinSockHostEnt
#define h_addr h_addr_list[0]

#define AF_INET 2

int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WINAPI WSACleanup();
int WINAPI WSAGetLastError();

// The answer lives until the thread's next call.
struct WinSockHostEnt* WINAPI WinSockGetHostByName(const char* name);
int WINAPI WinSockGetHostName(char* name, int namelen);
char* WINAPI WinSockInetNtoa(struct WinSockInAddr in);
#define gethostbyname WinSockGetHostByName
#define gethostname WinSockGetHostName
#define inet_ntoa WinSockInetNtoa

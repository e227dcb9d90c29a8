// Name resolution on the simulated network: the local computer's name, "localhost", the
// remote computers of the machine's state (switched off or not) and dotted addresses.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/Network.h"
#include "windows.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"
#include "winsock2.h"

namespace {

// Callers must balance WSAStartup and WSACleanup through one process-wide count, and both lookups
// fail with WSANOTINITIALISED while it is zero. Errors and answers are kept per thread, so threads
// don't disturb each other, but a later lookup on the same thread reuses the storage of the
// earlier answer.
std::atomic<int> g_started{0};
thread_local int t_lastError = 0;

// The thread's answer of gethostbyname and inet_ntoa, as Windows keeps one per thread.
struct HostAnswer {
  std::string name;
  unsigned char address[4] = {};
  char* addresses[2] = {};
  char* aliases[1] = {};
  // Its pointers lead into the other members of this same object, so a copy of the struct would
  // still point at the original.
  WinSockHostEnt entry{};
  char text[16] = {};
};
thread_local HostAnswer t_answer;

bool ParseAddress(const std::string& text, unsigned char address[4]) {
  unsigned parts[4] = {};
  char extra = 0;
  if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                  &extra) != 4)
    return false;
  for (int i = 0; i < 4; ++i) {
    if (parts[i] > 255) return false;
    address[i] = static_cast<unsigned char>(parts[i]);
  }
  return true;
}

}  // namespace

int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  // Failures here are the return value itself; t_lastError and the count stay as they were.
  if (!lpWSAData) return WSAEFAULT;
  if (LOBYTE(wVersionRequested) < 1) return WSAVERNOTSUPPORTED;
  std::memset(lpWSAData, 0, sizeof *lpWSAData);
  lpWSAData->wVersion = MAKEWORD(2, 2) < wVersionRequested ? MAKEWORD(2, 2) : wVersionRequested;
  lpWSAData->wHighVersion = MAKEWORD(2, 2);
  std::snprintf(lpWSAData->szDescription, sizeof lpWSAData->szDescription, "WinSock 2.0");
  std::snprintf(lpWSAData->szSystemStatus, sizeof lpWSAData->szSystemStatus, "Running");
  ++g_started;
  return 0;
}

int WINAPI WSACleanup() {
  int started = g_started.load();
  // A failed exchange reloads started, so the count never drops below zero: with a count of 1 and
  // two threads, one takes it to 0 and the other leaves the loop with 0 and reports the error.
  while (started > 0 && !g_started.compare_exchange_weak(started, started - 1)) {
  }
  if (started > 0) return 0;
  t_lastError = WSANOTINITIALISED;
  return SOCKET_ERROR;
}

int WINAPI WSAGetLastError() {
  // Successful calls don't reset this, so it means something only right after a failure.
  return t_lastError;
}

struct WinSockHostEnt* WINAPI WinSockGetHostByName(const char* name) {
  if (g_started.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return nullptr;
  }
  if (!name) {
    t_lastError = WSAEFAULT;
    return nullptr;
  }
  HostAnswer& answer = t_answer;
  const std::string wanted = winsim::Utf8FromAnsi(name);
  std::string address;
  winsim::network::Computer computer;
  // The first match wins, so the local name hides a remote computer of the same name.
  if (ParseAddress(wanted, answer.address)) {
    address = wanted;
  } else if (winsim::FoldedText(wanted) == "localhost") {
    address = "127.0.0.1";
  } else if (winsim::FoldedText(wanted) == winsim::FoldedText(winsim::ComputerName())) {
    address = winsim::network::LocalAddress();
  } else if (winsim::network::FindComputer(wanted, &computer)) {
    address = winsim::network::AddressOf(computer);
  }
  // Whatever branch matched, its dotted text becomes the four bytes here.
  if (address.empty() || !ParseAddress(address, answer.address)) {
    t_lastError = WSAHOST_NOT_FOUND;
    return nullptr;
  }
  answer.name = name;
  answer.addresses[0] = reinterpret_cast<char*>(answer.address);
  answer.addresses[1] = nullptr;
  answer.aliases[0] = nullptr;
  // Taken only after the assignment above, which may move the string's buffer.
  answer.entry.h_name = &answer.name[0];
  answer.entry.h_aliases = answer.aliases;
  answer.entry.h_addrtype = AF_INET;
  answer.entry.h_length = 4;
  answer.entry.h_addr_list = answer.addresses;
  return &answer.entry;
}

int WINAPI WinSockGetHostName(char* name, int namelen) {
  if (g_started.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  const std::string own = winsim::AnsiFromUtf8(winsim::ComputerName());
  // Equality fails too, since the NUL needs a place: a three-letter name needs namelen 4.
  if (!name || namelen <= static_cast<int>(own.size())) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  std::memcpy(name, own.c_str(), own.size() + 1);
  return 0;
}

char* WINAPI WinSockInetNtoa(struct WinSockInAddr in) {
  const auto& bytes = in.S_un.S_un_b;
  std::snprintf(t_answer.text, sizeof t_answer.text, "%u.%u.%u.%u", bytes.s_b1, bytes.s_b2,
                bytes.s_b3, bytes.s_b4);
  return t_answer.text;
}

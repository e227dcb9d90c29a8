// A stand-in for the suite's host-name library ("*hcp.dll"), which lies outside the program:
// ResolveHostName answers with the simulated network's spelling of the host's computer name.
// Like a library of its own it links its own copy of the platform.
#include <string>

#include "windows.h"
#include "winsim/Network.h"

namespace {
constexpr DWORD kHostNotFound = 11001;  // WSAHOST_NOT_FOUND
}

extern "C" __attribute__((visibility("default"))) DWORD ResolveHostName(LPCWSTR host, LPWSTR name,
                                                                        DWORD size, DWORD* needed) {
  if (!host || !name || !needed) return ERROR_INVALID_PARAMETER;
  std::string ansi;
  for (const wchar_t* c = host; *c; ++c) ansi += static_cast<char>(*c);  // host names are ASCII
  std::string found;
  if (!winsim::ResolveComputerName(ansi, &found)) return kHostNotFound;
  if (found.size() + 1 > size) {
    *needed = static_cast<DWORD>(found.size() + 1);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  for (size_t i = 0; i < found.size(); ++i) name[i] = static_cast<unsigned char>(found[i]);
  name[found.size()] = L'\0';
  return 0;
}

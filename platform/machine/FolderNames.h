// Reading a folder's names with the fewest calls: a removal reads folders again and again.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstring>

namespace winsim {

// Calls visit(name) for each name of the folder open as fd, "." and ".." left out, until it
// answers false; then closes fd. False when fd is not open or reading fails.
template <typename Visit>
bool VisitFolderNames(int fd, Visit&& visit) {
  if (fd < 0) return false;
  alignas(dirent64) char buffer[32768];
  bool ok = true;
  for (bool more = true; more;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t at = 0; more && at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        more = visit(static_cast<const char*>(entry->d_name));
    }
  }
  close(fd);
  return ok;
}

}  // namespace winsim

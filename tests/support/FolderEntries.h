// What a folder of the machine holds, as a user listing it would see it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

namespace winsim::testing {

// The names of the folder's entries (files and folders, without "." and ".."), sorted and each
// followed by ";"; empty for an empty or missing folder.
inline std::string FolderEntries(const std::string& windowsFolder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((windowsFolder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  std::sort(names.begin(), names.end());
  std::string listed;
  for (const std::string& name : names) listed += name + ";";
  return listed;
}

}  // namespace winsim::testing

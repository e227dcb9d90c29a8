#include "winsim/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "windows.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace winsim {
namespace {

std::vector<std::string> SplitComponents(const std::string& path, size_t from) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = from; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    } else {
      part.push_back(path[i]);
    }
  }
  return parts;
}

std::string Join(const std::string& prefix, const std::vector<std::string>& parts) {
  std::string out = prefix;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += parts[i];
  }
  return out;
}

std::string CurrentWindowsDirectory() {
  char buffer[4096];
  if (!getcwd(buffer, sizeof buffer)) return "Z:\\";
  return WindowsPath(buffer);
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The entry of a host folder whose name matches without regard to case, or the name itself.
std::string MatchEntry(const std::string& folder, const std::string& name) {
  struct stat st {};
  if (lstat((folder + "/" + name).c_str(), &st) == 0) return name;
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return name;
  std::string found = name;
  while (dirent* entry = readdir(dir)) {
    if (SameNameNoCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string ResolveBelow(std::string host, const std::vector<std::string>& parts, size_t first) {
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string entry = MatchEntry(host, parts[i]);
    host += "/" + entry;
  }
  return host;
}

}  // namespace

bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

std::string FullWindowsPath(const std::string& input) {
  std::string path = input;
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // \\COMPUTER\share\...: the computer and share are the root.
    std::vector<std::string> parts = SplitComponents(path, 2);
    return Join("\\\\", parts);
  }
  std::string drive;
  std::string rest;
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    drive = std::string(1, UpperCase(path[0])) + ":";
    rest = path.substr(2);
    if (rest.empty() || rest[0] != '\\') {
      // "C:file" is relative to the current directory when that is on the same drive.
      const std::string current = CurrentWindowsDirectory();
      const bool sameDrive = current.size() >= 2 && SameNameNoCase(current.substr(0, 2), drive);
      rest = (sameDrive ? current.substr(2) : std::string()) + "\\" + rest;
    }
  } else {
    const std::string current = CurrentWindowsDirectory();
    if (current.size() >= 2 && current[0] == '\\' && current[1] == '\\') {
      std::vector<std::string> base = SplitComponents(current, 2);
      std::string root =
          "\\\\" + (base.size() > 0 ? base[0] : "") + "\\" + (base.size() > 1 ? base[1] : "");
      return FullWindowsPath(path.empty() || path[0] != '\\' ? current + "\\" + path : root + path);
    }
    drive = current.substr(0, 2);
    rest = (!path.empty() && path[0] == '\\') ? path : current.substr(2) + "\\" + path;
  }
  return Join(drive + "\\", SplitComponents(rest, 0));
}

std::string HostPath(const std::string& windowsPath, unsigned* error) {
  const std::string full = FullWindowsPath(windowsPath);
  const Machine& machine = Machine::Get();
  auto fail = [&](unsigned code) {
    if (error) *error = code;
    return std::string();
  };
  if (full.size() >= 2 && full[0] == '\\' && full[1] == '\\') {
    std::vector<std::string> parts = SplitComponents(full, 2);
    if (!machine.Exists() || parts.empty()) return fail(ERROR_BAD_NETPATH);
    const std::string network = machine.Root() + "/network";
    const std::string computer = MatchEntry(network, parts[0]);
    struct stat st {};
    if (stat((network + "/" + computer).c_str(), &st) != 0) return fail(ERROR_BAD_NETPATH);
    return ResolveBelow(network + "/" + computer, parts, 1);
  }
  const char letter = FoldCase(full[0]);
  std::vector<std::string> parts = SplitComponents(full, 3);
  if (letter == 'z') return parts.empty() ? "/" : ResolveBelow("", parts, 0);
  if (!machine.Exists()) return fail(ERROR_PATH_NOT_FOUND);
  const std::string driveFolder = machine.Root() + "/drive_" + std::string(1, letter);
  struct stat st {};
  if (stat(driveFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(ERROR_PATH_NOT_FOUND);
  return ResolveBelow(driveFolder, parts, 0);
}

std::string WindowsPath(const std::string& hostPath) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(hostPath, ec).lexically_normal();
  std::string host = absolute.string();
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  auto backslashed = [](std::string text) {
    for (char& c : text)
      if (c == '/') c = '\\';
    return text;
  };
  const Machine& machine = Machine::Get();
  if (machine.Exists()) {
    const std::string& root = machine.Root();
    const std::string drivePrefix = root + "/drive_";
    if (host.compare(0, drivePrefix.size(), drivePrefix) == 0 && host.size() > drivePrefix.size()) {
      const std::string rest = host.substr(drivePrefix.size() + 1);
      if (rest.empty() || rest[0] == '/') {
        const char letter = UpperCase(host[drivePrefix.size()]);
        return std::string(1, letter) + ":" + (rest.empty() ? "\\" : backslashed(rest));
      }
    }
    const std::string networkPrefix = root + "/network/";
    if (host.compare(0, networkPrefix.size(), networkPrefix) == 0)
      return "\\\\" + backslashed(host.substr(networkPrefix.size()));
  }
  return host == "/" ? "Z:\\" : "Z:" + backslashed(host);
}

}  // namespace winsim

// Renames and deletions due at the next start (MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT on
// the NT family, wininit.ini on the 9x family) and the simulated restart that carries them out.
#include "winsim/Reboot.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "machine/FileState.h"
#include "windows.h"
#include "winsim/EntryHandles.h"
#include "winsim/Journal.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace {

constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";
constexpr const char* kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kNtPrefix = "\\??\\";

// The value's texts in order: source, destination (empty for a deletion), source ... An empty
// source ends the list, so the empty destinations inside it are kept.
std::vector<std::string> SplitPending(const std::string& bytes) {
  std::vector<std::string> texts;
  size_t position = 0;
  while (position < bytes.size()) {
    const std::string source(bytes.c_str() + position);
    if (source.empty()) break;
    position += source.size() + 1;
    std::string destination;
    if (position < bytes.size()) destination = bytes.c_str() + position;
    position += destination.size() + 1;
    texts.push_back(source);
    texts.push_back(destination);
  }
  return texts;
}

std::string JoinPending(const std::vector<std::string>& texts) {
  std::string bytes;
  for (const std::string& text : texts) bytes += text + '\0';
  return bytes + '\0';
}

// The data of a value; false when it cannot be read.
bool ReadValue(HKEY key, const char* name, std::string* bytes, DWORD* type) {
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
  bytes->assign(size, '\0');
  if (size == 0) return true;
  if (RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<LPBYTE>(&(*bytes)[0]), &size) !=
      ERROR_SUCCESS)
    return false;
  bytes->resize(size);
  return true;
}

std::string StripPrefix(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

// Deletes what a pending operation names, in its folder opened from the drive's root without
// passing a link, as DeleteFile or RemoveDirectory would (a read-only file and a folder that
// holds anything stay). A link on the way refuses the item with a journal entry; whatever fails
// drops the operation, as Windows drops one.
void DeletePending(const std::string& source) {
  std::string name;
  DWORD error = ERROR_SUCCESS;
  const HANDLE folder = winsim::OpenWay(source, &name, &error);
  if (folder == INVALID_HANDLE_VALUE) {
    if (error == ERROR_REPARSE_POINT_ENCOUNTERED)
      winsim::JournalAppend({{"call", "PendingFileRenameOperations"},
                             {"path", winsim::Utf8FromAnsi(source)},
                             {"refused", "a link on the way"}});
    return;
  }
  const HANDLE entry =
      winsim::OpenEntry(folder, name, winsim::EntryUse::kFolderToDelete, nullptr, &error);
  if (entry != INVALID_HANDLE_VALUE) {
    winsim::DeleteOpened(entry, &error);
    CloseHandle(entry);
  }
  CloseHandle(folder);
}

void RunPendingOperations() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    &key) != ERROR_SUCCESS)
    return;
  std::string bytes;
  DWORD type = REG_NONE;
  if (ReadValue(key, kPendingValue, &bytes, &type)) {
    const std::vector<std::string> texts = SplitPending(bytes);
    for (size_t i = 0; i + 1 < texts.size(); i += 2) {
      const std::string source = StripPrefix(texts[i], kNtPrefix);
      if (texts[i + 1].empty()) {
        DeletePending(source);
        continue;
      }
      const bool replace = texts[i + 1][0] == '!';
      const std::string destination =
          StripPrefix(replace ? texts[i + 1].substr(1) : texts[i + 1], kNtPrefix);
      // Without "!" an existing destination stays, and so does the source.
      MoveFileExA(source.c_str(), destination.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0);
    }
    RegDeleteValueA(key, kPendingValue);
  }
  RegCloseKey(key);
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void RunWininit() {
  char windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) return;
  const std::string ini = std::string(windows) + "\\wininit.ini";
  std::ifstream in(winsim::HostPath(ini), std::ios::binary);
  if (!in) return;
  std::vector<std::pair<std::string, std::string>> renames;
  bool inRename = false;
  for (std::string line; std::getline(in, line);) {
    line = Trimmed(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inRename = winsim::SameNameNoCase(line, "[rename]");
      continue;
    }
    const size_t equals = line.find('=');
    if (!inRename || equals == std::string::npos) continue;
    renames.emplace_back(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
  }
  in.close();
  for (const auto& rename : renames) {
    if (winsim::SameNameNoCase(rename.first, "NUL"))
      DeleteFileA(rename.second.c_str());
    else
      MoveFileExA(rename.second.c_str(), rename.first.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  const std::string backup = std::string(windows) + "\\wininit.bak";
  MoveFileExA(ini.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void RunOnceValues() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnce, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS)
    return;
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[16384];
    DWORD nameLength = sizeof name;
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace_back(name, nameLength);
  }
  for (const std::string& name : names) {
    std::string bytes;
    DWORD type = REG_NONE;
    if (!ReadValue(key, name.c_str(), &bytes, &type)) continue;
    winsim::JournalAppend({{"call", "RunOnce"},
                           {"name", winsim::Utf8FromAnsi(name)},
                           {"command", winsim::Utf8FromAnsi(bytes.c_str())}});
    RegDeleteValueA(key, name.c_str());
  }
  RegCloseKey(key);
}

}  // namespace

namespace winsim {
namespace files {

BOOL DelayUntilReboot(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  // The 9x family has no delayed renames; programs write wininit.ini there.
  if (!MachineWindows().nt) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  if (flags & MOVEFILE_COPY_ALLOWED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the names are checked: the source need not exist yet.
  Target from;
  Target to;
  if (!Resolve(existingName, &from, PathUse::kWrite) ||
      (newName && !Resolve(newName, &to, PathUse::kWrite)))
    return FALSE;
  std::string destination;
  if (newName) {
    destination = kNtPrefix + to.full;
    if (flags & MOVEFILE_REPLACE_EXISTING) destination.insert(0, 1, '!');
  }
  HKEY key = nullptr;
  LONG code =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (code != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(code));
    return FALSE;
  }
  std::string bytes;
  DWORD type = REG_NONE;
  std::vector<std::string> texts;
  if (ReadValue(key, kPendingValue, &bytes, &type) && type == REG_MULTI_SZ)
    texts = SplitPending(bytes);
  texts.push_back(kNtPrefix + from.full);
  texts.push_back(destination);
  bytes = JoinPending(texts);
  code =
      RegSetValueExA(key, kPendingValue, 0, REG_MULTI_SZ,
                     reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  if (code != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(code));
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace files

void RebootMachine() {
  JournalAppend({{"call", "Reboot"}});
  files::ForgetUses();
  if (MachineWindows().nt)
    RunPendingOperations();
  else
    RunWininit();
  RunOnceValues();
}

}  // namespace winsim

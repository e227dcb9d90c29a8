// An entry exchanged at the platform's race moments (winsim::SetEntryRaceHook): between reading a
// folder and looking at its entries, a listing names every entry there as it is now or as it
// was, and tells nothing of the host; between looking at an entry and opening it, an open takes
// the entry looked at or nothing.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <windows.h>
#include <winternl.h>

#include "HostFolder.h"
#include "MachineFixture.h"
#include "winsim/Failures.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::HostFolder;
using winsim::testing::MachineFixture;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLinkToFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
constexpr DWORD kLinkItself = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;

// What the hook does to the entry it waits for, once.
struct Race {
  std::string name;  // the entry
  std::string with;  // the host path it is exchanged with; empty: it is deleted
  int moments = 0;   // the moments the entry met
};
Race race;

void Exchange(int folderFd, const char* name) {
  if (race.name != name || race.moments++ > 0) return;
  if (race.with.empty()) {
    unlinkat(folderFd, name, 0);
    return;
  }
  renameat2(folderFd, name, AT_FDCWD, race.with.c_str(), RENAME_EXCHANGE);
}

// A name, its attributes and size as a listing gave them.
using Entry = std::tuple<std::string, DWORD, DWORD>;
using Listing = std::vector<Entry>;

Listing FindAll(const std::string& folder) {
  Listing entries;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do entries.emplace_back(data.cFileName, data.dwFileAttributes, data.nFileSizeLow);
  while (FindNextFileA(search, &data));
  FindClose(search);
  return entries;
}

Listing ListByHandle(const std::string& folder) {
  Listing entries;
  HANDLE handle =
      CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return entries;
  alignas(8) unsigned char buffer[4096];
  while (GetFileInformationByHandleEx(handle, FileFullDirectoryInfo, buffer, sizeof buffer)) {
    for (size_t at = 0;;) {
      const auto* info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer + at);
      std::string name;
      for (DWORD i = 0; i < info->FileNameLength / sizeof(WCHAR); ++i)
        name.push_back(static_cast<char>(info->FileName[i]));
      entries.emplace_back(name, info->FileAttributes,
                           static_cast<DWORD>(info->EndOfFile.QuadPart));
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
  CloseHandle(handle);
  // Listed in the order the host keeps its names.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The Windows error of opening or removing an entry (0 when it was done).
DWORD OpenForWriting(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return 0;
}

DWORD OpenFolderBelowItsParent(const std::string& path) {
  const size_t backslash = path.find_last_of('\\');
  HANDLE parent = CreateFileA(path.substr(0, backslash).c_str(), FILE_LIST_DIRECTORY, kShareAll,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (parent == INVALID_HANDLE_VALUE) return GetLastError();
  std::wstring wide;
  for (char c : path.substr(backslash + 1)) wide.push_back(static_cast<unsigned char>(c));
  UNICODE_STRING text;
  RtlInitUnicodeString(&text, wide.c_str());
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE folder = INVALID_HANDLE_VALUE;
  const NTSTATUS result = NtCreateFile(
      &folder, FILE_LIST_DIRECTORY | DELETE, &attributes, &status, nullptr, 0, kShareAll, FILE_OPEN,
      FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  CloseHandle(parent);
  if (result != STATUS_SUCCESS) return RtlNtStatusToDosError(result);
  // Marked for deletion: what was opened goes when the handle closes.
  FILE_DISPOSITION_INFO disposition{TRUE};
  SetFileInformationByHandle(folder, FileDispositionInfo, &disposition, sizeof disposition);
  CloseHandle(folder);
  return 0;
}

DWORD RemoveFolder(const std::string& path) {
  return RemoveDirectoryA(path.c_str()) ? 0 : GetLastError();
}

class EntryRaceTest : public MachineFixture {
 protected:
  void SetUp() override {
    machine_.WriteFile("C:\\Data\\plain.txt", "plain");
    race = Race{};
    winsim::SetEntryRaceHook(Exchange);
  }
  void TearDown() override { winsim::SetEntryRaceHook(nullptr); }

  HostFolder outside_{fs::temp_directory_path().string()};
};

// What a folder holds, listed while its entry "entry" is exchanged (or deleted) after the folder
// was read: the entry as it is now, a link that now leads out as a link alone.
TEST_F(EntryRaceTest, AListingNamesAnEntryChangedSinceTheFolderWasRead) {
  const std::string data = machine_.Host("C:\\Data");
  const std::string out = outside_.Path();
  enum Kind { kFile, kFolder, kLinkToData, kLinkToPlain, kLinkOut, kLinkToHostFile };
  auto lay = [&](Kind kind, const std::string& host) {
    switch (kind) {
      case kFile:
        std::ofstream(host, std::ios::binary) << "abc";
        break;
      case kFolder:
        fs::create_directory(host);
        break;
      case kLinkToData:
        fs::create_directory_symlink(data, host);
        break;
      case kLinkToPlain:
        fs::create_symlink(data + "/plain.txt", host);
        break;
      case kLinkOut:
        fs::create_directory_symlink(out, host);
        break;
      case kLinkToHostFile:
        fs::create_symlink(out + "/victim.txt", host);
        break;
    }
  };
  const struct {
    const char* change;
    Kind before;
    Kind now;
    DWORD attributes;  // of "entry" as listed by FindFirstFileA
    DWORD byHandle;    // as listed from the folder's handle, which tells any link's target kind
    DWORD size;
  } cases[] = {
      {"a file became a link out", kFile, kLinkOut, kLinkItself, kLinkToFolder, 0},
      {"a file became a link to a host file", kFile, kLinkToHostFile, kLinkItself, kLinkItself, 0},
      {"a file became a link to a folder", kFile, kLinkToData, kLinkToFolder, kLinkToFolder, 0},
      {"a link became a file", kLinkToPlain, kFile, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE,
       3},
      {"a link became another link", kLinkToPlain, kLinkToData, kLinkToFolder, kLinkToFolder, 0},
      {"a link became a link out", kLinkToPlain, kLinkOut, kLinkItself, kLinkToFolder, 0},
      {"a folder became a file", kFolder, kFile, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE, 3},
  };
  const struct {
    const char* name;
    Listing (*list)(const std::string&);
    bool byHandle;
  } listings[] = {{"FindFirstFileA", FindAll, false},
                  {"FileFullDirectoryInfo", ListByHandle, true}};
  int round = 0;
  for (const auto& listing : listings) {
    for (const auto& c : cases) {
      const std::string folder = "C:\\Round" + std::to_string(++round);
      machine_.WriteFile(folder + "\\Dir\\z.txt", "zz");
      lay(c.before, machine_.Host(folder + "\\Dir") + "/entry");
      lay(c.now, machine_.Host(folder) + "/in");
      race = Race{"entry", machine_.Host(folder) + "/in"};
      const Listing expected = {{".", FILE_ATTRIBUTE_DIRECTORY, 0},
                                {"..", FILE_ATTRIBUTE_DIRECTORY, 0},
                                {"entry", listing.byHandle ? c.byHandle : c.attributes, c.size},
                                {"z.txt", FILE_ATTRIBUTE_ARCHIVE, 2}};
      EXPECT_EQ(listing.list(folder + "\\Dir"), expected) << listing.name << ": " << c.change;
      EXPECT_EQ(race.moments, 1) << listing.name << ": " << c.change;
    }
    // An entry gone since the folder was read is no longer listed.
    const std::string folder = "C:\\Round" + std::to_string(++round);
    machine_.WriteFile(folder + "\\Dir\\entry", "abc");
    machine_.WriteFile(folder + "\\Dir\\z.txt", "zz");
    race = Race{"entry", ""};
    EXPECT_EQ(listing.list(folder + "\\Dir"), (Listing{{".", FILE_ATTRIBUTE_DIRECTORY, 0},
                                                       {"..", FILE_ATTRIBUTE_DIRECTORY, 0},
                                                       {"z.txt", FILE_ATTRIBUTE_ARCHIVE, 2}}))
        << listing.name;
  }
}

// The entry exchanged after the platform looked at it and before it opened it: the call refuses,
// and what was swapped in is neither written, nor listed, nor deleted.
TEST_F(EntryRaceTest, AnOpenTakesTheEntryLookedAtOrNothing) {
  const struct {
    const char* call;
    DWORD (*act)(const std::string& path);
    bool folder;  // the entry and what is swapped in are folders, else files
    DWORD error;
  } cases[] = {
      {"CreateFileA of the entry itself", OpenForWriting, false, ERROR_FILE_NOT_FOUND},
      {"NtCreateFile below a folder's handle", OpenFolderBelowItsParent, true,
       ERROR_FILE_NOT_FOUND},
      {"RemoveDirectoryA", RemoveFolder, true, ERROR_ACCESS_DENIED},
  };
  int round = 0;
  for (const auto& c : cases) {
    const std::string folder = "C:\\Open" + std::to_string(++round);
    const std::string entry = machine_.Host(folder) + "/Dir/entry";
    const std::string swapped = machine_.Host(folder) + "/in";
    if (c.folder) {
      fs::create_directories(entry);
      fs::create_directories(swapped);
    } else {
      machine_.WriteFile(folder + "\\Dir\\entry", "looked at");
      machine_.WriteFile(folder + "\\in", "swapped in");
    }
    race = Race{"entry", swapped};
    EXPECT_EQ(c.act(folder + "\\Dir\\entry"), c.error) << c.call;
    EXPECT_EQ(race.moments, 1) << c.call;
    // The swapped-in entry lies under the name, as it was; the one looked at where it went.
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(entry))) << c.call;
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(swapped))) << c.call;
    } else {
      EXPECT_EQ(machine_.ReadFile(folder + "\\Dir\\entry"), "swapped in") << c.call;
      EXPECT_EQ(machine_.ReadFile(folder + "\\in"), "looked at") << c.call;
    }
  }
}

}  // namespace

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include <winternl.h>

#include "HostFolder.h"
#include "MachineFixture.h"
#include "winsim/Files.h"

namespace {

namespace fs = std::filesystem;
using winsim::FileUse;
using winsim::testing::HostFolder;
using winsim::testing::MachineFixture;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLinkToFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
constexpr DWORD kLinkToFile = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;

// A suite folder with another vendor's folder beside it, and links in the suite's folder to
// that folder, to one of its files and out of the machine.
class NativeFilesTest : public MachineFixture {
 protected:
  void SetUp() override {
    machine_.WriteFile("C:\\Suite\\readme.txt", "suite");
    machine_.WriteFile("C:\\Suite\\Monitor\\cvnmon.exe", "monitor");
    machine_.WriteFile("C:\\Suite\\Monitor\\Help\\en\\help.txt", "help");
    machine_.WriteFile("C:\\Other\\cvnmon.exe", "other");
    machine_.WriteFile("C:\\Other\\Help\\en\\help.txt", "other help");
    fs::create_directory_symlink(machine_.Host("C:\\Other"),
                                 machine_.Host("C:\\Suite") + "/DirLink");
    fs::create_symlink(machine_.Host("C:\\Other\\cvnmon.exe"),
                       machine_.Host("C:\\Suite") + "/FileLink");
    fs::create_directory_symlink(outside_.Path(), machine_.Host("C:\\Suite") + "/OutLink");
    suite_ = OpenItself("C:\\Suite");
    ASSERT_NE(suite_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    if (suite_ != INVALID_HANDLE_VALUE) CloseHandle(suite_);
  }

  // An entry itself, by its path: a folder ready to be listed, and anything to be deleted.
  static HANDLE OpenItself(const char* path) {
    return CreateFileA(path, FILE_LIST_DIRECTORY | DELETE, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }

  // NtCreateFile of a name in the folder of `root`.
  static NTSTATUS OpenAt(HANDLE root, const std::string& name, ACCESS_MASK access, ULONG options,
                         HANDLE* handle) {
    std::wstring wide;
    for (char c : name) wide.push_back(static_cast<unsigned char>(c));
    UNICODE_STRING text;
    RtlInitUnicodeString(&text, wide.c_str());
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK status{};
    *handle = INVALID_HANDLE_VALUE;
    const NTSTATUS result =
        NtCreateFile(handle, access, &attributes, &status, nullptr, 0, kShareAll, FILE_OPEN,
                     options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    EXPECT_EQ(status.Status, result) << name;
    return result;
  }

  static DWORD AttributesOf(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) return 0;
    return info.FileAttributes;
  }

  // Marks the entry for deletion and closes it: the error of marking it (0 when it was marked).
  static DWORD DeleteAndClose(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    const DWORD error =
        SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)
            ? 0
            : GetLastError();
    CloseHandle(handle);
    return error;
  }

  // Every entry of a folder's handle by name, with its attributes, read with a buffer of `size`
  // bytes (a few entries per call); "*" names the error that ended the listing.
  static std::map<std::string, DWORD> List(
      HANDLE folder, DWORD size, FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryInfo) {
    std::map<std::string, DWORD> entries;
    std::vector<LONGLONG> buffer(size / sizeof(LONGLONG) + 1);
    for (int call = 0; call < 100; ++call) {
      if (!GetFileInformationByHandleEx(folder, kind, buffer.data(), size)) {
        entries["*"] = GetLastError();
        break;
      }
      const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
      for (;;) {
        const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
        const WCHAR* text = kind == FileIdBothDirectoryInfo
                                ? info->FileName
                                : reinterpret_cast<const FILE_FULL_DIR_INFO*>(at)->FileName;
        std::string name;
        for (DWORD i = 0; i < info->FileNameLength / sizeof(WCHAR); ++i)
          name.push_back(static_cast<char>(text[i]));
        entries[name] = info->FileAttributes;
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
    }
    return entries;
  }

  HostFolder outside_{fs::temp_directory_path().string()};
  const std::map<std::string, std::string> outsideBefore_ = outside_.Snapshot();
  HANDLE suite_ = INVALID_HANDLE_VALUE;
};

TEST_F(NativeFilesTest, RelativeOpensFindOneEntryAndNeverFollowALink) {
  const struct {
    const char* name;
    ULONG options;
    NTSTATUS status;
    DWORD attributes;  // of the opened entry
  } cases[] = {
      {"Monitor", FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, STATUS_SUCCESS,
       FILE_ATTRIBUTE_DIRECTORY},
      {"MONITOR", FILE_DIRECTORY_FILE, STATUS_SUCCESS, FILE_ATTRIBUTE_DIRECTORY},
      {"README.TXT", FILE_NON_DIRECTORY_FILE, STATUS_SUCCESS, FILE_ATTRIBUTE_ARCHIVE},
      {"readme.txt", FILE_DIRECTORY_FILE, STATUS_NOT_A_DIRECTORY, 0},
      {"Monitor", FILE_NON_DIRECTORY_FILE, STATUS_FILE_IS_A_DIRECTORY, 0},
      {"DirLink", FILE_OPEN_REPARSE_POINT, STATUS_SUCCESS, kLinkToFolder},
      {"dirlink", FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, STATUS_SUCCESS, kLinkToFolder},
      {"OutLink", FILE_OPEN_REPARSE_POINT, STATUS_SUCCESS, kLinkToFolder},
      {"FileLink", FILE_OPEN_REPARSE_POINT, STATUS_SUCCESS, kLinkToFile},
      {"FileLink", FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, STATUS_NOT_A_DIRECTORY, 0},
      {"DirLink", FILE_DIRECTORY_FILE, STATUS_REPARSE_POINT_ENCOUNTERED, 0},
      {"OutLink", 0, STATUS_REPARSE_POINT_ENCOUNTERED, 0},
      {"FileLink", FILE_NON_DIRECTORY_FILE, STATUS_REPARSE_POINT_ENCOUNTERED, 0},
      {"missing", 0, STATUS_OBJECT_NAME_NOT_FOUND, 0},
      {"..", FILE_DIRECTORY_FILE, STATUS_OBJECT_NAME_INVALID, 0},
      {".", FILE_DIRECTORY_FILE, STATUS_OBJECT_NAME_INVALID, 0},
      {"", FILE_DIRECTORY_FILE, STATUS_OBJECT_NAME_INVALID, 0},
      {"Monitor\\Help", FILE_DIRECTORY_FILE, STATUS_OBJECT_NAME_INVALID, 0},
      {"Monitor/Help", FILE_DIRECTORY_FILE, STATUS_OBJECT_NAME_INVALID, 0},
      {"read*.txt", 0, STATUS_OBJECT_NAME_INVALID, 0},
  };
  for (const auto& c : cases) {
    HANDLE entry = INVALID_HANDLE_VALUE;
    EXPECT_EQ(OpenAt(suite_, c.name, FILE_READ_ATTRIBUTES, c.options, &entry), c.status) << c.name;
    if (c.status != STATUS_SUCCESS) continue;
    EXPECT_EQ(AttributesOf(entry), c.attributes) << c.name;
    CloseHandle(entry);
  }

  // A handle opened for its attributes alone tells the file as a path handle does.
  HANDLE readme = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(suite_, "readme.txt", FILE_READ_ATTRIBUTES, 0, &readme), STATUS_SUCCESS);
  HANDLE byPath = CreateFileA("C:\\Suite\\readme.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  BY_HANDLE_FILE_INFORMATION pathInfo{};
  ASSERT_TRUE(GetFileInformationByHandle(readme, &info));
  ASSERT_TRUE(GetFileInformationByHandle(byPath, &pathInfo));
  EXPECT_EQ(info.nFileSizeLow, 5u);
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(info.nFileIndexLow, pathInfo.nFileIndexLow);
  EXPECT_EQ(CompareFileTime(&info.ftLastWriteTime, &pathInfo.ftLastWriteTime), 0);
  char final[MAX_PATH];
  EXPECT_EQ(GetFinalPathNameByHandleA(readme, final, sizeof final, 0), 23u);
  EXPECT_STREQ(final, "\\\\?\\C:\\Suite\\readme.txt");
  CloseHandle(byPath);
  CloseHandle(readme);

  // Nothing is opened below a link or a file, nor without a folder to start from.
  HANDLE link = INVALID_HANDLE_VALUE;
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE below = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(suite_, "DirLink", FILE_LIST_DIRECTORY, FILE_OPEN_REPARSE_POINT, &link),
            STATUS_SUCCESS);
  ASSERT_EQ(OpenAt(suite_, "readme.txt", FILE_READ_ATTRIBUTES, 0, &file), STATUS_SUCCESS);
  EXPECT_EQ(OpenAt(link, "cvnmon.exe", DELETE, FILE_OPEN_REPARSE_POINT, &below),
            STATUS_REPARSE_POINT_ENCOUNTERED);
  EXPECT_EQ(OpenAt(file, "x", DELETE, FILE_OPEN_REPARSE_POINT, &below), STATUS_NOT_A_DIRECTORY);
  EXPECT_EQ(OpenAt(nullptr, "Suite", DELETE, FILE_OPEN_REPARSE_POINT, &below),
            STATUS_OBJECT_PATH_SYNTAX_BAD);
  EXPECT_EQ(RtlNtStatusToDosError(STATUS_REPARSE_POINT_ENCOUNTERED),
            static_cast<ULONG>(ERROR_REPARSE_POINT_ENCOUNTERED));
  EXPECT_EQ(RtlNtStatusToDosError(STATUS_OBJECT_NAME_NOT_FOUND),
            static_cast<ULONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RtlNtStatusToDosError(STATUS_DIRECTORY_NOT_EMPTY),
            static_cast<ULONG>(ERROR_DIR_NOT_EMPTY));
  CloseHandle(link);
  CloseHandle(file);
}

// The way down is opened one folder at a time from the held one: the folder opened stays the
// one its handle holds when a link takes its name.
TEST_F(NativeFilesTest, AHeldFolderStaysTheFolderOpenedWhenALinkTakesItsName) {
  HANDLE monitor = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(suite_, "Monitor", FILE_LIST_DIRECTORY | DELETE,
                   FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, &monitor),
            STATUS_SUCCESS);
  fs::rename(machine_.Host("C:\\Suite\\Monitor"), machine_.Host("C:\\Suite") + "/Moved");
  fs::create_directory_symlink(machine_.Host("C:\\Other"), machine_.Host("C:\\Suite") + "/Monitor");

  HANDLE help = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(monitor, "Help", FILE_LIST_DIRECTORY | DELETE,
                   FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, &help),
            STATUS_SUCCESS);
  HANDLE en = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(help, "en", FILE_LIST_DIRECTORY | DELETE,
                   FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, &en),
            STATUS_SUCCESS);
  HANDLE text = INVALID_HANDLE_VALUE;
  ASSERT_EQ(
      OpenAt(en, "help.txt", DELETE, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, &text),
      STATUS_SUCCESS);
  EXPECT_EQ(DeleteAndClose(text), 0u);
  EXPECT_EQ(DeleteAndClose(en), 0u);
  CloseHandle(help);
  CloseHandle(monitor);

  EXPECT_FALSE(fs::exists(machine_.Host("C:\\Suite") + "/Moved/Help/en"));
  EXPECT_TRUE(fs::exists(machine_.Host("C:\\Suite") + "/Moved/cvnmon.exe"));
  EXPECT_EQ(machine_.ReadFile("C:\\Other\\Help\\en\\help.txt"), "other help");
}

// An entry replaced between its open and its deletion stays, whatever took its name; what it
// leads to is untouched.
TEST_F(NativeFilesTest, AnEntrySwappedAfterItsOpenIsNotDeleted) {
  const std::string monitor = machine_.Host("C:\\Suite\\Monitor");
  const struct {
    const char* name;
    ULONG options;
    // Puts something else in the entry's place once it is open.
    void (*swap)(const std::string& folder, const std::string& otherFolder);
  } cases[] = {
      {"cvnmon.exe", FILE_NON_DIRECTORY_FILE,
       [](const std::string& folder, const std::string& other) {
         fs::rename(folder + "/cvnmon.exe", folder + "/cvnmon.old");
         fs::create_symlink(other + "/cvnmon.exe", folder + "/cvnmon.exe");
       }},
      {"Spare", FILE_DIRECTORY_FILE,
       [](const std::string& folder, const std::string& other) {
         fs::rename(folder + "/Spare", folder + "/Spare.old");
         fs::create_directory_symlink(other + "/Help", folder + "/Spare");
       }},
      {"empty", FILE_DIRECTORY_FILE,
       [](const std::string& folder, const std::string&) {
         fs::remove(folder + "/empty");
         fs::create_directory(folder + "/empty");
       }},
  };
  fs::create_directory(monitor + "/empty");
  fs::create_directory(monitor + "/Spare");
  for (const auto& c : cases) {
    HANDLE entry = INVALID_HANDLE_VALUE;
    HANDLE folder = OpenItself("C:\\Suite\\Monitor");
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    ASSERT_EQ(OpenAt(folder, c.name, DELETE, c.options | FILE_OPEN_REPARSE_POINT, &entry),
              STATUS_SUCCESS)
        << c.name;
    FILE_DISPOSITION_INFO disposition{TRUE};
    ASSERT_TRUE(
        SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition))
        << c.name;
    c.swap(monitor, machine_.Host("C:\\Other"));
    CloseHandle(entry);
    CloseHandle(folder);
    EXPECT_TRUE(fs::exists(fs::symlink_status(monitor + "/" + c.name))) << c.name;
  }
  EXPECT_EQ(machine_.ReadFile("C:\\Other\\cvnmon.exe"), "other");
  EXPECT_EQ(machine_.ReadFile("C:\\Other\\Help\\en\\help.txt"), "other help");
  EXPECT_EQ(machine_.ReadFile("C:\\Suite\\Monitor\\cvnmon.old"), "monitor");
}

TEST_F(NativeFilesTest, ALinkGoesAsALinkWhereverItLeads) {
  for (const char* name : {"DirLink", "FileLink", "OutLink"}) {
    HANDLE link = INVALID_HANDLE_VALUE;
    ASSERT_EQ(OpenAt(suite_, name, DELETE, FILE_OPEN_REPARSE_POINT, &link), STATUS_SUCCESS) << name;
    EXPECT_EQ(DeleteAndClose(link), 0u) << name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(machine_.Host("C:\\Suite") + "/" + name))) << name;
  }
  // A link opened itself by its path lies in the machine, wherever it leads.
  fs::create_directory_symlink(outside_.Path(), machine_.Host("C:\\Suite") + "/Out2");
  HANDLE byPath = OpenItself("C:\\Suite\\Out2");
  ASSERT_NE(byPath, INVALID_HANDLE_VALUE);
  EXPECT_EQ(AttributesOf(byPath), kLinkToFolder);
  EXPECT_EQ(DeleteAndClose(byPath), 0u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(machine_.Host("C:\\Suite") + "/Out2")));

  EXPECT_EQ(machine_.ReadFile("C:\\Other\\cvnmon.exe"), "other");
  EXPECT_EQ(machine_.ReadFile("C:\\Other\\Help\\en\\help.txt"), "other help");
  EXPECT_EQ(outside_.Snapshot(), outsideBefore_);
}

TEST_F(NativeFilesTest, AFolderIsListedFromItsHandleWithoutFollowingItsLinks) {
  ASSERT_TRUE(SetFileAttributesA("C:\\Suite\\readme.txt", FILE_ATTRIBUTE_READONLY));
  const std::map<std::string, DWORD> expected = {
      {".", FILE_ATTRIBUTE_DIRECTORY},
      {"..", FILE_ATTRIBUTE_DIRECTORY},
      {"readme.txt", FILE_ATTRIBUTE_READONLY},
      {"Monitor", FILE_ATTRIBUTE_DIRECTORY},
      {"DirLink", kLinkToFolder},
      {"FileLink", kLinkToFile},
      {"OutLink", kLinkToFolder},
      {"*", ERROR_NO_MORE_FILES},
  };
  // A buffer for about two entries at a time, and one for all.
  EXPECT_EQ(List(suite_, 256), expected);
  LONGLONG restarted[32] = {};
  ASSERT_TRUE(GetFileInformationByHandleEx(suite_, FileIdBothDirectoryRestartInfo, restarted,
                                           sizeof restarted));
  const auto* first = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(restarted);
  EXPECT_EQ(first->FileNameLength, sizeof(WCHAR));  // "." again
  EXPECT_EQ(first->FileName[0], L'.');
  HANDLE again = OpenItself("C:\\Suite");
  EXPECT_EQ(List(again, 4096, FileFullDirectoryInfo), expected);
  CloseHandle(again);

  HANDLE root = OpenItself("C:\\");
  ASSERT_NE(root, INVALID_HANDLE_VALUE);
  const std::map<std::string, DWORD> rootEntries = List(root, 4096);
  EXPECT_EQ(rootEntries.count(".."), 0u);
  EXPECT_EQ(rootEntries.count("Suite"), 1u);
  CloseHandle(root);

  // Buffers too small, and handles that are no folder ready to be listed.
  HANDLE fresh = OpenItself("C:\\Suite");
  LONGLONG small[8] = {};
  EXPECT_FALSE(GetFileInformationByHandleEx(fresh, FileIdBothDirectoryInfo, small, 8));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
  EXPECT_FALSE(GetFileInformationByHandleEx(fresh, FileIdBothDirectoryInfo, small,
                                            offsetof(FILE_ID_BOTH_DIR_INFO, FileName)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  CloseHandle(fresh);
  HANDLE link = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(suite_, "DirLink", FILE_LIST_DIRECTORY, FILE_OPEN_REPARSE_POINT, &link),
            STATUS_SUCCESS);
  EXPECT_FALSE(GetFileInformationByHandleEx(link, FileIdBothDirectoryInfo, small, sizeof small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(link);
}

// The names of a folder's entries alone, a few per call or all at once: its links by their own
// names; past the last entry, no more files; the calls it does not take are refused.
TEST_F(NativeFilesTest, AFoldersNamesAreListedFromItsHandle) {
  const auto names = [](HANDLE folder, ULONG size, BOOLEAN single) {
    std::vector<std::string> listed;
    std::vector<LONGLONG> buffer(size / sizeof(LONGLONG) + 1);
    for (BOOLEAN restart = TRUE;; restart = FALSE) {
      IO_STATUS_BLOCK status{};
      const NTSTATUS result =
          NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &status, buffer.data(), size,
                               FileNamesInformation, single, nullptr, restart);
      EXPECT_EQ(status.Status, result);
      if (result != STATUS_SUCCESS) {
        listed.push_back(result == STATUS_NO_MORE_FILES ? "*" : "?");
        return listed;
      }
      const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
      for (;;) {
        const auto* info = reinterpret_cast<const FILE_NAMES_INFORMATION*>(at);
        std::string name;
        for (ULONG i = 0; i < info->FileNameLength / sizeof(WCHAR); ++i)
          name.push_back(static_cast<char>(info->FileName[i]));
        listed.push_back(name);
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
    }
  };
  const std::vector<std::string> expected = {".",       "..",      "DirLink",    "FileLink",
                                             "Monitor", "OutLink", "readme.txt", "*"};
  const auto sorted = [](std::vector<std::string> listed) {
    std::sort(listed.begin(), listed.end() - 1);
    return listed;
  };
  EXPECT_EQ(sorted(names(suite_, 4096, FALSE)), expected);
  EXPECT_EQ(sorted(names(suite_, 64, FALSE)), expected);
  EXPECT_EQ(sorted(names(suite_, 4096, TRUE)), expected);
  // Too small for the next name, then for the fixed part.
  EXPECT_EQ(names(suite_, offsetof(FILE_NAMES_INFORMATION, FileName), FALSE),
            std::vector<std::string>{"?"});
  LONGLONG buffer[64] = {};
  IO_STATUS_BLOCK status{};
  EXPECT_EQ(NtQueryDirectoryFile(suite_, nullptr, nullptr, nullptr, &status, buffer, 8,
                                 FileNamesInformation, FALSE, nullptr, TRUE),
            STATUS_INFO_LENGTH_MISMATCH);
  EXPECT_EQ(NtQueryDirectoryFile(suite_, nullptr, nullptr, nullptr, &status, buffer, sizeof buffer,
                                 static_cast<FILE_INFORMATION_CLASS>(1), FALSE, nullptr, TRUE),
            STATUS_INVALID_PARAMETER);
  HANDLE link = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(suite_, "DirLink", FILE_LIST_DIRECTORY, FILE_OPEN_REPARSE_POINT, &link),
            STATUS_SUCCESS);
  EXPECT_EQ(NtQueryDirectoryFile(link, nullptr, nullptr, nullptr, &status, buffer, sizeof buffer,
                                 FileNamesInformation, FALSE, nullptr, TRUE),
            STATUS_INVALID_PARAMETER);
  CloseHandle(link);
}

// Deleting by handle refuses what DeleteFileA and RemoveDirectoryA refuse, with their errors.
TEST_F(NativeFilesTest, DeletionByHandleRefusesWhatThePathCallsRefuse) {
  const struct {
    const char* name;
    DWORD attributes;
    FileUse use;
    bool folder;
    DWORD error;
  } cases[] = {
      {"free.dll", 0, FileUse::kFree, false, 0},
      {"hidden.dll", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FileUse::kFree, false, 0},
      {"readonly.dll", FILE_ATTRIBUTE_READONLY, FileUse::kFree, false, ERROR_ACCESS_DENIED},
      {"write.dll", 0, FileUse::kWriteDenied, false, ERROR_SHARING_VIOLATION},
      {"locked.dll", 0, FileUse::kLocked, false, ERROR_SHARING_VIOLATION},
      {"running.dll", 0, FileUse::kDeleteDenied, false, ERROR_ACCESS_DENIED},
      {"Empty", 0, FileUse::kFree, true, 0},
      {"Full", 0, FileUse::kFree, true, ERROR_DIR_NOT_EMPTY},
      {"ReadOnlyDir", FILE_ATTRIBUTE_READONLY, FileUse::kFree, true, ERROR_ACCESS_DENIED},
  };
  for (const char* place : {"C:\\ByPath\\", "C:\\ByHandle\\"}) {
    for (const auto& c : cases) {
      const std::string path = place + std::string(c.name);
      if (c.folder) {
        fs::create_directories(machine_.Host(path));
        if (std::string(c.name) == "Full") machine_.WriteFile(path + "\\inner.txt", "x");
      } else {
        machine_.WriteFile(path, "dll");
      }
      if (c.attributes) {
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
      }
      if (c.use != FileUse::kFree) winsim::SetFileInUse(path, c.use);
    }
  }
  HANDLE folder = OpenItself("C:\\ByHandle");
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  for (const auto& c : cases) {
    const std::string byPath = "C:\\ByPath\\" + std::string(c.name);
    const BOOL removed = c.folder ? RemoveDirectoryA(byPath.c_str()) : DeleteFileA(byPath.c_str());
    EXPECT_EQ(removed ? 0u : GetLastError(), c.error) << byPath;

    HANDLE entry = INVALID_HANDLE_VALUE;
    ASSERT_EQ(OpenAt(folder, c.name, DELETE, FILE_OPEN_REPARSE_POINT, &entry), STATUS_SUCCESS)
        << c.name;
    EXPECT_EQ(DeleteAndClose(entry), c.error) << c.name;
    const std::string byHandle = "C:\\ByHandle\\" + std::string(c.name);
    EXPECT_EQ(GetFileAttributesA(byHandle.c_str()) != INVALID_FILE_ATTRIBUTES, c.error != 0)
        << c.name;
  }
  // Without DELETE access nothing is marked.
  HANDLE reader = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(folder, "Full", FILE_LIST_DIRECTORY, FILE_OPEN_REPARSE_POINT, &reader),
            STATUS_SUCCESS);
  HANDLE inner = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(reader, "inner.txt", FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT, &inner),
            STATUS_SUCCESS);
  EXPECT_EQ(DeleteAndClose(inner), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(machine_.FileExists("C:\\ByHandle\\Full\\inner.txt"));
  CloseHandle(reader);
  CloseHandle(folder);
}

TEST_F(NativeFilesTest, ADeletedEntryLeavesNoRecordForItsSuccessor) {
  ASSERT_TRUE(SetFileAttributesA("C:\\Suite\\readme.txt", FILE_ATTRIBUTE_HIDDEN));
  HANDLE readme = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenAt(suite_, "readme.txt", DELETE, FILE_OPEN_REPARSE_POINT, &readme), STATUS_SUCCESS);
  EXPECT_EQ(DeleteAndClose(readme), 0u);
  machine_.WriteFile("C:\\Suite\\readme.txt", "new");
  EXPECT_EQ(GetFileAttributesA("C:\\Suite\\readme.txt"),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// A file with two names loses the one deleted; the other keeps it, and nothing writes into it.
TEST_F(NativeFilesTest, ANameOfAHardLinkedFileGoesAndTheOtherStays) {
  machine_.WriteFile("C:\\Other\\shared.dll", "shared");
  for (const char* name : {"byPath.dll", "byHandle.dll"}) {
    ASSERT_EQ(link(machine_.Host("C:\\Other\\shared.dll").c_str(),
                   (machine_.Host("C:\\Suite") + "/" + name).c_str()),
              0);
  }
  HANDLE writer =
      CreateFileA("C:\\Suite\\byPath.dll", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE entry = INVALID_HANDLE_VALUE;
  EXPECT_EQ(OpenAt(suite_, "byHandle.dll", GENERIC_WRITE, 0, &entry), STATUS_ACCESS_DENIED);

  EXPECT_TRUE(DeleteFileA("C:\\Suite\\byPath.dll"));
  ASSERT_EQ(OpenAt(suite_, "byHandle.dll", DELETE, FILE_OPEN_REPARSE_POINT, &entry),
            STATUS_SUCCESS);
  EXPECT_EQ(DeleteAndClose(entry), 0u);
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\byPath.dll"));
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\byHandle.dll"));
  EXPECT_EQ(machine_.ReadFile("C:\\Other\\shared.dll"), "shared");
}

}  // namespace

#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <wincrt.h>

#include "ChildProcess.h"
#include "FolderSwapper.h"
#include "HostFolder.h"
#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Reboot.h"

namespace {

namespace fs = std::filesystem;
using namespace winsim::testing;

std::string Backslashed(std::string text) {
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// A place a path may name: an existing file, an existing empty folder and a new name there.
struct Place {
  std::string kind;
  std::string file;
  std::string folder;
  std::string fresh;
  std::string directory;  // host directory to stand in while the path is used; empty: stay
};

// Host files the machine must not reach: outside it, and on Z: (the test program's folder).
// Links inside the machine lead to them.
class HostBoundaryTest : public MachineFixture {
 protected:
  void SetUp() override {
    const std::string drive = machine_.Root() + "/drive_c";
    fs::create_symlink(outside_.Path(), drive + "/out");
    LayLinksOut();
    fs::create_symlink(drive + "/WINDOWS", drive + "/inside");
    fs::create_symlink("/", machine_.Root() + "/drive_d");
    fs::create_directories(machine_.Root() + "/network/PC");
    fs::create_symlink(outside_.Path(), machine_.Root() + "/network/PC/share");
    machine_.WriteFile("C:\\source.txt", "machine bytes");
  }
  // Links in the machine's C: to files and a folder outside it, laid anew.
  void LayLinksOut() const {
    const std::string drive = machine_.Root() + "/drive_c";
    for (const char* name : {"/outfile.txt", "/outempty", "/dangling.txt"})
      fs::remove(drive + name);
    fs::create_symlink(outside_.Path() + "/victim.txt", drive + "/outfile.txt");
    fs::create_symlink(outside_.Path() + "/empty", drive + "/outempty");
    fs::create_symlink(outside_.Path() + "/new.txt", drive + "/dangling.txt");
  }

  std::vector<Place> RefusedPlaces() const {
    const std::string z = "Z:\\" + onZ_.Name() + "\\";
    const std::string d = "D:" + Backslashed(outside_.Path()) + "\\";
    return {
        {"Z:", z + "victim.txt", z + "empty", z + "new.txt", ""},
        {"a folder linked out", "C:\\out\\victim.txt", "C:\\out\\empty", "C:\\out\\new.txt", ""},
        {"links out", "C:\\outfile.txt", "C:\\outempty", "C:\\dangling.txt", ""},
        {"a drive linked to /", d + "victim.txt", d + "empty", d + "new.txt", ""},
        {"a share linked out", "\\\\PC\\share\\victim.txt", "\\\\PC\\share\\empty",
         "\\\\PC\\share\\new.txt", ""},
        {"relative paths on Z:", "victim.txt", "empty", "new.txt", onZ_.Path()},
        {"relative paths through a link", "out\\victim.txt", "out\\empty", "out\\new.txt",
         machine_.Root() + "/drive_c"},
    };
  }

  // Drive C:'s folder of that name, exchanged with a link to the folder outside again and again
  // until the swapper goes.
  std::unique_ptr<FolderSwapper> SwapWithOutside(const std::string& name) const {
    const std::string folder = machine_.Root() + "/drive_c/" + name;
    fs::create_directories(folder);
    fs::create_directory_symlink(outside_.Path(), folder + ".swap");
    return std::make_unique<FolderSwapper>(folder, folder + ".swap");
  }

  void ExpectHostUnchanged(const std::string& what) const {
    EXPECT_EQ(outside_.Snapshot(), outsideBefore_) << what;
    EXPECT_EQ(onZ_.Snapshot(), onZBefore_) << what;
  }

  HostFolder outside_{fs::temp_directory_path().string()};
  HostFolder onZ_{HostFolder::ProgramFolder()};
  const std::map<std::string, std::string> outsideBefore_ = outside_.Snapshot();
  const std::map<std::string, std::string> onZBefore_ = onZ_.Snapshot();
};

// The error of a call that succeeded or failed; 0 for success.
DWORD ErrorOf(bool ok) {
  return ok ? 0 : GetLastError();
}

DWORD OpenAndClose(const std::string& path, DWORD access, DWORD disposition) {
  HANDLE file = CreateFileA(path.c_str(), access, 0, nullptr, disposition, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return 0;
}

DWORD OpenWithRuntime(const std::string& path, const char* mode) {
  FILE* file = fopen(path.c_str(), mode);
  if (!file) return errno == EACCES ? GetLastError() : static_cast<DWORD>(-1);
  fputs("written", file);
  fclose(file);
  return 0;
}

// Every call that changes a file, with the error it met (0 when it went through).
struct ChangingCall {
  const char* call;
  std::function<DWORD(const Place&)> run;
};

std::vector<ChangingCall> ChangingCalls() {
  return {
      {"CreateFileA for writing",
       [](const Place& p) { return OpenAndClose(p.file, GENERIC_WRITE, OPEN_EXISTING); }},
      {"CreateFileA emptying",
       [](const Place& p) { return OpenAndClose(p.file, GENERIC_WRITE, TRUNCATE_EXISTING); }},
      {"CreateFileA creating",
       [](const Place& p) { return OpenAndClose(p.fresh, GENERIC_READ, OPEN_ALWAYS); }},
      {"CopyFileA over a file",
       [](const Place& p) { return ErrorOf(CopyFileA("C:\\source.txt", p.file.c_str(), FALSE)); }},
      {"CopyFileA to a new name",
       [](const Place& p) { return ErrorOf(CopyFileA("C:\\source.txt", p.fresh.c_str(), TRUE)); }},
      {"MoveFileA away",
       [](const Place& p) { return ErrorOf(MoveFileA(p.file.c_str(), "C:\\moved.txt")); }},
      {"MoveFileA in",
       [](const Place& p) { return ErrorOf(MoveFileA("C:\\source.txt", p.fresh.c_str())); }},
      {"MoveFileExA replacing",
       [](const Place& p) {
         return ErrorOf(MoveFileExA("C:\\source.txt", p.file.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
       }},
      {"MoveFileExA at the next start",
       [](const Place& p) {
         return ErrorOf(MoveFileExA(p.file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
       }},
      {"DeleteFileA", [](const Place& p) { return ErrorOf(DeleteFileA(p.file.c_str())); }},
      {"CreateDirectoryA",
       [](const Place& p) { return ErrorOf(CreateDirectoryA(p.fresh.c_str(), nullptr)); }},
      {"RemoveDirectoryA",
       [](const Place& p) { return ErrorOf(RemoveDirectoryA(p.folder.c_str())); }},
      {"SetFileAttributesA",
       [](const Place& p) {
         return ErrorOf(SetFileAttributesA(p.file.c_str(), FILE_ATTRIBUTE_READONLY));
       }},
      {"SetFileTime",
       [](const Place& p) {
         HANDLE file = CreateFileA(p.file.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
         if (file == INVALID_HANDLE_VALUE) return GetLastError();
         const FILETIME time{0x12345678, 0x01C00000};
         const DWORD error = ErrorOf(SetFileTime(file, nullptr, &time, &time));
         CloseHandle(file);
         return error;
       }},
      {"GetTempFileNameA",
       [](const Place& p) {
         char name[MAX_PATH];
         return ErrorOf(GetTempFileNameA(p.folder.c_str(), "tmp", 0, name) != 0);
       }},
      {"fopen for writing", [](const Place& p) { return OpenWithRuntime(p.file, "w"); }},
      {"fopen for appending", [](const Place& p) { return OpenWithRuntime(p.fresh, "a"); }},
      {"fopen for updating", [](const Place& p) { return OpenWithRuntime(p.file, "r+"); }},
  };
}

TEST_F(HostBoundaryTest, NoChangingCallReachesAHostFile) {
  for (const Place& place : RefusedPlaces()) {
    for (const ChangingCall& call : ChangingCalls()) {
      const std::string what = std::string(call.call) + " on " + place.kind;
      if (!place.directory.empty()) {
        ASSERT_EQ(chdir(place.directory.c_str()), 0);
      }
      EXPECT_EQ(call.run(place), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << what;
      ASSERT_EQ(chdir((machine_.Root() + "/drive_c").c_str()), 0);
      ExpectHostUnchanged(what);
    }
  }
  EXPECT_EQ(machine_.ReadFile("C:\\source.txt"), "machine bytes");
  EXPECT_TRUE(winsim::JournalEntries("DiskFull").empty());
}

// A file that has another name outside the machine (a hard link) is the host's: it is read,
// never changed. Its name in the machine may go: that leaves the host's name as it was.
TEST_F(HostBoundaryTest, AHardLinkToAHostFileIsReadButNeverChanged) {
  ASSERT_EQ(link((outside_.Path() + "/victim.txt").c_str(),
                 (machine_.Root() + "/drive_c/hard.txt").c_str()),
            0);
  const Place hardLink{"a hard link", "C:\\hard.txt", "C:\\outempty", "C:\\dangling.txt", ""};
  for (const ChangingCall& call : ChangingCalls()) {
    if (std::string(call.call) == "DeleteFileA") continue;
    const std::string what = std::string(call.call) + " on " + hardLink.kind;
    EXPECT_EQ(call.run(hardLink), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << what;
    ExpectHostUnchanged(what);
  }
  EXPECT_EQ(GetFileAttributesA("C:\\hard.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  FILE* in = fopen("C:\\hard.txt", "rb");
  ASSERT_NE(in, nullptr);
  char bytes[32] = {};
  EXPECT_EQ(fread(bytes, 1, sizeof bytes, in), 10u);
  fclose(in);
  EXPECT_STREQ(bytes, "host bytes");
  // A file of the machine with one name is written as ever.
  EXPECT_EQ(OpenWithRuntime("C:\\source.txt", "a"), 0u);

  EXPECT_TRUE(DeleteFileA("C:\\hard.txt"));
  EXPECT_EQ(GetFileAttributesA("C:\\hard.txt"), INVALID_FILE_ATTRIBUTES);
  ExpectHostUnchanged("DeleteFileA on a hard link");
}

// Nothing but files and folders is opened: a pipe or a socket answers ERROR_ACCESS_DENIED at
// once, for reading too, where opening it would wait for a writer for ever.
TEST_F(HostBoundaryTest, APipeOrSocketIsRefusedAtOnce) {
  const std::string drive = machine_.Root() + "/drive_c";
  ASSERT_EQ(mkfifo((drive + "/pipe").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = drive + "/sock";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink(drive + "/pipe", drive + "/pipelink");
  // A hang here is a failure, not a test that never ends.
  alarm(30);
  for (const char* path : {"C:\\pipe", "C:\\PIPE", "C:\\sock", "C:\\pipelink"}) {
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << path;
    EXPECT_EQ(OpenAndClose(path, GENERIC_READ, OPEN_EXISTING),
              static_cast<DWORD>(ERROR_ACCESS_DENIED))
        << path;
    EXPECT_EQ(OpenAndClose(path, GENERIC_WRITE, OPEN_ALWAYS),
              static_cast<DWORD>(ERROR_ACCESS_DENIED))
        << path;
    for (const char* mode : {"r", "rb", "w", "a"})
      EXPECT_EQ(OpenWithRuntime(path, mode), static_cast<DWORD>(ERROR_ACCESS_DENIED))
          << path << " " << mode;
    EXPECT_EQ(ErrorOf(CopyFileA(path, "C:\\copy.txt", FALSE)),
              static_cast<DWORD>(ERROR_ACCESS_DENIED))
        << path;
    EXPECT_EQ(ErrorOf(DeleteFileA(path)), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << path;
  }
  alarm(0);
  close(sock);
  struct stat st {};
  EXPECT_EQ(lstat((drive + "/pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(fs::exists(drive + "/copy.txt"));
}

// A folder exchanged with a link out of the machine, again and again, while a program writes,
// copies, moves, makes and deletes names in it by their paths (as the debug log appends, a line
// at a time, and the uninstall log is replaced): whatever a call meets, it changes the machine's
// folder or nothing, never the folder outside.
TEST_F(HostBoundaryTest, NamesChangedInAFolderSwappedForALinkOutStayInTheMachine) {
  std::unique_ptr<FolderSwapper> swapper = SwapWithOutside("logs");
  int written = 0;
  for (int i = 0; i < 3000; ++i) {
    for (const char* mode : {"a", "w"}) {
      FILE* file = fopen("C:\\logs\\run.log", mode);
      if (!file) continue;
      fputs("a line\n", file);
      fclose(file);
      ++written;
    }
    // Made when missing: the making alone would change the folder outside.
    HANDLE file =
        CreateFileA("C:\\logs\\made.log", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    ++written;
    CloseHandle(file);
    DeleteFileA("C:\\logs\\made.log");
    // The other calls that make or change a name there.
    CopyFileA("C:\\source.txt", "C:\\logs\\copy.txt", FALSE);
    MoveFileExA("C:\\logs\\copy.txt", "C:\\logs\\moved.txt", MOVEFILE_REPLACE_EXISTING);
    MoveFileA("C:\\logs\\moved.txt", "C:\\moved.txt");
    MoveFileA("C:\\moved.txt", "C:\\logs\\back.txt");
    DeleteFileA("C:\\logs\\back.txt");
    CreateDirectoryA("C:\\logs\\dir", nullptr);
    RemoveDirectoryA("C:\\logs\\dir");
  }
  const long swaps = swapper->Swaps();
  swapper.reset();  // the folder back in its place or the link's, no longer moving
  EXPECT_GT(swaps, 0);
  EXPECT_GT(written, 0);
  ExpectHostUnchanged("changing names while their folder is swapped");
}

// The same exchange while a program reads names in the folder by their paths: what it is told
// is the machine's folder or nothing. There "victim.txt" is a folder and "empty" is missing;
// outside, "victim.txt" is a file of host bytes and "empty" a folder.
TEST_F(HostBoundaryTest, NamesReadInAFolderSwappedForALinkOutAreTheMachines) {
  fs::create_directories(machine_.Root() + "/drive_c/reads/victim.txt");
  fs::create_directories(machine_.Root() + "/drive_c/reads/inner");
  // The folder outside last written in 2001, as no folder of the machine was.
  const time_t outsideWritten = 978307200;
  const timespec outsideTimes[2] = {{outsideWritten, 0}, {outsideWritten, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, outside_.Path().c_str(), outsideTimes, 0), 0);
  const uint64_t outsideFiletime = (uint64_t{outsideWritten} + 11644473600u) * 10000000u;
  std::unique_ptr<FolderSwapper> swapper = SwapWithOutside("reads");
  std::map<std::string, int> leaks;
  int machines = 0;  // answers that were the machine's folder
  for (int i = 0; i < 3000; ++i) {
    const DWORD victim = GetFileAttributesA("C:\\reads\\victim.txt");
    if (victim != INVALID_FILE_ATTRIBUTES && !(victim & FILE_ATTRIBUTE_DIRECTORY))
      ++leaks["attributes of the file outside"];
    if (victim == FILE_ATTRIBUTE_DIRECTORY) ++machines;
    if (GetFileAttributesA("C:\\reads\\empty") != INVALID_FILE_ATTRIBUTES)
      ++leaks["attributes of the folder outside"];
    if (FILE* in = fopen("C:\\reads\\victim.txt", "rb")) {
      ++leaks["the file outside opened"];
      fclose(in);
    }
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA("C:\\reads\\*", &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (std::string(found.cFileName) == "empty") ++leaks["the folder outside listed"];
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // A folder's parent, listed as "..", is the folder the listed one lies in.
    const HANDLE inner = FindFirstFileA("C:\\reads\\inner\\*", &found);
    if (inner == INVALID_HANDLE_VALUE) continue;
    do {
      const uint64_t written = uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32 |
                               found.ftLastWriteTime.dwLowDateTime;
      if (std::string(found.cFileName) == ".." && written == outsideFiletime)
        ++leaks["the times of the folder outside"];
    } while (FindNextFileA(inner, &found));
    FindClose(inner);
  }
  const long swaps = swapper->Swaps();
  swapper.reset();  // the folder back in its place or the link's, no longer moving
  EXPECT_GT(swaps, 0);
  EXPECT_GT(machines, 0);
  EXPECT_EQ(leaks, (std::map<std::string, int>{}));
}

TEST_F(HostBoundaryTest, ARestartRunsNothingThatReachesTheHost) {
  for (const char* windows : {"XP", "98"}) {
    SetWindows(machine_, windows);
    // A restart deletes a link that leads out as the link itself: each restart meets them anew.
    LayLinksOut();
    std::string pending;
    std::string deletions;
    std::string wininit = "[rename]\r\n";
    for (const Place& place : RefusedPlaces()) {
      if (!place.directory.empty()) continue;
      // Replacements, then deletions and a folder's removal, as a program or a hostile registry
      // could have left them. A link that leads out goes as the link itself, so the
      // replacements come first, while they still meet it.
      pending += "\\??\\C:\\source.txt" + std::string(1, '\0') + "!\\??\\" + place.file + '\0';
      deletions += "\\??\\" + place.file + '\0' + '\0' + "\\??\\" + place.folder + '\0' + '\0';
      wininit += place.file + "=C:\\source.txt\r\n" + "NUL=" + place.file + "\r\n";
    }
    pending += deletions;
    WriteRegistryValue(HKEY_LOCAL_MACHINE, kSessionManager, "PendingFileRenameOperations",
                       REG_MULTI_SZ, pending + '\0');
    machine_.WriteFile("C:\\WINDOWS\\wininit.ini", wininit);
    winsim::RebootMachine();
    ExpectHostUnchanged(windows);
    EXPECT_EQ(machine_.ReadFile("C:\\source.txt"), "machine bytes") << windows;
  }
  EXPECT_EQ(winsim::JournalEntries("Reboot").size(), 2u);
  // A deletion whose way passes a link is refused, one entry each.
  std::vector<std::string> refused;
  for (const auto& entry : winsim::JournalEntries("PendingFileRenameOperations"))
    refused.push_back(entry.value("path", "") + ": " + entry.value("refused", ""));
  EXPECT_EQ(refused, (std::vector<std::string>{"C:\\out\\victim.txt: a link on the way",
                                               "C:\\out\\empty: a link on the way"}));
}

TEST_F(HostBoundaryTest, ReadsSeeZButNoLinkOutOfTheMachine) {
  const std::string z = "Z:\\" + onZ_.Name() + "\\";
  // Z: is the program's own folder, to be read.
  EXPECT_EQ(GetFileAttributesA((z + "victim.txt").c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  FILE* in = fopen((z + "victim.txt").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  char bytes[32] = {};
  EXPECT_EQ(fread(bytes, 1, sizeof bytes, in), 10u);
  fclose(in);
  EXPECT_STREQ(bytes, "host bytes");
  ASSERT_TRUE(CopyFileA((z + "victim.txt").c_str(), "C:\\copied.txt", TRUE));
  EXPECT_EQ(machine_.ReadFile("C:\\copied.txt"), "host bytes");
  // Nothing above it: ".." stops at the root of Z:.
  EXPECT_EQ(GetFileAttributesA("Z:\\..\\..\\..\\etc\\hostname"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // A link out of the machine is refused, for reading too, and is no entry of its folder.
  for (const char* path :
       {"C:\\out\\victim.txt", "C:\\outfile.txt", "C:\\out", "C:\\dangling.txt"}) {
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << path;
    EXPECT_EQ(fopen(path, "r"), nullptr) << path;
    EXPECT_EQ(errno, EACCES) << path;
  }
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA("C:\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do names.push_back(data.cFileName);
  while (FindNextFileA(search, &data));
  FindClose(search);
  EXPECT_EQ(names, (std::vector<std::string>{"copied.txt", "inside", "source.txt", "WINDOWS"}));

  // A link that stays inside the machine is followed, for writing too.
  FILE* out = fopen("C:\\inside\\through.txt", "w");
  ASSERT_NE(out, nullptr);
  fclose(out);
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\through.txt"));
  ExpectHostUnchanged("reads");
}

TEST_F(HostBoundaryTest, RelativePathsFromOutsideTheMachineLandOnDriveC) {
  ASSERT_EQ(chdir(outside_.Path().c_str()), 0);
  char current[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof current, current), 3u);
  EXPECT_STREQ(current, "C:\\");
  // The host folder holds the names; C:\ does not (yet).
  const Place relative{"relative paths from outside", "victim.txt", "empty", "new.txt", ""};
  for (const ChangingCall& call : ChangingCalls()) {
    call.run(relative);
    ExpectHostUnchanged(call.call);
  }
  EXPECT_EQ(OpenWithRuntime("log.txt", "a"), 0u);
  char name[MAX_PATH];
  EXPECT_NE(GetTempFileNameA(".", "tmp", 0, name), 0u);
  ASSERT_EQ(chdir((machine_.Root() + "/drive_c").c_str()), 0);
  ExpectHostUnchanged("relative paths");
  EXPECT_EQ(machine_.ReadFile("C:\\log.txt"), "written");
  EXPECT_TRUE(machine_.FileExists(name));
  EXPECT_TRUE(machine_.FileExists("C:\\new.txt"));

  // The program's folder, Z:, may be the current directory: to be read only.
  ASSERT_EQ(chdir(onZ_.Path().c_str()), 0);
  EXPECT_EQ(GetCurrentDirectoryA(sizeof current, current), 3 + onZ_.Name().size());
  EXPECT_EQ(std::string(current), "Z:\\" + onZ_.Name());
  EXPECT_NE(GetFileAttributesA("victim.txt"), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(chdir((machine_.Root() + "/drive_c").c_str()), 0);
}

TEST_F(HostBoundaryTest, TheMachinesOwnFilesAreReachedByNoWindowsPath) {
  const std::string& root = machine_.Root();
  winsim::JournalAppend({{"call", "Test"}});
  fs::create_symlink(root, root + "/drive_c/own");
  fs::create_symlink(root + "/kernel", root + "/drive_c/ownkernel");
  fs::create_symlink(root + "/journal.jsonl", root + "/drive_c/ownjournal");
  fs::create_directories(root + "/network/PC/state");
  fs::create_directories(root + "/network/PC/kernel");
  fs::create_symlink("/", root + "/network/EVIL");
  fs::create_symlink(root + "/drive_c", root + "/network/ALIAS");
  const auto ownFiles = [&] {
    std::string text;
    for (const char* file : {"/machine.db", "/journal.jsonl"}) {
      std::ifstream in(root + file, std::ios::binary);
      text += std::string(std::istreambuf_iterator<char>(in), {}) + "|";
    }
    return text;
  };
  const std::string before = ownFiles();
  const struct {
    const char* path;
    DWORD error;
  } cases[] = {
      {"C:\\own\\machine.db", ERROR_ACCESS_DENIED},
      {"C:\\own\\drive_c\\source.txt", ERROR_ACCESS_DENIED},
      {"C:\\ownkernel\\objects", ERROR_ACCESS_DENIED},
      {"C:\\ownjournal", ERROR_ACCESS_DENIED},
      {"\\\\PC\\state\\registry.json", ERROR_BAD_NET_NAME},
      {"\\\\PC\\Kernel\\objects", ERROR_BAD_NET_NAME},
      {"\\\\PC\\machine.json", ERROR_BAD_NET_NAME},
      {"\\\\PC", ERROR_BAD_NET_NAME},
      {"\\\\EVIL\\etc\\hostname", ERROR_BAD_NETPATH},
      {"\\\\ALIAS\\WINDOWS\\x.txt", ERROR_BAD_NETPATH},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFileAttributesA(c.path), INVALID_FILE_ATTRIBUTES) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    EXPECT_EQ(OpenWithRuntime(c.path, "w"), c.error == ERROR_ACCESS_DENIED ? c.error : -1u)
        << c.path;
    EXPECT_FALSE(DeleteFileA(c.path)) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  HKEY remote = nullptr;
  EXPECT_EQ(RegConnectRegistryA("\\\\EVIL", HKEY_LOCAL_MACHINE, &remote), ERROR_BAD_NETPATH);
  // ".." never climbs out of a drive or share.
  EXPECT_EQ(OpenWithRuntime("C:\\..\\machine.db", "w"), 0u);
  EXPECT_EQ(machine_.ReadFile("C:\\machine.db"), "written");
  char full[MAX_PATH];
  ASSERT_NE(GetFullPathNameA("\\\\PC\\share\\..\\..\\state\\x", sizeof full, full, nullptr), 0u);
  EXPECT_STREQ(full, "\\\\PC\\share\\state\\x");
  EXPECT_EQ(ownFiles(), before);
}

TEST_F(HostBoundaryTest, AMachineInTheProgramsFolderShowsNoneOfItsOwnFilesThroughZ) {
  const std::string root = onZ_.Path() + "/machine";
  std::string error;
  ASSERT_TRUE(winsim::CreateMachine(root, {{"windows", "XP"}}, &error)) << error;
  fs::create_directories(root + "/drive_c");
  const auto database = [&] {
    std::ifstream in(root + "/machine.db", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = database();
  setenv("WINSIM_ROOT", root.c_str(), 1);
  winsim::Machine::Reset();
  const std::string z = "Z:\\" + onZ_.Name() + "\\machine\\";
  // The fault this guards: a log aimed at the machine's own state file.
  for (const std::string& own : {z + "machine.db", z + "machine.db-wal", z + "journal.jsonl"}) {
    EXPECT_EQ(OpenWithRuntime(own, "a"), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << own;
    EXPECT_EQ(GetFileAttributesA(own.c_str()), INVALID_FILE_ATTRIBUTES) << own;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << own;
  }
  // Nothing below the machine's folder is shown on Z:, its drives neither.
  EXPECT_EQ(GetFileAttributesA((z + "drive_c").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Its own drive C: is as any machine's.
  EXPECT_EQ(OpenWithRuntime("C:\\x.txt", "w"), 0u);
  EXPECT_TRUE(fs::exists(root + "/drive_c/x.txt"));
  EXPECT_EQ(database(), before);
  setenv("WINSIM_ROOT", machine_.Root().c_str(), 1);
  winsim::Machine::Reset();
}

TEST_F(HostBoundaryTest, AProgramOnTheMachineHasNoDriveZAndStartsInItsOwnFolder) {
  const std::string program = machine_.Host("C:\\Tests\\child");
  fs::create_directories(fs::path(program).parent_path());
  fs::copy_file(WINSIM_CHILD, program);
  chmod(program.c_str(), 0755);
  // Started by the host in a folder outside the machine.
  ASSERT_EQ(chdir(outside_.Path().c_str()), 0);
  const int exitCode = winsim::testing::RunProgram({program, "probe"});
  ASSERT_EQ(chdir((machine_.Root() + "/drive_c").c_str()), 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(machine_.ReadFile("C:\\Tests\\child-out.txt"),
            "probe\ncurrent=C:\\Tests\nz=" + std::to_string(ERROR_PATH_NOT_FOUND) +
                "\nroot=" + machine_.Root() + "\n");
  ExpectHostUnchanged("a program on the machine");
}

}  // namespace

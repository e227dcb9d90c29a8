#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "HostFolder.h"
#include "WaitUntil.h"
#include "MachineFixture.h"
#include "winsim/Paths.h"

namespace {

using winsim::testing::MachineFixture;

class PathsTest : public MachineFixture {};

TEST_F(PathsTest, FullPathsFollowWindowsRules) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
  const struct {
    const char* input;
    const char* full;
  } cases[] = {
      {"c:/Program Files/x", "C:\\Program Files\\x"},
      {"C:\\a\\.\\b\\..\\c\\", "C:\\a\\c"},
      {"C:\\..\\..\\a", "C:\\a"},
      {"file.txt", "C:\\WINDOWS\\file.txt"},
      {"..\\x", "C:\\x"},
      {"\\Temp\\y", "C:\\Temp\\y"},
      {"C:rel", "C:\\WINDOWS\\rel"},
      {"D:rel", "D:\\rel"},
      {"c:", "C:\\WINDOWS"},
      {"\\\\SERVER\\share\\dir\\..\\f", "\\\\SERVER\\share\\f"},
      // Full already, or nearly: only what Windows trims or folds changes.
      {"C:\\Program Files\\x", "C:\\Program Files\\x"},
      {"C:\\", "C:\\"},
      {"c:\\a", "C:\\a"},
      {"C:\\a\\", "C:\\a"},
      {"C:\\a\\\\b", "C:\\a\\b"},
      {"C:\\a.\\b", "C:\\a\\b"},
      {"C:\\a\\b. .", "C:\\a\\b"},
      {"C:\\a\\b/c", "C:\\a\\b\\c"},
      {"C:\\a\\..", "C:\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(winsim::FullWindowsPath(c.input), c.full) << c.input;
}

TEST_F(PathsTest, ComponentsResolveWithoutRegardToCase) {
  machine_.WriteFile("C:\\Program Files\\Acme\\Read Me.TXT", "x");
  const std::string expected = machine_.Root() + "/drive_c/Program Files/Acme/Read Me.TXT";
  EXPECT_EQ(winsim::HostPath("c:\\PROGRAM FILES\\acme\\read me.txt"), expected);
  EXPECT_EQ(winsim::HostPath("C:/program files/ACME/READ ME.txt"), expected);
  // Missing components keep their spelling, so they can be created.
  EXPECT_EQ(winsim::HostPath("C:\\program files\\New\\File"),
            machine_.Root() + "/drive_c/Program Files/New/File");
}

TEST_F(PathsTest, TheProgramsFolderIsDriveZAndNothingElseOfTheHostHasAWindowsPath) {
  const std::string program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(winsim::WindowsPath(program + "/data"), "Z:\\data");
  EXPECT_EQ(winsim::WindowsPath(program), "Z:\\");
  EXPECT_EQ(winsim::HostPath("z:\\data"), program + "/data");
  EXPECT_EQ(winsim::WindowsPath("/usr/lib"), "");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root() + "/state"), "");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root()), "");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root() + "/drive_c/WINDOWS"), "C:\\WINDOWS");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root() + "/drive_c"), "C:\\");
}

TEST_F(PathsTest, AHostPathIsJudgedAsNormalized) {
  const struct {
    const char* below;
    const char* windows;
  } cases[] = {
      {"/drive_c/WINDOWS/./system32/../Fonts", "C:\\WINDOWS\\Fonts"},
      {"//drive_c//WINDOWS/", "C:\\WINDOWS"},
      {"/drive_c/WINDOWS/..", "C:\\"},
      {"/drive_c/../state", ""},
      {"/drive_c/..data/.x", "C:\\..data\\.x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(winsim::WindowsPath(machine_.Root() + c.below), c.windows) << c.below;
}

TEST_F(PathsTest, MissingDrivesAndComputersFail) {
  unsigned error = 0;
  EXPECT_EQ(winsim::HostPath("Q:\\x", &error), "");
  EXPECT_EQ(error, static_cast<unsigned>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(winsim::HostPath("\\\\NOBODY\\c$\\x", &error), "");
  EXPECT_EQ(error, static_cast<unsigned>(ERROR_BAD_NETPATH));

  std::filesystem::create_directories(machine_.Root() + "/network/PRINTSRV/C$");
  EXPECT_EQ(winsim::HostPath("\\\\printsrv\\c$\\Temp"),
            machine_.Root() + "/network/PRINTSRV/C$/Temp");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root() + "/network/PRINTSRV/C$/Temp"),
            "\\\\PRINTSRV\\C$\\Temp");
}

TEST_F(PathsTest, CurrentDirectoryFollowsSetCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\windows\\SYSTEM32"));
  char buffer[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\system32");
  EXPECT_EQ(length, strlen(buffer));
  // A short buffer gets the size needed, with the terminating NUL.
  EXPECT_EQ(GetCurrentDirectoryA(4, buffer), length + 1);

  EXPECT_FALSE(SetCurrentDirectoryA("C:\\WINDOWS\\missing"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\does\\not\\exist"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Waits until the file system's clock has moved past the folders' last changes (a whole second
// where it keeps no fractions): from then on a listing read is kept, and the next change of
// the folder must show. False when the clock has not got there by the deadline.
bool WaitUntilSettled(const std::vector<std::string>& folders) {
  return winsim::testing::WaitUntil([&] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    bool settled = true;
    for (const std::string& folder : folders) {
      struct stat st {};
      if (stat(folder.c_str(), &st) != 0) continue;
      for (const timespec& time : {st.st_mtim, st.st_ctim}) {
        const time_t seconds = time.tv_sec + (time.tv_nsec == 0 ? 1 : 0);
        settled = settled &&
                  (now.tv_sec > seconds || (now.tv_sec == seconds && now.tv_nsec > time.tv_nsec));
      }
    }
    return settled;
  });
}

TEST_F(PathsTest, LookupsWithoutRegardToCaseSeeEveryChangeOfAFolder) {
  namespace fs = std::filesystem;
  machine_.WriteFile("C:\\Data\\Sub\\a.txt", "a");
  const winsim::testing::HostFolder outside(fs::temp_directory_path().string());
  const std::string data = machine_.Root() + "/drive_c/Data";
  struct Lookup {
    const char* path;  // spelled otherwise than on disk: found through the folder's listing
    DWORD error;       // 0: found
  };
  const struct {
    const char* change;
    std::function<void()> make;
    std::vector<Lookup> lookups;
  } steps[] = {
      {"none", [] {}, {{"C:\\DATA\\SUB\\A.TXT", 0}, {"C:\\data\\NEW.TXT", ERROR_FILE_NOT_FOUND}}},
      {"the host creates a file",
       [&] { std::ofstream(data + "/New.txt") << "n"; },
       {{"C:\\data\\NEW.TXT", 0}}},
      {"the host deletes it",
       [&] { fs::remove(data + "/New.txt"); },
       {{"C:\\data\\NEW.TXT", ERROR_FILE_NOT_FOUND}}},
      {"the host renames a file",
       [&] { fs::rename(data + "/Sub/a.txt", data + "/Sub/b.txt"); },
       {{"c:\\data\\sub\\A.TXT", ERROR_FILE_NOT_FOUND}, {"c:\\data\\sub\\B.TXT", 0}}},
      {"the platform creates a file",
       [] {
         CloseHandle(
             CreateFileA("C:\\Data\\Made.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
       },
       {{"C:\\DATA\\made.TXT", 0}}},
      {"the platform renames it",
       [] { MoveFileA("C:\\Data\\Made.txt", "C:\\Data\\Moved.txt"); },
       {{"C:\\DATA\\made.TXT", ERROR_FILE_NOT_FOUND}, {"C:\\DATA\\moved.TXT", 0}}},
      {"the platform deletes it",
       [] { DeleteFileA("C:\\Data\\Moved.txt"); },
       {{"C:\\DATA\\moved.TXT", ERROR_FILE_NOT_FOUND}}},
      {"the host puts another folder in the place of one",
       [&] {
         fs::rename(data + "/Sub", data + "/Old");
         fs::create_directories(data + "/SUB");
         std::ofstream(data + "/SUB/c.txt") << "c";
       },
       {{"c:\\data\\sub\\B.TXT", ERROR_FILE_NOT_FOUND}, {"c:\\data\\sub\\C.TXT", 0}}},
      {"the platform renames a folder",
       [] { MoveFileA("C:\\Data\\Old", "C:\\Data\\Older"); },
       {{"c:\\data\\old\\B.TXT", ERROR_PATH_NOT_FOUND}, {"c:\\data\\OLDER\\B.TXT", 0}}},
      {"the host links a folder out of the machine",
       [&] {
         fs::rename(data + "/SUB", data + "/Gone");
         fs::create_directory_symlink(outside.Path(), data + "/SUB");
       },
       {{"c:\\data\\sub\\VICTIM.TXT", ERROR_ACCESS_DENIED}}},
      {"the platform creates a folder",
       [] { CreateDirectoryA("C:\\Data\\New Folder", nullptr); },
       {{"C:\\DATA\\NEW FOLDER", 0}}},
      {"the platform removes it",
       [] { RemoveDirectoryA("C:\\Data\\New Folder"); },
       {{"C:\\DATA\\NEW FOLDER", ERROR_FILE_NOT_FOUND}}},
  };
  for (const auto& step : steps) {
    step.make();
    ASSERT_TRUE(WaitUntilSettled({data, data + "/Sub", data + "/SUB"}))
        << "the file system's clock did not move on";
    for (const Lookup& lookup : step.lookups) {
      SetLastError(0);
      const bool found = GetFileAttributesA(lookup.path) != INVALID_FILE_ATTRIBUTES;
      EXPECT_EQ(found ? 0 : GetLastError(), lookup.error) << step.change << ": " << lookup.path;
    }
  }
}

// A folder found for one path is looked at again for the next path of the same folder: the
// host replacing it, linking it elsewhere or out of the machine, or removing it is seen at once.
TEST_F(PathsTest, EachPathOfAFolderSeesWhatTookItsPlace) {
  namespace fs = std::filesystem;
  machine_.WriteFile("C:\\Data\\Sub\\a.txt", "a");
  machine_.WriteFile("C:\\Elsewhere\\b.txt", "b");
  const winsim::testing::HostFolder outside(fs::temp_directory_path().string());
  std::ofstream(outside.Path() + "/b.txt") << "host";
  const std::string data = machine_.Root() + "/drive_c/Data";
  const std::string drive = machine_.Root() + "/drive_c";
  const DWORD linkedFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  struct Lookup {
    const char* path;
    DWORD attributes;  // INVALID_FILE_ATTRIBUTES: not found, with error
    DWORD error;
  };
  const struct {
    const char* change;
    std::function<void()> make;
    std::vector<Lookup> lookups;
  } steps[] = {
      {"none",
       [] {},
       {{"C:\\Data\\Sub\\a.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
        {"C:\\Data\\Sub\\b.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND}}},
      {"another folder in its place",
       [&] {
         fs::rename(data + "/Sub", data + "/Old");
         fs::create_directory(data + "/Sub");
         std::ofstream(data + "/Sub/b.txt") << "b";
       },
       {{"C:\\Data\\Sub\\a.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"C:\\Data\\Sub\\b.txt", FILE_ATTRIBUTE_ARCHIVE, 0}}},
      {"a link to another folder of the machine",
       [&] {
         fs::remove_all(data + "/Sub");
         fs::create_directory_symlink(drive + "/Elsewhere", data + "/Sub");
       },
       {{"C:\\Data\\Sub", linkedFolder, 0},
        {"C:\\Data\\Sub\\b.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
        {"C:\\Data\\Sub\\a.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND}}},
      {"a link out of the machine",
       [&] {
         fs::remove(data + "/Sub");
         fs::create_directory_symlink(outside.Path(), data + "/Sub");
       },
       {{"C:\\Data\\Sub\\b.txt", INVALID_FILE_ATTRIBUTES, ERROR_ACCESS_DENIED}}},
      {"nothing in its place",
       [&] { fs::remove(data + "/Sub"); },
       {{"C:\\Data\\Sub\\b.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND}}},
  };
  for (const auto& step : steps) {
    step.make();
    for (const Lookup& lookup : step.lookups) {
      SetLastError(0);
      const DWORD attributes = GetFileAttributesA(lookup.path);
      EXPECT_EQ(attributes, lookup.attributes) << step.change << ": " << lookup.path;
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(GetLastError(), lookup.error) << step.change << ": " << lookup.path;
      }
    }
  }
}

// Where the host holds a name in two spellings, a path finds the one spelled as it is written,
// also when this process has just changed the folder and the name is new since it last looked.
TEST_F(PathsTest, ANameSpelledTwiceOnTheHostIsFoundAsWritten) {
  const std::string dir = machine_.Root() + "/drive_c/Dir";
  machine_.WriteFile("C:\\Dir\\keep.txt", "k");
  auto ownChange = [] {
    ASSERT_TRUE(CloseHandle(
        CreateFileA("C:\\Dir\\own.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)));
    ASSERT_TRUE(DeleteFileA("C:\\Dir\\own.txt"));
  };
  for (int round = 0; round < 6; ++round) {
    const std::string number = std::to_string(round);
    const std::string spellings[] = {"Pair" + number + ".txt", "PAIR" + number + ".TXT"};
    const std::string& wanted = spellings[round % 2];
    ownChange();
    ASSERT_TRUE(WaitUntilSettled({dir})) << "the file system's clock did not move on";
    EXPECT_EQ(GetFileAttributesA(("C:\\Dir\\" + wanted).c_str()), INVALID_FILE_ATTRIBUTES);
    ownChange();
    for (const std::string& spelling : spellings) std::ofstream(dir + "/" + spelling) << spelling;
    EXPECT_EQ(winsim::HostPath("C:\\Dir\\" + wanted), dir + "/" + wanted);
  }
}

// The same without waiting for the clock: a folder listed for a lookup and changed by the host
// at once, within the clock's tick, is listed again for the next lookup, whether the host adds
// a name or takes one away, in a folder this process has just changed itself or not.
TEST_F(PathsTest, AChangeWithinTheClocksTickAfterALookupIsSeen) {
  machine_.WriteFile("C:\\Data\\keep.txt", "k");
  const std::string data = machine_.Root() + "/drive_c/Data";
  for (int round = 0; round < 50; ++round) {
    const std::string name = "New" + std::to_string(round) + ".txt";
    const std::string lookup = "C:\\DATA\\new" + std::to_string(round) + ".TXT";
    if (round % 2 == 1) {
      // This process's own change first, as a removal makes them.
      ASSERT_TRUE(CloseHandle(
          CreateFileA("C:\\Data\\own.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)));
      ASSERT_TRUE(DeleteFileA("C:\\Data\\own.txt"));
    }
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(lookup.c_str()), INVALID_FILE_ATTRIBUTES) << lookup;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << lookup;
    std::ofstream(data + "/" + name) << "n";
    EXPECT_NE(GetFileAttributesA(lookup.c_str()), INVALID_FILE_ATTRIBUTES) << lookup;
    std::filesystem::remove(data + "/" + name);
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(lookup.c_str()), INVALID_FILE_ATTRIBUTES) << lookup;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << lookup;
  }
}

// A folder listed once keeps its listing through this process's own deletions in it (a removal
// in a large folder would read it again for each missing name otherwise): each lookup still sees
// the folder as it is, what the process deleted gone, what it left still found in any case, and
// what the host adds or takes away at once before or after a deletion, within the clock's tick,
// seen.
TEST_F(PathsTest, LookupsAfterTheProcesssOwnDeletionsSeeTheFolderAsItIs) {
  const std::string data = machine_.Root() + "/drive_c/Data";
  for (int file = 0; file < 20; ++file)
    machine_.WriteFile("C:\\Data\\file" + std::to_string(file) + ".txt", "f");
  machine_.WriteFile("C:\\Data\\Sub\\inner.txt", "i");
  auto found = [](const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  ASSERT_TRUE(WaitUntilSettled({data})) << "the file system's clock did not move on";
  EXPECT_FALSE(found("C:\\DATA\\MISSING.TXT"));  // the folder is listed and kept
  for (int round = 0; round < 10; ++round) {
    const std::string own = "file" + std::to_string(2 * round) + ".txt";
    const std::string left = "FILE" + std::to_string(2 * round + 1) + ".TXT";
    const std::string host = "Host" + std::to_string(round) + ".txt";
    const std::string before = "Before" + std::to_string(round) + ".txt";
    std::ofstream(data + "/" + before) << "b";
    ASSERT_TRUE(DeleteFileA(("C:\\Data\\" + own).c_str())) << own;
    EXPECT_TRUE(found("C:\\data\\BEFORE" + std::to_string(round) + ".TXT")) << before;
    EXPECT_FALSE(found("C:\\DATA\\" + own)) << own;
    std::ofstream(data + "/" + host) << "h";
    EXPECT_TRUE(found("C:\\data\\" + left)) << left;
    EXPECT_TRUE(found("C:\\data\\HOST" + std::to_string(round) + ".TXT")) << host;
    ASSERT_TRUE(DeleteFileA(("C:\\Data\\" + left).c_str())) << left;
    std::filesystem::remove(data + "/" + host);
    EXPECT_FALSE(found("C:\\data\\HOST" + std::to_string(round) + ".TXT")) << host;
    EXPECT_FALSE(found("C:\\data\\" + left)) << left;
  }
  // A folder removed by the process, then made again by the host in another case.
  ASSERT_TRUE(DeleteFileA("C:\\Data\\Sub\\inner.txt"));
  ASSERT_TRUE(RemoveDirectoryA("C:\\Data\\Sub"));
  EXPECT_FALSE(found("C:\\DATA\\SUB"));
  std::filesystem::create_directories(data + "/SUB");
  std::ofstream(data + "/SUB/again.txt") << "a";
  EXPECT_TRUE(found("C:\\data\\sub\\AGAIN.TXT"));
}

// Of a name the host holds in two spellings, deleting the one listed first leaves the other
// found in any case.
TEST_F(PathsTest, DeletingOneOfTwoSpellingsLeavesTheOtherFound) {
  const std::string dir = machine_.Root() + "/drive_c/Dir";
  machine_.WriteFile("C:\\Dir\\keep.txt", "k");
  for (const char* spelling : {"Twin.txt", "TWIN.TXT"}) std::ofstream(dir + "/" + spelling) << "t";
  ASSERT_TRUE(WaitUntilSettled({dir})) << "the file system's clock did not move on";
  EXPECT_NE(GetFileAttributesA("C:\\DIR\\twin.Txt"), INVALID_FILE_ATTRIBUTES);
  std::string first;  // the spelling the folder's listing holds
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (first.empty() && winsim::SameNameNoCase(name, "twin.txt")) first = name;
  }
  ASSERT_TRUE(DeleteFileA(("C:\\Dir\\" + first).c_str())) << first;
  EXPECT_NE(GetFileAttributesA("C:\\DIR\\twin.Txt"), INVALID_FILE_ATTRIBUTES) << first;
}

}  // namespace

// The edges of the removal, through its public calls only: a link inside a folder being emptied,
// a working file's removal and a folder Windows keeps, a name that begins like a kept folder's,
// and a tree deeper than any Windows path reaches.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "removal/FileRemoval.h"
#include "removal/RemovalGuard.h"

namespace {

namespace fs = std::filesystem;
using namespace winsim::testing;
using Lines = std::vector<std::string>;

// A machine whose temporary folder is C:\Temp, a folder Windows keeps.
class RemovalEdgesTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    machine_.SetFacts({{"tempDirectory", "C:\\Temp"}});
    LoggedMachineFixture::SetUp();
    RemovalGuard::Reset();
  }
  void TearDown() override {
    LoggedMachineFixture::TearDown();
    RemovalGuard::Reset();
  }

  static PathObject Folder(const std::string& path) {
    PathObject folder;
    folder.SetDirectory(path.c_str());
    return folder;
  }
  std::string Host(const std::string& windowsPath) const { return machine_.Host(windowsPath); }
  void MakeFolder(const std::string& windowsPath) const {
    fs::create_directories(Host(windowsPath));
  }
  bool Exists(const std::string& windowsPath) const { return fs::exists(Host(windowsPath)); }
};

// A folder being emptied may hold a link to another program's folder whose folders are all
// empty: the link keeps its folder, and nothing behind it is entered or taken. The emptied
// folder beside the link goes.
TEST_F(RemovalEdgesTest, EmptyingAFolderNeverEntersALink) {
  MakeFolder("C:\\Other\\Cache\\Day1");
  MakeFolder("C:\\Other\\Cache\\Day2");
  MakeFolder("C:\\Suite\\Emptied\\Sub");
  fs::create_directory_symlink(Host("C:\\Other"), Host("C:\\Suite\\Linked"));

  EXPECT_FALSE(RemoveEmptyDir(Folder("C:\\Suite"), true));
  EXPECT_TRUE(Exists("C:\\Other\\Cache\\Day1"));
  EXPECT_TRUE(Exists("C:\\Other\\Cache\\Day2"));
  EXPECT_TRUE(fs::is_symlink(Host("C:\\Suite\\Linked")));
  EXPECT_FALSE(Exists("C:\\Suite\\Emptied"));
  EXPECT_TRUE(Exists("C:\\Suite"));
}

// A working file or folder goes through the guard like everything else: an empty folder
// Windows keeps stays, whatever the spelling, with the guard's line; the program's own working
// folder inside it goes.
TEST_F(RemovalEdgesTest, AWorkingFolderGoesButAKeptFolderStaysEvenWhenEmpty) {
  MakeFolder("C:\\Temp\\Scratch");
  const struct {
    std::string path;
    std::string judged;
  } kept[] = {
      {"C:\\Temp", "c:\\temp"},
      {"C:\\Scratch\\..\\TEMP.", "c:\\temp"},
  };
  for (const auto& c : kept) {
    ClearLog();
    EXPECT_FALSE(RemoveScratch(Folder(c.path))) << c.path;
    EXPECT_TRUE(Exists("C:\\Temp")) << c.path;
    EXPECT_EQ(LogLines(), (Lines{"RemovalGuard::mayRemove: refusing to remove " +
                                 std::string(Folder(c.path).GetFullPath()) + " (" + c.judged +
                                 ") : a folder Windows keeps"}))
        << c.path;
  }
  EXPECT_TRUE(RemoveScratch(Folder("C:\\Temp\\Scratch")));
  EXPECT_FALSE(Exists("C:\\Temp\\Scratch"));
  // Emptied of its working folder, the kept folder still stays.
  EXPECT_FALSE(RemoveScratch(Folder("C:\\Temp")));
  EXPECT_TRUE(Exists("C:\\Temp"));
}

// Only a folder that holds a kept folder is above it: a name that begins like a kept folder's
// is another folder.
TEST_F(RemovalEdgesTest, ANameThatBeginsLikeAKeptFoldersIsAnotherFolder) {
  const struct {
    std::string path;
    RemovalGuard::Verdict verdict;
  } cases[] = {
      {"C:\\Te", RemovalGuard::kMayRemove},    {"C:\\T", RemovalGuard::kMayRemove},
      {"C:\\Temp2", RemovalGuard::kMayRemove}, {"C:\\Program", RemovalGuard::kMayRemove},
      {"C:\\Temp", RemovalGuard::kKeptFolder}, {"C:\\", RemovalGuard::kRoot},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemovalGuard::Judge(c.path), c.verdict) << c.path;
    EXPECT_EQ(RemovalGuard::Judge(c.path, true), c.verdict) << c.path;
  }
  MakeFolder("C:\\Temp");
  machine_.WriteFile("C:\\Te\\old.txt", "x");
  MakeFolder("C:\\Temp2");
  ClearLog();
  EXPECT_TRUE(WipeOutDirectory(Folder("C:\\Te")));
  EXPECT_TRUE(RemoveScratch(Folder("C:\\Temp2")));
  EXPECT_FALSE(Exists("C:\\Te"));
  EXPECT_FALSE(Exists("C:\\Temp2"));
  EXPECT_TRUE(Exists("C:\\Temp"));
  EXPECT_EQ(LogLines(), Lines{});
}

// A tree deeper than 128 levels below the removed folder: only a loop of folders would go on,
// so the removal stops there with one line; the folders from there down stay, with the
// folders above them, and everything else of the tree goes.
TEST_F(RemovalEdgesTest, ATreeDeeperThanAnyWindowsPathStaysFromTheLimitDown) {
  constexpr int kLevels = 130;
  std::string path = "C:\\D";
  std::string atLimit;
  for (int level = 1; level <= kLevels; ++level) {
    path += "\\d";
    if (level == 129) atLimit = path;
  }
  MakeFolder(path);
  machine_.WriteFile("C:\\D\\top.txt", "x");
  std::ofstream(Host(path) + "/deep.txt") << "x";
  // Emptying stops there as the wipe does; top.txt is no zombie, so nothing goes.
  EXPECT_FALSE(RemoveEmptyDir(Folder("C:\\D"), true));
  EXPECT_EQ(TakeLogLines(), (Lines{"RemoveEmptyDir: " + atLimit + " lies too deep; it stays"}));
  EXPECT_TRUE(Exists("C:\\D\\top.txt"));

  EXPECT_TRUE(WipeOutDirectory(Folder("C:\\D")));
  EXPECT_TRUE(Logged("WipeOutDirectory: " + atLimit + " lies too deep; it stays"));
  EXPECT_FALSE(Exists("C:\\D\\top.txt"));
  EXPECT_TRUE(fs::exists(Host(path) + "/deep.txt"));
  EXPECT_TRUE(fs::exists(Host(atLimit)));
}

}  // namespace

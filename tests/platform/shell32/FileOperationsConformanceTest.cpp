// SHFileOperationA deletes as Windows documents it: one table, each row a list the program or
// its tests can give and Windows' answer to it.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <windows.h>

#include "FolderSwapper.h"
#include "MachineFixture.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::FolderSwapper;
using winsim::testing::MachineFixture;

// Items of a list for pFrom: each ended by a NUL (the text's own ends the list).
std::string List(std::initializer_list<const char*> items) {
  std::string list;
  for (const char* item : items) list += std::string(item) + '\0';
  return list;
}

class FileOperationsConformanceTest : public MachineFixture {
 protected:
  // C:\Links: two links, a text file, a folder with a link in it and a junction to a folder
  // of another program's.
  void Lay() {
    std::filesystem::remove_all(machine_.Host("C:\\Links"));
    machine_.WriteFile("C:\\Links\\Printer.lnk", "1");
    machine_.WriteFile("C:\\Links\\Scanner.lnk", "2");
    machine_.WriteFile("C:\\Links\\readme.txt", "3");
    machine_.WriteFile("C:\\Links\\Old.lnk\\inner.lnk", "4");
    machine_.WriteFile("C:\\Other\\keep.txt", "5");
    std::filesystem::create_directory_symlink(machine_.Host("C:\\Other"),
                                              machine_.Host("C:\\Links\\Old.lnk") + "/Junction");
  }
  int Delete(const std::string& list, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();  // the list ends with the NUL of the text and one more
    operation.fFlags = flags | FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    return SHFileOperationA(&operation);
  }
};

TEST_F(FileOperationsConformanceTest, FoDeleteChecksTheWholeListAndExpandsWildcards) {
  using Names = std::vector<std::string>;
  const struct {
    const char* row;
    std::string list;  // items separated by NULs
    FILEOP_FLAGS flags;
    int result;
    Names kept;  // what is left of C:\Links, in order
  } cases[] = {
      {"one file",
       List({"C:\\Links\\Printer.lnk"}),
       0,
       0,
       {"Old.lnk", "Scanner.lnk", "readme.txt"}},
      {"wildcard", List({"C:\\Links\\*.lnk"}), 0, 0, {"readme.txt"}},
      {"wildcard, files only",
       List({"C:\\Links\\*.lnk"}),
       FOF_FILESONLY,
       0,
       {"Old.lnk", "readme.txt"}},
      {"wildcard matching nothing",
       List({"C:\\Links\\*.pdf"}),
       0,
       0,
       {"Old.lnk", "Printer.lnk", "Scanner.lnk", "readme.txt"}},
      {"a missing file in the list",
       List({"C:\\Links\\Printer.lnk", "C:\\Links\\Gone.lnk"}),
       0,
       ERROR_FILE_NOT_FOUND,
       {"Old.lnk", "Printer.lnk", "Scanner.lnk", "readme.txt"}},
      {"a missing folder",
       List({"C:\\Links\\Printer.lnk", "C:\\Gone\\Old.lnk"}),
       0,
       DE_INVALIDFILES,
       {"Old.lnk", "Printer.lnk", "Scanner.lnk", "readme.txt"}},
      {"a wildcard in a missing folder",
       List({"C:\\Gone\\*.lnk"}),
       0,
       DE_INVALIDFILES,
       {"Old.lnk", "Printer.lnk", "Scanner.lnk", "readme.txt"}},
      {"a folder with what it holds",
       List({"C:\\Links\\Old.lnk"}),
       0,
       0,
       {"Printer.lnk", "Scanner.lnk", "readme.txt"}},
      {"a junction",
       List({"C:\\Links\\Old.lnk\\Junction"}),
       0,
       0,
       {"Old.lnk", "Printer.lnk", "Scanner.lnk", "readme.txt"}},
      // Reached through a link, the item is refused before anything goes.
      {"an item behind a junction",
       List({"C:\\Links\\Printer.lnk", "C:\\Links\\Old.lnk\\Junction\\keep.txt"}),
       0,
       ERROR_ACCESS_DENIED,
       {"Old.lnk", "Printer.lnk", "Scanner.lnk", "readme.txt"}},
      {"a wildcard behind a junction",
       List({"C:\\Links\\Old.lnk\\Junction\\*"}),
       0,
       ERROR_ACCESS_DENIED,
       {"Old.lnk", "Printer.lnk", "Scanner.lnk", "readme.txt"}},
  };
  for (const auto& c : cases) {
    Lay();
    EXPECT_EQ(Delete(c.list, c.flags), c.result) << c.row;
    Names kept;
    for (const auto& entry : std::filesystem::directory_iterator(machine_.Host("C:\\Links")))
      kept.push_back(entry.path().filename().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept) << c.row;
    // A junction goes itself; what it leads to is never entered.
    EXPECT_TRUE(machine_.FileExists("C:\\Other\\keep.txt")) << c.row;
  }
}

// Links at every depth of a tree, to files and folders of another program's: the tree goes,
// each link as itself, read-only and hidden entries too, and what the links lead to stays.
TEST_F(FileOperationsConformanceTest, AFolderGoesWithItsLinksButNothingTheyLeadTo) {
  machine_.WriteFile("C:\\Other\\keep.txt", "5");
  machine_.WriteFile("C:\\Other\\Deep\\keep.txt", "6");
  const std::string other = machine_.Host("C:\\Other");
  std::string folder = "C:\\Menu\\Group";
  for (int depth = 0; depth < 3; ++depth, folder += "\\Sub") {
    machine_.WriteFile(folder + "\\item.lnk", "x");
    fs::create_directory_symlink(other, machine_.Host(folder) + "/ToFolder");
    fs::create_symlink(other + "/keep.txt", machine_.Host(folder) + "/ToFile.txt");
  }
  machine_.WriteFile("C:\\Menu\\Group\\locked.lnk", "r");
  ASSERT_TRUE(SetFileAttributesA("C:\\Menu\\Group\\locked.lnk",
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Delete(List({"C:\\Menu\\Group"}), 0), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(machine_.Host("C:\\Menu\\Group"))));
  EXPECT_EQ(machine_.ReadFile("C:\\Other\\keep.txt"), "5");
  EXPECT_EQ(machine_.ReadFile("C:\\Other\\Deep\\keep.txt"), "6");
}

// A folder of the tree exchanged with a link to another program's folder, again and again while
// the tree goes: the delete can meet either at any step, and takes only the tree's own.
TEST_F(FileOperationsConformanceTest, AFolderSwappedForALinkMeanwhileLeadsNowhere) {
  for (int i = 0; i < 50; ++i)
    machine_.WriteFile("C:\\Other\\Tools\\other" + std::to_string(i) + ".lnk", "other");
  const std::string swapped = machine_.Host("C:\\Menu\\Group\\Tools");
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 20; ++i) {
      machine_.WriteFile("C:\\Menu\\Group\\Tools\\own" + std::to_string(i) + ".lnk", "own");
      machine_.WriteFile("C:\\Menu\\Group\\own" + std::to_string(i) + ".lnk", "own");
    }
    fs::remove(swapped + ".swap");
    fs::create_directory_symlink(machine_.Host("C:\\Other\\Tools"), swapped + ".swap");
    {
      const FolderSwapper swapper(swapped, swapped + ".swap");
      Delete(List({"C:\\Menu\\Group"}), 0);
    }
    for (int i = 0; i < 50; ++i)
      ASSERT_EQ(machine_.ReadFile("C:\\Other\\Tools\\other" + std::to_string(i) + ".lnk"), "other")
          << "round " << round;
    fs::remove_all(machine_.Host("C:\\Menu"));
  }
}

}  // namespace

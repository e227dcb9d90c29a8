#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "common/FileOp.h"
#include "removal/FileRemoval.h"
#include "removal/HeldFolders.h"
#include "removal/RemovalGuard.h"

namespace {

namespace fs = std::filesystem;
using namespace winsim::testing;

// A machine with the suite's folder C:\Suite and another program's folder C:\Keep beside it,
// where links are laid on the way to what the suite removes.
class HeldFoldersTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    machine_.SetFacts({{"tempDirectory", "C:\\Temp"}});
    for (const char* file : {"C:\\Keep\\a.txt", "C:\\Keep\\b.txt", "C:\\Keep\\Sub\\c.txt",
                             "C:\\WINDOWS\\a.txt", "C:\\WINDOWS\\Help\\en\\c.txt"})
      machine_.WriteFile(file, "keep");
    LoggedMachineFixture::SetUp();
  }

  // Lays a link at a Windows path to a host path.
  void Link(const std::string& at, const std::string& windowsTarget) {
    fs::create_directories(fs::path(machine_.Host(at)).parent_path());
    fs::create_directory_symlink(machine_.Host(windowsTarget), machine_.Host(at));
  }
  bool IsLink(const std::string& at) { return fs::is_symlink(machine_.Host(at)); }
  // Every file laid in the other program's folder and in Windows is there as it was.
  void ExpectKeptFiles() {
    for (const char* file : {"C:\\Keep\\a.txt", "C:\\Keep\\b.txt", "C:\\Keep\\Sub\\c.txt",
                             "C:\\WINDOWS\\a.txt", "C:\\WINDOWS\\Help\\en\\c.txt"})
      EXPECT_EQ(machine_.ReadFile(file), "keep") << file;
  }

  static PathObject Directory(const char* path) {
    PathObject directory;
    directory.SetDirectory(path);
    return directory;
  }
};

// A tree goes down by handles: a link inside it goes as the link, whatever it leads to, and a
// folder named through a link is not wiped at all.
TEST_F(HeldFoldersTest, ATreeWipeTakesTheLinksInItAsLinks) {
  machine_.WriteFile("C:\\Suite\\Monitor\\mon.exe", "x");
  machine_.WriteFile("C:\\Suite\\Monitor\\Deep\\er\\d.txt", "x");
  Link("C:\\Suite\\Monitor\\Help", "C:\\WINDOWS\\Help");
  Link("C:\\Suite\\Monitor\\Deep\\Keep", "C:\\Keep");
  fs::create_symlink(machine_.Host("C:\\Keep\\a.txt"), machine_.Host("C:\\Suite\\Monitor\\a.txt"));

  EXPECT_TRUE(WipeOutDirectory(Directory("C:\\Suite")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(machine_.Host("C:\\Suite"))));
  EXPECT_TRUE(
      Logged("WipeOutDirectory: C:\\Suite\\Monitor\\Help is a link; removing the link only"));
  EXPECT_TRUE(
      Logged("WipeOutDirectory: C:\\Suite\\Monitor\\Deep\\Keep is a link; removing the link only"));
  ExpectKeptFiles();
}

// The folder an entry lies in is held for the run: a folder swapped with a link after it was
// opened still names what was judged, so the entries go from the suite's folder, never from
// where the link leads; a new run opens the way anew and meets the link.
TEST_F(HeldFoldersTest, AFolderSwappedForALinkDuringARunLeadsNowhere) {
  for (const char* file :
       {"C:\\Suite\\Sub\\a.txt", "C:\\Suite\\Sub\\b.txt", "C:\\Suite\\Sub\\Sub\\c.txt"})
    machine_.WriteFile(file, "suite");
  {
    const RemovalRun run;
    EXPECT_EQ(FileOp::RemoveFile(PathObject("C:\\Suite\\Sub\\a.txt"), 0),
              FileOp::Removal::kRemoved);
    fs::rename(machine_.Host("C:\\Suite\\Sub"), machine_.Host("C:\\Suite") + "/Old");
    Link("C:\\Suite\\Sub", "C:\\Keep");
    EXPECT_EQ(FileOp::RemoveFile(PathObject("C:\\Suite\\Sub\\b.txt"), 0),
              FileOp::Removal::kRemoved);
    EXPECT_FALSE(machine_.FileExists("C:\\Suite\\Old\\b.txt"));
    // The wipe of the held folder's sub-folder goes on in the suite's folder.
    EXPECT_TRUE(WipeOutDirectory(Directory("C:\\Suite\\Sub\\Sub")));
    EXPECT_FALSE(machine_.FileExists("C:\\Suite\\Old\\Sub"));
  }
  EXPECT_EQ(FileOp::RemoveFile(PathObject("C:\\Suite\\Sub\\a.txt"), 0), FileOp::Removal::kRefused);
  EXPECT_TRUE(IsLink("C:\\Suite\\Sub"));
  ExpectKeptFiles();
}

// A removed folder is no longer held: made again, it is opened anew.
TEST_F(HeldFoldersTest, AFolderMadeAgainAfterItsRemovalIsOpenedAnew) {
  const RemovalRun run;
  machine_.WriteFile("C:\\Suite\\Sub\\a.txt", "x");
  EXPECT_EQ(FileOp::RemoveFile(PathObject("C:\\Suite\\Sub\\a.txt"), 0), FileOp::Removal::kRemoved);
  EXPECT_TRUE(WipeOutDirectory(Directory("C:\\Suite")));
  machine_.WriteFile("C:\\Suite\\Sub\\a.txt", "x");
  EXPECT_EQ(FileOp::RemoveFile(PathObject("C:\\Suite\\Sub\\a.txt"), 0), FileOp::Removal::kRemoved);
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\Sub\\a.txt"));
}

size_t OpenDescriptors() {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// A run holds each folder once, up to a bound, and lets every one go when it ends.
TEST_F(HeldFoldersTest, ARunHoldsABoundedNumberOfFolders) {
  constexpr int kFolders = 400;
  for (int i = 0; i < kFolders; ++i)
    machine_.WriteFile("C:\\Suite\\F" + std::to_string(i) + "\\a.txt", "x");
  // Whatever the platform opens once for good is open before the count.
  machine_.WriteFile("C:\\Suite\\first.txt", "x");
  EXPECT_EQ(FileOp::RemoveFile(PathObject("C:\\Suite\\first.txt"), 0), FileOp::Removal::kRemoved);
  const size_t before = OpenDescriptors();
  {
    const RemovalRun run;
    for (int i = 0; i < kFolders; ++i)
      EXPECT_EQ(FileOp::RemoveFile(
                    PathObject(("C:\\Suite\\F" + std::to_string(i) + "\\a.txt").c_str()), 0),
                FileOp::Removal::kRemoved)
          << i;
    // The platform may keep a descriptor or two of its own while folders are open.
    EXPECT_LE(OpenDescriptors(), before + HeldFolders::kMostHeld + 4);
    EXPECT_GT(OpenDescriptors(), before);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// A logged name of a file with other names goes; the other names keep the file.
TEST_F(HeldFoldersTest, OneNameOfAHardLinkedFileGoes) {
  machine_.WriteFile("C:\\Suite\\shared.dll", "shared");
  fs::create_hard_link(machine_.Host("C:\\Suite\\shared.dll"),
                       machine_.Host("C:\\Keep") + "/shared.dll");
  EXPECT_EQ(FileOp::RemoveFile(PathObject("C:\\Suite\\shared.dll"), 0), FileOp::Removal::kRemoved);
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\shared.dll"));
  EXPECT_EQ(machine_.ReadFile("C:\\Keep\\shared.dll"), "shared");
}

}  // namespace

// In a run, whether a logged name is there is read from its folder's listing, taken once: the
// name matches whatever the case of its letters A-Z on disk, as the file system folds names, and
// a name that is not there counts as missing.
TEST_F(HeldFoldersTest, ARunFindsLoggedNamesInTheFoldersListingWhateverTheirCase) {
  machine_.WriteFile("C:\\Suite\\Sub\\Readme.TXT", "x");
  machine_.WriteFile("C:\\Suite\\Sub\\\xC9t\xE9.txt", "x");  // "Été.txt" in code page 1252
  const RemovalRun run;
  const struct {
    const char* logged;
    FileOp::Removal removal;
  } kCases[] = {
      {"C:\\Suite\\Sub\\README.txt", FileOp::Removal::kRemoved},
      {"C:\\Suite\\Sub\\\xC9T\xE9.TXT", FileOp::Removal::kRemoved},
      {"C:\\Suite\\Sub\\gone.txt", FileOp::Removal::kMissing},
  };
  for (const auto& each : kCases)
    EXPECT_EQ(FileOp::RemoveFile(PathObject(each.logged), 0), each.removal) << each.logged;
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\Sub\\Readme.TXT"));
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\Sub\\\xC9t\xE9.txt"));
}

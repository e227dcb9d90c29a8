/*
 * Checks how files are listed by a wildcard pattern on a simulated machine. A finder stands on its
 * first match as soon as it is built, so validity is asked before an entry is read and Next comes
 * last. One test compares whole listings, the other steps by hand to the end.
 */
#include <string>
#include <vector>

#include "MachineFixture.h"
#include "common/FileFinder.h"

namespace {

using winsim::testing::MachineFixture;

class FileFinderTest : public MachineFixture {
 protected:
  // Each entry as its full path, directories marked with a trailing "\", "." and ".." skipped
  // as callers skip them.
  static std::vector<std::string> List(const PathObject& pattern) {
    std::vector<std::string> entries;
    for (FileFinder finder(pattern); finder.IsValid(); finder.Next()) {
      if (finder.IsDots()) continue;
      EXPECT_EQ(finder.GetPath().GetFileName(), finder.GetFileName());
      entries.push_back(finder.GetPath().GetFullPath() + (finder.IsDirectory() ? "\\" : ""));
    }
    return entries;
  }
};

using Entries = std::vector<std::string>;

TEST_F(FileFinderTest, ListsADirectoryWithoutItsDots) {
  machine_.WriteFile("C:\\Drivers\\b.inf", "x");
  machine_.WriteFile("C:\\Drivers\\a.txt", "x");
  machine_.WriteFile("C:\\Drivers\\Sub\\c.inf", "x");
  EXPECT_EQ(List(PathObject("C:/Drivers/*.*")),
            (Entries{"C:\\Drivers\\a.txt", "C:\\Drivers\\b.inf", "C:\\Drivers\\Sub\\"}));
  // The directory keeps the spelling of the pattern while the name comes from the disk, hence
  // "c:\drivers" with "b.inf" for "*.INF".
  EXPECT_EQ(List(PathObject("c:\\drivers\\*.INF")), Entries{"c:\\drivers\\b.inf"});
  EXPECT_EQ(List(PathObject("C:\\Drivers\\Sub\\*.*")), Entries{"C:\\Drivers\\Sub\\c.inf"});
  EXPECT_EQ(List(PathObject("C:\\Drivers\\*.cab")), Entries{});
  EXPECT_EQ(List(PathObject("C:\\Missing\\*.*")), Entries{});
}

TEST_F(FileFinderTest, OnceInvalidItStaysInvalid) {
  machine_.WriteFile("C:\\One\\only.txt", "x");
  FileFinder finder(PathObject("C:\\One\\*.txt"));
  ASSERT_TRUE(finder.IsValid());
  EXPECT_FALSE(finder.IsDots());
  EXPECT_EQ(finder.GetFileName(), "only.txt");
  // The only match is used up, so the first Next already fails, and repeating it changes nothing.
  EXPECT_FALSE(finder.Next());
  EXPECT_FALSE(finder.Next());
  EXPECT_FALSE(finder.IsValid());

  // "*" matches the directory's own dot entries too, and they come first.
  FileFinder dots(PathObject("C:\\One\\*"));
  ASSERT_TRUE(dots.IsValid());
  EXPECT_TRUE(dots.IsDots());
  EXPECT_TRUE(dots.IsDirectory());
}

}  // namespace

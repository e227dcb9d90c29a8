/*
 * Checks how a path text is split into a directory and a file name, put together again, climbed
 * and compared, and how two helper functions treat roots and trailing backslashes. PathObject
 * turns forward slashes into backslashes and holds a directory without the backslash that ended
 * it. The full path is built from the two parts, so it can differ from the text that was set.
 */
#include <string>

#include "common/PathObject.h"
#include "common/SortedList.h"
#include "gtest/gtest.h"

namespace {

TEST(PathObjectTest, SetFullPathSplitsDirectoryAndFileName) {
  // A directory, a name and an extension are each cut to 259 characters.
  const std::string longName(300, 'n');
  const std::string longDirectory(300, 'd');
  // The 259 characters include the separator that opens a part. After "C:" the directory keeps one
  // backslash and 258 letters, and an extension keeps its dot and 258 letters, while a bare name
  // keeps 259 letters.
  const struct {
    std::string text;
    std::string directory;
    std::string fileName;
    // Directory, backslash and file name joined: an empty directory still leaves the backslash, as
    // in "\x.txt", and an empty file name leaves it out.
    std::string fullPath;
  } cases[] = {
      {"C:\\" + longDirectory + "\\" + longName + ".txt", "C:\\" + longDirectory.substr(0, 258),
       longName.substr(0, 259) + ".txt",
       "C:\\" + longDirectory.substr(0, 258) + "\\" + longName.substr(0, 259) + ".txt"},
      {"C:/Temp/x.txt", "C:\\Temp", "x.txt", "C:\\Temp\\x.txt"},
      {"  C:\\Temp\\sub\\  ", "C:\\Temp\\sub", "", "C:\\Temp\\sub"},
      {"x.txt", "", "x.txt", "\\x.txt"},
      {"C:\\", "C:", "", "C:"},
      {"C:file.ini", "C:", "file.ini", "C:\\file.ini"},
      {"\\\\srv\\share\\d\\f", "\\\\srv\\share\\d", "f", "\\\\srv\\share\\d\\f"},
      {"C:\\a." + longName, "C:", "a." + longName.substr(0, 258),
       "C:\\a." + longName.substr(0, 258)},
  };
  // A new object for each text, and one object set from each in turn: it keeps nothing of the
  // text before.
  PathObject reused;
  for (const auto& c : cases) {
    PathObject path;
    for (PathObject* each : {&path, &reused}) {
      ASSERT_TRUE(each->SetFullPath(c.text)) << c.text;
      EXPECT_EQ(each->GetDirectory(), c.directory) << c.text;
      EXPECT_EQ(each->GetFileName(), c.fileName) << c.text;
      EXPECT_EQ(each->GetFullPath(), c.fullPath) << c.text;
    }
  }
  PathObject kept("C:\\a\\b.txt");
  // A text of blanks only is refused before anything is changed, so the old path survives.
  EXPECT_FALSE(kept.SetFullPath("   "));
  EXPECT_EQ(kept.GetFullPath(), "C:\\a\\b.txt");
}

TEST(PathObjectTest, DirectoriesLoseOneTrailingBackslash) {
  PathObject path;
  path.SetDirectory("C:\\");
  EXPECT_EQ(path.GetFullPath(), "C:");
  // The text ends in two backslashes and loses just one.
  path.SetDirectory("C:\\a\\\\");
  EXPECT_EQ(path.GetDirectory(), "C:\\a\\");
  path.SetDirectory("C:\\a");
  path.AppendDirectory("sub");
  EXPECT_EQ(path.GetDirectory(), "C:\\a\\sub");
  path.SetDirectory("C:\\a");
  path.AppendDirectory("x/y/");
  EXPECT_EQ(path.GetDirectory(), "C:\\a\\x\\y");
  // Appending nothing must not leave a separator at the end.
  path.AppendDirectory("");
  EXPECT_EQ(path.GetDirectory(), "C:\\a\\x\\y");
}

// The file name plays no part in the parent. "C:" is its own parent, so a loop that climbs has to
// stop when the parent no longer changes.
TEST(PathObjectTest, ParentsEndAtTheDriveRoot) {
  const struct {
    const char* directory;
    const char* parent;
  } cases[] = {{"C:\\a\\b", "C:\\a"}, {"C:\\a", "C:"}, {"C:", "C:"}};
  for (const auto& c : cases) {
    PathObject path;
    path.SetDirectory(c.directory);
    path.SetFileName("ignored.txt");
    EXPECT_EQ(path.GetParent().GetFullPath(), c.parent) << c.directory;
  }
}

TEST(PathObjectTest, ComparesWithoutRegardToCaseDirectoryFirst) {
  EXPECT_EQ(PathObject("C:\\Temp\\A.TXT"), PathObject("c:\\temp\\a.txt"));
  EXPECT_LT(PathObject("C:\\a\\z.txt"), PathObject("C:\\b\\a.txt"));
  // By byte value "B" (66) would sort before "a" (97); with case ignored, a.txt comes first.
  EXPECT_LT(PathObject("C:\\a\\a.txt"), PathObject("C:\\a\\B.txt"));
  SortedList<PathObject> zombies(SortedList<PathObject>::kRefuseEquals);
  EXPECT_TRUE(zombies.Add(PathObject("C:\\x\\f.dll")));
  // The list refuses what compares equal, so the same file in another case is not added twice.
  EXPECT_FALSE(zombies.Add(PathObject("c:\\X\\F.DLL")));
}

// A share counts as a root only when something follows it: "\\s\sh" alone comes back whole as the
// rest, with an empty root.
TEST(SplitPathRootTest, DrivesAndShares) {
  const struct {
    const char* path;
    const char* root;
    const char* rest;
  } cases[] = {
      {"C:\\dir", "C:", "\\dir"},
      {"\\\\s\\sh\\d", "\\\\s\\sh", "\\d"},
      {"\\\\s\\sh", "", "\\\\s\\sh"},
      {"relative\\dir", "", "relative\\dir"},
  };
  for (const auto& c : cases) {
    // Filled beforehand to show that a path without a root clears the old content.
    CStdString root = "stale";
    CStdString rest;
    SplitPathRoot(c.path, root, rest);
    EXPECT_EQ(root, c.root) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
}

// An empty text also gets its backslash, so a caller that wants to keep it empty must check first.
TEST(WithTrailingBackslashTest, AddsOneOnlyWhenMissing) {
  EXPECT_EQ(WithTrailingBackslash("C:\\dir"), "C:\\dir\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\dir\\"), "C:\\dir\\");
  EXPECT_EQ(WithTrailingBackslash("C:"), "C:\\");
  EXPECT_EQ(WithTrailingBackslash(""), "\\");
}

}  // namespace

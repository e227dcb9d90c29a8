#include "common/PathObject.h"
#include "common/SortedList.h"
#include "gtest/gtest.h"

namespace {

TEST(PathObjectTest, SetFullPathSplitsDirectoryAndFileName) {
  const struct {
    const char* text;
    const char* directory;
    const char* fileName;
    const char* fullPath;
  } cases[] = {
      {"C:/Temp/x.txt", "C:\\Temp", "x.txt", "C:\\Temp\\x.txt"},
      {"  C:\\Temp\\sub\\  ", "C:\\Temp\\sub", "", "C:\\Temp\\sub"},
      {"x.txt", "", "x.txt", "\\x.txt"},
      {"C:\\", "C:", "", "C:"},
      {"C:file.ini", "C:", "file.ini", "C:\\file.ini"},
      {"\\\\srv\\share\\d\\f", "\\\\srv\\share\\d", "f", "\\\\srv\\share\\d\\f"},
  };
  for (const auto& c : cases) {
    PathObject path;
    ASSERT_TRUE(path.SetFullPath(c.text)) << c.text;
    EXPECT_EQ(path.GetDirectory(), c.directory) << c.text;
    EXPECT_EQ(path.GetFileName(), c.fileName) << c.text;
    EXPECT_EQ(path.GetFullPath(), c.fullPath) << c.text;
  }
  PathObject kept("C:\\a\\b.txt");
  EXPECT_FALSE(kept.SetFullPath("   "));
  EXPECT_EQ(kept.GetFullPath(), "C:\\a\\b.txt");
}

TEST(PathObjectTest, DirectoriesLoseOneTrailingBackslash) {
  PathObject path;
  path.SetDirectory("C:\\");
  EXPECT_EQ(path.GetFullPath(), "C:");
  path.SetDirectory("C:\\a\\\\");
  EXPECT_EQ(path.GetDirectory(), "C:\\a\\");
  path.SetDirectory("C:\\a");
  path.AppendDirectory("sub");
  EXPECT_EQ(path.GetDirectory(), "C:\\a\\sub");
  path.SetDirectory("C:\\a");
  path.AppendDirectory("x/y/");
  EXPECT_EQ(path.GetDirectory(), "C:\\a\\x\\y");
  path.AppendDirectory("");
  EXPECT_EQ(path.GetDirectory(), "C:\\a\\x\\y");
}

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
  EXPECT_LT(PathObject("C:\\a\\a.txt"), PathObject("C:\\a\\B.txt"));
  SortedList<PathObject> zombies(SortedList<PathObject>::kRefuseEquals);
  EXPECT_TRUE(zombies.Add(PathObject("C:\\x\\f.dll")));
  EXPECT_FALSE(zombies.Add(PathObject("c:\\X\\F.DLL")));
}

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
    CStdString root = "stale";
    CStdString rest;
    SplitPathRoot(c.path, root, rest);
    EXPECT_EQ(root, c.root) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
}

TEST(WithTrailingBackslashTest, AddsOneOnlyWhenMissing) {
  EXPECT_EQ(WithTrailingBackslash("C:\\dir"), "C:\\dir\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\dir\\"), "C:\\dir\\");
  EXPECT_EQ(WithTrailingBackslash("C:"), "C:\\");
  EXPECT_EQ(WithTrailingBackslash(""), "\\");
}

}  // namespace

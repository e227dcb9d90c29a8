/*
 * Checks directory searches made with FindFirstFileA, FindNextFileA and FindClose against files
 * laid out on the fixture's machine. Tests of names go through Find, which runs a whole search and
 * returns a list to be compared in order. Tests of attributes and handles walk the search
 * themselves, since Find keeps nothing but names. Each test writes its files through machine_
 * before it searches.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"

namespace {

using winsim::testing::MachineFixture;

class FindTest : public MachineFixture {
 protected:
  // The names a search gives, in order; empty with the error kept when it finds nothing.
  std::vector<std::string> Find(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
      // Left untouched when the search finds something, so a caller has to set its variable
      // beforehand.
      if (error) *error = GetLastError();
      return names;
    }
    do {
      names.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    // FALSE from FindNextFileA ends the loop but does not tell the end of the list from a failure;
    // the error code does. It is read before FindClose, which could change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(FindTest, WildCardsMatchAsOnWindows) {
  for (const char* name : {"readme.txt", "README.md", "notes", "a.b.c", "file.txt", "file1.txt",
                           "file12.txt", "x.TXT"})
    machine_.WriteFile(std::string("C:\\Dir\\") + name, "x");
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*",
       {".", "..", "a.b.c", "file.txt", "file1.txt", "file12.txt", "notes", "README.md",
        "readme.txt", "x.TXT"}},
      {"*.*",
       {".", "..", "a.b.c", "file.txt", "file1.txt", "file12.txt", "notes", "README.md",
        "readme.txt", "x.TXT"}},
      {"*.txt", {"file.txt", "file1.txt", "file12.txt", "readme.txt", "x.TXT"}},
      {"*.", {".", "..", "notes"}},
      {"FILE*", {"file.txt", "file1.txt", "file12.txt"}},
      {"file?.txt", {"file.txt", "file1.txt"}},
      {"file??.txt", {"file.txt", "file1.txt", "file12.txt"}},
      {"??????", {"notes"}},
      {"notes.*", {"notes"}},
      {"a.b.*", {"a.b.c"}},
      {"*.b.c", {"a.b.c"}},
      {"readme.*", {"README.md", "readme.txt"}},
      {"*e*.t?t", {"file.txt", "file1.txt", "file12.txt", "readme.txt"}},
      {"README.TXT", {"readme.txt"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Find(std::string("C:\\Dir\\") + c.pattern), c.names) << c.pattern;

  // Without a wild card the whole name has to match: readme finds neither README.md nor
  // readme.txt.
  DWORD error = 0;
  EXPECT_EQ(Find("C:\\Dir\\readme", &error), Names());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FindTest, DotEntriesExceptAtTheRootOfADrive) {
  // Writing the file makes the folders above it as well, so Dir and Sub need no calls of their
  // own.
  machine_.WriteFile("C:\\Dir\\Sub\\f.txt", "x");
  EXPECT_EQ(Find("C:\\Dir\\Sub\\*"), Names({".", "..", "f.txt"}));
  EXPECT_EQ(Find("C:\\Dir\\*.*"), Names({".", "..", "Sub"}));
  const Names root = Find("C:\\*");
  // Stops the test here on an empty list, as front() below needs at least one name.
  ASSERT_FALSE(root.empty());
  EXPECT_NE(root.front(), ".");
  EXPECT_EQ(root, Names({"Dir", "WINDOWS"}));
}

TEST_F(FindTest, FindDataDescribesTheEntries) {
  machine_.WriteFile("C:\\Dir\\Data.BIN", "12345");
  // Replaces the attributes as a whole: the search below expects READONLY alone, without the
  // ARCHIVE bit that a newly written file carries.
  ASSERT_TRUE(SetFileAttributesA("C:\\Dir\\data.bin", FILE_ATTRIBUTE_READONLY));
  WIN32_FIND_DATAA data;
  // Forward slashes and another spelling of the case lead to the same entry.
  HANDLE search = FindFirstFileA("c:/dir/DATA.bin", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "Data.BIN");  // the name as the disk has it
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_STREQ(data.cAlternateFileName, "");
  // The high half counts steps of about 429 seconds since 1601, so zero would mean that no time
  // was filled in.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_FALSE(FindNextFileA(search, &data));
  EXPECT_TRUE(FindClose(search));
  // The first close ended the handle, so a second one is refused.
  EXPECT_FALSE(FindClose(search));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // A directory named without wild cards finds itself.
  search = FindFirstFileA("C:\\Dir", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "Dir");
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(search);
}

// An entry that is a symbolic link (a junction on Windows) is a reparse point, a linked folder
// searched through its link too; what it leads to and plain entries are not.
TEST_F(FindTest, LinkedEntriesAreReparsePoints) {
  machine_.WriteFile("C:\\Data\\plain.txt", "p");
  machine_.WriteFile("C:\\Suite\\own.txt", "o");
  const std::string drive = machine_.Root() + "/drive_c";
  // A relative target is resolved from the folder that holds the link: from Suite, ../Data leads
  // to drive_c/Data.
  std::filesystem::create_directory_symlink("../Data", drive + "/Suite/Folder");
  std::filesystem::create_symlink("../Data/plain.txt", drive + "/Suite/file.txt");
  const DWORD linkedFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  const struct {
    const char* pattern;
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"C:\\Suite\\*", "Folder", linkedFolder},
      {"C:\\Suite\\*", "file.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
      {"C:\\Suite\\*", "own.txt", FILE_ATTRIBUTE_ARCHIVE},
      {"C:\\Suite\\*", ".", FILE_ATTRIBUTE_DIRECTORY},
      {"C:\\Suite\\Folder\\*", ".", linkedFolder},
      {"C:\\Suite\\Folder\\*", "plain.txt", FILE_ATTRIBUTE_ARCHIVE},
      {"C:\\Data\\*", ".", FILE_ATTRIBUTE_DIRECTORY},
  };
  for (const auto& c : cases) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(c.pattern, &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << c.pattern;
    // Without this flag an entry missing from the search would pass unnoticed, as the attributes
    // are compared only when its name turns up.
    bool seen = false;
    do {
      // In a do-while loop, continue jumps to the condition, so FindNextFileA still moves on to
      // the next entry.
      if (std::string(data.cFileName) != c.name) continue;
      seen = true;
      EXPECT_EQ(data.dwFileAttributes, c.attributes) << c.pattern << " " << c.name;
    } while (FindNextFileA(search, &data));
    FindClose(search);
    EXPECT_TRUE(seen) << c.pattern << " " << c.name;
  }
}

TEST_F(FindTest, SearchFailures) {
  machine_.WriteFile("C:\\Dir\\f.txt", "x");
  // The error tells how far the pattern led. A missing folder, a file used as a folder and an
  // absent drive give ERROR_PATH_NOT_FOUND; an existing folder where nothing matches gives
  // ERROR_FILE_NOT_FOUND, also when the last part is empty. A wild card above the last part is
  // ERROR_INVALID_NAME, even though Dir would fit it.
  const struct {
    const char* pattern;
    DWORD error;
  } cases[] = {
      {"C:\\Missing\\*", ERROR_PATH_NOT_FOUND}, {"C:\\Dir\\f.txt\\*", ERROR_PATH_NOT_FOUND},
      {"C:\\Dir\\*.doc", ERROR_FILE_NOT_FOUND}, {"C:\\Dir\\", ERROR_FILE_NOT_FOUND},
      {"C:\\D*\\f.txt", ERROR_INVALID_NAME},    {"Q:\\*", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    EXPECT_EQ(Find(c.pattern, &error), Names()) << c.pattern;
    EXPECT_EQ(error, c.error) << c.pattern;
  }
}

TEST_F(FindTest, RelativePatternsSearchTheCurrentDirectory) {
  machine_.WriteFile("C:\\Dir\\f.txt", "x");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Dir"));
  EXPECT_EQ(Find("*.txt"), Names({"f.txt"}));
  // A drive letter without a backslash means the current directory on that drive, not its root.
  EXPECT_EQ(Find("C:*.txt"), Names({"f.txt"}));
  EXPECT_EQ(Find("..\\Dir\\f.*"), Names({"f.txt"}));
}

}  // namespace

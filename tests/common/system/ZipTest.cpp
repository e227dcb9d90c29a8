/*
 * Exercises the functions that list and extract zip archives, with archives built in memory and
 * written to a simulated machine. The tests compare the returned list, the log and the files on
 * the drive, which DriveFiles collects before and after a call to show that nothing else was
 * written. Covered are nested folders with their stored times, entries that point outside the
 * destination, names that are too long, and archives that cannot be opened.
 */
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "PackedFiles.h"
#include "common/system/Zip.h"

namespace {

namespace fs = std::filesystem;
using namespace winsim::testing;

class ZipTest : public LoggedMachineFixture {
 protected:
  // Every file of drive C: but the debug log, as host paths below the drive.
  std::set<std::string> DriveFiles() {
    // The debug log is left out because the calls under test may write to it, which would upset a
    // comparison of the drive before and after.
    std::set<std::string> files;
    const fs::path drive = machine_.Host("C:\\");
    for (const auto& entry : fs::recursive_directory_iterator(drive))
      if (entry.is_regular_file() && entry.path().filename() != "debug.log")
        files.insert(fs::relative(entry.path(), drive).string());
    return files;
  }

  FILETIME LastWrite(const std::string& path) {
    FILETIME creation{}, access{}, write{};
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    // The helper returns a value, so it cannot use ASSERT, which needs a void function; a failure
    // is recorded and zero times may be returned.
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(GetFileTime(file, &creation, &access, &write));
    CloseHandle(file);
    return write;
  }

  static ULONGLONG Ticks(const FILETIME& time) {
    // FILETIME has no comparison of its own. The high half is widened before the shift, since
    // shifting a 32-bit value by 32 is undefined.
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  }
};

// Folder entries ("docs/", as most archivers write them) make their folders, also an empty one.
TEST_F(ZipTest, NestedFoldersExtractWithTheirStoredTimes) {
  ZipEntry top{"top.txt", "top level"};
  // The month counts from 0: this is 2 January 2003, 08:15:20, and the next entry is 31 December
  // 1999, 23:59:58. Zip times step by two seconds, so the seconds are even to come back exactly.
  ZipEntry readme{"docs/readme.txt", "read me", 2003, 0, 2, 8, 15, 20};
  ZipEntry inner{"docs/deep/inner.bin", std::string(50000, '\x7f'), 1999, 11, 31, 23, 59, 58};
  machine_.WriteFile(
      "C:\\Media\\suite.zip",
      ZipArchive({top, {"docs/", ""}, readme, {"docs/deep/", ""}, inner, {"empty/", ""}}));

  // The old content must be gone afterwards, as the list is compared as a whole.
  std::vector<CStdString> list{"stale"};
  ASSERT_TRUE(ZipExtractAndListFiles("C:\\Media\\suite.zip", CStdString("C:\\Dest\\"), list));
  EXPECT_EQ(list, (std::vector<CStdString>{"top.txt", "docs\\", "docs\\readme.txt", "docs\\deep\\",
                                           "docs\\deep\\inner.bin", "empty\\"}));
  EXPECT_EQ(GetFileAttributesA("C:\\Dest\\empty"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(LogLines().empty());
  for (const ZipEntry& entry : {top, readme, inner}) {
    CStdString path = "C:\\Dest\\" + entry.name;
    // The archive names use forward slashes, while the extracted files are opened by their Windows
    // path.
    path.Replace('/', '\\');
    // Compared inside EXPECT_TRUE, so that a mismatch does not print 50000 bytes.
    EXPECT_TRUE(machine_.ReadFile(path) == entry.content) << path;
    // SYSTEMTIME counts months from 1, hence the added 1. The 0 after the month is the day of the
    // week, which SystemTimeToFileTime ignores. No time zone is applied, so the file must carry
    // the stored time as it is.
    SYSTEMTIME stored{static_cast<WORD>(entry.year),
                      static_cast<WORD>(entry.month + 1),
                      0,
                      static_cast<WORD>(entry.day),
                      static_cast<WORD>(entry.hour),
                      static_cast<WORD>(entry.minute),
                      static_cast<WORD>(entry.second),
                      0};
    FILETIME expected{};
    ASSERT_TRUE(SystemTimeToFileTime(&stored, &expected));
    EXPECT_EQ(Ticks(LastWrite(path)), Ticks(expected)) << path;
  }
}

TEST_F(ZipTest, EntriesThatLeadOutsideTheDestinationAreSkipped) {
  machine_.WriteFile("C:\\Media\\hostile.zip", ZipArchive({{"../escaped1.txt", "x"},
                                                           {"..\\escaped2.txt", "x"},
                                                           {"inner/../../../escaped3.txt", "x"},
                                                           {"C:/escaped4.txt", "x"},
                                                           {"/escaped5.txt", "x"},
                                                           {"//server/share/escaped6.txt", "x"},
                                                           {"ok/ .. /inside.txt", "x"},
                                                           {"ok/inside.txt", "inside"}}));
  // Taken after the archive was written, so the one file added to the set is the whole difference
  // that extracting may make.
  std::set<std::string> expected = DriveFiles();
  expected.insert("Dest/Deep/ok/inside.txt");

  std::vector<CStdString> list;
  // One skipped entry is enough for false, yet the good entry is still extracted and listed. Dots
  // padded with spaces, as in "ok/ .. /inside.txt", count as a way out too.
  EXPECT_FALSE(
      ZipExtractAndListFiles("C:\\Media\\hostile.zip", CStdString("C:\\Dest\\Deep\\"), list));
  EXPECT_EQ(list, (std::vector<CStdString>{"ok\\inside.txt"}));
  EXPECT_EQ(DriveFiles(), expected);
  EXPECT_EQ(machine_.ReadFile("C:\\Dest\\Deep\\ok\\inside.txt"), "inside");
  // The log shows the names with backslashes, whichever slash the archive used.
  for (const char* name : {"..\\escaped1.txt", "..\\escaped2.txt",
                           "inner\\..\\..\\..\\escaped3.txt", "C:\\escaped4.txt", "\\escaped5.txt",
                           "\\\\server\\share\\escaped6.txt", "ok\\ .. \\inside.txt"})
    EXPECT_TRUE(Logged(std::string("ZipListContents: skipped entry ") + name +
                       " of C:\\Media\\hostile.zip: it leads outside the destination"))
        << name;
}

TEST_F(ZipTest, ListingReadsNamesOnly) {
  // The name has 304 characters, more than the MAX_PATH of 260. The log quotes its first 259
  // followed by dots.
  const std::string longName = std::string(300, 'n') + ".txt";
  machine_.WriteFile("C:\\Media\\list.zip", ZipArchive({{"a/b.txt", "b"}, {longName, "long"}}));
  std::set<std::string> before = DriveFiles();
  std::vector<CStdString> list;
  // A name longer than the buffer would be another file's name cut short: it is not listed.
  EXPECT_FALSE(ZipListFiles("C:\\Media\\list.zip", list));
  EXPECT_EQ(list, (std::vector<CStdString>{"a\\b.txt"}));
  EXPECT_TRUE(Logged("ZipListContents: skipped entry " + longName.substr(0, MAX_PATH - 1) +
                     "... of C:\\Media\\list.zip: its name is too long"));
  EXPECT_EQ(DriveFiles(), before);
}

TEST_F(ZipTest, ArchivesThatCannotBeReadGiveFalse) {
  machine_.WriteFile("C:\\Media\\empty.zip", ZipArchive({}));
  machine_.WriteFile("C:\\Media\\garbage.zip", "PK not really a zip archive");
  std::vector<CStdString> list{"stale"};
  // An archive without entries is valid: the call succeeds and clears the list.
  EXPECT_TRUE(ZipListFiles("C:\\Media\\empty.zip", list));
  EXPECT_EQ(list, std::vector<CStdString>{});

  EXPECT_FALSE(ZipListFiles("C:\\Media\\garbage.zip", list));
  EXPECT_TRUE(Logged("ZipListContents: could not open zip file C:\\Media\\garbage.zip"));
  EXPECT_FALSE(ZipExtractFiles("C:\\Media\\missing.zip", CStdString("C:\\Dest\\")));
  EXPECT_TRUE(Logged("ZipListContents: could not open zip file C:\\Media\\missing.zip"));
  // An empty archive path gives false as well.
  EXPECT_FALSE(ZipListContents("", kZipList, "", &list));
}

}  // namespace

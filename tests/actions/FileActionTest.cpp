/*
 * Runs File action lines on a simulated machine and checks what they leave behind: the files, the
 * paths recorded for uninstall and the lines logged. Most tests hand a line to Run and look at its
 * result, while those that need the weight or a comparison build the action with ActionOfLine
 * first. The uninstall log, the log text and RebootRequired carry over from one line to the next,
 * so loops that compare them reset them before each case.
 */
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ActionLine.h"
#include "winsim/Failures.h"
#include "FolderEntries.h"
#include "PackedFiles.h"
#include "common/Reboot.h"

namespace {

using actions_test::ActionLineFixture;
using actions_test::ActionOfLine;
using Files = std::vector<std::string>;

class FileActionTest : public ActionLineFixture {
 protected:
  // Makes the host file's last write older than now by the hours given.
  void Age(const std::string& windowsPath, int hours) {
    const std::filesystem::path host = machine_.Host(windowsPath);
    std::filesystem::last_write_time(
        host, std::filesystem::last_write_time(host) - std::chrono::hours(hours));
  }
};

TEST_F(FileActionTest, CopyPutsTheFileInPlaceAndRecordsIt) {
  struct Case {
    const char* line;
    const char* written;  // the file that must hold the source's bytes
    Files recorded;
  };
  // After the destination, the fifth field asks for a raw copy of a packed file, the sixth can
  // hold NotLogIt, and the seventh turns date comparing off with FALSE. The last case leaves those
  // three empty, so its extra words fall beyond the fields that are read.
  const Case cases[] = {
      {"File,COPY,C:\\Src\\a.txt,C:\\Dst\\", "C:\\Dst\\a.txt", {"C:\\Dst\\a.txt"}},
      // Without a trailing backslash the destination is the file's new name.
      {"File,copy,C:\\Src\\a.txt,C:\\Dst\\renamed", "C:\\Dst\\renamed", {"C:\\Dst\\renamed"}},
      {"File,COPY,C:\\Src\\a.txt,C:\\Dst\\,,NotLogIt", "C:\\Dst\\a.txt", {}},
      // Surplus parameters are dropped.
      {"File,COPY,C:\\Src\\a.txt,C:\\Dst\\,,,,extra,more", "C:\\Dst\\a.txt", {"C:\\Dst\\a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Recorded() is compared as a whole list, so a path left from the case before would make this
    // one fail.
    GlobalUninstallLog().Clear();
    machine_.WriteFile("C:\\Src\\a.txt", "source");
    EXPECT_TRUE(Run(c.line));
    EXPECT_EQ(machine_.ReadFile(c.written), "source");
    EXPECT_EQ(Recorded(), c.recorded);
    // Several cases write C:\Dst\a.txt. Without this removal a case that copied nothing could pass
    // on the file of an earlier one.
    std::filesystem::remove_all(machine_.Host("C:\\Dst"));
  }
}

// A copy skipped because the destination is newer still succeeds, but it records nothing, so an
// uninstall would not take a file this line did not write.
TEST_F(FileActionTest, CopyKeepsANewerDestinationUnlessComparingIsTurnedOff) {
  machine_.WriteFile("C:\\Src\\a.txt", "older");
  // The two files are written moments apart; setting the source back two days makes it clearly the
  // older one.
  Age("C:\\Src\\a.txt", 48);
  machine_.WriteFile("C:\\Dst\\a.txt", "newer");
  EXPECT_TRUE(Run("File,COPY,C:\\Src\\a.txt,C:\\Dst\\"));
  EXPECT_EQ(machine_.ReadFile("C:\\Dst\\a.txt"), "newer");
  EXPECT_EQ(Recorded(), Files{});
  // The same line with FALSE as its seventh field overwrites the newer file, and now the path is
  // recorded.
  EXPECT_TRUE(Run("File,COPY,C:\\Src\\a.txt,C:\\Dst\\,,,FALSE"));
  EXPECT_EQ(machine_.ReadFile("C:\\Dst\\a.txt"), "older");
  EXPECT_EQ(Recorded(), Files{"C:\\Dst\\a.txt"});
}

TEST_F(FileActionTest, CopyOfAMissingSourceFailsWithItsLineAndLeavesNothing) {
  EXPECT_FALSE(Run("File,COPY,C:\\Src\\missing.txt,C:\\Dst\\"));
  EXPECT_TRUE(Logged("FileAction::simpleCopy: could not copy file C:\\Src\\missing.txt."));
  EXPECT_FALSE(machine_.FileExists("C:\\Dst\\missing.txt"));
  EXPECT_EQ(Recorded(), Files{});
}

TEST_F(FileActionTest, PackedSourcesAreExpandedUnlessAskedToCopyThemAsTheyAre) {
  // The source is a real cabinet in memory that holds driver.dll. The expanded copy must have that
  // name and its bytes, while TRUE in the fifth field keeps the name driver.dl_ and the packed
  // bytes.
  machine_.WriteFile("C:\\Media\\driver.dl_", winsim::testing::MsZipCabinet("driver.dll", "code"));
  EXPECT_TRUE(Run("File,COPY,C:\\Media\\driver.dl_,C:\\Dst\\"));
  EXPECT_EQ(machine_.ReadFile("C:\\Dst\\driver.dll"), "code");
  EXPECT_EQ(Recorded(), Files{"C:\\Dst\\driver.dll"});
  EXPECT_TRUE(Run("File,COPY,C:\\Media\\driver.dl_,C:\\Raw\\,TRUE"));
  EXPECT_EQ(machine_.ReadFile("C:\\Raw\\driver.dl_"),
            winsim::testing::MsZipCabinet("driver.dll", "code"));
}

// Expanding a packed file needs a working place. These cases put files of the same names in
// Temp\LZ beforehand and check that a plain copy, a retried copy and a delayed copy neither change
// them nor add to the folder.
TEST_F(FileActionTest, PackedCopiesLeaveTheFilesInTheTemporaryFolderAlone) {
  const std::string lz = "C:\\WINDOWS\\Temp\\LZ";
  const std::string packed = winsim::testing::MsZipCabinet("driver.dll", "code");
  const struct {
    const char* what;
    const char* line;
    bool firstTryFails;  // the copy is expanded again from a plain copy of the source
    const char* result;  // the file that holds the expanded code afterwards
  } cases[] = {
      {"a copy", "File,COPY,C:\\Media\\driver.dl_,C:\\Dst\\", false, "C:\\Dst\\driver.dll"},
      {"a copy tried again", "File,COPY,C:\\Media\\driver.dl_,C:\\Again\\", true,
       "C:\\Again\\driver.dll"},
      {"a copy at the reboot", "File,DELAYEDCOPY,C:\\Media\\driver.dl_,C:\\Later\\", false,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    machine_.WriteFile("C:\\Media\\driver.dl_", packed);
    // Both the packed and the expanded name are taken, so working in this folder under either name
    // would overwrite a file and show in the reads below.
    machine_.WriteFile(lz + "\\driver.dl_", "the user's packed file");
    machine_.WriteFile(lz + "\\driver.dll", "the user's file");
    // Makes the next GetTempFileNameA call fail with access denied. The line must still succeed
    // through its second try and leave nothing extra in the folder.
    if (c.firstTryFails) winsim::FailNextCall("GetTempFileNameA", ERROR_ACCESS_DENIED);
    // RebootRequired is a global that a delayed copy sets, so it is put back before each case and
    // once more after the loop.
    RebootRequired = false;
    EXPECT_TRUE(Run(c.line)) << Log();
    // The delayed copy has no result to read, as its file is not in place until the restart.
    if (c.result) {
      EXPECT_EQ(machine_.ReadFile(c.result), "code");
    }
    EXPECT_EQ(machine_.ReadFile(lz + "\\driver.dl_"), "the user's packed file");
    EXPECT_EQ(machine_.ReadFile(lz + "\\driver.dll"), "the user's file");
    // The two reads above would miss a leftover temporary file; the full listing of the folder
    // shows it.
    EXPECT_EQ(winsim::testing::FolderEntries(lz), "driver.dl_;driver.dll;");
  }
  RebootRequired = false;
}

// The weight of a copy is the number of files it will copy, so a pattern has to be counted the
// same way as it is copied.
TEST_F(FileActionTest, PatternAndTreeCopiesWeighTheFilesTheyCopy) {
  machine_.WriteFile("C:\\Src\\a.txt", "a");
  machine_.WriteFile("C:\\Src\\b.txt", "b");
  machine_.WriteFile("C:\\Src\\c.dll", "c");
  machine_.WriteFile("C:\\Src\\Sub\\d.txt", "d");
  machine_.WriteFile("C:\\Src\\Sub\\e.dll", "e");
  struct Case {
    const char* line;
    int weight;
    Files recorded;
  };
  // The source holds five files. COPY with *.txt stays in the top folder and finds a.txt and
  // b.txt, so 2. COPYRECURSIVE with * takes all 5, and with *.txt it applies the pattern in Sub as
  // well, adding d.txt but not e.dll, so 3.
  const Case cases[] = {
      {"File,COPY,C:\\Src\\*.txt,C:\\Dst\\", 2, {"C:\\Dst\\a.txt", "C:\\Dst\\b.txt"}},
      {"File,COPYRECURSIVE,C:\\Src\\*,C:\\Dst\\",
       5,
       {"C:\\Dst\\a.txt", "C:\\Dst\\b.txt", "C:\\Dst\\c.dll", "C:\\Dst\\Sub\\d.txt",
        "C:\\Dst\\Sub\\e.dll"}},
      {"File,COPYRECURSIVE,C:\\Src\\*.txt,C:\\Dst\\",
       3,
       {"C:\\Dst\\a.txt", "C:\\Dst\\b.txt", "C:\\Dst\\Sub\\d.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    GlobalUninstallLog().Clear();
    std::filesystem::remove_all(machine_.Host("C:\\Dst"));
    // The action is built here instead of through Run because its weight is asked for before it is
    // performed.
    const std::unique_ptr<Action> action = ActionOfLine(c.line);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getWeight(), c.weight);
    EXPECT_TRUE(action->Perform());
    std::vector<std::string> recorded = Recorded();
    // Recorded paths may contain forward slashes; they are made uniform so that only the files and
    // their order are compared.
    for (std::string& path : recorded) std::replace(path.begin(), path.end(), '/', '\\');
    EXPECT_EQ(recorded, c.recorded);
    for (const std::string& path : c.recorded) EXPECT_TRUE(machine_.FileExists(path)) << path;
  }
  // A pattern whose folder does not exist is a failure with a log line, not an empty copy that
  // succeeds.
  EXPECT_FALSE(Run("File,COPY,C:\\Nowhere\\*.txt,C:\\Dst\\"));
  EXPECT_TRUE(
      Logged("FileAction::copySomeOrAllFilesFile: Source path is invalid: "
             "C:\\Nowhere\\*.txt"));
}

// A drive's root lists no "." and "..": its first folder is a folder like the others.
TEST_F(FileActionTest, MultiCopyReachesEveryFolderOfADrivesRoot) {
  // The source lies on another drive, so no folder of C: is copied onto itself.
  std::filesystem::create_directories(machine_.Root() + "/drive_d");
  machine_.WriteFile("D:\\Src\\a.txt", "a");
  std::filesystem::create_directories(machine_.Host("C:\\Target"));
  std::vector<std::string> folders;
  // The expected folders are listed with the same Windows search, before the action runs, so the
  // check covers whatever folders the simulated drive has and not just C:\Target.
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA("C:\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) folders.push_back(data.cFileName);
  } while (FindNextFileA(search, &data));
  FindClose(search);
  // With two folders or more, the check covers the first one found and at least one after it.
  ASSERT_GE(folders.size(), 2u);
  EXPECT_TRUE(Run("File,MULTICOPY,D:\\Src\\*.txt,C:\\*"));
  for (const std::string& folder : folders)
    EXPECT_EQ(machine_.ReadFile("C:\\" + folder + "\\a.txt"), "a") << folder;
}

TEST_F(FileActionTest, RemovalsTakeWhatTheirLineNamesAndRefuseTheRest) {
  struct Case {
    const char* line;
    bool result;
    const char* logLine;  // null: none asked for
    Files gone;
    Files kept;
  };
  // A single file or folder that is already gone counts as removed, but a wildcard that matches
  // nothing fails. The wildcard also stays in its own folder: *.txt takes a.txt and c.txt and
  // leaves Sub\d.txt.
  const Case cases[] = {
      {"File,DELETE,C:\\Dir\\a.txt", true, nullptr, {"C:\\Dir\\a.txt"}, {"C:\\Dir\\b.log"}},
      // A file already gone is deleted: a removal run again after an interrupted one meets it.
      {"File,DELETE,C:\\Dir\\missing.txt", true, nullptr, {}, {"C:\\Dir\\a.txt"}},
      {"File,DELETEDIR,C:\\Dir\\NoSuchSub", true, nullptr, {}, {"C:\\Dir\\a.txt"}},
      {"File,DELETEWITHWILDCARD,C:\\Dir\\*.txt",
       true,
       nullptr,
       {"C:\\Dir\\a.txt", "C:\\Dir\\c.txt"},
       {"C:\\Dir\\b.log", "C:\\Dir\\Sub\\d.txt"}},
      {"File,DELETEWITHWILDCARD,C:\\Dir\\a.txt",
       false,
       "FileAction::deleteFilesWithWildCard: Can't find a wildcard(*) in path: C:\\Dir\\a.txt",
       {},
       {"C:\\Dir\\a.txt"}},
      {"File,DELETEWITHWILDCARD,C:\\Dir\\*.zzz",
       false,
       "FileAction::deleteFilesWithWildCard: Source path is invalid: C:\\Dir\\*.zzz",
       {},
       {"C:\\Dir\\a.txt"}},
      {"File,DELETEDIR,C:\\Dir\\Sub",
       true,
       nullptr,
       {"C:\\Dir\\Sub\\d.txt", "C:\\Dir\\Sub"},
       {"C:\\Dir\\a.txt"}},
      {"File,DELETEDIR,C:\\",
       false,
       "FileAction::deleteDirectory: Attempt to delete root directory failed. Aborting! C:\\.",
       {},
       {"C:\\Dir\\a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Earlier cases delete some of these files, so all four are written again and each case starts
    // from the same folder.
    for (const char* file :
         {"C:\\Dir\\a.txt", "C:\\Dir\\b.log", "C:\\Dir\\c.txt", "C:\\Dir\\Sub\\d.txt"})
      machine_.WriteFile(file, "x");
    // Without this, a line logged by an earlier case could satisfy the check below.
    ClearLog();
    EXPECT_EQ(Run(c.line), c.result);
    if (c.logLine) {
      EXPECT_TRUE(Logged(c.logLine)) << Log();
    }
    for (const std::string& path : c.gone) EXPECT_FALSE(machine_.FileExists(path)) << path;
    for (const std::string& path : c.kept) EXPECT_TRUE(machine_.FileExists(path)) << path;
  }
}

// However a line spells a root or a folder Windows keeps, the removal guard refuses it with one
// line, everything in it stays, and the next line still removes what it names.
TEST_F(FileActionTest, RemovalsOfRootsAndWindowsFoldersAreRefusedInEverySpelling) {
  const struct {
    const char* line;
    const char* refusal;  // the guard's line after "refusing to remove "
    bool result = false;  // a wildcard's walk succeeds whatever its files do
  } cases[] = {
      {"File,DELETEDIR,C:\\.", "C:\\. (c:\\) : a drive or share root"},
      {"File,DELETEDIR,C:\\Dir\\..", "C:\\Dir\\.. (c:\\) : a drive or share root"},
      {"File,DELETEDIR,C:\\Dir\\..\\", "C:\\Dir\\.. (c:\\) : a drive or share root"},
      {"File,DELETEDIR,c:/windows/", "c:\\windows\\ (c:\\windows) : a folder Windows keeps"},
      {"File,DELETEDIR,C:\\WINDOWS.", "C:\\WINDOWS. (c:\\windows) : a folder Windows keeps"},
      {"File,DELETEDIR,C:\\Program Files\\Corvane\\..",
       "C:\\Program Files\\Corvane\\.. (c:\\program files) : a folder Windows keeps"},
      {"File,DELETE,C:\\Dir\\..\\WINDOWS",
       "C:\\Dir\\..\\WINDOWS (c:\\windows) : a folder Windows "
       "keeps"},
      {"File,DELETE,C:\\Dir\\..", "C:\\Dir\\.. (c:\\) : a drive or share root"},
      {"File,DELETEWITHWILDCARD,Dir\\*.txt", "Dir\\a.txt (dir\\a.txt) : a relative path", true},
  };
  SetCurrentDirectoryA("C:\\");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (const char* file : {"C:\\Dir\\a.txt", "C:\\Dir\\b.log", "C:\\WINDOWS\\win.ini",
                             "C:\\Program Files\\Other\\other.exe", "C:\\Next\\next.txt"})
      machine_.WriteFile(file, "x");
    ClearLog();
    EXPECT_EQ(Run(c.line), c.result);
    EXPECT_TRUE(Logged(std::string("RemovalGuard::mayRemove: refusing to remove ") + c.refusal))
        << Log();
    for (const char* file : {"C:\\Dir\\a.txt", "C:\\Dir\\b.log", "C:\\WINDOWS\\win.ini",
                             "C:\\Program Files\\Other\\other.exe"})
      EXPECT_TRUE(machine_.FileExists(file)) << file;
    // Runs after each refusal on a folder written anew in the loop, which shows that a refusal
    // does not block later removals.
    EXPECT_TRUE(Run("File,DELETEDIR,C:\\Next"));
    EXPECT_FALSE(machine_.FileExists("C:\\Next\\next.txt"));
  }
}

// The trailing backslash decides. Without it the last part is taken as a file name and only C:\One
// is made; with it C:\One\Two is made too.
TEST_F(FileActionTest, CreateDirMakesTheParentOrTheNamedFolder) {
  EXPECT_TRUE(Run("File,CREATEDIR,C:\\One\\Two"));
  EXPECT_TRUE(machine_.FileExists("C:\\One"));
  EXPECT_FALSE(machine_.FileExists("C:\\One\\Two"));
  EXPECT_TRUE(Run("File,CREATEDIR,C:\\One\\Two\\"));
  EXPECT_TRUE(machine_.FileExists("C:\\One\\Two"));
}

TEST_F(FileActionTest, MergeJoinsTheSourcesKeysIntoTheDestination) {
  machine_.WriteFile("C:\\Src\\add.ini", "[Main]\r\nNew=2\r\n[Other]\r\nX=1\r\n");
  machine_.WriteFile("C:\\Dst\\app.ini", "[Main]\r\nOld=1\r\n");
  EXPECT_TRUE(Run("File,MERGE,C:\\Src\\add.ini,C:\\Dst\\app.ini"));
  // New=2 joins the existing [Main] section after Old=1, and the missing [Other] section is added
  // at the end. Each section of the merged file ends with a blank line.
  EXPECT_EQ(machine_.ReadFile("C:\\Dst\\app.ini"),
            "[Main]\r\nOld=1\r\nNew=2\r\n\r\n[Other]\r\nX=1\r\n\r\n");
  // The destination existed before the merge, so it is not recorded as something to remove.
  EXPECT_EQ(Recorded(), Files{});
  // A missing destination is copied instead, and recorded.
  EXPECT_TRUE(Run("File,COPYORMERGE,C:\\Src\\add.ini,C:\\New\\app.ini"));
  EXPECT_EQ(machine_.ReadFile("C:\\New\\app.ini"), machine_.ReadFile("C:\\Src\\add.ini"));
  EXPECT_EQ(Recorded(), Files{"C:\\New\\app.ini"});
  EXPECT_FALSE(Run("File,MERGE,C:\\Src\\missing.ini,C:\\Dst\\app.ini"));
  EXPECT_TRUE(
      Logged("FileAction::mergeFiles: Could not merge files.. C:\\Src\\missing.ini with "
             "C:\\Dst\\app.ini"));
}

TEST_F(FileActionTest, DelayedCopyWaitsForTheRebootOrFailsWithoutRecording) {
  machine_.WriteFile("C:\\Src\\a.txt", "a");
  RebootRequired = false;
  EXPECT_FALSE(Run("File,DELAYEDCOPY,C:\\Src\\a.txt,\"C:\\Bad,Folder\\\""));
  EXPECT_EQ(Recorded(), Files{});
  EXPECT_TRUE(Run("File,DELAYEDCOPY,C:\\Src\\a.txt,C:\\Later\\")) << Log();
  // The file is still absent, yet the line has succeeded, asked for a reboot and recorded the
  // path, so an uninstall knows of it.
  EXPECT_FALSE(machine_.FileExists("C:\\Later\\a.txt"));
  EXPECT_TRUE(RebootRequired);
  EXPECT_EQ(Recorded(), Files{"C:\\Later\\a.txt"});
  RebootRequired = false;
}

// An unknown operation still gives an action object; the failure shows only when it is performed.
TEST_F(FileActionTest, AnUnknownOperationWeighsNothingAndFails) {
  const std::unique_ptr<Action> action = ActionOfLine("File,MOVE,C:\\a,C:\\b");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->getWeight(), 0);
  EXPECT_FALSE(action->Perform());
  // Two actions are equal when their operation and paths differ only in case.
  EXPECT_TRUE(
      ActionOfLine("File,COPY,C:\\a,C:\\b")->equals(*ActionOfLine("file,copy,c:\\A,c:\\B")));
}

}  // namespace

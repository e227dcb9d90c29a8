#include <filesystem>
#include <string>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "common/ConfigDirectory.h"
#include "common/FileOp.h"
#include "removal/FileRemoval.h"
#include "removal/HeldFolders.h"
#include "removal/RemovalGuard.h"

namespace {

using namespace winsim::testing;

// A Windows XP machine of the user Anna, whose temporary folder is C:\Temp.
class RemovalGuardTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    machine_.SetFacts({{"tempDirectory", "C:\\Temp"}});
    // A second profile, whose folders are kept as the user's are.
    machine_.WriteFile("C:\\Documents and Settings\\Bert\\ntuser.dat", "x");
    LoggedMachineFixture::SetUp();
  }

  static PathObject Directory(const char* path) {
    PathObject directory;
    directory.SetDirectory(path);
    return directory;
  }
};

TEST_F(RemovalGuardTest, PathsAreBroughtIntoTheFormWindowsResolves) {
  const struct {
    const char* path;
    const char* normalised;
  } cases[] = {
      {"C:\\Data\\..\\", "C:\\"},
      {"C:\\.", "C:\\"},
      {"C:", "C:\\"},
      {"c:/windows/", "c:\\windows"},
      {"C:\\WINDOWS. ", "C:\\WINDOWS"},
      {"C:\\a\\\\\\b\\.\\c\\..\\d...\\", "C:\\a\\b\\d"},
      {"C:\\a\\...\\b", "C:\\a\\b"},
      {"C:\\..\\..\\x", "C:\\x"},
      {"  C:\\Suite\\file.txt  ", "C:\\Suite\\file.txt"},
      {"\\\\HOST\\C$\\x\\..\\..", "\\\\HOST\\C$"},
      {"\\\\.\\C:\\WINDOWS", "C:\\WINDOWS"},
      {"\\\\?\\UNC\\HOST\\C$\\Data", "\\\\HOST\\C$\\Data"},
      {"\\\\HOST\\C$.\\Data", "\\\\HOST\\C$\\Data"},
      {"\\\\HOST.\\C$ \\Data", "\\\\HOST\\C$\\Data"},
      {"..\\\\..", "..\\.."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemovalGuard::Normalise(c.path), c.normalised) << c.path;
    CStdString folded = c.normalised;
    folded.MakeLower();
    EXPECT_EQ(RemovalGuard::Canonical(c.path), folded) << c.path;
  }
}

TEST_F(RemovalGuardTest, RootsRelativePathsAndTheFoldersWindowsKeepAreRefused) {
  const struct {
    const char* path;
    RemovalGuard::Verdict verdict;
  } cases[] = {
      {"C:\\.", RemovalGuard::kRoot},
      {"C:\\Data\\..", RemovalGuard::kRoot},
      {"C:\\Data\\..\\", RemovalGuard::kRoot},
      {"C:", RemovalGuard::kRoot},
      {"\\\\HOST\\C$", RemovalGuard::kRoot},
      {"\\\\HOST\\C$\\Data\\..", RemovalGuard::kRoot},
      {"\\\\HOST\\C$.", RemovalGuard::kRoot},
      {"\\\\HOST", RemovalGuard::kRoot},
      {"..\\..", RemovalGuard::kRelative},
      {"Data\\", RemovalGuard::kRelative},
      {"\\Data", RemovalGuard::kRelative},
      {"C:Data", RemovalGuard::kRelative},
      {"", RemovalGuard::kRelative},
      {"c:/windows/", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS.", RemovalGuard::kKeptFolder},
      {"\\\\.\\C:\\WINDOWS", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\system32", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\Fonts\\", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\inf", RemovalGuard::kKeptFolder},
      {"C:\\Temp", RemovalGuard::kKeptFolder},
      {"C:\\Program Files\\Corvane\\..", RemovalGuard::kKeptFolder},
      {"C:\\Program Files\\Common Files", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\All Users\\Start Menu\\Programs", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\All Users\\Start Menu", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\All Users\\Desktop", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\All Users\\Application Data", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\All Users", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Anna", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Anna\\Desktop", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Anna\\My Documents", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Anna\\SendTo", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Anna\\Start Menu\\Programs", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Bert", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Bert\\Start Menu\\Programs", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\bert\\sendto\\", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Bert\\Desktop", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Bert\\Start Menu", RemovalGuard::kKeptFolder},
      // Every shell folder, of the user, of all users and of every profile, and the folders
      // on the way down to them.
      {"C:\\Documents and Settings\\Anna\\Start Menu\\Programs\\Startup",
       RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup",
       RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Bert\\Start Menu\\Programs\\Startup\\.",
       RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Bert\\Application Data", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Bert\\Application Data\\Microsoft", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Anna\\Application Data\\Microsoft\\Internet "
       "Explorer\\Quick Launch",
       RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Anna\\Templates", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Bert\\Favorites", RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\Anna\\Local Settings\\Application Data",
       RemovalGuard::kKeptFolder},
      {"C:\\Documents and Settings\\All Users\\Templates", RemovalGuard::kKeptFolder},
      // The printing system's folders and the system's drivers.
      {"C:\\WINDOWS\\system32\\drivers", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\system32\\spool", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\system32\\spool\\drivers", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\Corvane\\..\\..",
       RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\system32\\spool\\prtprocs\\w32x86", RemovalGuard::kKeptFolder},
      {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\Corvane", RemovalGuard::kMayRemove},
      {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\cvnui.dll", RemovalGuard::kMayRemove},
      // Text the platform would read otherwise than it is judged.
      {"C:\\*", RemovalGuard::kWildCard},
      {"C:\\WINDOWS\\sys*", RemovalGuard::kWildCard},
      {"C:\\Documents and Settings\\Anna\\Desktop\\*.*", RemovalGuard::kWildCard},
      {"C:\\Suite\\file?.txt", RemovalGuard::kWildCard},
      {"\\\\?\\C:\\Suite\\*", RemovalGuard::kWildCard},
      {"\\\\?\\C:\\Suite\\file.txt", RemovalGuard::kMayRemove},
      {"C:\\Suite\\a\tb", RemovalGuard::kControlCharacter},
      {"C:\\Suite\\a\x7F", RemovalGuard::kControlCharacter},
      // Inside the folders Windows keeps is where a suite lives.
      {"C:\\Program Files\\Corvane\\Printer Suite", RemovalGuard::kMayRemove},
      {"C:\\Program Files\\Corvane\\Printer Suite\\Bin\\tool.exe", RemovalGuard::kMayRemove},
      {"C:\\Program Files\\Corvane", RemovalGuard::kMayRemove},
      {"C:\\WINDOWS\\system32\\cvnmon.dll", RemovalGuard::kMayRemove},
      {"C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Corvane",
       RemovalGuard::kMayRemove},
      {"C:\\Documents and Settings\\Bert\\Desktop\\Suite.lnk", RemovalGuard::kMayRemove},
      {"C:\\Temp\\Suite", RemovalGuard::kMayRemove},
      {"C:\\Suite\\Data\\..", RemovalGuard::kMayRemove},
      {"\\\\HOST\\C$\\Suite", RemovalGuard::kMayRemove},
  };
  machine_.WriteFile("C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\other.dll", "x");
  RemovalGuard::Reset();
  for (const auto& c : cases) EXPECT_EQ(RemovalGuard::Judge(c.path), c.verdict) << c.path;
  // A NUL ends the text the platform reads: "C:\WINDOWS" and more.
  EXPECT_EQ(RemovalGuard::Judge(CStdString("C:\\WINDOWS\0x", 12)), RemovalGuard::kControlCharacter);
}

// A link anywhere on the way below the root refuses the entry, with one line, wherever it
// leads; the entry that is itself a link may go (as the link), never what it leads to.
TEST_F(RemovalGuardTest, APathThroughALinkIsRefused) {
  machine_.WriteFile("C:\\Suite\\a.txt", "x");
  machine_.WriteFile("C:\\Suite\\Real\\mon.exe", "x");
  machine_.WriteFile("C:\\WINDOWS\\system32\\keep.dll", "x");
  machine_.WriteFile("C:\\WINDOWS\\Help\\en\\keep.chm", "x");
  machine_.WriteFile("C:\\Other\\keep.txt", "x");
  const auto link = [this](const char* at, const char* target) {
    std::filesystem::create_directory_symlink(machine_.Host(target), machine_.Host(at));
  };
  link("C:\\Suite\\lnkwin", "C:\\WINDOWS");
  link("C:\\Suite\\Real\\Help", "C:\\WINDOWS\\Help");
  link("C:\\Top", "C:\\Other");
  const struct {
    const char* path;
    RemovalGuard::Verdict verdict;
  } cases[] = {
      {"C:\\Suite\\lnkwin", RemovalGuard::kMayRemove},
      {"C:\\Suite\\lnkwin\\system32", RemovalGuard::kThroughLink},
      {"C:\\Suite\\LNKWIN\\System32\\..\\Fonts\\.", RemovalGuard::kThroughLink},
      {"C:\\Suite\\lnkwin\\system32\\spool\\drivers\\w32x86\\3", RemovalGuard::kThroughLink},
      {"C:\\Suite\\lnkwin\\system32\\keep.dll", RemovalGuard::kThroughLink},
      {"C:\\Suite\\lnkwin\\Missing\\Deeper", RemovalGuard::kThroughLink},
      {"C:\\Suite\\Real\\Help\\en", RemovalGuard::kThroughLink},
      {"C:\\Suite\\Real\\Help\\..\\Help\\en\\keep.chm", RemovalGuard::kThroughLink},
      {"C:\\Top\\keep.txt", RemovalGuard::kThroughLink},
      {"C:\\Suite\\Real\\Help", RemovalGuard::kMayRemove},
      {"C:\\Suite\\Real\\mon.exe", RemovalGuard::kMayRemove},
      {"C:\\Suite\\Missing\\Deeper\\x.txt", RemovalGuard::kMayRemove},
      // Judged by its text before its way is opened.
      {"C:\\Suite\\lnkwin\\..\\..\\WINDOWS", RemovalGuard::kKeptFolder},
  };
  for (const auto& c : cases) EXPECT_EQ(RemovalGuard::Judge(c.path), c.verdict) << c.path;

  ClearLog();
  EXPECT_FALSE(RemovalGuard::mayRemove(CStdString("C:\\Suite\\lnkwin\\system32\\")));
  EXPECT_FALSE(RemovalGuard::mayRemove(CStdString("C:\\WINDOWS\0x", 12)));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "RemovalGuard::mayRemove: refusing to remove C:\\Suite\\lnkwin\\system32\\ "
                "(c:\\suite\\lnkwin\\system32) : a path that passes through a link",
                "RemovalGuard::mayRemove: refusing to remove C:\\WINDOWS\\x00x "
                "(c:\\windows\\x00x) : a path with a control character"}));

  // The removers take the links and leave what they lead to.
  EXPECT_FALSE(WipeOutDirectory(Directory("C:\\Suite\\lnkwin\\system32")));
  EXPECT_EQ(FileOp::RemoveFile(PathObject("C:\\Top\\keep.txt"), 0), FileOp::Removal::kRefused);
  EXPECT_TRUE(WipeOutDirectory(Directory("C:\\Suite")));
  EXPECT_FALSE(machine_.FileExists("C:\\Suite"));
  for (const char* kept : {"C:\\WINDOWS\\system32\\keep.dll", "C:\\WINDOWS\\Help\\en\\keep.chm",
                           "C:\\Other\\keep.txt"})
    EXPECT_TRUE(machine_.FileExists(kept)) << kept;
}

// Each removal call opens the way anew: a folder replaced by a link between two items refuses
// the items after it, wherever the link leads.
TEST_F(RemovalGuardTest, AFolderReplacedByALinkBetweenTwoItemsRefusesTheNext) {
  machine_.WriteFile("C:\\Suite\\Sub\\a.txt", "x");
  machine_.WriteFile("C:\\Suite\\Sub\\b.txt", "x");
  machine_.WriteFile("C:\\WINDOWS\\system32\\keep.dll", "x");
  const char* const paths[] = {"C:\\Suite\\Sub\\a.txt", "C:\\Suite\\Sub\\system32",
                               "C:\\Suite\\SUB\\Fonts", "C:\\Suite\\Sub\\system32\\keep.dll"};
  for (const char* path : paths) {
    CStdString judged;
    EXPECT_TRUE(RemovalGuard::mayRemove(CStdString(path), &judged)) << path;
    EXPECT_EQ(judged, path);
  }
  std::filesystem::rename(machine_.Host("C:\\Suite\\Sub"), machine_.Host("C:\\Suite") + "/Old");
  std::filesystem::create_directory_symlink(machine_.Host("C:\\WINDOWS"),
                                            machine_.Host("C:\\Suite") + "/Sub");
  for (const char* path : paths) EXPECT_FALSE(RemovalGuard::mayRemove(CStdString(path))) << path;
  EXPECT_EQ(RemovalGuard::Judge("C:\\Suite\\Sub\\system32"), RemovalGuard::kThroughLink);
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\system32\\keep.dll"));
}

// Above the suite's own installation folder nothing goes while it is there: one logged line
// "C:\Program Files\Corvane" must not take the suite with another product of its maker.
TEST_F(RemovalGuardTest, AFolderHoldingTheSuitesFolderGoesOnlyOnceTheSuiteHasGone) {
  machine_.WriteFile("C:\\Program Files\\Corvane\\Printer Suite\\Config\\product.ini", "x");
  machine_.WriteFile("C:\\Program Files\\Corvane\\Other\\other.exe", "x");
  ConfigDirectory::Set(PathObject("C:\\Program Files\\Corvane\\Printer Suite\\Config\\"));
  RemovalGuard::Reset();
  EXPECT_EQ(RemovalGuard::Judge("C:\\Program Files\\Corvane", true), RemovalGuard::kHoldsSuite);
  EXPECT_FALSE(WipeOutDirectory(Directory("C:\\Program Files\\Corvane\\")));
  // Emptied, it may go, or wait for the reboot behind the suite's folder.
  EXPECT_EQ(RemovalGuard::Judge("C:\\Program Files\\Corvane"), RemovalGuard::kMayRemove);
  EXPECT_TRUE(machine_.FileExists("C:\\Program Files\\Corvane\\Other\\other.exe"));
  EXPECT_EQ(RemovalGuard::Judge("C:\\Program Files\\Corvane\\Printer Suite"),
            RemovalGuard::kMayRemove);

  EXPECT_TRUE(WipeOutDirectory(Directory("C:\\Program Files\\Corvane\\Printer Suite")));
  EXPECT_EQ(RemovalGuard::Judge("C:\\Program Files\\Corvane", true), RemovalGuard::kMayRemove);
  ConfigDirectory::Set(PathObject());
}

// Above a kept folder is refused too: C:\WINDOWS\system32 holds the driver folders' parents.
TEST_F(RemovalGuardTest, AFolderAboveOneWindowsKeepsIsRefused) {
  machine_.SetFacts({{"tempDirectory", "C:\\Data\\Work\\Temp"}});
  RemovalGuard::Reset();
  EXPECT_EQ(RemovalGuard::Judge("C:\\Data\\Work\\"), RemovalGuard::kAboveKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\Data"), RemovalGuard::kAboveKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\Data\\Other"), RemovalGuard::kMayRemove);
  // Every remover leaves it, and what the temporary folder holds.
  machine_.WriteFile("C:\\Data\\Work\\Temp\\other.tmp", "x");
  machine_.WriteFile("C:\\Data\\Other\\a.txt", "x");
  EXPECT_FALSE(WipeOutDirectory(Directory("C:\\Data")));
  EXPECT_FALSE(RemoveEmptyDir(Directory("C:\\Data\\Work"), true));
  EXPECT_FALSE(FileOp::Remove(Directory("C:\\Data\\"), 0));
  EXPECT_FALSE(deleteDir(Directory("C:\\Data")));
  EXPECT_FALSE(FileOp::replaceOnReboot(Directory("C:\\Data")));
  EXPECT_TRUE(machine_.FileExists("C:\\Data\\Work\\Temp\\other.tmp"));
  EXPECT_TRUE(WipeOutDirectory(Directory("C:\\Data\\Other")));
  EXPECT_FALSE(machine_.FileExists("C:\\Data\\Other"));
}

// In a run, an entry written in the folder of the entry judged before it is judged from what
// was found for that one; every verdict and judged path is the one the entry gets alone, and a
// folder the removal has let go is opened anew.
TEST_F(RemovalGuardTest, EntriesJudgedOneAfterAnotherInARunAreJudgedAsEachAlone) {
  machine_.SetFacts({{"tempDirectory", "C:\\Data\\Work\\Temp"}});
  RemovalGuard::Reset();
  machine_.WriteFile("C:\\Suite\\Sub\\a.txt", "x");
  machine_.WriteFile("C:\\Data\\Work\\Temp\\other.tmp", "x");
  std::filesystem::create_directory_symlink(machine_.Host("C:\\WINDOWS"),
                                            machine_.Host("C:\\Suite\\lnk"));
  const char* const paths[] = {
      "C:\\Suite\\Sub\\a.txt",
      "C:\\Suite\\Sub\\B.TXT",
      "C:\\Suite\\Sub\\..",
      "C:\\Suite\\Sub\\c.txt",
      "C:\\Suite\\Sub\\*.txt",
      "C:\\Suite\\Sub\\c.txt",
      "C:\\Suite\\Sub\\x\x01y",
      "C:\\Suite\\Sub\\c.txt",
      "C:\\Suite\\Sub\\c.txt. ",
      "C:\\Suite\\Sub\\d\\..\\..\\..\\WINDOWS",
      "C:\\Suite\\Sub\\e.txt",
      "C:\\SUITE\\sub\\f.txt",
      "C:/Suite/Sub/g.txt",
      "C:/Suite/Sub/h.txt",
      "C:\\Suite\\lnk\\x.txt",
      "C:\\Suite\\lnk\\system32",
      "C:\\a.txt",
      "C:\\WINDOWS",
      "C:\\Program Files",
      "C:\\WINDOWS\\x.txt",
      "C:\\WINDOWS\\system32",
      "C:\\WINDOWS\\y.txt",
      "C:\\Data\\x.txt",
      "C:\\Data\\Work",
      "C:\\Data\\WORK",
      "C:\\Data\\Workshop",
  };
  struct Answer {
    RemovalGuard::Verdict verdict;
    CStdString judged;
  };
  const auto answer = [](const char* path) {
    RemovalGuard::Judged judged;
    RemovalGuard::LetGo(path, false, &judged);
    return Answer{RemovalGuard::Judge(path), judged.path};
  };
  std::vector<Answer> alone;
  for (const char* path : paths) alone.push_back(answer(path));
  {
    const RemovalRun run;
    for (size_t i = 0; i < std::size(paths); ++i) {
      const Answer inRun = answer(paths[i]);
      EXPECT_EQ(inRun.verdict, alone[i].verdict) << paths[i];
      EXPECT_EQ(inRun.judged, alone[i].judged) << paths[i];
    }
    // The removal deleted the folder and let it go (while it still held it); a link laid in
    // its place is seen.
    RemovalGuard::Judged held;
    ASSERT_TRUE(RemovalGuard::LetGo("C:\\Suite\\Sub\\system32", false, &held));
    ASSERT_TRUE(held.folder);
    std::filesystem::rename(machine_.Host("C:\\Suite\\Sub"), machine_.Host("C:\\Suite") + "/Old");
    std::filesystem::create_directory_symlink(machine_.Host("C:\\WINDOWS"),
                                              machine_.Host("C:\\Suite") + "/Sub");
    HeldFolders::Forget("C:\\Suite\\Sub");
    EXPECT_EQ(RemovalGuard::Judge("C:\\Suite\\Sub\\system32"), RemovalGuard::kThroughLink);
  }
}

TEST_F(RemovalGuardTest, ARefusalIsOneLineWithThePathAsWrittenAndAsNormalised) {
  EXPECT_FALSE(RemovalGuard::mayRemove(CStdString("C:\\Data\\..")));
  EXPECT_FALSE(RemovalGuard::mayRemove(CStdString("C:\\Program Files\\Corvane\\..")));
  EXPECT_FALSE(RemovalGuard::mayRemove(CStdString("..\\..")));
  EXPECT_TRUE(RemovalGuard::mayRemove(CStdString("C:\\Program Files\\Corvane\\Printer Suite")));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "RemovalGuard::mayRemove: refusing to remove C:\\Data\\.. (c:\\) : a drive or "
                "share root",
                "RemovalGuard::mayRemove: refusing to remove C:\\Program Files\\Corvane\\.. "
                "(c:\\program files) : a folder Windows keeps",
                "RemovalGuard::mayRemove: refusing to remove ..\\.. (..\\..) : a relative path"}));
}

// The kept folders are the machine's own: on Windows 98 the profiles lie in the Windows folder
// and the documents in C:\My Documents, and every other folder of C: may go.
TEST_F(RemovalGuardTest, TheKeptFoldersAreThoseTheMachineReports) {
  machine_.SetFacts({{"windows", "98"}});
  RemovalGuard::Reset();
  EXPECT_EQ(RemovalGuard::Judge("C:\\My Documents"), RemovalGuard::kKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\WINDOWS\\Start Menu"), RemovalGuard::kKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\Documents and Settings\\Bert"), RemovalGuard::kMayRemove);
  EXPECT_EQ(RemovalGuard::Judge("C:\\Suite"), RemovalGuard::kMayRemove);

  machine_.SetFacts({{"windows", "Vista"}});
  RemovalGuard::Reset();
  EXPECT_EQ(RemovalGuard::Judge("C:\\Users"), RemovalGuard::kKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\Users\\Public\\Desktop"), RemovalGuard::kKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"),
            RemovalGuard::kKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\ProgramData\\Corvane"), RemovalGuard::kMayRemove);
}

// FileOp::Remove, WipeOutDirectory and RemoveEmptyDir ask the guard: a refused path keeps its
// files, and the removal after it goes.
TEST_F(RemovalGuardTest, TheFileRemoversLeaveARefusedPathAndGoOn) {
  machine_.WriteFile("C:\\WINDOWS\\win.ini", "x");
  machine_.WriteFile("C:\\Temp\\keep.txt", "x");
  machine_.WriteFile("C:\\Suite\\a.txt", "x");
  machine_.WriteFile("C:\\Suite\\Sub\\b.txt", "x");
  // Program Files holds nothing but an empty folder: without the guard both would go.
  CreateDirectoryA("C:\\Program Files", nullptr);
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Corvane", nullptr));
  EXPECT_FALSE(FileOp::Remove(PathObject("C:\\Suite\\..\\WINDOWS."), 0));
  EXPECT_FALSE(FileOp::Remove(Directory("C:\\Suite\\.."), 0));
  EXPECT_FALSE(WipeOutDirectory(Directory("C:\\.")));
  EXPECT_FALSE(WipeOutDirectory(Directory("c:/windows/")));
  EXPECT_FALSE(WipeOutDirectory(Directory("C:\\Temp")));
  EXPECT_FALSE(RemoveEmptyDir(Directory("C:\\Program Files\\Corvane\\.."), true));
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\win.ini"));
  EXPECT_TRUE(machine_.FileExists("C:\\Temp\\keep.txt"));
  EXPECT_TRUE(machine_.FileExists("C:\\Program Files\\Corvane"));

  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Suite\\a.txt"), 0));
  EXPECT_TRUE(WipeOutDirectory(Directory("C:\\Suite\\Sub\\..")));
  EXPECT_FALSE(machine_.FileExists("C:\\Suite"));
}

}  // namespace

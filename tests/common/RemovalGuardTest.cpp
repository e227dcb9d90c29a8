/*
 * Checks the guard that decides whether a path may be deleted, first alone and then through the
 * file functions that ask it. A path is normalised, then judged against drive and share roots,
 * relative forms and the folders the simulated machine reports as its own. Those folders depend on
 * the machine's facts, so a test that changes the facts calls RemovalGuard::Reset before it judges
 * again. The last test uses real files on the simulated disk to show that a refusal leaves them in
 * place and does not hinder later removals.
 */
#include <string>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "common/FileOp.h"
#include "common/RemovalGuard.h"

namespace {

using namespace winsim::testing;

// A Windows XP machine of the user Anna, whose temporary folder is C:\Temp.
class RemovalGuardTest : public LoggedMachineFixture {
 protected:
  // Sets the temporary folder and the second profile before the base class finishes the setup, so
  // both are part of the machine from the start of each test.
  void SetUp() override {
    machine_.SetFacts({{"tempDirectory", "C:\\Temp"}});
    // A second profile, whose folders are kept as the user's are.
    machine_.WriteFile("C:\\Documents and Settings\\Bert\\ntuser.dat", "x");
    LoggedMachineFixture::SetUp();
  }

  // Takes the whole text as a directory. The PathObject constructor would split off the last part
  // as a file name, so "C:\Suite\.." would become the directory C:\Suite and the file "..".
  static PathObject Directory(const char* path) {
    PathObject directory;
    directory.SetDirectory(path);
    return directory;
  }
};

// Empty parts and "." vanish, ".." takes away the part before it, and dots and blanks at the end
// of a part are dropped. So in "C:\a\\\b\.\c\..\d...\" c is cancelled and "d..." becomes d, which
// leaves C:\a\b\d. Climbing stops at the root, which for a share is host and share name together.
// A relative path keeps its leading "..", since there is nothing for it to cancel.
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
      {"..\\\\..", "..\\.."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemovalGuard::Normalise(c.path), c.normalised) << c.path;
    // Canonical is the normalised form in lower case, the form in which paths can be compared;
    // Normalise keeps the case as written.
    CStdString folded = c.normalised;
    folded.MakeLower();
    EXPECT_EQ(RemovalGuard::Canonical(c.path), folded) << c.path;
  }
}

// The verdict is for the resolved path, so "C:\Program Files\Corvane\.." is judged as C:\Program
// Files and refused, while "C:\Suite\Data\.." is judged as C:\Suite and allowed. A kept folder is
// protected itself, but what lies inside it may go unless it is kept too. "C:Data" and "\Data"
// count as relative because they depend on the current directory or drive, whereas a bare "C:"
// counts as the root.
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
  // Judge is given the text as written and normalises it itself, so callers need not prepare the
  // path.
  for (const auto& c : cases) EXPECT_EQ(RemovalGuard::Judge(c.path), c.verdict) << c.path;
}

// Above a kept folder is refused too: C:\WINDOWS\system32 holds the driver folders' parents.
TEST_F(RemovalGuardTest, AFolderAboveOneWindowsKeepsIsRefused) {
  // The deeper temporary folder puts two ordinary folders above a kept one: deleting C:\Data or
  // C:\Data\Work would take Temp along. C:\Data\Other lies beside that branch and stays removable.
  machine_.SetFacts({{"tempDirectory", "C:\\Data\\Work\\Temp"}});
  // Without this the guard could still judge by the folders of the machine as it was before the
  // change.
  RemovalGuard::Reset();
  EXPECT_EQ(RemovalGuard::Judge("C:\\Data\\Work\\"), RemovalGuard::kAboveKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\Data"), RemovalGuard::kAboveKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\Data\\Other"), RemovalGuard::kMayRemove);
}

// Each refusal logs the path twice, as given and in its canonical lower-case form, so that a
// reader can see what a path with ".." really meant.
TEST_F(RemovalGuardTest, ARefusalIsOneLineWithThePathAsWrittenAndAsNormalised) {
  EXPECT_FALSE(RemovalGuard::mayRemove(CStdString("C:\\Data\\..")));
  EXPECT_FALSE(RemovalGuard::mayRemove(CStdString("C:\\Program Files\\Corvane\\..")));
  EXPECT_FALSE(RemovalGuard::mayRemove(CStdString("..\\..")));
  EXPECT_TRUE(RemovalGuard::mayRemove(CStdString("C:\\Program Files\\Corvane\\Printer Suite")));
  // The whole log is compared, which also shows that the fourth call, the permitted one, logs
  // nothing.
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
  // Kept on the XP machine, but on Windows 98 this is no profile folder, so the same path may go.
  EXPECT_EQ(RemovalGuard::Judge("C:\\Documents and Settings\\Bert"), RemovalGuard::kMayRemove);
  EXPECT_EQ(RemovalGuard::Judge("C:\\Suite"), RemovalGuard::kMayRemove);

  machine_.SetFacts({{"windows", "Vista"}});
  // Needed again for the second change of system within the test, or the Windows 98 folders could
  // still apply.
  RemovalGuard::Reset();
  EXPECT_EQ(RemovalGuard::Judge("C:\\Users"), RemovalGuard::kKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\Users\\Public\\Desktop"), RemovalGuard::kKeptFolder);
  EXPECT_EQ(RemovalGuard::Judge("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"),
            RemovalGuard::kKeptFolder);
  // ProgramData holds the kept Start Menu, yet a product's own folder in it is neither kept nor
  // above a kept one.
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
  // Asserted because the check on RemoveEmptyDir below means something only if this folder is
  // really there.
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Corvane", nullptr));
  // Here "WINDOWS." is split off as the file name, and the guard still resolves the joined path to
  // C:\WINDOWS.
  EXPECT_FALSE(FileOp::Remove(PathObject("C:\\Suite\\..\\WINDOWS."), 0));
  // Resolves to C:\, the drive root, although the text names a folder inside Suite.
  EXPECT_FALSE(FileOp::Remove(Directory("C:\\Suite\\.."), 0));
  EXPECT_FALSE(WipeOutDirectory(Directory("C:\\.")));
  EXPECT_FALSE(WipeOutDirectory(Directory("c:/windows/")));
  EXPECT_FALSE(WipeOutDirectory(Directory("C:\\Temp")));
  EXPECT_FALSE(RemoveEmptyDir(Directory("C:\\Program Files\\Corvane\\.."), true));
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\win.ini"));
  EXPECT_TRUE(machine_.FileExists("C:\\Temp\\keep.txt"));
  // RemoveEmptyDir was given the parent through "..", so the empty folder inside must still stand.
  EXPECT_TRUE(machine_.FileExists("C:\\Program Files\\Corvane"));

  EXPECT_TRUE(FileOp::Remove(PathObject("C:\\Suite\\a.txt"), 0));
  // A ".." is no reason to refuse by itself: this resolves to C:\Suite, so the whole folder goes,
  // with Sub and b.txt in it.
  EXPECT_TRUE(WipeOutDirectory(Directory("C:\\Suite\\Sub\\..")));
  EXPECT_FALSE(machine_.FileExists("C:\\Suite"));
}

}  // namespace

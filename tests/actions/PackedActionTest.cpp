/*
 * Runs the lines that put files on the machine, Unzip, CabFile and CopyInf, and compares the files
 * on disk, the uninstall record and the action log. Disk and record are checked apart because they
 * can differ: a listing records without writing, and a copy on Vista writes without recording.
 * Archives and cabinets are built in memory, so a test can shape damaged ones or names that lead
 * elsewhere. Each fixture puts its sources in place, and loops clear the record between cases
 * since the machine is shared.
 */
#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ActionLine.h"
#include "FileSizeLimit.h"
#include "FolderEntries.h"
#include "HostFolder.h"
#include "PackedFiles.h"
#include "WindowsSetup.h"
#include "actions/CopyInfAction.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/Processes.h"

namespace {

using actions_test::ActionLineFixture;
using actions_test::ActionOfLine;
using winsim::testing::MsZipCabinet;
using winsim::testing::ZipArchive;
using winsim::testing::ZipEntry;
using Files = std::vector<std::string>;

class UnzipActionTest : public ActionLineFixture {
 protected:
  void SetUp() override {
    ActionLineFixture::SetUp();
    // The folder has an entry of its own, which is why it is recorded too, with a closing
    // backslash.
    machine_.WriteFile("C:\\Media\\suite.zip",
                       ZipArchive({{"top.txt", "top"}, {"sub/", ""}, {"sub/inner.txt", "inner"}}));
  }
};

TEST_F(UnzipActionTest, EachOperationExtractsOrRecordsAsItsWordSays) {
  struct Case {
    const char* line;
    bool extracts;
    Files recorded;
  };
  // LIST records without writing, EXTRACT does both, and ExtractAndList writes but records
  // nothing. The destination may end in a backslash or not; the recorded paths come out the same.
  const Case cases[] = {
      {"Unzip,LIST,C:\\Media\\suite.zip,C:\\Out",
       false,
       {"C:\\Out\\sub\\", "C:\\Out\\sub\\inner.txt", "C:\\Out\\top.txt"}},
      {"Unzip,EXTRACT,C:\\Media\\suite.zip,C:\\Out\\",
       true,
       {"C:\\Out\\sub\\", "C:\\Out\\sub\\inner.txt", "C:\\Out\\top.txt"}},
      {"Unzip,ExtractAndList,C:\\Media\\suite.zip,C:\\Out", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    GlobalUninstallLog().Clear();
    // The file written by the EXTRACT case would otherwise satisfy the check of the case after it.
    DeleteFileA("C:\\Out\\top.txt");
    const std::unique_ptr<Action> action = ActionOfLine(c.line);
    ASSERT_NE(action, nullptr);
    // The weight equals the number of entries in the archive, the folder included. A missing
    // archive weighs 0.
    EXPECT_EQ(action->getWeight(), 3);
    EXPECT_TRUE(action->Perform());
    EXPECT_EQ(machine_.FileExists("C:\\Out\\top.txt"), c.extracts);
    if (c.extracts) {
      EXPECT_EQ(machine_.ReadFile("C:\\Out\\sub\\inner.txt"), "inner");
    }
    EXPECT_EQ(Recorded(), c.recorded);
  }
}

TEST_F(UnzipActionTest, AMissingArchiveWeighsNothingAndFailsWithoutWriting) {
  const std::unique_ptr<Action> action =
      ActionOfLine("Unzip,EXTRACT,C:\\Media\\missing.zip,C:\\Out");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->getWeight(), 0);
  EXPECT_FALSE(action->Perform());
  EXPECT_TRUE(Logged("UnzipAction::extractFiles: could not extract C:\\Media\\missing.zip."));
  EXPECT_EQ(Recorded(), Files{});
  // Without a destination nothing is extracted anywhere.
  EXPECT_FALSE(Run("Unzip,EXTRACT,C:\\Media\\suite.zip"));
  // An empty destination used as a prefix would put the file at the root of the drive, so that is
  // where the test looks.
  EXPECT_FALSE(machine_.FileExists("C:\\top.txt"));
  EXPECT_FALSE(Run("Unzip,UNPACK,C:\\Media\\suite.zip,C:\\Out"));
  EXPECT_FALSE(machine_.FileExists("C:\\Out\\top.txt"));
}

TEST_F(UnzipActionTest, EntriesLeadingOutsideTheDestinationAreNotWritten) {
  // From C:\Out\Deep the first entry leads to C:\Out\escaped.txt, which is the path checked below.
  // The entry after it is still written and recorded although the action as a whole fails.
  machine_.WriteFile("C:\\Media\\hostile.zip",
                     ZipArchive({{"../escaped.txt", "x"}, {"ok.txt", "ok"}}));
  EXPECT_FALSE(Run("Unzip,EXTRACT,C:\\Media\\hostile.zip,C:\\Out\\Deep"));
  EXPECT_EQ(machine_.ReadFile("C:\\Out\\Deep\\ok.txt"), "ok");
  EXPECT_FALSE(machine_.FileExists("C:\\Out\\escaped.txt"));
  EXPECT_EQ(Recorded(), Files{"C:\\Out\\Deep\\ok.txt"});
}

// The archive of the entries, its directory broken off after the first entry.
std::string DamagedDirectory(const std::vector<ZipEntry>& entries) {
  std::string zip = ZipArchive(entries);
  // These four bytes open each entry of a zip file's central directory. Searching on from four
  // bytes past the first match finds the second entry.
  const size_t first = zip.find("PK\x01\x02");
  const size_t second = zip.find("PK\x01\x02", first + 4);
  EXPECT_NE(second, std::string::npos);
  // Changing the third byte of the signature makes the second entry unrecognisable, so a reader
  // finds the directory ending after the first. The check is repeated as a condition because a
  // function that returns a value cannot use the ASSERT macros.
  if (second != std::string::npos) zip[second + 2] = 9;
  return zip;
}

TEST_F(UnzipActionTest, EntriesNotWrittenFailTheActionAndAreNotRecorded) {
  // Larger than the 20000 bytes allowed in the full-disk case, while the two bytes of ok.txt fit.
  const std::string big(50000, 'b');
  struct Case {
    const char* what;
    std::string archive;
    bool fullDisk;
    std::string logged;  // the line that names the entry not written
  };
  // Each archive has one good entry followed by one that cannot be written. The long name has 304
  // characters, and the log shows its first 259, MAX_PATH less one, before the dots.
  const Case cases[] = {
      {"a name too long", ZipArchive({{"ok.txt", "ok"}, {std::string(300, 'n') + ".bin", "x"}}),
       false,
       "ZipListContents: skipped entry " + std::string(MAX_PATH - 1, 'n') +
           "... of C:\\Media\\bad.zip: its name is too long"},
      {"a name leading out", ZipArchive({{"ok.txt", "ok"}, {"../big.bin", "x"}}), false,
       "ZipListContents: skipped entry ..\\big.bin of C:\\Media\\bad.zip: it leads outside the "
       "destination"},
      {"a full disk", ZipArchive({{"ok.txt", "ok"}, {"big.bin", big}}), true,
       "zip_extract_file: could not write C:\\Out\\big.bin (Error: 112)"},
      {"a damaged directory", DamagedDirectory({{"ok.txt", "ok"}, {"big.bin", big}}), false,
       "ZipListContents: the directory of C:\\Media\\bad.zip is damaged: its entries end early "
       "(Error: -103)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlobalUninstallLog().Clear();
    ClearLog();
    DeleteFileA("C:\\Out\\ok.txt");
    // Present before each run, so that a failed extraction which truncates or removes an installed
    // file would show.
    machine_.WriteFile("C:\\Out\\big.bin", "the installed one");
    machine_.WriteFile("C:\\Media\\bad.zip", c.archive);
    const std::unique_ptr<Action> action = ActionOfLine("Unzip,EXTRACT,C:\\Media\\bad.zip,C:\\Out");
    ASSERT_NE(action, nullptr);
    // The limit must hold only while the action runs: the archive is written before it, and it is
    // lifted before the results are checked.
    std::optional<winsim::testing::FileSizeLimit> full;
    if (c.fullDisk) full.emplace(20000);
    const bool result = action->Perform();
    full.reset();
    EXPECT_FALSE(result);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(Logged("UnzipAction::extractFiles: could not extract C:\\Media\\bad.zip."));
    EXPECT_EQ(machine_.ReadFile("C:\\Out\\ok.txt"), "ok");
    // No partial file, and the file that was there stays as it was.
    EXPECT_EQ(machine_.ReadFile("C:\\Out\\big.bin"), "the installed one");
    // Listing the whole folder also catches a leftover temporary file or one under a shortened
    // name, which checks of single paths would miss.
    EXPECT_EQ(winsim::testing::FolderEntries("C:\\Out"), "big.bin;ok.txt;");
    EXPECT_EQ(Recorded(), Files{"C:\\Out\\ok.txt"});
  }
}

TEST_F(UnzipActionTest, AnEntryThroughALinkLeadingOutIsNotWritten) {
  const winsim::testing::HostFolder outside(std::filesystem::temp_directory_path().string());
  const auto before = outside.Snapshot();
  // The old text shows that an ordinary file is replaced in the same run that refuses the entry
  // behind the link.
  machine_.WriteFile("C:\\Out\\ok.txt", "old");
  std::filesystem::create_directory_symlink(outside.Path(), machine_.Host("C:\\Out\\link"));
  // The name link/victim.txt has no step upwards and looks harmless as text; only following the
  // link on disk shows that it leaves the destination.
  machine_.WriteFile("C:\\Media\\linked.zip",
                     ZipArchive({{"ok.txt", "ok"}, {"link/victim.txt", "overwritten"}}));
  EXPECT_FALSE(Run("Unzip,EXTRACT,C:\\Media\\linked.zip,C:\\Out"));
  EXPECT_EQ(outside.Snapshot(), before);
  EXPECT_EQ(machine_.ReadFile("C:\\Out\\ok.txt"), "ok");
  EXPECT_EQ(Recorded(), Files{"C:\\Out\\ok.txt"});
}

class CabFileActionTest : public ActionLineFixture {
 protected:
  void SetUp() override {
    ActionLineFixture::SetUp();
    // The file needs to be there because doExpand stops when it is missing. What the program
    // returns is chosen by its name through SetProgramOutcome.
    machine_.WriteFile("C:\\WINDOWS\\system32\\expand.exe", "MZ");
    machine_.WriteFile("C:\\Media\\drivers.cab", MsZipCabinet("drv.dll", "driver"));
  }
};

TEST_F(CabFileActionTest, ExpandTakesTheFileOutWithAQuotedCommandLine) {
  EXPECT_TRUE(Run("CabFile,Expand,C:\\Media\\drivers.cab,drv.dll,C:\\Dst\\"));
  EXPECT_EQ(machine_.ReadFile("C:\\Dst\\drv.dll"), "driver");
  EXPECT_EQ(Recorded(), Files{"C:\\Dst\\drv.dll"});
  const auto starts = winsim::JournalEntries("CreateProcess");
  ASSERT_EQ(starts.size(), 1u);
  // Each path is quoted so that spaces in it would survive. The destination loses its closing
  // backslash, since a backslash right before a quote would escape that quote when the program
  // splits its command line.
  EXPECT_EQ(starts[0]["commandLine"],
            "\"C:\\WINDOWS\\system32\\expand.exe\" \"C:\\Media\\drivers.cab\" -F:\"drv.dll\" "
            "\"C:\\Dst\"");
  EXPECT_EQ(starts[0]["creationFlags"], 0x228);
  EXPECT_EQ(starts[0]["directory"], "C:\\WINDOWS\\system32");
}

TEST_F(CabFileActionTest, ADestinationFileNameLeavesOnlyThatFile) {
  // A destination without a closing backslash is taken as a file name. The file must end up under
  // the new name only, and the record must name it that way.
  EXPECT_TRUE(Run("CabFile,Expand,C:\\Media\\drivers.cab,drv.dll,C:\\Dst\\renamed.dll"));
  EXPECT_EQ(machine_.ReadFile("C:\\Dst\\renamed.dll"), "driver");
  EXPECT_FALSE(machine_.FileExists("C:\\Dst\\drv.dll"));
  EXPECT_EQ(Recorded(), Files{"C:\\Dst\\renamed.dll"});
}

TEST_F(CabFileActionTest, FailuresChangeNothingBeyondTheirLine) {
  struct Case {
    const char* line;
    const char* failCall;  // the start fails with this function
    unsigned exitCode;     // chosen for expand
    const char* logLine;
  };
  // In the fourth case the file name steps up from C:\Dst\Deep\, which makes the target
  // C:\Dst\drv.dll. That is the path checked after each run, so a file left there would be
  // noticed.
  const Case cases[] = {
      {"CabFile,Expand,C:\\Media\\missing.cab,drv.dll,C:\\Dst\\", nullptr, 0,
       "CabFileAction::doExpand: Cab file does not exist; C:\\Media\\missing.cab"},
      // A program that did not start is no success.
      {"CabFile,Expand,C:\\Media\\drivers.cab,drv.dll,C:\\Dst\\", "CreateProcessA", 0, nullptr},
      {"CabFile,Expand,C:\\Media\\drivers.cab,drv.dll,C:\\Dst\\", nullptr, 1, nullptr},
      // The file taken out is removed again: it must lie in the destination's folder.
      {"CabFile,Expand,C:\\Media\\drivers.cab,..\\drv.dll,C:\\Dst\\Deep\\", nullptr, 0, nullptr},
      {"CabFile,Unpack,C:\\Media\\drivers.cab,drv.dll,C:\\Dst\\", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    GlobalUninstallLog().Clear();
    ClearLog();
    // Set in each pass because the exit code 1 of the third case would otherwise carry over and be
    // the reason why the later ones fail.
    winsim::SetProgramOutcome("expand", c.exitCode);
    if (c.failCall) winsim::FailNextCall(c.failCall, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Run(c.line));
    if (c.logLine) {
      EXPECT_TRUE(Logged(c.logLine)) << Log();
    }
    EXPECT_FALSE(machine_.FileExists("C:\\Dst\\drv.dll"));
    EXPECT_EQ(Recorded(), Files{});
  }
}

TEST_F(CabFileActionTest, KeepExistingLeavesTheFileAndFails) {
  machine_.WriteFile("C:\\Dst\\drv.dll", "mine");
  EXPECT_FALSE(Run("CabFile,Expand,C:\\Media\\drivers.cab,drv.dll,C:\\Dst\\,KeepExisting"));
  EXPECT_EQ(machine_.ReadFile("C:\\Dst\\drv.dll"), "mine");
  // No process was started, so the existing file is noticed before the program runs and not by
  // comparing afterwards.
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
  // The next line leaves out KeepExisting, so the existing file no longer ends the action early
  // and the missing program is reached.
  DeleteFileA("C:\\WINDOWS\\system32\\expand.exe");
  EXPECT_FALSE(Run("CabFile,Expand,C:\\Media\\drivers.cab,drv.dll,C:\\Dst\\"));
  EXPECT_TRUE(
      Logged("CabFileAction::doExpand: Expand program missing from system. Cannot "
             "continue. C:\\WINDOWS\\system32\\expand.exe"));
}

TEST_F(CabFileActionTest, DriverCabFindsTheCabinetThroughTheIndex) {
  // The index is read in steps: CabFiles names the sections, a section lists its files, and Cabs
  // gives the cabinet of that section. Here unidrv.dll stands under driver, which leads to
  // driver.cab in the driver cache. No sp2.cab is written, so choosing the first section
  // regardless would fail.
  machine_.WriteFile("C:\\WINDOWS\\inf\\drvindex.inf",
                     "[Version]\r\nCabFiles=SP2,driver\r\n[Cabs]\r\nSP2=sp2.cab\r\n"
                     "driver=driver.cab\r\n[SP2]\r\nother.dll\r\n[driver]\r\nunidrv.dll\r\n");
  machine_.WriteFile("C:\\WINDOWS\\Driver Cache\\i386\\driver.cab",
                     MsZipCabinet("unidrv.dll", "unidrv"));
  EXPECT_TRUE(Run("CabFile,Expand,DriverCab,unidrv.dll,C:\\Dst\\"));
  EXPECT_EQ(machine_.ReadFile("C:\\Dst\\unidrv.dll"), "unidrv");
  EXPECT_FALSE(Run("CabFile,Expand,DriverCab,absent.dll,C:\\Dst\\"));
  EXPECT_TRUE(
      Logged("CabFileAction::doSystemExpand: System cabs do not contain driver file: "
             "absent.dll"));
}

TEST_F(CabFileActionTest, OnVistaEveryLineCopiesFromTheDriverStore) {
  winsim::testing::SetWindows(machine_, "Vista");
  machine_.WriteFile(
      "C:\\WINDOWS\\system32\\DriverStore\\FileRepository\\ntprint.inf_1a2b\\I386\\"
      "unidrv.dll",
      "store");
  CreateDirectoryA("C:\\Dst", nullptr);  // the store's copy makes no folder
  // Neither the operation word nor the cabinet counts here: Whatever is accepted, and the cabinet
  // holds only drv.dll. The text "store" can therefore come only from the driver store.
  EXPECT_TRUE(Run("CabFile,Whatever,C:\\Media\\drivers.cab,unidrv.dll,C:\\Dst\\")) << Log();
  EXPECT_EQ(machine_.ReadFile("C:\\Dst\\unidrv.dll"), "store");
  EXPECT_EQ(Recorded(), Files{});
  EXPECT_FALSE(Run("CabFile,Expand,DriverCab,absent.dll,C:\\Dst\\"));
  EXPECT_TRUE(Logged("Can't locate system driver Include : absent.dll"));
}

class CopyInfActionTest : public ActionLineFixture {
 protected:
  void SetUp() override {
    ActionLineFixture::SetUp();
    // CatalogFile names the catalog that the test with the argument 1 expects beside the inf. It
    // is not written here, so copies without that argument have to work without it.
    machine_.WriteFile("C:\\Media\\drv.inf",
                       "[Version]\r\nSignature=\"$Windows NT$\"\r\nCatalogFile=drv.cat\r\n");
  }
};

TEST_F(CopyInfActionTest, TheInfBecomesAnOemInfAndIsRecordedWithItsPnf) {
  const std::unique_ptr<Action> action = ActionOfLine("CopyInf,C:\\Media\\drv.inf");
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->Perform());
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\inf\\oem0.inf"),
            machine_.ReadFile("C:\\Media\\drv.inf"));
  EXPECT_EQ(static_cast<CopyInfAction&>(*action).getCopiedInfName(), "C:\\WINDOWS\\inf\\oem0.inf");
  // The pnf is recorded beside the inf under the same number, but its whole path is in lower case,
  // so the comparison has to spell it that way.
  const Files recorded = {"C:\\WINDOWS\\inf\\oem0.inf", "c:\\windows\\inf\\oem0.pnf"};
  EXPECT_EQ(Recorded(), recorded);
  // Installed already: the copy there is taken.
  GlobalUninstallLog().Clear();
  // Code 80 is the Windows error for a file that exists. The action logs it and still succeeds,
  // recording the same two paths, and the absence of oem1.inf shows that no second copy was made.
  EXPECT_TRUE(Run("CopyInf,C:\\Media\\drv.inf"));
  EXPECT_TRUE(
      Logged("CopyInfAction::Perform: SetupCopyOemInf of C:\\Media\\drv.inf ended with "
             "code 80"));
  EXPECT_EQ(Recorded(), recorded);
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\inf\\oem1.inf"));
}

TEST_F(CopyInfActionTest, OnVistaAnInstalledInfIsNeitherRecordedNorNamed) {
  winsim::testing::SetWindows(machine_, "Vista");
  EXPECT_TRUE(Run("CopyInf,C:\\Media\\drv.inf"));
  EXPECT_EQ(Recorded(), Files{});
  // A new action is needed because the name belongs to the object that did the copy, and this one
  // meets an inf that is already installed.
  const std::unique_ptr<Action> again = ActionOfLine("CopyInf,C:\\Media\\drv.inf");
  EXPECT_TRUE(again->Perform());
  EXPECT_EQ(static_cast<CopyInfAction&>(*again).getCopiedInfName(), "");
}

TEST_F(CopyInfActionTest, TheCatalogTestAndOldWindowsRefuseTheCopy) {
  EXPECT_FALSE(Run("CopyInf,C:\\Media\\drv.inf,1"));  // no catalog beside it
  machine_.WriteFile("C:\\Media\\drv.cat", "  \r\nsigned\r\n");
  EXPECT_FALSE(Run("CopyInf,C:\\Media\\drv.inf,1"));  // its first line is empty
  // Checked once after both refusals, and before the valid catalog lets the copy through.
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\inf\\oem0.inf"));
  machine_.WriteFile("C:\\Media\\drv.cat", "signed\r\n");
  EXPECT_TRUE(Run("CopyInf,C:\\Media\\drv.inf,1"));
  // The same inf was just accepted and this line asks for no catalog test, so only the Windows
  // version can be the cause of the refusal.
  winsim::testing::SetWindows(machine_, "98");
  EXPECT_FALSE(Run("CopyInf,C:\\Media\\drv.inf"));
}

}  // namespace

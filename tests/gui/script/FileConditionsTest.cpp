/*
 * Checks the script conditions that look at files, directories, free space and file versions,
 * against a simulated machine's disk. Each test lays out files or facts first, evaluates condition
 * texts through the fixture, then reads back the disk or the variable the condition stored into.
 * Messages come from a language file that LoadLanguage writes and loads, so a test that expects a
 * message text has to call it before evaluating.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "ConditionFixture.h"
#include "PackedFiles.h"
#include "common/NlsFile.h"
#include "gui/script/ScriptConditions.h"
#include "winsim/Versions.h"

namespace {

using script_testing::ConditionFixture;
namespace fs = std::filesystem;

class FileConditionsTest : public ConditionFixture {
 protected:
  // The language texts are static state, so they are dropped here before the base fixture takes
  // the machine down.
  void TearDown() override {
    NlsFile::Reset();
    ConditionFixture::TearDown();
  }

  void Versioned(const std::string& path, const std::string& version) {
    winsim::VersionFields fields;
    fields.strings = {{"FileVersion", version}};
    ASSERT_TRUE(winsim::WriteVersionResource(path, fields));
  }

  // Writes the texts as the whole [Global] section of the English file and loads that folder; a
  // test passes all the texts it needs in one call.
  void LoadLanguage(const std::string& texts) {
    machine_.WriteFile("C:\\Lang\\en.nls", "[Global]\r\n" + texts);
    ASSERT_TRUE(NlsFile::InitializeFromFiles(PathObject("C:\\Lang\\"), "en"));
  }
};

// Names match regardless of case, and * and ? work as wildcards. A path that does not resolve,
// here one with "!", counts as not existing.
TEST_F(FileConditionsTest, DoesFileExistsTakesPatternsAndPlainPaths) {
  machine_.WriteFile("C:\\Tools\\setup.exe", "");
  ExpectConditions({
      {"DoesFileExists(<tools>\\setup.exe)", true},
      {"DoesFileExists(<tools>\\SETUP.EXE)", true},
      {"DoesFileExists(<tools>\\missing.exe)", false},
      {"DoesFileExists(<tools>\\*.exe)", true},
      {"DoesFileExists(<tools>\\set?p.exe)", true},
      {"DoesFileExists(<tools>\\*.dll)", false},
      {"DoesFileExists(<tools>\\setup.exe!)", false},
  });
}

// The condition is true when the destination ends up with the source's version, whether or not a
// copy was made; it is false when the source is missing.
TEST_F(FileConditionsTest, CopyFileCopiesAMissingOrOtherVersionOnly) {
  Versioned("C:\\Tools\\cvn.dll", "2.0");
  Versioned("C:\\Sys\\old.dll", "1.0");
  Versioned("C:\\Sys\\same.dll", "2.0");
  // Marks the content while its version stays 2.0. A copy would remove the "kept " prefix, so the
  // content shows whether the file was left alone.
  machine_.WriteFile("C:\\Sys\\same.dll", "kept " + machine_.ReadFile("C:\\Sys\\same.dll"));
  const std::string copied = machine_.ReadFile("C:\\Tools\\cvn.dll");
  // The table is filled before any condition runs, so the expected content of same.dll is what it
  // held beforehand.
  const struct {
    const char* condition;
    bool expected;
    const char* destination;
    std::string content;
  } cases[] = {
      {"CopyFile(<tools>\\cvn.dll,C:\\Sys\\new.dll)", true, "C:\\Sys\\new.dll", copied},
      {"CopyFile(<tools>\\cvn.dll,C:\\Sys\\old.dll)", true, "C:\\Sys\\old.dll", copied},
      {"CopyFile(<tools>\\cvn.dll,C:\\Sys\\same.dll)", true, "C:\\Sys\\same.dll",
       machine_.ReadFile("C:\\Sys\\same.dll")},
      {"CopyFile(<tools>\\missing.dll,C:\\Sys\\other.dll)", false, "C:\\Sys\\other.dll", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(c.condition), c.expected) << c.condition;
    EXPECT_EQ(machine_.ReadFile(c.destination), c.content) << c.condition;
  }
}

// A usable directory that does not exist yet is created as a side effect, and the message variable
// is written only on failure.
TEST_F(FileConditionsTest, IsDirectoryValidMakesTheDirectoryOrNamesItInvalid) {
  LoadLanguage("INVALID_DIR=Invalid folder\r\n");
  EXPECT_TRUE(Eval("IsDirectoryValid(C:\\Target\\Sub)"));
  EXPECT_TRUE(machine_.FileExists("C:\\Target\\Sub"));
  // A relative path, a drive that cannot be written and a text that does not resolve all give the
  // same message. The last row succeeds, so "before" stays, and it creates C:\Tools.
  ExpectStored("Message",
               {
                   {"IsDirectoryValid(Relative,None,Message)", false, "Invalid folder"},
                   {"IsDirectoryValid(Z:\\Unwritable,None,Message)", false, "Invalid folder"},
                   {"IsDirectoryValid(<tools>!,None,Message)", false, "Invalid folder"},
                   {"IsDirectoryValid(<tools>\\,None,Message)", true, "before"},
               });
  EXPECT_TRUE(machine_.FileExists("C:\\Tools"));
}

// Components need disk and temporary space on the target's drive; the system's own need
// counts on the Windows drive (C:) only.
TEST_F(FileConditionsTest, IsDirectoryValidWeighsTheSpaceTheComponentsNeed) {
  machine_.SetFacts({{"diskFreeMB", {{"C", 100}, {"D", 50}}}});
  fs::create_directory(machine_.Root() + "/drive_d");
  LoadLanguage(
      "Failed_PerComp_DiskSpace=Drive #s has #d MB, #d MB needed\r\n"
      "Failed_PerComp_TempSpace=Temporary space #d MB, #d MB needed\r\n");
  // Worked sums for the rows below: on C:, Drivers with a system need of 50 takes 60 + 50 = 110 of
  // 100 MB, and Drivers with Fonts takes 60 + 30 + 30 = 120. With the target on D:, Fonts takes 30
  // of 50 MB there, while its temporary 30 MB and a system need of 80 make 110 on C:.
  components_.records["DRIVERS"].diskSpaceMB = 60;
  components_.records["FONTS"].diskSpaceMB = 30;
  components_.records["FONTS"].tempSpaceMB = 30;
  const struct {
    const char* condition;
    const char* systemNeed;  // SYSREQ_SPACE, null for none
    bool expected;
    const char* message;
  } cases[] = {
      {"IsDirectoryValid(C:\\Target,Drivers,Message)", nullptr, true, "before"},
      {"IsDirectoryValid(C:\\Target,Drivers,Message)", "50", false,
       "Drive C: has 100 MB, 110 MB needed"},
      {"IsDirectoryValid(C:\\Target,Unknown|Drivers,Message)", "", true, "before"},
      // The temporary directory lies on the same drive: both needs count there.
      {"IsDirectoryValid(C:\\Target,drivers|fonts,Message)", nullptr, false,
       "Drive C: has 100 MB, 120 MB needed"},
      {"IsDirectoryValid(C:\\Target,Fonts,Message)", nullptr, true, "before"},
      // On D: the system's need goes with the temporary space on C:.
      {"IsDirectoryValid(D:\\Target,Fonts,Message)", "50", true, "before"},
      {"IsDirectoryValid(D:\\Target,Fonts,Message)", "80", false,
       "Temporary space 100 MB, 110 MB needed"},
      {"IsDirectoryValid(D:\\Target,Drivers,Message)", nullptr, false,
       "Drive D: has 50 MB, 60 MB needed"},
  };
  for (const auto& c : cases) {
    // Starting from an empty map keeps one row's SYSREQ_SPACE from counting in the next.
    variables_.clear();
    variables_["Message"] = "before";
    if (c.systemNeed) variables_["SYSREQ_SPACE"] = c.systemNeed;
    EXPECT_EQ(Eval(c.condition), c.expected) << c.condition << " " << c.systemNeed;
    EXPECT_EQ(variables_["Message"], c.message) << c.condition << " " << c.systemNeed;
  }
  // Looking at the system's need does not define it.
  variables_.clear();
  EXPECT_TRUE(Eval("IsDirectoryValid(C:\\Target,Drivers,Message)"));
  EXPECT_EQ(variables_.count("SYSREQ_SPACE"), 0u);
}

// A language text is no printf format: its placeholders take the values in order and anything
// else stays text, also a placeholder too many and a "%n".
TEST_F(FileConditionsTest, LanguageTextsTakeTheirValuesAsText) {
  // Flags, a width and an "l" are accepted and dropped, so "%5s" gives plain "C:". "%I64u" and
  // "%.2i" are not recognised and stay as they are, "%%" becomes one "%", and a lone "%" at the
  // end is kept.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Drive %s: %d of %d MB", "Drive C:: 7 of 12 MB"},
      {"%5s|%-3d|%ld|%I64u|%.2i", "C:|7|12|%I64u|%.2i"},
      {"%s %s %s %s %n %x 100%% 50%", "C: 7 12 %s %n %x 100% 50%"},
      {"%Section.Key%", "%Section.Key%"},
      {"no values", "no values"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScriptConditions::InsertValues(c.text, {"C:", "7", "12"}), c.expected) << c.text;

  // In the language file "#" takes the place of "%". The three values are the drive, its free
  // 10240 MB and the needed 20000 MB, so the fourth "#s" and the last "#d" find none left and come
  // out as "%s" and "%d".
  LoadLanguage("Failed_PerComp_DiskSpace=#s #s #s #s #n ## #d\r\n");
  components_.records["DRIVERS"].diskSpaceMB = 20000;
  EXPECT_FALSE(Eval("IsDirectoryValid(C:\\Target,Drivers,Message)"));
  EXPECT_EQ(variables_["Message"], "C: 10240 20000 %s %n % %d");
}

TEST_F(FileConditionsTest, CompareFileVerComparesVersionsOfWhatCompressedFilesHold) {
  Versioned("C:\\Media\\a.dll", "2.0.0.1");
  Versioned("C:\\Sys\\a.dll", "1.5");
  Versioned("C:\\Build\\b.dll", "3.0");
  machine_.WriteFile("C:\\Media\\b.dl_",
                     winsim::testing::SzddFile(machine_.ReadFile("C:\\Build\\b.dll"), 'l'));
  ExpectConditions({
      {"CompareFileVer(C:\\Media\\a.dll,C:\\Sys\\a.dll,eq,1)", true},
      {"CompareFileVer(C:\\Sys\\a.dll,C:\\Media\\a.dll,eq,-1)", true},
      {"CompareFileVer(C:\\Media\\a.dll,C:\\Media\\a.dll,eq,0)", true},
      {"CompareFileVer(C:\\Media\\a.dll,C:\\Sys\\a.dll,lt,1)", false},
      {"CompareFileVer(C:\\Media\\b.dl_,C:\\Media\\a.dll,eq,1)", true},
      {"CompareFileVer(C:\\Media\\a.dll,C:\\Media\\b.dl_,eq,-1)", true},
      {"CompareFileVer(C:\\Media\\missing.dll,C:\\Sys\\a.dll,ne,7)", false},
      {"CompareFileVer(C:\\Media\\a.dll,C:\\Sys\\a.dll!,ne,7)", false},
  });
  // The expanded copies are gone; their folders stay.
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\Temp\\LZ1"));
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\Temp\\LZ2"));
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\Temp\\LZ1\\b.dll"));
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\Temp\\LZ2\\b.dll"));
}

}  // namespace

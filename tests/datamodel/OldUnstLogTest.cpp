#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/SystemPath.h"
#include "datamodel/OldUnstLog.h"
#include "datamodel/UninstallLog.h"

namespace {

using namespace winsim::testing;
using Names = std::vector<CStdString>;

const std::string kRegistryLog = "Software\\Corvane\\UnstLog";

// Rows of a product with one tool ("Tool", with a legacy title and a start-menu group), a tools
// group and a retired component.
const LegacyLogTables::Rename kRenames[] = {
    {"Old Tool Files", "Tool_FILES"},
    {"Old Tool Registry Entries", "Tool_REG"},
    {"Setup Files", "Setup_FILES"},
    {"", ""},
};
const char* const kPrefixes[] = {"Tool", "Uninstaller", ""};
const LegacyLogTables::Move kMoves[] = {
    {"Install", "OldTool", "Tools", "Tool,%s"},
    {"Tool_DIR,%s", "dir", "Tool_SPECIAL,%s", "BaseDir"},
    {"Install", "Retired", "", ""},
    {"", "", "", ""},
};
const LegacyLogTables::StartMenuEntry kStartMenu[] = {
    {"tool", "Tool_START,%s", "1"},
    {"toolgroup", "Tool_START,%s", "2"},
    {"", "", ""},
};
const char* const kFolderCleanup[] = {"Viewer_Start", ""};
const LegacyLogTables kTables{kRenames, kPrefixes, kMoves, kStartMenu, kFolderCleanup};

class OldUnstLogTest : public LoggedMachineFixture {
 protected:
  static std::string LegacyFile() {
    return SystemPath(SystemPath::kSystemDirectory).GetFullPath() + "\\Cvnfiles.log";
  }
  static std::string LogFile() { return UninstallLog::LogFilePath().GetFullPath(); }

  static Names Keys(const IniFile& log, const CStdString& section) {
    IniSection* found = log.FindSection(section);
    return found ? SectionKeys(*found) : Names{"(no section)"};
  }
  static Names Sections(const IniFile& log) {
    Names names;
    for (const auto& section : log.GetSections()) names.push_back(section->GetName());
    return names;
  }
};

TEST_F(OldUnstLogTest, SectionNamesAreRenamedOnceAndTheProductsOwnQualified) {
  struct Case {
    const char* qualifier;  // null: the qualifier the object starts with
    const char* name;
    const char* normalized;
  };
  const Case cases[] = {
      {"Q", "Old Tool Files", "Tool_FILES,Q"},
      {"Q", "OLD TOOL registry entries", "Tool_REG,Q"},
      {nullptr, "Old Tool Files", "Tool_FILES,No_OEM"},
      {"Q", "Setup Files", "Setup_FILES"},    // renamed, but not the product's own
      {"Q", "Tool_FILES,R", "Tool_FILES,R"},  // already qualified
      {"Q", "toolbox_Start", "toolbox_Start,Q"},
      {"Q", "Uninstaller", "Uninstaller,Q"},
      {"Q", "Other Files", "Other Files"},
      {"", "Old Tool Files", "Tool_FILES"},
  };
  for (const Case& c : cases) {
    OldUnstLog legacy(PathObject(LegacyFile()), kTables);
    if (c.qualifier) legacy.setQualifier(c.qualifier);
    CStdString name = c.name;
    legacy.normalizeSectionName(name);
    EXPECT_EQ(name, c.normalized) << c.name << " with " << (c.qualifier ? c.qualifier : "(none)");
  }
}

// The layout rewrite of a legacy file with the product's rows: moved keys, the tools group's
// follow-up, a retired component dropped with its section, start-menu entries turned into items,
// folder entries of a tool's start menu dropped.
TEST_F(OldUnstLogTest, TheLayoutIsRewrittenByTheProductsRows) {
  machine_.WriteFile(LegacyFile(),
                     "[Install]\nOldTool=1\nRetired=1\nKept=2\n[Retired]\nPart=1\n"
                     "[Tool_DIR,Q]\ndir=C:\\Tool\nother=x\n"
                     "[StartMenu]\ntool=Tool.lnk\ntoolgroup=Tool Group\ncorvane=Suite\n"
                     "Readme=Readme.lnk\n"
                     "[Viewer_Start]\nViewer.lnk=1\nViewer Group=2\n"
                     "[Scheduler_DIR]\nSchedulerTaskName=Nightly\n_dir=C:\\Sched\n");
  OldUnstLog legacy(PathObject(LegacyFile()), kTables);
  legacy.setQualifier("Q");
  legacy.loadFromFile();

  EXPECT_EQ(Keys(legacy, "Install"), (Names{"Kept", "Tools"}));
  EXPECT_EQ(Keys(legacy, "Tools"), Names{"Tool,Q"});
  EXPECT_EQ(legacy.GetValue("Tools_Special", "Shared"), "1");
  EXPECT_EQ(legacy.GetValue("Tools_Special", "InstalledBy"), "Q");
  EXPECT_EQ(legacy.FindSection("Retired"), nullptr);
  EXPECT_EQ(legacy.FindSection("Kept_Special"), nullptr);  // its value is not "1"
  EXPECT_EQ(legacy.GetValue("Tool_SPECIAL,Q", "BaseDir"), "C:\\Tool");
  EXPECT_EQ(Keys(legacy, "Tool_DIR,Q"), Names{"other"});
  EXPECT_EQ(legacy.GetValue("Tool_START,Q", "Tool.lnk"), "1");
  EXPECT_EQ(legacy.GetValue("Tool_START,Q", "Tool Group"), "2");
  EXPECT_EQ(legacy.GetValue("Uninstaller_Special,Q", "BaseGroup"), "Suite");
  EXPECT_EQ(Keys(legacy, "Uninstaller_Start,Q"), Names{"Readme"});
  EXPECT_EQ(legacy.FindSection("StartMenu"), nullptr);
  EXPECT_EQ(Keys(legacy, "Viewer_Start"), Names{"Viewer.lnk"});
  // The scheduler's legacy keys are renamed; a key already spelled as today keeps its name.
  EXPECT_EQ(legacy.GetValue("Scheduler_Special", "SchedulerTaskName"), "Nightly");
  EXPECT_EQ(legacy.GetValue("Scheduler_Special", "BaseDir"), "C:\\Sched");
  EXPECT_EQ(legacy.FindSection("Scheduler_DIR"), nullptr);
}

// Legacy sections that list each other are flagged shared once each, and the walk ends.
TEST_F(OldUnstLogTest, SharedFlagsFollowTheTreeAndEndInACircle) {
  machine_.WriteFile(LegacyFile(),
                     "[Install]\nA=1\nOwn,R=1\nHalf=2\n[A]\nB=1\n[B]\nA=1\nC=1\nB=1\n"
                     "[Own,R]\nD=1\n[Half]\nE=1\n");
  OldUnstLog legacy{PathObject(LegacyFile())};
  legacy.setQualifier("Q");
  legacy.loadFromFile();
  struct Case {
    const char* component;
    const char* shared;
    const char* installedBy;
  };
  const Case cases[] = {
      {"A", "1", "Q"},  {"B", "1", "Q"},
      {"C", "1", "Q"},  {"Own,R", "", ""},  // a qualified key is the product's own
      {"D", "", ""},                        // below a qualified key the walk does not go
      {"Half", "", ""}, {"E", "", ""},
  };
  for (const Case& c : cases) {
    const CStdString special = CStdString(c.component) + "_Special";
    EXPECT_EQ(legacy.GetValue(special, "Shared"), c.shared) << c.component;
    EXPECT_EQ(legacy.GetValue(special, "InstalledBy"), c.installedBy) << c.component;
  }
}

// Only text values with a name reach the model; a value too long to read in full ends the walk
// of its key.
TEST_F(OldUnstLogTest, TheRegistryLogGivesItsNamedTextValues) {
  const std::string files = kRegistryLog + "\\Legacy_Files";
  WriteRegistryText(HKEY_LOCAL_MACHINE, files, "C:\\a.dll", "1");
  WriteRegistryValue(HKEY_LOCAL_MACHINE, files, "C:\\expand.dll", REG_EXPAND_SZ, RegistryText("1"));
  WriteRegistryDword(HKEY_LOCAL_MACHINE, files, "C:\\number.dll", 1);
  WriteRegistryValue(HKEY_LOCAL_MACHINE, files, "C:\\binary.dll", REG_BINARY, "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, files, "  ", "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, files, "", "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, files, "C:\\b.dll", "2");
  const std::string longKey = kRegistryLog + "\\Long_Files";
  WriteRegistryText(HKEY_LOCAL_MACHINE, longKey, "C:\\before.dll", "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, longKey, "C:\\long.dll", std::string(1100, 'x'));
  WriteRegistryText(HKEY_LOCAL_MACHINE, longKey, "C:\\after.dll", "1");

  OldUnstLog legacy;
  legacy.setQualifier("Q");
  legacy.loadFromRegistryAndFile();
  EXPECT_EQ(Sections(legacy), (Names{"Legacy_Files", "Long_Files"}));
  EXPECT_EQ(Keys(legacy, "Legacy_Files"), (Names{"C:\\a.dll", "C:\\b.dll"}));
  EXPECT_EQ(legacy.GetValue("Legacy_Files", "C:\\b.dll"), "2");
  EXPECT_EQ(Keys(legacy, "Long_Files"), Names{"C:\\before.dll"});
}

TEST_F(OldUnstLogTest, EachLegacyKindIsALegacyLogToImport) {
  EXPECT_FALSE(UninstallLog::hasLegacyLogs());
  const std::string userLog = UninstallLog::LegacyUserLogPath().GetFullPath();
  machine_.WriteFile(userLog, "");
  EXPECT_TRUE(UninstallLog::hasLegacyLogs());
  std::filesystem::remove(machine_.Host(userLog));
  machine_.WriteFile(LegacyFile(), "");
  EXPECT_TRUE(UninstallLog::hasLegacyLogs());
  std::filesystem::remove(machine_.Host(LegacyFile()));
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRegistryLog, "", "");
  EXPECT_TRUE(UninstallLog::hasLegacyLogs());
}

// The registry log is written into the uninstall log file: what would not read back from it as
// written is skipped with a line, so that it cannot add items, components or sections there.
TEST_F(OldUnstLogTest, RegistryEntriesThatWouldNotReadBackAreSkipped) {
  const std::string files = kRegistryLog + "\\Legacy_Files";
  struct Case {
    const char* name;
    const char* value;
  };
  const Case refused[] = {
      {"C:\\a=b.dll", "1"},
      {"C:\\padded.dll ", "1"},
      {";C:\\comment.dll", "1"},
      {"C:\\x.dll\n[Install]\nEvil", "1"},
      {"C:\\value.dll", "1\r\n[Install]\r\nEvil=1"},
  };
  for (const Case& c : refused) WriteRegistryText(HKEY_LOCAL_MACHINE, files, c.name, c.value);
  WriteRegistryText(HKEY_LOCAL_MACHINE, files, "C:\\kept.dll", "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRegistryLog + "\\Evil\n[Install]", "C:\\e.dll", "1");

  OldUnstLog legacy;
  legacy.loadFromRegistryAndFile();
  EXPECT_EQ(Sections(legacy), Names{"Legacy_Files"});
  EXPECT_EQ(Keys(legacy, "Legacy_Files"), Names{"C:\\kept.dll"});
  for (int index = 0; index < 5; ++index) {
    EXPECT_TRUE(Logged("OldUnstLog::ReadFromRegistry: entry " + std::to_string(index) +
                       " of subkey Legacy_Files would not read back as written, skipped"))
        << index;
  }
  EXPECT_TRUE(
      Logged("OldUnstLog::ReadFromRegistry: the name of subkey 0 would not read back as "
             "a section name, skipped"));
}

// A subkey whose name does not fit in the enumeration's buffer cannot be opened by its name: it
// is skipped with a line, and the walk goes on.
TEST_F(OldUnstLogTest, ASubkeyWithATooLongNameIsLoggedAndSkipped) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRegistryLog + "\\A_Files", "C:\\a.dll", "1");
  const std::string longName(1100, 'L');
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRegistryLog + "\\" + longName, "C:\\long.dll", "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRegistryLog + "\\Z_Files", "C:\\z.dll", "1");

  OldUnstLog legacy;
  legacy.loadFromRegistryAndFile();
  EXPECT_EQ(Sections(legacy), (Names{"A_Files", "Z_Files"}));
  EXPECT_EQ(Keys(legacy, "A_Files"), Names{"C:\\a.dll"});
  EXPECT_EQ(Keys(legacy, "Z_Files"), Names{"C:\\z.dll"});
  EXPECT_TRUE(
      Logged("OldUnstLog::ReadFromRegistry: the name of subkey 1 is longer than 1023 characters, "
             "skipped"));
}

// A committed import whose log cannot be written keeps the legacy logs, which still hold what
// was imported.
TEST_F(OldUnstLogTest, ACommitThatCannotWriteTheLogKeepsTheLegacyLogs) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRegistryLog + "\\Install", "Legacy", "1");
  machine_.WriteFile(LegacyFile(), "[Legacy_Files]\nC:\\legacy.dll=1\n");
  machine_.WriteFile(UninstallLog::LegacyUserLogPath().GetFullPath(), "[Install]\nUser=1\n");
  std::filesystem::create_directories(machine_.Host(LogFile()));  // a folder cannot be written

  UninstallLog log(2);
  log.setQualifier("Q");
  EXPECT_FALSE(log.Load(true, true));
  EXPECT_TRUE(log.isInstalled("Legacy", true));
  EXPECT_TRUE(log.isInstalled("User", true));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kRegistryLog));
  EXPECT_TRUE(machine_.FileExists(LegacyFile()));
  EXPECT_TRUE(machine_.FileExists(UninstallLog::LegacyUserLogPath().GetFullPath()));
}

// Each legacy kind is imported with the product's qualifier; a committed import leaves nothing
// to import again, so a second load adds nothing.
TEST_F(OldUnstLogTest, ACommittedImportHappensOnce) {
  machine_.WriteFile(LogFile(), "[Install]\nCurrent,Q=1\n");
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRegistryLog + "\\Install", "FromRegistry", "1");
  machine_.WriteFile(LegacyFile(), "[Install]\nFromFile=1\n[DriverList_Special]\nLaser=P\n");
  machine_.WriteFile(UninstallLog::LegacyUserLogPath().GetFullPath(),
                     "[Install]\nFromUser=1\n[StartMenu]\ncorvane=Suite\n");

  UninstallLog first(2);
  first.setQualifier("Q");
  EXPECT_TRUE(first.Load(true, true));
  const std::string committed = machine_.ReadFile(LogFile());
  std::vector<CStdString> children;
  first.getChildren("Install", children, false);
  EXPECT_EQ(children, (Names{"Current", "FromFile", "FromRegistry", "FromUser"}));
  for (const char* component : {"FromFile", "FromRegistry", "FromUser"})
    EXPECT_EQ(first.getSpecialValue(component, "InstalledBy"), "Q") << component;
  EXPECT_EQ(Keys(first, "DriverList_Special,P_HostCD"), Names{"Laser"});
  EXPECT_EQ(first.getSpecialValue("Uninstaller", "BaseGroup"), "Suite");
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kRegistryLog));
  EXPECT_FALSE(machine_.FileExists(LegacyFile()));
  EXPECT_FALSE(machine_.FileExists(UninstallLog::LegacyUserLogPath().GetFullPath()));

  UninstallLog second(2);
  second.setQualifier("Q");
  second.Load(true, true);
  EXPECT_EQ(machine_.ReadFile(LogFile()), committed);
}

}  // namespace

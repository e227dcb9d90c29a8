/*
 * Performs registry and environment-variable action lines on a simulated machine and checks what
 * they leave behind: value bytes and types, key access, log lines, uninstall records and
 * journalled broadcasts. A line normally goes through PerformLine, which lets the factory build
 * the action under component "Comp", so parsing is tested along with the action. The uninstall log
 * is global, so the fixture empties it on both sides of a test. Several tests are tables of lines.
 * Some reset the key for each row, while others let a row build on the values the rows before it
 * wrote, so their order matters.
 */
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "TestActions.h"
#include "WindowsSetup.h"
#include "actions/RegistryAction.h"
#include "datamodel/UninstallLog.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;
using actions_test::PerformLine;
using Lines = std::vector<std::string>;

constexpr char kKey[] = "Software\\Suite";
constexpr char kMachineEnvironment[] =
    "System\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The default component has to be "Comp", the name that PerformLine passes to the factory and that
// Recorded looks under. With a different name here the checks for recorded items would ask about
// the wrong component.
class RegistryActionTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    // Leftovers from a test that ran earlier in the same process would make Recorded answer true
    // for an item this test never added.
    GlobalUninstallLog().Clear();
    GlobalUninstallLog().setDefaultComponent("Comp");
  }
  void TearDown() override {
    GlobalUninstallLog().Clear();
    // The default component outlives the fixture as well, so it goes back to empty before the base
    // class takes the machine down.
    GlobalUninstallLog().setDefaultComponent("");
    LoggedMachineFixture::TearDown();
  }
  // An item is the root, key and value name joined by commas, for example
  // "HKLM,Software\\Suite,Count".
  static bool Recorded(const std::string& item) {
    return GlobalUninstallLog().hasItem(UninstallLog::kRegistryValue, "Comp", item);
  }
};

// The rows share one key without a reset: Count is 12 after the first row and must be 13 after the
// second, which shows that ADD overwrites. Operation, root and type words are accepted in either
// case, and "number" works as another word for DWORD.
TEST_F(RegistryActionTest, AddWritesTheValueOfItsTypeAndRecordsIt) {
  struct Case {
    std::string line;
    std::string name;
    DWORD type;
    std::string bytes;
  };
  // A DWORD is stored low byte first, so 12 becomes 0c 00 00 00; the explicit length 4 keeps the
  // zero bytes that a plain literal would lose. Binary data is read as pairs of hex digits: 4142
  // gives 41 42, "AB". An odd last digit fills the high half of its byte, so 414 gives 41 40,
  // "A@".
  const Case cases[] = {
      {"RegistryEntry,ADD,HKLM,Software\\Suite,Count,DWORD,12", "Count", REG_DWORD,
       std::string("\x0c\0\0\0", 4)},
      {"RegistryEntry,add,hklm,Software\\Suite,Count,number,13", "Count", REG_DWORD,
       std::string("\x0d\0\0\0", 4)},
      {"RegistryEntry,ADD,HKLM,Software\\Suite,Name,str,Suite", "Name", REG_SZ,
       RegistryText("Suite")},
      {"RegistryEntry,ADD,HKLM,Software\\Suite,Path,STRX,%SystemRoot%\\x", "Path", REG_EXPAND_SZ,
       RegistryText("%SystemRoot%\\x")},
      {"RegistryEntry,ADD,HKLM,Software\\Suite,Bytes,BINARY,4142", "Bytes", REG_BINARY, "AB"},
      {"RegistryEntry,ADD,HKLM,Software\\Suite,Bytes,Binary,414", "Bytes", REG_BINARY, "A@"},
      // Missing parameters are empty: the key's default value, a DWORD 0.
      {"RegistryEntry,ADD,HKLM,Software\\Suite", "", REG_DWORD, std::string(4, '\0')},
      // Parameters beyond the eight are dropped.
      {"RegistryEntry,ADD,HKLM,Software\\Suite,Name,STR,x,,,Extra,More", "Name", REG_SZ,
       RegistryText("x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(PerformLine(c.line));
    DWORD type = 0;
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, c.name, &type), c.bytes);
    EXPECT_EQ(type, c.type);
    // The record is looked up with the root spelled as on the line, so the row with "hklm" asks
    // for "hklm,Software\\Suite,Count". For the default value the item ends in a comma with
    // nothing after it.
    EXPECT_TRUE(Recorded((c.line.find("hklm") != std::string::npos ? "hklm" : "HKLM") +
                         std::string(",Software\\Suite,") + c.name));
  }
}

// One ADD may have to create several levels of keys. Both new levels must get the same access:
// their parent's by default, or full access for everyone with the SP_PERMIT flag.
TEST_F(RegistryActionTest, AddCreatesMissingLevelsWithTheirParentsOrEveryonesAccess) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Top", "Keep", "1");
  // Taken before the ADD, so the new keys are compared with what the parent had beforehand. The
  // value written above makes sure that the parent exists.
  const nlohmann::json parentAccess = RegistryKeyAccess(HKEY_LOCAL_MACHINE, "Software\\Top");

  EXPECT_TRUE(PerformLine("RegistryEntry,ADD,HKLM,Software\\Top\\A\\B,V,STR,x"));
  EXPECT_EQ(RegistryKeyAccess(HKEY_LOCAL_MACHINE, "Software\\Top\\A"), parentAccess);
  EXPECT_EQ(RegistryKeyAccess(HKEY_LOCAL_MACHINE, "Software\\Top\\A\\B"), parentAccess);
  EXPECT_TRUE(LogLines().empty());

  // The empty parameter after the data holds the place of the separator, which moves the flag to
  // the eighth position. The flag is given in lower case, yet the log shows it in upper case.
  EXPECT_TRUE(PerformLine("RegistryEntry,ADD,HKLM,Software\\Top\\C\\D,V,STR,x,,sp_permit"));
  EXPECT_EQ(LogLines(), Lines{"RegistryAction::addKey: Using specialFlag: SP_PERMIT. mKey= HKLM, "
                              "mSubKey= Software\\Top\\C\\D, mValueName= V."});
  // The intermediate key C counts as much as the leaf D. S-1-1-0 is the well-known SID of
  // Everyone, and a size of 1 proves that no inherited entry is left beside it.
  for (const char* key : {"Software\\Top\\C", "Software\\Top\\C\\D"}) {
    const nlohmann::json access = RegistryKeyAccess(HKEY_LOCAL_MACHINE, key);
    ASSERT_EQ(access.size(), 1u) << key;
    EXPECT_EQ(access[0]["sid"], "S-1-1-0") << key;
    EXPECT_EQ(access[0]["mask"], KEY_ALL_ACCESS) << key;
  }
}

// The root has to be the short word: HKEY_LOCAL_MACHINE written out is refused. The key must not
// appear, and nothing may be recorded, or an uninstall would later look for a value that was never
// written.
TEST_F(RegistryActionTest, AFailingAddChangesNothingAndRecordsNothing) {
  EXPECT_FALSE(PerformLine("RegistryEntry,ADD,HKEY_LOCAL_MACHINE,Software\\Suite,V,STR,x"));
  EXPECT_TRUE(Logged("RegistryAction::addKey: Could not create key Software\\Suite."));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));
  EXPECT_FALSE(Recorded("HKEY_LOCAL_MACHINE,Software\\Suite,V"));
}

// An existing value keeps its own type whatever the line says: STR appended to a REG_EXPAND_SZ
// value leaves it REG_EXPAND_SZ. The line's type counts only when the value has to be made.
TEST_F(RegistryActionTest, AppendAddsToAListOnceAndKeepsTheValuesType) {
  struct Case {
    const char* line;
    const char* before;  // null: no value
    bool result;
    DWORD type;
    const char* after;  // null: no value
    Lines log;
  };
  // The spaces around C:\\Tools are deliberate. ";c:\\tools" with separator ";" must be found in
  // this list, so the comparison has to ignore the leading separator, the surrounding spaces and
  // the case. The stored text then stays as it was, spaces included.
  const char* list = "C:\\A; C:\\Tools ;C:\\B";
  const Case cases[] = {
      {"RegistryEntry,APPEND,HKLM,Software\\Suite,Path,STRX,;c:\\tools,;",
       list,
       true,
       REG_EXPAND_SZ,
       list,
       {"RegistryAction::appendValue(Environment variable): Value already exists under the key "
        "Path."}},
      {"RegistryEntry,APPEND,HKLM,Software\\Suite,Path,STR,;C:\\New,;",
       list,
       true,
       REG_EXPAND_SZ,
       "C:\\A; C:\\Tools ;C:\\B;C:\\New",
       {}},
      // Without a separator nothing is compared.
      {"RegistryEntry,APPEND,HKLM,Software\\Suite,Path,STR,;C:\\B",
       list,
       true,
       REG_EXPAND_SZ,
       "C:\\A; C:\\Tools ;C:\\B;C:\\B",
       {}},
      // A missing value is made from the line's type and data.
      {"RegistryEntry,APPEND,HKLM,Software\\Suite,Path,STR,C:\\New,;",
       nullptr,
       true,
       REG_SZ,
       "C:\\New",
       {}},
      {"RegistryEntry,APPEND,HKLM,Software\\Suite,Path,STRX,;C:\\New,;,SP_APPEND_NOT_CREATE",
       nullptr,
       false,
       0,
       nullptr,
       {"RegistryAction::appendKey: Using specialFlag: SP_APPEND_NOT_CREATE. mKey= HKLM, "
        "mSubKey= Software\\Suite, mValueName= Path.",
        "Registry::WriteValue: unsupported registry type 0",
        "RegistryAction::appendValue(Environment variable): Could not write the value of key "
        "Software\\Suite."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each row starts from a fresh key, so the result of one append cannot become the input of the
    // next. On the first row there is no key yet, and the call's failure is ignored.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    // The unrelated value keeps the key in existence when a row has no Path, so those rows test a
    // missing value and not a missing key.
    WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "Other", "1");
    if (c.before)
      WriteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "Path", REG_EXPAND_SZ, RegistryText(c.before));
    // Cleared after the preparation, because the log is compared as a whole and not searched for
    // one line.
    ClearLog();
    EXPECT_EQ(PerformLine(c.line), c.result);
    DWORD type = 0;
    const std::string bytes = RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "Path", &type);
    EXPECT_EQ(bytes, c.after ? RegistryText(c.after) : std::string());
    // Without a value there is no type to compare; the 0 in the last row only fills the field.
    if (c.after) {
      EXPECT_EQ(type, c.type);
    }
    EXPECT_EQ(LogLines(), c.log);
    // Even an append that creates the value records nothing for the uninstall, unlike ADD.
    EXPECT_FALSE(Recorded("HKLM,Software\\Suite,Path"));
  }
}

// The flag also stops the key itself from being made. Without it the append creates the missing
// levels: here both Suite and New are absent beforehand.
TEST_F(RegistryActionTest, AppendWithoutCreatingLeavesAMissingKeyMissing) {
  EXPECT_FALSE(
      PerformLine("RegistryEntry,APPEND,HKLM,Software\\Suite,Path,STR,x,;,SP_APPEND_NOT_CREATE"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));
  EXPECT_TRUE(PerformLine("RegistryEntry,APPEND,HKLM,Software\\Suite\\New,Path,STR,x,;"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "Software\\Suite\\New", "Path"),
            RegistryText("x"));
}

TEST_F(RegistryActionTest, DeleteAndWipeOutSucceedWhetherOrNotThereIsSomethingToRemove) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Suite\\Empty\\Leaf", "V", "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Suite\\Kept", "W", "1");
  // V is the only value in Leaf, so deleting it takes the emptied key as well. The sibling Kept
  // has a value of its own and stays.
  EXPECT_TRUE(PerformLine("RegistryEntry,DELETE,HKLM,Software\\Suite\\Empty\\Leaf,V"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Suite\\Empty\\Leaf"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Suite\\Kept"));
  EXPECT_TRUE(LogLines().empty());

  // A missing value is logged but does not fail the action. Code 2 is ERROR_FILE_NOT_FOUND. Kept
  // still holds W and therefore survives the attempt.
  EXPECT_TRUE(PerformLine("RegistryEntry,DELETE,HKLM,Software\\Suite\\Kept,Missing"));
  EXPECT_EQ(LogLines(), (Lines{"Registry::DeleteValue: RegDeleteValue returned error code2",
                               "RegistryAction::deleteKey: Could not delete the value Missing."}));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "Software\\Suite\\Kept", "W"),
            RegistryText("1"));

  // WIPEOUT removes the key with what lies beneath it, here Kept and its value W. The second run
  // finds no key and succeeds all the same, so an uninstall can be repeated.
  EXPECT_TRUE(PerformLine("RegistryEntry,WipeOut,HKLM,Software\\Suite"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));
  EXPECT_TRUE(PerformLine("RegistryEntry,WIPEOUT,HKLM,Software\\Suite"));
}

// A line that names a hive root or a key Windows and other programs share wipes nothing out
// and still succeeds: the refusal is final, not a failure to retry.
TEST_F(RegistryActionTest, WipeOutAndDeleteOfASharedKeyLeaveOtherProgramsKeys) {
  const char kRun[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other Vendor", "Version", "2.0");
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRun, "CorvaneTray", "C:\\Suite\\tray.exe");
  // A key with neither values nor subkeys is the one that a cleanup of empty keys would take
  // first, so its survival is checked separately below.
  ASSERT_TRUE(Registry().CreateKey("HKLM", "SOFTWARE\\Other Vendor\\Empty"));
  EXPECT_TRUE(PerformLine("RegistryEntry,WIPEOUT,HKLM,SOFTWARE"));
  // An empty subkey names the hive itself, which the log reports as a hive root and not as a
  // shared key.
  EXPECT_TRUE(PerformLine("RegistryEntry,WIPEOUT,HKLM,"));
  // The value goes, and with it the last content of Run. The emptied key would normally follow,
  // but it is shared and has to stay.
  EXPECT_TRUE(PerformLine(std::string("RegistryEntry,DELETE,HKLM,") + kRun + ",CorvaneTray"));
  EXPECT_TRUE(PerformLine("RegistryEntry,DELETE,HKLM,SOFTWARE,Missing"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other Vendor", "Version"),
            RegistryText("2.0"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other Vendor\\Empty"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kRun, "CorvaneTray"), "");
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kRun));
  const std::string shared = " : a key Windows and other programs share";
  // The lines follow the four actions in order. The last DELETE accounts for three of them: the
  // value is missing, that failure is reported, and the attempt to remove the key is still made
  // and refused. Each refusal shows the key as given and, in brackets, its lower-case form.
  EXPECT_EQ(
      LogLines(),
      (Lines{"RegistryGuard::mayDeleteKey: refusing to remove HKLM\\SOFTWARE (hklm\\software)" +
                 shared,
             "RegistryGuard::mayDeleteKey: refusing to remove HKLM (hklm) : a hive root",
             "RegistryGuard::mayDeleteKey: refusing to remove "
             "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run "
             "(hklm\\software\\microsoft\\windows\\currentversion\\run)" +
                 shared,
             "Registry::DeleteValue: RegDeleteValue returned error code2",
             "RegistryAction::deleteKey: Could not delete the value Missing.",
             "RegistryGuard::mayDeleteKey: refusing to remove HKLM\\SOFTWARE (hklm\\software)" +
                 shared}));
}

// CREATE and SET resemble the known words but are not among them, and a bare "EnvVariable" has an
// empty operation. A refused line may neither create a key nor send a broadcast.
TEST_F(RegistryActionTest, AnOperationOutsideTheClassesWordsFails) {
  for (const char* line : {"RegistryEntry,CREATE,HKLM,Software\\Suite,V,STR,x",
                           "EnvVariable,SET,SUITE,x,AllUsers", "EnvVariable"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(PerformLine(line));
  }
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));
  EXPECT_TRUE(winsim::JournalEntries("SendMessageTimeout").empty());
}

// AllUsers leads to the machine's environment key and CurrentUser to the user's own, in either
// case of letters. The values are written as REG_EXPAND_SZ, so a reference such as %ProgramFiles%
// is stored unexpanded.
TEST_F(RegistryActionTest, EnvironmentChangesWriteTheScopesKeyAndTellTheSystem) {
  struct Case {
    std::string line;
    HKEY root;
    std::string key;
    std::string after;  // empty: no value
  };
  WriteRegistryValue(HKEY_LOCAL_MACHINE, kMachineEnvironment, "Path", REG_EXPAND_SZ,
                     RegistryText("C:\\WINDOWS;C:\\Suite"));
  // The rows build on each other. The first append extends Path to three items; the second finds
  // c:\\suite already there and leaves the value alone, yet a broadcast is still expected. The
  // last row clears the machine's SUITE_HOME that the first one wrote.
  const Case cases[] = {
      {"EnvVariable,UPDATE,SUITE_HOME,%ProgramFiles%\\Suite,AllUsers", HKEY_LOCAL_MACHINE,
       kMachineEnvironment, "%ProgramFiles%\\Suite"},
      {"EnvVariable,update,SUITE_HOME,C:\\Suite,currentuser", HKEY_CURRENT_USER, "Environment",
       "C:\\Suite"},
      {"EnvVariable,APPEND,Path,;C:\\Tools,AllUsers,;", HKEY_LOCAL_MACHINE, kMachineEnvironment,
       "C:\\WINDOWS;C:\\Suite;C:\\Tools"},
      {"EnvVariable,APPEND,Path,;c:\\suite,AllUsers,;", HKEY_LOCAL_MACHINE, kMachineEnvironment,
       "C:\\WINDOWS;C:\\Suite;C:\\Tools"},
      {"EnvVariable,CLEAR,SUITE_HOME,,AllUsers,,surplus", HKEY_LOCAL_MACHINE, kMachineEnvironment,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The journal keeps growing over the rows, so the count from before the action is what shows
    // that it sent exactly one message.
    const size_t broadcasts = winsim::JournalEntries("SendMessageTimeout").size();
    EXPECT_TRUE(PerformLine(c.line));
    const std::string name = c.line.find("Path") != std::string::npos ? "Path" : "SUITE_HOME";
    DWORD type = 0;
    EXPECT_EQ(RegistryValueBytes(c.root, c.key, name, &type),
              c.after.empty() ? std::string() : RegistryText(c.after));
    if (!c.after.empty()) {
      EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    }
    const auto sent = winsim::JournalEntries("SendMessageTimeout");
    // Has to be an ASSERT: the checks below read the last entry, which does not exist if the
    // journal is empty.
    ASSERT_EQ(sent.size(), broadcasts + 1);
    EXPECT_EQ(sent.back()["window"], "broadcast");
    EXPECT_EQ(sent.back()["message"], WM_WININICHANGE);
    EXPECT_EQ(sent.back()["text"], "Environment");
    // The flag and the short timeout of 100 milliseconds keep a window that has stopped responding
    // from holding up the installation.
    EXPECT_EQ(sent.back()["flags"], SMTO_ABORTIFHUNG);
    EXPECT_EQ(sent.back()["timeout"], 100);
  }
  // The last row has already cleared this variable, so the record made by the update outlives the
  // value.
  EXPECT_TRUE(Recorded("HKLM," + std::string(kMachineEnvironment) + ",SUITE_HOME"));
}

// Updates and appends fail on an unknown or empty scope, and no broadcast goes out. CLEAR without
// a scope reports success but touches nothing, as the user's value shows.
TEST_F(RegistryActionTest, AScopeThatIsNeitherWordFailsAChangeAndClearsNothing) {
  EXPECT_FALSE(PerformLine("EnvVariable,UPDATE,SUITE_HOME,C:\\Suite,Everybody"));
  EXPECT_TRUE(Logged("Could not update the value of the variable SUITE_HOME."));
  EXPECT_FALSE(PerformLine("EnvVariable,APPEND,Path,;C:\\Suite,,;"));
  EXPECT_TRUE(Logged("Could not append ;C:\\Suite to the variable Path."));
  EXPECT_TRUE(winsim::JournalEntries("SendMessageTimeout").empty());
  WriteRegistryText(HKEY_CURRENT_USER, "Environment", "SUITE_HOME", "C:\\Suite");
  EXPECT_TRUE(PerformLine("EnvVariable,CLEAR,SUITE_HOME"));
  EXPECT_EQ(RegistryValueBytes(HKEY_CURRENT_USER, "Environment", "SUITE_HOME"),
            RegistryText("C:\\Suite"));
}

// The data is compared without regard to case too, so "x" equals "X". A separator given on only
// one of two environment actions does not make them differ, but operation, type and scope do, and
// so does the class of the action.
TEST_F(RegistryActionTest, EqualityComparesTheFieldsWithoutRegardToCase) {
  const RegistryAction add({"ADD", "HKLM", "Software\\Suite", "V", "STR", "x"});
  EXPECT_TRUE(add.equals(RegistryAction({"add", "hklm", "SOFTWARE\\suite", "v", "str", "X"})));
  EXPECT_FALSE(add.equals(RegistryAction({"DELETE", "HKLM", "Software\\Suite", "V", "STR", "x"})));
  EXPECT_FALSE(add.equals(RegistryAction({"ADD", "HKLM", "Software\\Suite", "V", "STRX", "x"})));
  const EnvVariableAction update({"UPDATE", "Path", "C:\\A", "AllUsers"});
  EXPECT_TRUE(update.equals(EnvVariableAction({"update", "PATH", "c:\\a", "allusers", ";"})));
  EXPECT_FALSE(update.equals(EnvVariableAction({"UPDATE", "Path", "C:\\A", "CurrentUser"})));
  EXPECT_FALSE(add.equals(update));
}

}  // namespace

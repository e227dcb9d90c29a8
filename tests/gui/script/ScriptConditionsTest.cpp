/*
 * Checks the comparison operators of the script language and the conditions built on controls,
 * variables, the registry, ini files, mutexes, components and system facts. Most tests set up one
 * source of information, run a table of condition texts through the fixture's Eval and compare the
 * answers. Where a condition can also store a result, the variable is checked too, including the
 * cases in which it must stay untouched. Each evaluation uses a new block, but variables,
 * components and controls last through a test, so the order of rows can matter.
 */
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "ConditionFixture.h"
#include "WindowsSetup.h"
#include "common/ConfigDirectory.h"
#include "common/NlsFile.h"
#include "winsim/Clock.h"
#include "winsim/Machine.h"

namespace {

using Lines = std::vector<std::string>;
using script_testing::ConditionFixture;
using namespace winsim::testing;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ScriptConditionsTest : public ConditionFixture {};

TEST_F(ScriptConditionsTest, StringOperatorsCompareTrimmedTextsAndTheFirstOccurrence) {
  // A right side of "empty" stands for a text that is blank after trimming. eq, ne, lt and gt
  // ignore case, so "a" is not greater than "B"; includes, begins and ends respect it. An unknown
  // operator such as "is" gives false even for equal texts.
  const struct {
    const char* left;
    const char* right;
    const char* op;
    bool expected;
  } cases[] = {
      {"", "empty", "eq", true},
      {"   ", "EMPTY", "EQ", true},
      {" Laser ", "laser", "eq", true},
      {"Laser", "Jet", "ne", true},
      {"Laser", "LASER", "ne", false},
      // Numbers compare as text.
      {"10", "9", "lt", true},
      {"b", "A", "gt", true},
      {"a", "B", "gt", false},
      {"LaserPro", "serP", "includes", true},
      {"LaserPro", "serp", "includes", false},
      {"LaserPro", "La", "begins", true},
      {"LaserPro", "la", "begins", false},
      {"LaserPro", "Pro", "ends", true},
      // Only the first occurrence counts: it is not the one at the end.
      {"abab", "ab", "ends", false},
      {"Laser", "Laser", "is", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScriptBlock::compareStrings(c.left, c.right, c.op), c.expected)
        << c.left << " " << c.op << " " << c.right;
  // As numbers 10 is greater than 9, the opposite of the text comparison above. "le" is no
  // operator here, so it is false although 1 is below 2.
  const struct {
    int left;
    const char* op;
    int right;
    bool expected;
  } numbers[] = {{10, "gt", 9, true},
                 {3, "EQ", 3, true},
                 {3, "ne", 3, false},
                 {-1, "lt", 0, true},
                 {1, "le", 2, false}};
  for (const auto& c : numbers)
    EXPECT_EQ(ScriptBlock::compareNumbers(c.left, c.op, c.right), c.expected)
        << c.left << " " << c.op << " " << c.right;
}

TEST_F(ScriptConditionsTest, UnreadableOrUnknownConditionsAreFalseWithTheirLine) {
  // Only a text that cannot be parsed and an unknown name leave a log line. TakeLogLines runs
  // after each row, so a row is held against its own lines alone.
  const struct {
    const char* condition;
    bool expected;
    Lines lines;
  } cases[] = {
      {"NoParentheses",
       false,
       {"ScriptBlock::evalCondition: parseAction failed for : NoParentheses"}},
      {"(x)", false, {"ScriptBlock::evalCondition: parseAction failed for : (x)"}},
      {"Unknown(a)", false, {"ScriptBlock::evalCondition: Action name is invalid: Unknown"}},
      // A wrong argument count is false without a word.
      {"CheckValue(a,eq)", false, {}},
      {"FindSubstring(a,b,c)", false, {}},
      {"TRUE(any, thing)", true, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(c.condition), c.expected) << c.condition;
    EXPECT_EQ(TakeLogLines(), c.lines) << c.condition;
  }
}

// The first argument names a control, or is resolved when it is a reference such as "#Ref". A
// control that does not exist reads as empty, and so does a text that does not resolve. That is
// why Missing equals "Laser!": both sides are empty.
TEST_F(ScriptConditionsTest, CheckValueReadsAControlOrAResolvedReference) {
  SetControl("Name", "Laser");
  SetControl("Blank", "   ");
  ExpectConditions({
      {"CheckValue(Name,eq,LASER)", true},
      {"CheckValue(Name,begins,la)", false},
      {"CheckValue(Name,begins,La)", true},
      {"CheckValue(Name,ends,ser)", true},
      {"CheckValue(Blank,eq,empty)", true},
      {"CheckValue(Missing,eq,empty)", true},
      {"CheckValue(Name,eq,<tools>)", false},
      // The value side is resolved; one that does not resolve is empty.
      {"CheckValue(Missing,eq,Laser!)", true},
      {"CheckValue(#Ref,eq,referenced)", true},
      {"CheckValue(#Ref!,eq,empty)", true},
      {"CheckValue(Name,is,Laser)", false},
  });
  // Neither a missing control, nor an unresolved text, nor the unknown operator "is" writes to the
  // log.
  EXPECT_TRUE(TakeLogLines().empty());
}

// No control is called Models, so there is no list to search. NOTIN is false as well: it is not
// simply the opposite of "in".
TEST_F(ScriptConditionsTest, ListMembershipNeedsAListControl) {
  SetControl("Name", "Laser");
  for (const char* condition : {"CheckValue(Name,in,Models)", "CheckValue(Name,NOTIN,Models)"}) {
    EXPECT_FALSE(Eval(condition)) << condition;
    // A missing window is no message.
    EXPECT_TRUE(TakeLogLines().empty()) << condition;
  }
}

// A name that no control has counts 0 items, compared as text by CheckSize and as a number by
// CheckLength.
TEST_F(ScriptConditionsTest, ItemCountsCompareAsTextOrNumber) {
  // As text "0" is a prefix of "00" and so sorts before it, while as numbers the two are equal.
  // "1!" does not resolve, which makes the last row false although 0 is less than 1.
  ExpectConditions({
      {"CheckSize(List,eq,0)", true},
      {"CheckSize(List,lt,1)", true},
      {"CheckSize(List,lt,00)", true},
      {"CheckSize(List,gt,0)", false},
      {"CheckLength(List,eq,0)", true},
      {"CheckLength(List,eq,00)", true},
      {"CheckLength(List,gt,-1)", true},
      {"CheckLength(List,lt,1!)", false},
  });
}

// Variable names are found regardless of case, and merely reading an unknown one adds it with an
// empty value, as the count after the table shows.
TEST_F(ScriptConditionsTest, CheckVariableDefinesTheVariableItReads) {
  variables_["Mode"] = "Full";
  ExpectConditions({
      {"CheckVariable(mode,eq,FULL)", true},
      {"CheckVariable(Mode,includes,ul)", true},
      {"CheckVariable(Mode,ne,Full)", false},
      {"CheckVariable(Mode,eq,<tools>)", false},
      {"CheckVariable(Unset,eq,empty)", true},
  });
  ASSERT_EQ(variables_.count("unset"), 1u);
  EXPECT_EQ(variables_["unset"], "");
  // A block without variables answers false even to a comparison with "empty", although Unset
  // exists in the fixture by now.
  ExpectConditions({{"CheckVariable(Unset,eq,empty)", false}}, false);
}

// "#" stands for the number in a part, so "Printer#" matches "Printer3". Without "all" the pattern
// must cover the whole selection: "Printers.Printer#" covers two of its three parts and fails, but
// holds with "all". A pattern deeper than the selection fails either way.
TEST_F(ScriptConditionsTest, TreeSelectionMatchesNumberedPartsAndWithAllAnyItemBelow) {
  SetControl("Choices", "Printers.Printer3.Port");
  ExpectConditions({
      {"IsTreeItemSelected(Choices,printers.printer3.port)", true},
      {"IsTreeItemSelected(Choices,Printers.Printer#.Port)", true},
      {"IsTreeItemSelected(Choices,Printers.Printer#.Driver)", false},
      {"IsTreeItemSelected(Choices,Printers.Scanner#.Port)", false},
      {"IsTreeItemSelected(Choices,Printers.Printer#)", false},
      {"IsTreeItemSelected(Choices,Printers.Printer#,all)", true},
      {"IsTreeItemSelected(Choices,Printers,ALL)", true},
      {"IsTreeItemSelected(Choices,Printers.Printer3.Port.Name,all)", false},
      {"IsTreeItemSelected(Choices,Components,all)", false},
      {"IsTreeItemSelected(Other,Printers)", false},
  });
}

TEST_F(ScriptConditionsTest, CheckOSFindsOneOfTheRunningSystemsTags) {
  // "|" separates the entries, and one match is enough. A system has several tags: XP answers to
  // both XP and 2K_XP, and 98 also to 9X.
  const struct {
    const char* windows;
    const char* condition;
    bool expected;
  } cases[] = {
      {"XP", "CheckOS(xp)", true},
      {"XP", "CheckOS(98|2k_xp)", true},
      {"XP", "CheckOS(98|ME)", false},
      {"98", "CheckOS(9x)", true},
      {"98", "CheckOS(NT_XP|2K)", false},
      // Entries compare whole, after upper-casing.
      {"XP", "CheckOS(X)", false},
  };
  for (const auto& c : cases) {
    // The system changes within one test, so the condition has to look at the machine as it is at
    // each evaluation.
    SetWindows(machine_, c.windows);
    EXPECT_EQ(Eval(c.condition), c.expected) << c.windows << " " << c.condition;
  }
}

// Two arguments ask for a key, a third for a value in it, and a fourth names the variable that
// receives the value's data. A root key without any path is false.
TEST_F(ScriptConditionsTest, RegExistsFindsKeysAndValuesWithDataAndStoresTheValue) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Suite", "Path", "C:\\Tools");
  // A value that is present but holds no bytes; the condition treats it like a missing one.
  WriteRegistryValue(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Suite", "Empty", REG_BINARY, "");
  ExpectConditions({
      {"RegExists(HKLM,Software\\Corvane\\Suite)", true},
      {"RegExists(HKLM,software\\corvane)", true},
      {"RegExists(HKLM,Software\\Corvane\\None)", false},
      {"RegExists(HKCU,Software\\Corvane\\Suite)", false},
      {"RegExists(HKLM,Software\\Corvane\\Suite,Path)", true},
      {"RegExists(HKLM,Software\\Corvane\\Suite,Empty)", false},
      {"RegExists(HKLM,Software\\Corvane\\Suite,Missing,Found)", false},
      {"RegExists(HKLM)", false},
  });
  // The row that asked for a missing value named Found as its target, and that must not create the
  // variable.
  EXPECT_EQ(variables_.count("Found"), 0u);
  EXPECT_TRUE(Eval("RegExists(HKLM,Software\\Corvane\\Suite,Path,Found)"));
  EXPECT_EQ(variables_["Found"], "C:\\Tools");
}

TEST_F(ScriptConditionsTest, IniSectionKeyExistsNeedsTheSectionAndAValueWithText) {
  // [Blank] has no keys yet exists as a section, while "Empty=" counts as a missing key because it
  // has no text. Section and key names match regardless of case.
  machine_.WriteFile("C:\\Tools\\setup.ini", "[Options]\r\nLanguage=de\r\nEmpty=\r\n[Blank]\r\n");
  ExpectConditions({
      {"IniSectionKeyExists(<tools>\\setup.ini,Options)", true},
      {"IniSectionKeyExists(<tools>\\setup.ini,blank)", true},
      {"IniSectionKeyExists(<tools>\\setup.ini,Missing)", false},
      {"IniSectionKeyExists(<tools>\\missing.ini,Options)", false},
      {"IniSectionKeyExists(<tools>\\setup.ini,Options,language)", true},
      {"IniSectionKeyExists(<tools>\\setup.ini,Options,Empty)", false},
      {"IniSectionKeyExists(<tools>\\setup.ini,Blank,Language)", false},
  });
  EXPECT_EQ(variables_.count("Lang"), 0u);
  EXPECT_TRUE(Eval("IniSectionKeyExists(<tools>\\setup.ini,Options,Language,Lang)"));
  EXPECT_EQ(variables_["Lang"], "de");
}

// The three arguments are names of controls, and the computer, user and password are what those
// controls hold. A wrong password and an unknown computer both answer false.
TEST_F(ScriptConditionsTest, ValidateComputerConnectsWithTheThreeControlsValues) {
  winsim::SetManualClock(true);
  AddComputer(
      machine_, "SERVER1",
      {{"windows", "2003"}, {"users", {{"Admin", {{"password", "s3cret"}, {"admin", true}}}}}});
  const struct {
    const char* computer;
    const char* password;
    bool expected;
  } cases[] = {
      {"SERVER1", "s3cret", true}, {"SERVER1", "wrong", false}, {"NOWHERE", "s3cret", false}};
  for (const auto& c : cases) {
    // Clears the previous row's controls, so each row connects with its own three values only.
    WindowRegistry::Reset();
    SetControl("Computer", c.computer);
    SetControl("User", "Admin");
    SetControl("Password", c.password);
    EXPECT_EQ(Eval("ValidateComputer(Computer,User,Password)"), c.expected) << c.computer;
  }
}

// Without such a mutex "unlocked" holds while "exists" and "locked" do not. An unknown word such
// as "open" is false.
TEST_F(ScriptConditionsTest, CheckMutexTriesToOwnItForHalfASecondAndLeavesItAsItWas) {
  winsim::SetManualClock(true);
  ExpectConditions({
      {"CheckMutex(Suite,exists)", false},
      {"CheckMutex(Suite,unlocked)", true},
      {"CheckMutex(Suite,locked)", false},
      {"CheckMutex(Suite,open)", false},
  });
  // Another thread keeps it open, then takes it.
  std::promise<void> opened;
  // The promises put the two threads in step: opened lets the first checks run, take tells the
  // holder to own the mutex, taken lets the second checks run, and done lets it release.
  std::promise<void> take;
  std::promise<void> taken;
  std::promise<void> done;
  DWORD takeResult = WAIT_FAILED;
  // The holder has to be another thread, because the thread that owns a mutex can take it again at
  // once and would find it unlocked.
  std::thread holder([&] {
    // The conditions say "Suite" and find this mutex, so they look it up with the "Global\"
    // prefix. FALSE creates it without owning it, which is the state the first checks need.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\Suite");
    opened.set_value();
    take.get_future().wait();
    // With a timeout of 0 this succeeds only if the mutex is free at that moment, so a check that
    // had kept it would show up as a timeout. The result is written before taken is set, and the
    // test reads it only after that.
    takeResult = WaitForSingleObject(mutex, 0);
    taken.set_value();
    done.get_future().wait();
    // Only the owning thread may release a mutex, so this has to happen here and not in the test's
    // thread.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  opened.get_future().wait();
  ExpectConditions({
      {"CheckMutex(Suite,exists)", true},
      {"CheckMutex(Suite,locked)", false},
      {"CheckMutex(Suite,unlocked)", true},
  });
  take.set_value();
  taken.get_future().wait();
  // The checks never kept it.
  EXPECT_EQ(takeResult, WAIT_OBJECT_0);
  // On the manual clock the wait comes to exactly 500, the half second for which the check tries
  // to own the mutex before calling it locked.
  const uint64_t before = winsim::ClockNow();
  EXPECT_TRUE(Eval("CheckMutex(Suite,locked)"));
  EXPECT_EQ(winsim::ClockNow() - before, 500u);
  EXPECT_FALSE(Eval("CheckMutex(Suite,unlocked)"));
  // The holder waits for this, so joining first would never return.
  done.set_value();
  holder.join();
}

TEST_F(ScriptConditionsTest, ComponentConditionsReadTheTableAndStoreWhatTheyFound) {
  // The records have upper-case keys, while the conditions below name them in mixed or lower case
  // and still find them.
  components_.records["DRIVERS"].directory = "C:\\Suite\\Drivers";
  components_.records["DRIVERS"].installable = true;
  components_.records["FONTS"].message = "Needs Windows 2000";
  ScriptComponent& product = components_.records["PRODUCT"];
  product.status = 1;
  product.failed = {"OS"};
  product.warnings = {"Memory"};
  // OS is also among the failed requirements, and its row below expects "failed": that list goes
  // before this one.
  product.secondWarnings = {"Disk", "OS"};
  variables_["Dir"] = "before";
  variables_["Why"] = "before";
  // The rows share their variables and run in order. An unknown component leaves the variable as
  // it is, so the row for Other still sees the message stored for Fonts. Fonts has a record but no
  // directory: LookupDir is false, yet it stores the default with $WINDOWS_DIR$ replaced.
  const struct {
    const char* condition;
    bool expected;
    const char* variable;
    const char* value;
  } cases[] = {
      {"LookupDir(Other,C:\\Default,Dir)", false, "Dir", "before"},
      {"LookupDir(drivers,C:\\Default,Dir)", true, "Dir", "C:\\Suite\\Drivers"},
      {"LookupDir(Fonts,$WINDOWS_DIR$\\Fonts,Dir)", false, "Dir", "C:\\WINDOWS\\Fonts"},
      {"IsCompInstallable(Drivers,Why)", true, "Why", "before"},
      {"IsCompInstallable(Fonts)", false, "Why", "before"},
      {"IsCompInstallable(Fonts,Why)", false, "Why", "Needs Windows 2000"},
      {"IsCompInstallable(Other,Why)", false, "Why", "Needs Windows 2000"},
      {"IsReqSatisfied(CPU,Result)", true, "Result", "success"},
      {"IsReqSatisfied(OS,Result)", false, "Result", "failed"},
      {"IsReqSatisfied(Memory,Result)", false, "Result", "warning"},
      {"IsReqSatisfied(Disk,Result)", false, "Result", "warning2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(c.condition), c.expected) << c.condition;
    EXPECT_EQ(variables_[c.variable], c.value) << c.condition;
  }
  // Without an argument the product's overall status decides: 1 is not satisfied, 0 is.
  EXPECT_FALSE(Eval("IsReqSatisfied()"));
  product.status = 0;
  EXPECT_TRUE(Eval("IsReqSatisfied()"));
  // The uninstaller has no table: nothing is found and nothing stored.
  ExpectConditions({{"LookupDir(Drivers,C:\\Default,Dir)", false},
                    {"IsCompInstallable(Drivers)", false},
                    {"IsReqSatisfied()", false}},
                   false);
  // Variables without a component table: the conditions could store something but must not, so Dir
  // and Result keep what the table's rows left in them.
  ScriptBlock withVariablesOnly(nullptr, -1, nullptr, &variables_, nullptr);
  EXPECT_FALSE(withVariablesOnly.evalCondition("LookupDir(Drivers,C:\\Default,Dir)"));
  EXPECT_FALSE(withVariablesOnly.evalCondition("IsReqSatisfied(OS,Result)"));
  EXPECT_EQ(variables_["Dir"], "C:\\WINDOWS\\Fonts");
  EXPECT_EQ(variables_["Result"], "warning2");
}

TEST_F(ScriptConditionsTest, SystemFactsDecideAdminRebootLanguageAndProcesses) {
  machine_.SetFacts({{"isAdmin", true}});
  EXPECT_TRUE(Eval("IsAdmin()"));
  // Changing the fact within the test shows that the answer is not remembered from the first
  // evaluation.
  machine_.SetFacts({{"isAdmin", false}});
  EXPECT_FALSE(Eval("IsAdmin()"));

  EXPECT_FALSE(Eval("IsRebootSet(any)"));
  // Eval hands each block a pointer to this flag, so the next evaluation sees the change.
  rebootAlert_ = true;
  EXPECT_TRUE(Eval("IsRebootSet(any)"));

  std::string error;
  // One program with a hidden and a visible window. Only the visible title counts, compared
  // regardless of case, and the program's file name has to match as well.
  ASSERT_TRUE(winsim::AddRunningProgram(
      machine_.Root(),
      {{"path", "C:\\Program Files\\Corvane\\cvnmon.exe"},
       {"windows",
        {{{"title", "Hidden monitor"}, {"visible", false}}, {{"title", "Printer Monitor"}}}}},
      &error))
      << error;
  ExpectConditions({
      {"IsProcessActive(cvnmon.exe,printer monitor)", true},
      {"IsProcessActive(cvnmon.exe,Hidden monitor)", false},
      {"IsProcessActive(other.exe,Printer Monitor)", false},
      {"IsProcessActive(cvnmon.exe!,Printer Monitor)", false},
  });
}

TEST_F(ScriptConditionsTest, IsLangSupportedAsksTheAvailableLanguageFiles) {
  // No language files are loaded at this point, so no language is supported.
  EXPECT_FALSE(Eval("IsLangSupported(de)"));
  machine_.WriteFile("C:\\Lang\\de.nls", "[Global]\r\nName=de\r\n");
  machine_.WriteFile("C:\\Lang\\en.nls", "[Global]\r\nName=en\r\n");
  ASSERT_TRUE(NlsFile::InitializeFromFiles(PathObject("C:\\Lang\\"), "en"));
  // A language with a region falls back to the plain language: de_AT is served by de.nls, while
  // pt_BR finds neither file.
  ExpectConditions({
      {"IsLangSupported(de)", true},
      {"IsLangSupported(de_AT)", true},
      {"IsLangSupported(pt_BR)", false},
      {"IsLangSupported(fr)", false},
  });
  // The language files are static state and would otherwise still be loaded for the next test.
  NlsFile::Reset();
}

TEST_F(ScriptConditionsTest, IsDeviceConnectedAsksForTheConfiguredDevice) {
  ConfigDirectory::Set(PathObject("C:\\Suite\\Config\\"));
  // The condition's number picks the DeviceN line, and the part after the comma is the hardware id
  // looked for on the machine.
  machine_.WriteFile("C:\\Suite\\Config\\product.ini",
                     "[Devices]\r\n"
                     "Device1=LaserPro 5100,USBPRINT\\CorvaneLaserPro_51007A3E\r\n"
                     "Device2=Unplugged,USBPRINT\\CorvaneUnplugged\r\n");
  // Both devices are known to the machine, but only the first is plugged in, so being configured
  // and known is not enough.
  for (const auto& [id, present] :
       {std::pair<const char*, bool>{"USBPRINT\\CorvaneLaserPro_51007A3E", true},
        {"USBPRINT\\CorvaneUnplugged", false}}) {
    AddBusDevice(machine_, {{"instance", std::string(id) + "\\6&1"},
                            {"class", "Printer"},
                            {"classGuid", "{4D36E979-E325-11CE-BFC1-08002BE10318}"},
                            {"hardwareIds", {id}},
                            {"present", present}});
  }
  // There is no Device3 line, and "first" is not a number; both answer false.
  ExpectConditions({
      {"IsDeviceConnected(1)", true},
      {"IsDeviceConnected(2)", false},
      {"IsDeviceConnected(3)", false},
      {"IsDeviceConnected(first)", false},
  });
  // The configuration folder is static as well, so it is set back to an empty path.
  ConfigDirectory::Set(PathObject());
}

// Unlike the "includes" operator, this search ignores case. The first text is resolved before the
// search, so "<tools>" is searched as "C:\Tools"; one that does not resolve is false, although
// "Laser!" contains an "L".
TEST_F(ScriptConditionsTest, FindSubstringIgnoresCase) {
  ExpectConditions({
      {"FindSubstring(Corvane LaserPro,laserpro)", true},
      {"FindSubstring(<tools>,TOOLS)", true},
      {"FindSubstring(Laser,Jet)", false},
      {"FindSubstring(Laser!,L)", false},
  });
}

}  // namespace

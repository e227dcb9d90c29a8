/*
 * Tests the uninstaller's script commands and the filling of its choice tree. A fake host holds
 * the variables, the script data, the reboot alert and a record of engine runs, and the script
 * under test is built on it: a test puts its input into the host, runs a command by name and reads
 * the outcome from the host or the log. A command with unusable arguments still reports itself
 * handled, so only the log or an unchanged variable shows the failure. The tree tests gather a
 * section's keys first and then fill a tree model from them.
 */
#include <string>
#include <vector>

#include <windows.h>

#include "FakeScriptHost.h"
#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "common/Reboot.h"
#include "datamodel/DriversIni.h"
#include "gui/WindowRegistry.h"
#include "gui/script/ScriptControl.h"
#include "gui/script/ScriptTree.h"
#include "install/GUI/Uninstall/UninstallScript.h"

namespace {

using namespace winsim::testing;
using app_testing::FakeScriptHost;
using app_testing::IniLines;
using app_testing::TreeLines;
using Lines = std::vector<std::string>;
using Item = TreeModel::Item;

// The tree tests take their expected labels from [Components], so the item A shows as "Component
// A". [Global] serves the %Hello% references.
const char kTexts[] =
    "[Global]\nHello=Hello\n"
    "[Components]\nA=Component A\nB=Component B\nC=Component C\nD=Component D\n"
    "Printers=Printers\nDrivers=Printer drivers\nscanner=Scanner\n";

// Language texts, a control "Choice" whose value is a dotted path, and a busy printer.
class UninstallScriptTest : public LanguageMachineFixture {
 protected:
  void SetUp() override {
    LanguageMachineFixture::SetUp();
    machine_.WriteFile("C:\\Texts\\en.nls", kTexts);
    NlsFile::LoadFile("C:\\Texts\\en.nls", "en");
    // The registry is shared by the whole process, so controls left by an earlier test are dropped
    // before "Choice" is registered.
    WindowRegistry::Reset();
    WindowRegistry::SetValue(WindowRegistry::Register("Choice"), "A.B.C");
    // Office has a job waiting and counts as busy. Hall shares its driver and port but has an
    // empty queue, so a difference between the two can come only from the job.
    AddSpooler(machine_, {{"monitors", {{{"name", "Local Port"}, {"xcv", "local"}}}},
                          {"ports", {{{"name", "LPT1:"}, {"monitor", "Local Port"}}}},
                          {"drivers", {{{"name", "Generic Text"}}}},
                          {"printers",
                           {{{"name", "Office"},
                             {"driver", "Generic Text"},
                             {"port", "LPT1:"},
                             {"jobs", {{{"document", "Report"}}}}},
                            {{"name", "Hall"}, {"driver", "Generic Text"}, {"port", "LPT1:"}}}}});
    // Tests that list the script data see this entry too, unless they clear the data first.
    host_.data.SetValue("Uninstall", "Printers", "2");
    // Tests compare the log as a whole, so whatever the set-up wrote has to go.
    ClearLog();
  }
  void TearDown() override {
    WindowRegistry::Reset();
    // Undoes what AddScanner loads, so that a later test does not start with a scanner catalogue.
    DriversIni::Reset();
    LanguageMachineFixture::TearDown();
  }

  // The catalogue's scanner, plugged in.
  void AddScanner() {
    machine_.WriteFile("C:\\Config\\Drivers.ini", "[Scanners]\r\nS=USB\\VID_1A2B&PID_0C01\r\n");
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(DriversIni::Initialize("C:\\Config\\Drivers.ini", nullptr));
    // The hardware ID is the catalogue's value for S; the instance adds its own suffix "5&1" to
    // it.
    AddBusDevice(machine_, {{"instance", "USB\\VID_1A2B&PID_0C01\\5&1"},
                            {"class", "Image"},
                            {"classGuid", "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"},
                            {"hardwareIds", {"USB\\VID_1A2B&PID_0C01"}}});
  }
  // The arguments come by value, so a braced list or a constant row of a table can be passed and
  // the command works on a copy.
  int Run(const std::string& name, std::vector<CStdString> arguments) {
    return script_.RunCommand(name, arguments);
  }
  // The lines of the log that begin with the prefix.
  Lines LogLinesFrom(const std::string& prefix) const {
    Lines found;
    for (const std::string& line : LogLines())
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

  // Must stand before script_, which is built from it: members are constructed in the order of
  // declaration and destroyed in reverse.
  FakeScriptHost host_;
  UninstallScript script_{host_};
};

// The number after the colon drops that many parts from the end of the control's value, and the
// rest of the reference is appended: "#Choice:2.Key.Y" turns A.B.C into A and then A.Key.Y.
// Dropping more parts than there are gives an empty text. An @ reference uses its last two parts
// as section and key, so one part alone fails, while a missing key is merely empty.
TEST_F(UninstallScriptTest, ReferencesResolveToControlValuesScriptDataAndVariables) {
  host_.variables["Product"] = "Suite";
  host_.variables["Where"] = "Uninstall";
  const struct {
    const char* text;
    bool result;
    const char* resolved;
  } cases[] = {
      {"#Choice", true, "A.B.C"},
      {"#Choice:1", true, "A.B"},
      {"#Choice:1.X", true, "A.B.X"},
      {"#Choice:2.Key.Y", true, "A.Key.Y"},
      {"#Choice:9", true, ""},
      {"#Missing:1", false, "#Missing:1"},
      {"@Uninstall.Printers", true, "2"},
      {"@uninstall.PRINTERS", true, "2"},
      {"@Uninstall.Drivers", true, ""},
      {"@Other.Uninstall.Printers", true, "2"},
      {"@!Where.Printers", true, "2"},
      {"@Uninstall", false, "@Uninstall"},
      {"!Product", true, "Suite"},
      {"!Product.txt", true, "Suite.txt"},
      {"!Product.!Where", true, "Suite.Uninstall"},
      {"%Hello% there", true, "Hello there"},
      {"plain", true, "plain"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    // The preset shows that the result is written in each case: an empty text replaces it, and a
    // reference that fails hands back its own text.
    CStdString out = "unset";
    EXPECT_EQ(script_.ResolveString(c.text, out), c.result) << c.text;
    EXPECT_EQ(out, c.resolved) << c.text;
  }
}

TEST_F(UninstallScriptTest, AnUndefinedVariableIsEmptyAndDefinedFromThenOn) {
  CStdString out = "unset";
  EXPECT_TRUE(script_.ResolveString("!Name", out));
  EXPECT_EQ(out, "");
  // Reading the variable created it in the host, which is why the map now has an entry for it.
  ASSERT_EQ(host_.variables.count("Name"), 1u);
  EXPECT_EQ(host_.variables["Name"], "");
  EXPECT_EQ(LogLines(), Lines{});
}

// Each part of the path but the last becomes a section, and each section but the last gets the
// next part as a key set to 1. A.B.C with "true" thus gives B=1 in [A] and C=1 in [B]. The values
// true and FALSE are stored as 1 and 0, and a missing value as an empty text. A path with a single
// part or an empty first one writes nothing.
TEST_F(UninstallScriptTest, WriteToScriptChainsItsSectionsAndWritesTheLastKey) {
  host_.variables["Flag"] = "FALSE";
  const struct {
    std::vector<CStdString> arguments;
    Lines written;
  } cases[] = {
      {{"A.B.C", "true"}, {"[A]", "B=1", "[B]", "C=1"}},
      {{"Uninstall.Printers", "!Flag"}, {"[Uninstall]", "Printers=0"}},
      {{"Section.Key", "%Hello%"}, {"[Section]", "Key=Hello"}},
      {{"#Choice:1.Key", "x"}, {"[A]", "B=1", "[B]", "Key=x"}},
      {{"Section.Key"}, {"[Section]", "Key="}},
      {{"Single", "1"}, {}},
      {{".Key", "1"}, {}},
      {{"A.#Missing.Key", "1"}, {"[A]"}},
  };
  for (const auto& c : cases) {
    // Without this the entry from SetUp and the sections of earlier rows would show up among the
    // written lines.
    host_.data.Clear();
    std::vector<CStdString> arguments = c.arguments;
    EXPECT_EQ(script_.RunCommand("writetoscript", arguments), ScriptExtension::kHandled);
    EXPECT_EQ(IniLines(host_.data), c.written) << c.arguments[0];
  }
  // The rows that write nothing, or stop after making [A], do so without a word in the log.
  EXPECT_EQ(LogLines(), Lines{});
}

TEST_F(UninstallScriptTest, WriteToScriptReportsAValueOrACountItCannotUse) {
  EXPECT_EQ(Run("WriteToScript", {"A.B", "#Missing"}), ScriptExtension::kHandled);
  EXPECT_EQ(Run("WriteToScript", {}), ScriptExtension::kHandled);
  EXPECT_EQ(LogLines(),
            (Lines{"ScriptControl::RunScript:WriteToScript: Unable to resolve script string : "
                   "#Missing",
                   "ScriptControl::RunScript:WriteToScript: Invalid parameters."}));
  // The chain's section was made before the value failed; no key went in.
  EXPECT_EQ(IniLines(host_.data), (Lines{"[Uninstall]", "Printers=2", "[A]"}));
}

// The last argument names the variable to set. FormatString replaces each occurrence of its second
// argument by the third, and an empty text or a wrong count leaves the variable alone.
// FormatStringEx hands the arguments between format and variable to the conversions in turn; a
// conversion without a value left shows as nothing, and a surplus value is ignored.
TEST_F(UninstallScriptTest, VariablesAreSetAndFormatted) {
  host_.variables["Printer"] = "Office";
  const struct {
    const char* command;
    std::vector<CStdString> arguments;
    const char* value;  // of V afterwards; it was "before"
  } cases[] = {
      {"SetVariable", {"V", "%Hello%"}, "Hello"},
      {"SetVariable", {"V"}, "before"},
      {"FormatString", {"Remove <p>, <p>?", "<p>", "!Printer", "V"}, "Remove Office, Office?"},
      {"FormatString", {"!Nothing", "<p>", "x", "V"}, "before"},
      {"FormatString", {"text", "<p>", "V"}, "before"},
      {"FormatStringEx", {"%s and %s", "a", "!Printer", "V"}, "a and Office"},
      {"FormatStringEx", {"%s and %s", "a", "V"}, "a and "},
      {"FormatStringEx", {"Hi %5s|%-3s|", "ab", "c", "V"}, "Hi    ab|c  |"},
      {"FormatStringEx", {"[%.2s]", "abc", "V"}, "[ab]"},
      {"FormatStringEx", {"none", "x", "V"}, "none"},
      {"FormatStringEx", {"%s", "V"}, ""},
      {"FormatStringEx", {"V"}, "before"},
      // Whatever the conversion, the value goes in as text and nothing else is read.
      {"FormatStringEx", {"%d pages%n", "12", "V"}, "12 pages"},
      {"FormatStringEx", {"100%", "x", "V"}, "100%"},
  };
  for (const auto& c : cases) {
    // Set anew in each round, because the host keeps its variables. The word tells a variable left
    // alone from one set to an empty text.
    host_.variables["V"] = "before";
    EXPECT_EQ(Run(c.command, c.arguments), ScriptExtension::kHandled) << c.command;
    EXPECT_EQ(host_.variables["V"], c.value) << c.command << " " << c.arguments[0];
  }
}

// The cap holds while the digits are read: 18446744073709551617 is 2^64 + 1, which a count
// that went on would wrap to 1.
TEST(FormatWithValues, AWidthBeyondAnyTextIsCapped) {
  // The width stops at 65536, so "x" gets 65535 spaces in front; the row with 65535 gets one fewer
  // and shows that the cap is no lower. A width wrapped to 1 would show a bare "x", and a
  // precision wrapped to 1 would cut "xyz" to "x".
  const struct {
    const char* format;
    const char* value;
    std::string shown;
  } cases[] = {
      {"%99999999999999999999s", "x", std::string(65535, ' ') + "x"},
      {"%18446744073709551617s", "x", std::string(65535, ' ') + "x"},
      {"%-18446744073709551617s|", "x", "x" + std::string(65535, ' ') + "|"},
      {"%65536s", "x", std::string(65535, ' ') + "x"},
      {"%65535s", "x", std::string(65534, ' ') + "x"},
      {"%.99999999999999999999s", "xyz", "xyz"},
      {"%.18446744073709551617s", "xyz", "xyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatWithValues(c.format, {c.value}), c.shown) << c.format;
}

TEST_F(UninstallScriptTest, PrinterBusyAsksTheQueue) {
  host_.variables["Name"] = "Office";
  const struct {
    const char* printer;
    // A printer the spooler does not know counts as not busy, the same as one with an empty queue.
    const char* busy;
  } cases[] = {{"!Name", "true"}, {"Hall", "false"}, {"Nowhere", "false"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Run("PrinterBusy", {c.printer, "Busy"}), ScriptExtension::kHandled);
    EXPECT_EQ(host_.variables["Busy"], c.busy) << c.printer;
  }
  // Drops whatever the questions above logged, so that only the line about the missing argument is
  // compared.
  ClearLog();
  EXPECT_EQ(Run("PrinterBusy", {"Office"}), ScriptExtension::kHandled);
  EXPECT_EQ(LogLines(), Lines{"ScriptControl::RunScript:PrinterBusy: Invalid parameters."});
}

TEST_F(UninstallScriptTest, RunUnInstallActionTellsWhetherTheActionSucceeded) {
  AddScanner();
  host_.variables["Operation"] = "UNINSTALL";
  const struct {
    std::vector<CStdString> arguments;
    const char* result;
  } cases[] = {
      {{"R", "Reboot", "-"}, "true"},         {{"R", "Scan", "!Operation"}, "true"},
      {{"R", "Scan", "!Operation"}, "false"},  // the scanner has gone
      {{"R", "Scan", "Install"}, "false"},    {{"R", "NoSuchAction", "x"}, "false"},
  };
  // The rows depend on their order: the first Scan with "UNINSTALL" removes the scanner, so the
  // same call right after it finds none and gives false.
  for (const auto& c : cases) {
    // Shows that the command sets the result itself, on failure as well as on success.
    host_.variables["R"] = "unset";
    EXPECT_EQ(Run("RunUnInstallAction", c.arguments), ScriptExtension::kHandled);
    EXPECT_EQ(host_.variables["R"], c.result) << c.arguments[1];
  }
  EXPECT_EQ(Run("RunUnInstallAction", {"R", "Reboot"}), ScriptExtension::kHandled);
  EXPECT_EQ(host_.variables["R"], "false");  // too few arguments: untouched since the last case
  // This flag is not part of the fixture, so it is put back by hand for the tests that follow in
  // the same process.
  RebootRequired = false;
}

TEST_F(UninstallScriptTest, ALibraryFunctionGetsEachOfItsArgumentsResolvedApart) {
  // The library is a real file of the host, copied into the machine so that the script can name it
  // by a Windows path.
  machine_.WriteFile("C:\\Suite\\tool.dll", ReadHostFile(RUN_LIBRARY));
  // Held by the test too, so that what the call handed it is still there afterwards.
  HMODULE library = LoadLibraryA("C:\\Suite\\tool.dll");
  ASSERT_NE(library, nullptr);
  host_.variables["Tool"] = "C:\\Suite\\tool.dll";
  host_.variables["A"] = "x";
  host_.variables["B"] = "y.z";
  // The last argument is a list parted by "|". Its pieces are resolved one by one: !A gives x, !B
  // gives y.z with its dot intact, and %Hello% gives Hello.
  EXPECT_EQ(Run("RunUnInstallAction", {"R", "runlibfunction", "!Tool", "Succeed", "!A|!B|%Hello%"}),
            ScriptExtension::kHandled);
  EXPECT_EQ(host_.variables["R"], "true");
  using LastCall = const char* (*)();
  // The step through void (*)() keeps compilers from warning about a cast between unlike function
  // types.
  auto lastCall =
      reinterpret_cast<LastCall>(reinterpret_cast<void (*)()>(GetProcAddress(library, "LastCall")));
  ASSERT_NE(lastCall, nullptr);
  // Copied into a string while the library is still loaded, since the pointer may lead into its
  // memory.
  const std::string call = lastCall();
  // What stands before the first bar is not compared. Without any bar, substr would throw and the
  // test would fail.
  EXPECT_EQ(call.substr(call.find('|')), "|x|y.z|Hello");
  FreeLibrary(library);
}

TEST_F(UninstallScriptTest, CommandsAreTakenWithoutRegardToCaseAndOthersAreLeftToTheRunner) {
  // The name is set to show that clearing the script empties its sections but keeps the file it
  // belongs to.
  host_.data.SetFileName("C:\\Scripts\\chosen.isf");
  EXPECT_EQ(Run("CLEARSCRIPT", {"anything"}), ScriptExtension::kHandled);
  EXPECT_TRUE(host_.data.GetSections().empty());
  EXPECT_EQ(host_.data.GetFileName(), "C:\\Scripts\\chosen.isf");
  EXPECT_EQ(Run("SetValue", {"Choice", "x"}), ScriptExtension::kNotMine);
  // A command has to match as a whole: a name that merely begins with StartUninstall is not taken.
  EXPECT_EQ(Run("StartUninstallNow", {"a", "b"}), ScriptExtension::kNotMine);
}

// A recorded run lists progress, gauge, status, total, whether to wait, and "gui". The fourth
// argument is empty in each row that has one and does not appear in the record. The fifth asks for
// waiting, in any case of letters, and any other word means nowait. With a sixth argument, the
// total, the run is nowait even if the fifth says wait. One argument is too few and seven are too
// many.
TEST_F(UninstallScriptTest, StartUninstallWithoutAChosenScriptRunsTheEngineAsTheArgumentsSay) {
  const struct {
    std::vector<CStdString> arguments;
    const char* run;  // empty: none
  } cases[] = {
      {{"Progress", "Gauge"}, "Progress|Gauge|||nowait|gui"},
      {{"", "Gauge", "Status"}, "|Gauge|Status||nowait|gui"},
      {{"Progress", "Gauge", "Status", "", "WAIT"}, "Progress|Gauge|Status||wait|gui"},
      {{"Progress", "Gauge", "Status", "", "wait", "Total"},
       "Progress|Gauge|Status|Total|nowait|gui"},
      {{"Progress", "Gauge", "Status", "", "later"}, "Progress|Gauge|Status||nowait|gui"},
      {{"Progress"}, ""},
      {{"a", "b", "c", "", "wait", "f", "g"}, ""},
  };
  for (const auto& c : cases) {
    host_.runs.clear();
    ClearLog();
    EXPECT_EQ(Run("StartUninstall", c.arguments), ScriptExtension::kHandled);
    // An empty expectation stands for a refused call, which must start no run and leave exactly
    // one line in the log.
    if (*c.run) {
      EXPECT_EQ(host_.runs, Lines{c.run});
      EXPECT_EQ(LogLines(), Lines{});
    } else {
      EXPECT_EQ(host_.runs, Lines{});
      EXPECT_EQ(LogLines(), Lines{"ScriptControl::RunScript:StartUninstall: Invalid parameters."});
    }
  }
}

TEST_F(UninstallScriptTest, BlocksReadTheRebootAlertAndTheVariablesOfTheApplication) {
  machine_.WriteFile("C:\\Scripts\\s.cgf",
                     "[S]\r\nif IsRebootSet()\r\n{\r\nSetVariable(R, yes)\r\n} else\r\n{\r\n"
                     "SetVariable(R, no)\r\n}\r\n");
  // Hands script_ to the runner as its extension, so that the block's condition and its
  // SetVariable reach the fake host.
  ASSERT_TRUE(ScriptControl::Initialize(nullptr, &script_, "C:\\Scripts\\s.cgf"));
  for (bool alert : {true, false}) {
    host_.rebootAlert = alert;
    // The section is parsed again for each round, and the condition is then decided by the alert
    // as it stands at that moment.
    ASSERT_TRUE(ScriptControl::parseSection("S"));
    EXPECT_TRUE(ScriptControl::RunScript(nullptr));
    EXPECT_EQ(host_.variables["R"], alert ? "yes" : "no");
  }
  // The runner is static and outlives the fixture, so it is given null in place of script_ before
  // that member is destroyed.
  ScriptControl::Initialize(nullptr, nullptr, "C:\\Scripts\\none.cgf");
}

// The tree filled from script data of every kind of entry, without a scanner.
class UninstallTreeTest : public UninstallScriptTest {
 protected:
  void SetUp() override {
    UninstallScriptTest::SetUp();
    // Each row is section, key and value. The children of an item lie in a section named by its
    // whole path, such as A.B for D. The row with an empty key and the one for E must leave no
    // item in the tree.
    const char* const entries[][3] = {{"Uninstall", "A", "2"},   {"Uninstall", "Drivers", "2"},
                                      {"Uninstall", "", "2"},    {"A", "B", "2"},
                                      {"A", "C", "2"},           {"A.B", "D", "2"},
                                      {"A.B.D", "E", "2"},       {"Printers", "Office", "3"},
                                      {"Printers", "Hall", "2"}, {"Drivers", "Generic Text", "2"}};
    for (const auto& entry : entries) host_.data.SetValue(entry[0], entry[1], entry[2]);
    // The list names Y twice in different case; the tree is expected to show X and Y once each.
    host_.log.setSpecialValue("A", "RequiredBy", "Y,X,y");
    ClearLog();
  }

  TreeModel tree_{"Uninstall"};
};

TEST_F(UninstallTreeTest, EveryEntryBecomesAnItemWithWhatLiesBelowIt) {
  // Has to come before the filling, which works through the keys gathered here. Printers is first
  // because the base SetUp had already entered it, and the empty key is left out.
  script_.ReadSectionKeys("Uninstall");
  EXPECT_EQ(script_.GetKeys(), (std::vector<CStdString>{"Printers", "A", "Drivers"}));
  std::vector<std::string> expanded;
  // The callback gets the last item added below a parent, and the test notes that parent's path.
  script_.PopulateTree(tree_, "info", [&](Item last) {
    expanded.push_back(tree_.GetItemPath(tree_.GetParent(last)));
  });
  EXPECT_EQ(TreeLines(tree_), (Lines{
                                  "Printers Printers 1",
                                  "Printers.Printer0 Office 4 grey",
                                  "Printers.Printer1 Hall 1",
                                  "A Component A 1 ->X ->Y",
                                  "A.B Component B 1",
                                  "A.B.D Component D 1",
                                  "A.C Component C 1",
                                  "Drivers Printer drivers 1",
                                  "Drivers.Driver0 Generic Text 1",
                              }));
  // Printers is reported once for each of its two printers, whereas A is reported once for both
  // its children and only after A.B below it.
  EXPECT_EQ(expanded, (Lines{"Printers", "Printers", "A.B", "A", "Drivers"}));
  // Office, entered with 3 and holding a job, cannot be chosen. Hall, entered with 2 and idle,
  // can.
  EXPECT_TRUE(tree_.IsItemDisabled(tree_.FindItem("Printers.Printer0", false)));
  // The text passed to PopulateTree is kept with the item, here one that lies below the top level.
  EXPECT_EQ(tree_.GetTreeData(tree_.FindItem("A.C", false))->extra, "info");
  EXPECT_EQ(LogLinesFrom("UninstallScript::"),
            Lines{"UninstallScript::PopulateTree: scanner NOT found."});

  // Printers and drivers are written back under their own names; the busy one is kept.
  for (const char* path : {"Printers", "Printers.Printer1", "Drivers"})
    tree_.CheckItem(tree_.FindItem(path, false), true, true, false);
  IniFile written(false);
  // The items' paths end in Printer0 and Printer1, but the keys written are the printers' names.
  // Office was not checked above and so gets 0.
  ScriptControl::WriteTree(written, tree_, TreeModel::kRoot, tree_.GetRootName(), {}, true);
  EXPECT_EQ(written.GetValue("Printers", "Office"), "0");
  EXPECT_EQ(written.GetValue("Printers", "Hall"), "2");
  EXPECT_EQ(written.GetValue("Drivers", "Generic Text"), "2");
}

// Either form of the command, with no arguments or with a tree that does not exist, gathers the
// keys, and gathering them twice still leaves three. Each filling adds its own three top-level
// items, which makes six.
TEST_F(UninstallTreeTest, ASecondFillAddsTheItemsAgainButNotTheKeys) {
  EXPECT_EQ(Run("PopulateUninstallTree", {}), ScriptExtension::kHandled);
  script_.PopulateTree(tree_, "");
  EXPECT_EQ(Run("PopulateUninstallTree", {"NoTree", "x"}), ScriptExtension::kHandled);
  EXPECT_EQ(script_.GetKeys().size(), 3u);
  script_.PopulateTree(tree_, "");
  // Both fillings put their two printers here, because the path "Printers" finds the first item of
  // that name.
  EXPECT_EQ(tree_.GetChildren(TreeModel::kRoot).size(), 6u);
  // The second fill's printer paths lead to the first item of that name.
  EXPECT_EQ(tree_.GetChildren(tree_.FindItem("Printers", false)).size(), 4u);
}

TEST_F(UninstallTreeTest, APresentScannerComesLast) {
  // The scanner is looked for while the tree is filled, so it has to be plugged in before that. No
  // script entry names it.
  AddScanner();
  script_.ReadSectionKeys("Uninstall");
  script_.PopulateTree(tree_, "");
  EXPECT_EQ(TreeLines(tree_).back(), "scanner Scanner 1");
  EXPECT_EQ(LogLinesFrom("UninstallScript::"),
            Lines{"UninstallScript::PopulateTree: scanner found."});
}

TEST_F(UninstallTreeTest, NothingLeftToChooseLeavesOnlyTheUninstaller) {
  host_.data.Clear();
  EXPECT_EQ(Run("PopulateUninstallTree", {"Tree", "x"}), ScriptExtension::kHandled);
  // With no entries left, the command itself writes this one into the script data.
  EXPECT_EQ(IniLines(host_.data), (Lines{"[Uninstall]", "Uninstaller=1"}));
  EXPECT_TRUE(script_.GetKeys().empty());
  // More than two arguments: nothing at all.
  host_.data.Clear();
  // The call is still answered as handled, although it does nothing.
  EXPECT_EQ(Run("PopulateUninstallTree", {"Tree", "x", "y"}), ScriptExtension::kHandled);
  EXPECT_EQ(IniLines(host_.data), Lines{});
}

}  // namespace

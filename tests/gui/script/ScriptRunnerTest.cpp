/*
 * Runs whole script sections through ScriptControl and checks what they log, start, open and
 * delete. A test loads a script with LoadScript, may set the extension's answers by action name,
 * and then parses a section into a queue and runs that queue, mostly through RunSection. The
 * extension is offered an action before the runner tries its own, so the lines beginning with
 * "Extension: " show how far a run came. Programs, shell opens and help calls are read from the
 * simulator's journal. RebootRequired and the manual clock outlive a single run, so the tests that
 * change them put them back.
 */
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "ScriptFixture.h"
#include "common/Reboot.h"
#include "winsim/Clock.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/Processes.h"

namespace {

using Lines = std::vector<std::string>;
using script_testing::ScriptFixture;

class ScriptRunnerTest : public ScriptFixture {};

TEST_F(ScriptRunnerTest, ConditionsOfASectionAreDecidedBeforeItsFirstActionRuns) {
  LoadScript({"[Main.Next.ButtonClick]", "First(a ,  b, c )", "if Probe()", "{", "Never()", "}",
              "if true()", "{", "Second()", "}"});
  // Probe is logged ahead of First, though it stands after it in the section. The arguments lose
  // the blanks around them, except for the trailing blank of the last one, which stays "c ". The
  // extension answers kNotMine by default, and the runner knows neither name; that is logged and
  // the run goes on.
  EXPECT_EQ(
      RunSection("Main.Next.ButtonClick"),
      (Lines{"ScriptBlock::evalCondition: Action name is invalid: Probe",
             "Extension: First(a|b|c )", "ScriptControl::RunScript: Action name is invalid: First",
             "Extension: Second()", "ScriptControl::RunScript: Action name is invalid: Second"}));
}

// How a run goes on after each line: the extension's results, "Break", and nested sections.
TEST_F(ScriptRunnerTest, TheQueueStopsOnlyWhereBreakOrTheExtensionSays) {
  // An answer of 1 means handled, so even Break loses its effect; 0 ends the run, which still
  // returns true. Other answers, such as 2 or -1, send the action on to the runner, where Break
  // ends the run with false.
  const struct {
    const char* name;
    std::map<std::string, int> results;  // the extension's answers by action name
    Lines log;                           // without the runner's own lines
    bool finished;
  } cases[] = {
      {"break stops the run", {}, {"A", "Break"}, false},
      {"handled by the extension, break goes on", {{"Break", 1}}, {"A", "Break", "C"}, true},
      {"stop of the extension ends the run, which finished", {{"A", 0}}, {"A"}, true},
      {"other results fall through", {{"A", 2}, {"Break", -1}}, {"A", "Break"}, false},
  };
  LoadScript({"[S]", "A()", "Break()", "C()"});
  for (const auto& c : cases) {
    extension_.results = c.results;
    bool finished = !c.finished;
    Lines log;
    // Cuts the 11 characters of the prefix and the 2 of "()": "Extension: A()" has 14, which
    // leaves 1, the "A".
    for (const std::string& line : RunSection("S", &finished))
      if (line.rfind("Extension: ", 0) == 0) log.push_back(line.substr(11, line.size() - 13));
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(finished, c.finished) << c.name;
  }
}

TEST_F(ScriptRunnerTest, ABreakInANestedSectionEndsTheCallerButAStopEndsOnlyItsOwnRun) {
  LoadScript({"[Outer]", "A()", "RunSection(Inner)", "C()", "[Inner]", "B()", "Break()", "X()",
              "[Stopping]", "A()", "RunSection(Stop)", "C()", "[Stop]", "B()", "Halt()", "X()"});
  // RunSection and Break are not in the map, so the runner carries them out itself. Break makes
  // the run of Inner return false, and Outer ends with it before C(). Halt answers 0, which ends
  // the run of Stop as finished, so Stopping goes on to C(). X() is reached in neither.
  extension_.results = {{"A", 1}, {"B", 1}, {"C", 1}, {"X", 1}, {"Halt", 0}};
  bool finished = true;
  EXPECT_EQ(RunSection("Outer", &finished), (Lines{"Extension: A()", "Extension: RunSection(Inner)",
                                                   "Extension: B()", "Extension: Break()"}));
  EXPECT_FALSE(finished);
  EXPECT_EQ(RunSection("Stopping", &finished),
            (Lines{"Extension: A()", "Extension: RunSection(Stop)", "Extension: B()",
                   "Extension: Halt()", "Extension: C()"}));
  EXPECT_TRUE(finished);
}

TEST_F(ScriptRunnerTest, EachRunTakesOnlyItsOwnSectionsLines) {
  LoadScript({"[W.One.ButtonClick]", "One()", "[W.EnableControls]", "Two()", "[W.Init]", "Init()"});
  extension_.results = {{"One", 1}, {"Two", 1}, {"Init", 1}};
  // Each of these calls only parses and queues its section; RunScript then runs the queue. Running
  // after each one keeps the three apart. Letter case does not matter in the name, as "w" shows.
  EXPECT_TRUE(ScriptControl::runEventSection("W", "One", "ButtonClick"));
  EXPECT_TRUE(ScriptControl::RunScript(nullptr));
  EXPECT_TRUE(ScriptControl::runEnableControlsSection("w"));
  EXPECT_TRUE(ScriptControl::RunScript(nullptr));
  EXPECT_TRUE(ScriptControl::runInitSection("W"));
  EXPECT_TRUE(ScriptControl::RunScript(nullptr));
  EXPECT_EQ(TakeLogLines(), (Lines{"Extension: One()", "Extension: Two()", "Extension: Init()"}));
  EXPECT_FALSE(ScriptControl::runInitSection(""));
  EXPECT_FALSE(ScriptControl::runEnableControlsSection(""));
  EXPECT_FALSE(ScriptControl::parseSection("W.Missing"));
  EXPECT_TRUE(TakeLogLines().empty());
}

// A section that runs itself stops at the depth limit instead of exhausting the stack.
TEST_F(ScriptRunnerTest, RunSectionIsGuardedAgainstEndlessNesting) {
  LoadScript({"[Loop]", "Count()", "RunSection(Loop)", "After()"});
  extension_.results = {{"Count", 1}, {"RunSection", -1}, {"After", 1}};
  bool finished = true;
  const Lines log = RunSection("Loop", &finished);
  EXPECT_FALSE(finished);
  size_t counts = 0;
  for (const std::string& line : log) counts += line == "Extension: Count()";
  // The outermost run counts once and each permitted nested run once more, hence the + 1. The
  // refused call ends its run with false, and that ends the callers too, so no After() is reached
  // and the guard's line stays last.
  EXPECT_EQ(counts, static_cast<size_t>(ScriptControl::kMaxSectionDepth + 1));
  EXPECT_EQ(log.back(),
            "ScriptControl::RunScript:RunSection: Sections nested too deeply, the run stops at : "
            "Loop");
  for (const std::string& line : log) EXPECT_NE(line, "Extension: After()");
}

TEST_F(ScriptRunnerTest, InitializeFindsTheScriptAndKeepsTheOldOneWhenTheNewIsMissing) {
  LoadScript({"[S]", "Old()"});
  EXPECT_FALSE(ScriptControl::Initialize(nullptr, &extension_, "C:\\Scripts\\missing.cgf"));
  EXPECT_EQ(
      TakeLogLines(),
      Lines{"ScriptControl::Initialize: Script file does not exist:C:\\Scripts\\missing.cgf"});
  extension_.results = {{"Old", 1}};
  EXPECT_EQ(RunSection("S"), Lines{"Extension: Old()"});
  // The test program's own folder is Z:\, a drive root and its own parent.
  EXPECT_FALSE(ScriptControl::Initialize(nullptr, &extension_, ""));
  EXPECT_EQ(TakeLogLines(),
            Lines{"ScriptControl::Initialize: Script file does not exist:Z:\\config\\main.cgf"});
}

TEST_F(ScriptRunnerTest, ExitAppSetsRebootRequiredFromItsArguments) {
  // One or two arguments write the flag: true only when the second is "reboot", in any letter
  // case. None or three leave it alone, so those rows start from the value that a wrong write
  // would change.
  const struct {
    Lines arguments;
    bool before;
    bool after;
  } cases[] = {
      {{"prompt"}, true, false},  // clears what a file operation set
      {{"prompt", "reboot"}, false, true},
      {{"noprompt", "REBOOT"}, false, true},
      {{"prompt", "later"}, true, false},
      {{}, true, true},  // nothing happens
      {{"prompt", "reboot", "x"}, false, false},
  };
  for (const auto& c : cases) {
    std::string line = "ExitApp(";
    for (size_t i = 0; i < c.arguments.size(); ++i) line += (i ? "," : "") + c.arguments[i];
    LoadScript({"[S]", line + ")"});
    RebootRequired = c.before;
    RunSection("S");
    EXPECT_EQ(RebootRequired, c.after) << line;
  }
  RebootRequired = false;
}

TEST_F(ScriptRunnerTest, RunProgramBuildsItsCommandLineFromTheArguments) {
  machine_.WriteFile("C:\\Tools\\setup.exe", "");
  // The program runs 2.5 s of a clock that moves only while something waits.
  winsim::SetManualClock(true);
  winsim::SetProgramOutcome("setup.exe", 0, 2500);
  // The program path is put in quotes and a third argument follows after a blank, with <tools>
  // replaced in both. The second argument, in any letter case, decides whether the run waits. A
  // path with parameters in it, as in "setup.exe -s", names no existing file and starts nothing.
  const struct {
    const char* line;
    const char* commandLine;  // empty: no program starts
    bool waits;
    const char* function;
  } cases[] = {
      {"RunProgram(<tools>\\setup.exe)", "\"C:\\Tools\\setup.exe\"", false, "CreateProcessA"},
      {"RunProgram(<tools>\\setup.exe, wait)", "\"C:\\Tools\\setup.exe\"", true, "CreateProcessA"},
      {"RunProgram(<tools>\\setup.exe, nowait, -s <tools>)",
       "\"C:\\Tools\\setup.exe\" -s C:\\Tools", false, "CreateProcessA"},
      // with four or five arguments the parameters are not passed
      {"RunProgram(<tools>\\setup.exe, nowait, -s, Message)", "\"C:\\Tools\\setup.exe\"", false,
       "CreateProcessA"},
      {"RunProgramAsUser(<tools>\\setup.exe, WAIT)", "\"C:\\Tools\\setup.exe\"", true,
       "CreateProcessAsUserA"},
      {"RunProgram(<tools>\\setup.exe -s)", "", false, ""},
      {"RunProgram()", "", false, ""},
  };
  for (const auto& c : cases) {
    LoadScript({"[S]", c.line});
    // The journal keeps the starts of earlier rows, so each row counts from here.
    const size_t before = winsim::JournalEntries("CreateProcess").size();
    const uint64_t start = winsim::ClockNow();
    RunSection("S");
    EXPECT_EQ(winsim::ClockNow() - start >= 2500, c.waits) << c.line;
    const auto starts = winsim::JournalEntries("CreateProcess");
    // With no start, the last entry would be an earlier row's or missing, so the checks on it are
    // skipped.
    if (!*c.commandLine) {
      EXPECT_EQ(starts.size(), before) << c.line;
      continue;
    }
    ASSERT_EQ(starts.size(), before + 1) << c.line;
    EXPECT_EQ(starts.back()["commandLine"], c.commandLine) << c.line;
    EXPECT_EQ(starts.back()["function"], c.function) << c.line;
    EXPECT_EQ(starts.back()["creationFlags"], 0x228) << c.line;
    EXPECT_EQ(starts.back()["showCommand"], SW_SHOWNA) << c.line;
    EXPECT_EQ(starts.back()["directory"], "C:\\Tools") << c.line;
  }
  winsim::ResetClock();
}

TEST_F(ScriptRunnerTest, RunProgramReportsAMissingProgramAndAFailedShellOpen) {
  machine_.WriteFile("C:\\Tools\\setup.exe", "");
  LoadScript({"[S]", "RunProgram(<tools>\\setup.exe -s)", "RunProgram(<tools>\\setup.exe, shell)",
              "RunProgram(<tools>\\setup.exe, shell, x, Message)", "RunShell(<tools>\\readme.txt)",
              "RunShell(#Missing#)"});
  // The first line starts nothing, its path being invalid, so the failure meets the second line's
  // open.
  winsim::FailNextCall("ShellExecuteA", ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RunnerLines(RunSection("S")),
            (Lines{"ScriptControl::RunScript:RunProgram-RunProgramAsUser: Invalid Command "
                   "Path 'C:\\Tools\\setup.exe -s'",
                   "ScriptControl::RunScript:RunProgram-RunProgramAsUser: Error code '-1' "
                   "was returned when running the program \"C:\\Tools\\setup.exe\""}));
  const auto opens = winsim::JournalEntries("ShellExecute");
  // The first open failed; an unresolved target opens nothing.
  ASSERT_EQ(opens.size(), 2u);
  // A failed open leaves no journal entry, so this one comes from the third line. Its x does not
  // reach the parameters, just as RunProgram drops them elsewhere when given four arguments.
  EXPECT_EQ(opens[0]["file"], "C:\\Tools\\setup.exe");
  EXPECT_EQ(opens[1]["file"], "C:\\Tools\\readme.txt");
  for (const auto& open : opens) {
    EXPECT_EQ(open["operation"], "open");
    EXPECT_EQ(open["parameters"], "");
    EXPECT_EQ(open["showCommand"], SW_SHOWNORMAL);
  }
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
}

TEST_F(ScriptRunnerTest, OpenHelpFileCallsWinHelpWithNumbers) {
  LoadScript({"[S]", "OpenHelpFile(<tools>\\help.hlp, 3, 17)", "OpenHelpFile(a, 1)"});
  RunSection("S");
  // Two arguments are not enough for OpenHelpFile, so only the first line gives a call; its
  // numbers arrive as integers, not as text.
  const auto calls = winsim::JournalEntries("WinHelp");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["file"], "C:\\Tools\\help.hlp");
  EXPECT_EQ(calls[0]["command"], 3);
  EXPECT_EQ(calls[0]["data"], 17);
}

// DeleteDir wipes only a directory that its argument really names; the removal guard refuses
// roots, relative paths and the folders Windows keeps, however they are spelled.
TEST_F(ScriptRunnerTest, DeleteDirRemovesOnlyANamedDirectoryBelowARoot) {
  const struct {
    const char* argument;
    bool removed;
    const char* log;  // the line, if any
  } cases[] = {
      {"C:\\Data\\", true, ""},
      {"c:/data/sub/", true, ""},
      {"C:\\Data\\Other\\..\\", true, ""},
      {"C:\\Data", false, "WipeOutDirectory: the parameter must be a directory!  Passed: C:\\Data"},
      {"#Paths.Data#\\", false,
       "ScriptControl::RunScript:DeleteDir: Unable to resolve script string : #Paths.Data#\\"},
      {"C:\\", false,
       "RemovalGuard::mayRemove: refusing to remove C: (c:\\) : a drive or share root"},
      {"C:\\Data\\..\\.\\", false,
       "RemovalGuard::mayRemove: refusing to remove C:\\Data\\..\\. (c:\\) : a drive or share "
       "root"},
      {"\\Data\\", false,
       "RemovalGuard::mayRemove: refusing to remove \\Data (\\data) : a relative path"},
      {"Data\\", false,
       "RemovalGuard::mayRemove: refusing to remove Data (data) : a relative path"},
      {"C:Data\\", false,
       "RemovalGuard::mayRemove: refusing to remove C:Data (c:data) : a relative path"},
      {"\\\\SERVER\\share\\", false,
       "RemovalGuard::mayRemove: refusing to remove \\\\SERVER\\share (\\\\server\\share) : a "
       "drive or share root"},
      {"C:\\WINDOWS.\\", false,
       "RemovalGuard::mayRemove: refusing to remove C:\\WINDOWS. (c:\\windows) : a folder "
       "Windows keeps"},
  };
  for (const auto& c : cases) {
    // Written anew for each row, because earlier rows have deleted it.
    machine_.WriteFile("C:\\Data\\Sub\\file.txt", "x");
    LoadScript({"[S]", std::string("DeleteDir(") + c.argument + ")"});
    const Lines log = RunnerLines(RunSection("S"));
    EXPECT_EQ(machine_.FileExists("C:\\Data\\Sub\\file.txt"), !c.removed) << c.argument;
    EXPECT_EQ(log, *c.log ? Lines{c.log} : Lines{}) << c.argument;
  }
}

TEST_F(ScriptRunnerTest, WrongArgumentCountsAndUnknownNamesAreLogged) {
  // Neither a wrong argument count nor an unknown name stops the run. "Break ()" keeps the blank
  // in its name, so it matches no action and does not end the run either.
  LoadScript({"[S]", "ShowMessage(only, two)", "Nonsense(1)", "Break ()", "After()"});
  extension_.results = {{"After", 1}};
  bool finished = false;
  const Lines log = RunnerLines(RunSection("S", &finished));
  EXPECT_TRUE(finished);
  EXPECT_EQ(log, (Lines{"ScriptControl::RunScript:ShowMessage: Invalid parameters.",
                        "ScriptControl::RunScript: Action name is invalid: Nonsense",
                        "ScriptControl::RunScript: Action name is invalid: Break "}));
}

}  // namespace

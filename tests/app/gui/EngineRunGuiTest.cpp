#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "ChildProcess.h"
#include "MachineFixture.h"
#include "PageSteps.h"
#include "ProcessThreads.h"
#include "WaitUntil.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "gui/TextControls.h"
#include "gui/WindowRegistry.h"
#include "install/GUI/Uninstall/UninstallApp.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/Paths.h"
#include "winsim/Spooler.h"

namespace {

namespace fs = std::filesystem;
using app_testing::ProgramLiesOnTheMachine;

const char kScript[] = "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Uninstall]\r\nPrinters=2\r\n\r\n";

// The application loads the engine from its own folder, and only a program on a drive of the
// machine loads a library: this program, outside the machine (on drive Z:), runs the test again
// as a copy of itself on a fresh machine, with the engine beside it. Returns the copy's exit code.
int RunOnAFreshMachine() {
  winsim::testing::TestMachine machine;  // named by WINSIM_ROOT, and the current directory
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path folder = machine.Host("C:\\Tests");
  fs::create_directories(folder);
  fs::copy_file(self, folder / self.filename());
  fs::copy_file(self.parent_path() / "engine.dll", folder / "engine.dll");
  chmod((folder / self.filename()).c_str(), 0755);
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return winsim::testing::RunProgram(
      {(folder / self.filename()).string(),
       std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
}

class EngineRunGuiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    GetDebugLog().SetFile("");
    wxGetApp().GetScriptData().SetFileName("");
  }

  // True when the test ran in a copy of this program on a fresh machine (see above); the copy
  // itself then runs the test's body.
  static bool RanOnAFreshMachine() {
    if (ProgramLiesOnTheMachine()) return false;
    EXPECT_EQ(RunOnAFreshMachine(), 0);
    return true;
  }

  static std::string ReadFile(const std::string& windowsPath) {
    return winsim::testing::ReadHostFile(winsim::HostPath(windowsPath));
  }

  // Names the script (written with the text) and the log of the next run.
  static void Prepare(const std::string& script, const std::string& text, const std::string& log) {
    std::ofstream(winsim::HostPath(script), std::ios::binary) << text;
    wxGetApp().GetScriptData().SetFileName(script);
    GetDebugLog().SetFile(log);
  }

  // The engine's status texts are references into the language texts, which the status
  // control shows resolved.
  static void LoadEngineTexts() {
    const char kPath[] = "C:\\en.nls";
    std::ofstream(winsim::HostPath(kPath), std::ios::binary)
        << "[Engine]\r\nRemovingPrinter=Removing printer\r\n"
           "RemovingComponent=Removing component\r\n"
           "NothingRemoved=Nothing removed.\r\nFailedParts=Could not go:\r\n"
           "Removed=The suite has been removed.\r\n"
           "Failed=The suite could not be removed.\r\n"
           "PartRemoved=Part removed.\r\nRemovedParts=Removed:\r\nBusyPrinters=Busy:\r\n"
           "DriversInUse=In use:\r\nKeptParts=Not chosen:\r\nInPart=(in part)\r\n"
           "[Components]\r\nPrinters=Printers\r\nDrivers=Printer drivers\r\n"
           "QuickPrint=Quick print\r\nTools=Tools\r\nCore=Core\r\n";
    NlsFile::LoadFile(kPath, "en");
  }

  // The lines of a log without their line ends.
  static std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    std::string text = ReadFile(log);
    for (size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2))
      lines.push_back(text.substr(0, end));
    return lines;
  }

  // What one run of the engine on the script logs, with the removals the script asks for.
  static std::vector<std::string> RunLines(const std::string& script, const std::string& log,
                                           const std::vector<std::string>& removals) {
    std::vector<std::string> lines = {
        "Calling engine with script : " + script,
        "Output log file: " + log,
        "Engine::SetupGuiIpc",
        "Engine::SetLanguageA: ",
        "Engine::SetTestMode: 1",
        "Engine::DoUninstallA: script " + script,
        "Engine::DoUninstallA: defines ",
        "Engine::DoUninstallA: log " + log,
    };
    lines.insert(lines.end(), removals.begin(), removals.end());
    lines.push_back("Engine::GetRebootAlert: 0");
    return lines;
  }
};

TEST_F(EngineRunGuiTest, AWaitingRunWithAGaugeIsOverWhenItReturns) {
  if (RanOnAFreshMachine()) return;
  Prepare("C:\\run.isf", kScript, "C:\\run.log");

  // The engine thread runs the engine (the library lies beside this program) and is waited
  // for: every line of the run is in the log once the call returns.
  wxGetApp().runEngine("", "Gauge", "", "", true, true);

  EXPECT_EQ(LogLines("C:\\run.log"), RunLines("C:\\run.isf", "C:\\run.log", {}));
  // A script that already has its name is passed unchanged.
  EXPECT_EQ(ReadFile("C:\\run.isf"), kScript);
  EXPECT_FALSE(wxGetApp().GetEngineRuns().IsRunning());
  EXPECT_FALSE(wxGetApp().GetRebootAlert());
}

TEST_F(EngineRunGuiTest, ARunThatDoesNotWaitEndsOnItsOwnThread) {
  if (RanOnAFreshMachine()) return;
  Prepare("C:\\nowait.isf", kScript, "C:\\nowait.log");
  const int threadsBefore = winsim::testing::ProcessThreadCount();
  wxGetApp().runEngine("", "Gauge", "", "", false, true);
  // The call came back; the run ends without anyone joining its thread.
  wxGetApp().GetEngineRuns().WaitUntilIdle();
  EXPECT_EQ(LogLines("C:\\nowait.log"), RunLines("C:\\nowait.isf", "C:\\nowait.log", {}));
  EXPECT_FALSE(wxGetApp().GetRebootAlert());
  // The run's progress channel listens until the next run.
  EXPECT_TRUE(winsim::testing::WaitForProcessThreads(threadsBefore + 1));
}

TEST_F(EngineRunGuiTest, ASecondRunAfterTheFirstRunsItsOwnScriptTheSameWay) {
  if (RanOnAFreshMachine()) return;
  Prepare("C:\\first.isf", kScript, "C:\\first.log");
  wxGetApp().runEngine("", "Gauge", "", "", true, true);
  Prepare("C:\\second.isf", "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Printers]\r\nOffice=2\r\n",
          "C:\\second.log");
  wxGetApp().runEngine("", "Gauge", "Status", "", true, true);

  EXPECT_EQ(LogLines("C:\\first.log"), RunLines("C:\\first.isf", "C:\\first.log", {}));
  EXPECT_EQ(LogLines("C:\\second.log"), RunLines("C:\\second.isf", "C:\\second.log",
                                                 {"Engine::DoUninstallA: remove printer Office"}));
  EXPECT_FALSE(wxGetApp().GetEngineRuns().IsRunning());
}

TEST_F(EngineRunGuiTest, AWaitingRunShowsTheEnginesProgressInTheNamedControls) {
  if (RanOnAFreshMachine()) return;
  Prepare("C:\\progress.isf",
          "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Uninstall]\r\nPrinters=2\r\n\r\n"
          "[Printers]\r\nOffice=2\r\nHome=2\r\nKept=0\r\n",
          "C:\\progress.log");
  LoadEngineTexts();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Progress");
  auto* gauge = new wxGauge(frame, wxID_ANY, 100);
  auto* second = new wxGauge(frame, wxID_ANY, 100);
  auto* status = new TextWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  WindowRegistry::SetWindow(WindowRegistry::Register("RunGauge"), gauge);
  WindowRegistry::SetWindow(WindowRegistry::Register("RunGauge2"), second);
  WindowRegistry::SetWindow(WindowRegistry::Register("RunStatus"), status);

  // The main thread makes the changes while it waits; they are all made when the call returns.
  wxGetApp().runEngine("", "RunGauge", "RunStatus", "RunGauge2", true, true);

  // Two removals in all: the [Uninstall] entry of the printers is no removal of its own. The
  // machine has neither printer, so the run meets none of them and counts them at its end: the
  // second gauge ends on the printers, full.
  EXPECT_EQ(gauge->GetRange(), 2);
  EXPECT_EQ(gauge->GetValue(), 2);
  EXPECT_EQ(second->GetRange(), 2);
  EXPECT_EQ(second->GetValue(), 2);
  // The engine's last status text says how the run ended, and is the control's value, which
  // the script can show again.
  EXPECT_EQ(status->GetText(), "The suite has been removed.");
  EXPECT_EQ(WindowRegistry::GetValue(WindowRegistry::GetId("RunStatus")),
            "The suite has been removed.");
  // The channel stays open until the next run.
  ASSERT_NE(wxGetApp().GetProgressChannel(), nullptr);
  EXPECT_TRUE(wxGetApp().GetProgressChannel()->IsOpen());
  frame->Destroy();
}

// A partly chosen component has its step and its status line as a whole one has, also when it
// comes before one: both gauges end full and every component is named as it goes.
TEST_F(EngineRunGuiTest, APartlyChosenComponentShowsItsProgress) {
  if (RanOnAFreshMachine()) return;
  LoadEngineTexts();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Progress");
  auto* gauge = new wxGauge(frame, wxID_ANY, 100);
  auto* second = new wxGauge(frame, wxID_ANY, 100);
  auto* status = new wxTextCtrl(frame, wxID_ANY);
  std::vector<std::string> shown;
  status->Bind(wxEVT_TEXT,
               [&](wxCommandEvent&) { shown.push_back(status->GetValue().ToStdString()); });
  WindowRegistry::SetWindow(WindowRegistry::Register("PartlyGauge"), gauge);
  WindowRegistry::SetWindow(WindowRegistry::Register("PartlyGauge2"), second);
  WindowRegistry::SetWindow(WindowRegistry::Register("PartlyStatus"), status);
  const struct {
    const char* uninstall;  // the [Uninstall] entries
    int count;
    std::vector<std::string> statuses;
  } cases[] = {
      {"Tools=1\r\n", 1, {"Removing component Tools"}},
      {"Tools=1\r\nCore=2\r\n", 2, {"Removing component Tools", "Removing component Core"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uninstall);
    shown.clear();
    Prepare("C:\\partly.isf",
            std::string("[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Uninstall]\r\n") + c.uninstall +
                "\r\n[Tools]\r\nMonitor=2\r\nHelp=0\r\n",
            "C:\\partly.log");
    wxGetApp().runEngine("", "PartlyGauge", "PartlyStatus", "PartlyGauge2", true, true);
    EXPECT_EQ(gauge->GetRange(), c.count);
    EXPECT_EQ(gauge->GetValue(), c.count);
    EXPECT_EQ(second->GetRange(), c.count);
    EXPECT_EQ(second->GetValue(), c.count);
    // The statuses as the components go, then the report.
    ASSERT_EQ(shown.size(), c.statuses.size() + 1);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.end() - 1), c.statuses);
  }
  frame->Destroy();
}

// What stays is named with why: a chosen busy printer with its driver, the driver a printer not
// chosen still uses, and what was not chosen, busy or not; a driver not installed counts as gone.
// A printer is chosen by its own mark or by the printers' entry (which the tree writes "2" over
// a busy printer's greyed "0").
TEST_F(EngineRunGuiTest, TheLastStatusNamesWhatStayedAndWhy) {
  if (RanOnAFreshMachine()) return;
  std::string error;
  ASSERT_TRUE(winsim::AddSpoolerItems(
      std::getenv("WINSIM_ROOT"),
      {{"monitors", {{{"name", "Local Port"}, {"dll", "localspl.dll"}, {"xcv", "local"}}}},
       {"ports", {{{"name", "LPT1:"}, {"monitor", "Local Port"}}}},
       {"drivers",
        {{{"name", "Busy driver"}, {"driverPath", "UNIDRV.DLL"}},
         {{"name", "Idle driver"}, {"driverPath", "UNIDRV.DLL"}}}},
       {"printers",
        {{{"name", "Busy"},
          {"driver", "Busy driver"},
          {"port", "LPT1:"},
          {"jobs", {{{"document", "Report"}, {"user", "Anna"}, {"pages", 2}}}}},
         {{"name", "Idle"}, {"driver", "Idle driver"}, {"port", "LPT1:"}}}}},
      &error))
      << error;
  LoadEngineTexts();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Progress");
  auto* status = new TextWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  WindowRegistry::SetWindow(WindowRegistry::Register("StaysStatus"), status);
  const struct {
    const char* what;
    const char* script;  // after [Version]
    const char* text;
  } cases[] = {
      {"NoPrinterChosen",
       "[Uninstall]\r\nPrinters=1\r\nDrivers=2\r\nQuickPrint=0\r\n\r\n[Printers]\r\nBusy=0\r\n"
       "Idle=0\r\n\r\n[Drivers]\r\nIdle driver=2\r\nGone driver=2\r\n",
       "Part removed.<br>Removed: Printer drivers (in part).<br>In use: Idle driver (Idle)."
       "<br>Not chosen: Printers, Quick print."},
      {"EveryPrinterChosen",
       "[Uninstall]\r\nPrinters=2\r\nQuickPrint=0\r\n\r\n[Printers]\r\nBusy=0\r\nIdle=2\r\n",
       "Part removed.<br>Removed: Printers (in part).<br>Busy: Busy (Busy driver)."
       "<br>Not chosen: Quick print."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare("C:\\stays.isf", std::string("[Version]\r\nScriptVersion=10.5.0\r\n\r\n") + c.script,
            "C:\\stays.log");
    wxGetApp().runEngine("", "", "StaysStatus", "", true, true);
    EXPECT_EQ(status->GetText(), c.text);
  }
  frame->Destroy();
}

// The report is made of what went, as the log says it after the run: a partly chosen component
// went in part and stays in part, one whose chosen part could not go is named as failed (its
// registry deletions cannot be committed), and only a run that left nothing says all went.
TEST_F(EngineRunGuiTest, TheReportSaysWhatOfEachComponentWent) {
  if (RanOnAFreshMachine()) return;
  LoadEngineTexts();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Progress");
  auto* status = new TextWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  WindowRegistry::SetWindow(WindowRegistry::Register("WentStatus"), status);
  const struct {
    const char* what;
    bool commitFails;
    const char* script;  // after [Version]
    const char* text;
  } cases[] = {
      {"APartlyChosenComponentWentInPart", false,
       "[Uninstall]\r\nTools=1\r\nCore=0\r\n\r\n[Tools]\r\nMonitor=0\r\nHelp=2\r\n",
       "Part removed.<br>Removed: Tools (in part).<br>Not chosen: Tools (in part), Core."},
      // Marked in part with nothing chosen below it: nothing of it went.
      {"APartlyChosenComponentOfWhichNothingWent", false,
       "[Uninstall]\r\nTools=1\r\n\r\n[Tools]\r\nMonitor=0\r\nHelp=0\r\n",
       "Nothing removed.<br>Not chosen: Tools."},
      {"EverythingWent", false,
       "[Uninstall]\r\nTools=2\r\nCore=2\r\nUninstaller=0\r\n\r\n[Tools]\r\nMonitor=2\r\nHelp="
       "2\r\n",
       "The suite has been removed."},
      {"APartlyChosenComponentThatFailed", true,
       "[Uninstall]\r\nTools=1\r\n\r\n[Tools]\r\nMonitor=2\r\nHelp=0\r\n",
       "Nothing removed.<br>Could not go: Tools.<br>Not chosen: Tools."},
      {"AWholeComponentThatWentInPart", true,
       "[Uninstall]\r\nTools=2\r\n\r\n[Tools]\r\nMonitor=2\r\nHelp=2\r\n",
       "Part removed.<br>Removed: Tools (in part).<br>Could not go: Tools."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The suite's log (no product, so no qualifier) and what it records.
    std::ofstream(winsim::HostPath("C:\\WINDOWS\\system32\\CvnFiles.ulf"), std::ios::binary)
        << "[Install]\r\nTools=1\r\nCore=1\r\n\r\n[Tools]\r\nMonitor=1\r\nHelp=1\r\n\r\n"
           "[Monitor_Reg]\r\nHKLM,SOFTWARE\\Corvane\\Monitor,Interval=1\r\n\r\n"
           "[Help_Files]\r\nC:\\help.txt=1\r\n\r\n[Core_Files]\r\nC:\\core.dll=1\r\n";
    for (const char* file : {"C:\\help.txt", "C:\\core.dll"})
      std::ofstream(winsim::HostPath(file), std::ios::binary) << file;
    winsim::testing::WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Monitor", "Interval",
                                       "5");
    if (c.commitFails) winsim::FailNextCall("CommitTransaction", ERROR_ACCESS_DENIED);
    Prepare("C:\\went.isf", std::string("[Version]\r\nScriptVersion=10.5.0\r\n\r\n") + c.script,
            "C:\\went.log");
    wxGetApp().runEngine("", "", "WentStatus", "", true, true);
    EXPECT_EQ(std::string(status->GetText()), c.text);
  }
  frame->Destroy();
}

TEST_F(EngineRunGuiTest, AnEngineThatCannotReadItsScriptSaysSoInABoxAndInTheStatus) {
  if (RanOnAFreshMachine()) return;
  wxGetApp().GetScriptData().SetFileName("C:\\missing.isf");
  LoadEngineTexts();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Progress");
  auto* status = new TextWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  WindowRegistry::SetWindow(WindowRegistry::Register("FailedStatus"), status);
  const int threadsBefore = winsim::testing::ProcessThreadCount();
  wxGetApp().runEngine("", "Gauge", "FailedStatus", "", true, true);
  // The status control says the run failed.
  EXPECT_EQ(status->GetText(), "The suite could not be removed.");
  frame->Destroy();
  // The box has a thread of its own, started when the channel reads the request, which may come
  // after the run has ended; the channel listens on.
  ASSERT_TRUE(
      winsim::testing::WaitUntil([] { return !winsim::JournalEntries("MessageBox").empty(); }));
  ASSERT_TRUE(winsim::testing::WaitForProcessThreads(threadsBefore + 1));
  const auto boxes = winsim::JournalEntries("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["caption"], "Uninstall");
  EXPECT_EQ(boxes[0]["text"], "The uninstall script cannot be read: C:\\missing.isf");
}

// A run whose engine library cannot be loaded removes nothing, and its status says it failed
// rather than what the page said before.
TEST_F(EngineRunGuiTest, AnEngineThatCannotBeLoadedSaysSoInTheStatus) {
  if (RanOnAFreshMachine()) return;
  fs::remove(winsim::HostPath(wxGetApp().GetEnginePath().GetFullPath()));
  Prepare("C:\\noengine.isf", kScript, "C:\\noengine.log");
  LoadEngineTexts();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Progress");
  auto* status = new TextWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  status->SetText("Removing the suite...", "");
  WindowRegistry::SetWindow(WindowRegistry::Register("NoEngineStatus"), status);
  wxGetApp().runEngine("", "", "NoEngineStatus", "", true, true);
  EXPECT_EQ(status->GetText(), "The suite could not be removed.");
  frame->Destroy();
}

}  // namespace

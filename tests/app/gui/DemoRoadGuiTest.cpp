#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/timer.h>

#include "../FakeScriptHost.h"
#include "DemoRun.h"
#include "InstalledDemo.h"
#include "MachineDatabase.h"
#include "MachineSnapshot.h"
#include "PageSteps.h"
#include "gui/Tree.h"
#include "gui/Windows.h"
#include "install/GUI/Uninstall/UninstallApp.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/MessageBoxes.h"
#include "winsim/Reboot.h"

namespace {

using app_testing::Choose;
using app_testing::Click;
using app_testing::InstalledDemoTest;
using app_testing::PageShown;
using app_testing::ProgramLiesOnTheMachine;
using app_testing::ShowsAll;
using winsim::testing::kStatusMonitorProgram;
using winsim::testing::MachineSnapshot;
using winsim::testing::Minus;
using winsim::testing::PendingRebootOperations;
using winsim::testing::SqlOnMachine;
using Lines = std::vector<std::string>;

const char kScriptGiven[] = "C:\\WINDOWS\\Temp\\uninstall.isf";

// The road from start-up on, as the user takes it, in the uninstaller installed on a fresh demo
// machine.
class DemoRoadTest : public InstalledDemoTest {
 protected:
  std::string Sql(const std::string& sql) const { return SqlOnMachine(root_, sql); }
};

// A fresh demo machine: the user keeps the LaserPro 5200 and the Quick print component, leaves
// the rest ticked and presses Next through to the end. The busy LaserPro 5100 stays greyed.
TEST_F(DemoRoadTest, TheUsersChoiceIsWhatTheEngineRemoves) {
  if (ProgramLiesOnTheMachine()) {
    ASSERT_NO_FATAL_FAILURE(StartApplication());
    ASSERT_TRUE(PageShown("WelcomePage"));

    Click("Next");
    ASSERT_TRUE(PageShown("SelectPage"));
    auto* tree = dynamic_cast<Tree*>(WindowRegistry::GetWindowByName("UninstallTree"));
    ASSERT_NE(tree, nullptr);
    TreeModel& model = tree->Model();
    const Lines listed = {
        "Printers Printers 2",
        "Printers.Printer0 Corvane LaserPro 5100 4 grey",
        "Printers.Printer1 Corvane LaserPro 5200 2",
        "Drivers Printer drivers 2",
        "Drivers.Driver0 Corvane ColorJet 300 PCL6 2",
        "Drivers.Driver1 Corvane LaserPro 5100 PS 2",
        "PrinterTools Printer tools 2 grey",
        "PrinterTools.PrintManager Print manager 2 grey",
        "PrinterTools.StatusMonitor Status monitor 2 grey",
        "QuickPrint Quick print 2",
        "SuiteFonts Suite fonts 2 ->PrinterTools",
        "scanner Corvane ScanDesk 200 scanner 2",
    };
    EXPECT_EQ(app_testing::TreeLines(model), listed);
    // Every row is in sight, the last one too.
    EXPECT_TRUE(ShowsAll("UninstallTree"));
    for (const char* kept : {"Printers.Printer1", "QuickPrint"}) {
      const TreeModel::Item item = model.FindItem(kept, false);
      ASSERT_NE(item, TreeModel::kInvalid) << kept;
      model.CheckItem(item, false, true, false);
    }

    // Leaving the choice page hands the script to the engine and waits for its run.
    Click("Next");
    ASSERT_TRUE(PageShown("ProgressPage"));
    // The last status text says how the removal ended, not cut off: what went, and what stayed
    // and why; both gauges went along. No printer was chosen, so the busy one is not named.
    EXPECT_EQ(app_testing::TextShown("Status"),
              "Part of the suite has been removed.<br>Removed: Printer drivers, Printer tools, "
              "Suite fonts, Corvane ScanDesk 200 scanner.<br>Not chosen, so still on this "
              "computer: Printers, Quick print.");
    EXPECT_TRUE(ShowsAll("Status"));
    for (const char* name : {"Progress", "TotalProgress"}) {
      auto* gauge = dynamic_cast<wxGauge*>(WindowRegistry::GetWindowByName(name));
      ASSERT_NE(gauge, nullptr) << name;
      EXPECT_GT(gauge->GetRange(), 0) << name;
      EXPECT_EQ(gauge->GetValue(), gauge->GetRange()) << name;
    }
    FinishFromTheProgressPage();
    return;
  }

  ASSERT_EQ(RunInstalledCopy(), 0);
  // The printers' branch holds nothing ticked any more; the busy printer is never removed.
  EXPECT_EQ(ReadFile(kScriptGiven),
            "[Uninstall]\r\nPrinters=0\r\nDrivers=2\r\nPrinterTools=2\r\nQuickPrint=0\r\n"
            "SuiteFonts=2\r\nscanner=2\r\n\r\n"
            "[Printers]\r\nCorvane LaserPro 5100=0\r\nCorvane LaserPro 5200=0\r\n\r\n"
            "[Drivers]\r\nCorvane ColorJet 300 PCL6=2\r\nCorvane LaserPro 5100 PS=2\r\n\r\n"
            "[PrinterTools]\r\nPrintManager=2\r\nStatusMonitor=2\r\n\r\n"
            "[Version]\r\nScriptVersion=10.5.0\r\n\r\n");
  EXPECT_EQ(Sql("SELECT name FROM printers ORDER BY name"),
            "Corvane LaserPro 5100\nCorvane LaserPro 5200\nReception InkJet\n");
  EXPECT_EQ(Sql("SELECT name FROM print_drivers ORDER BY name"),
            "Brightline InkJet 40\nCorvane LaserPro 5100 PCL6\nCorvane LaserPro 5200 PCL6\n");
  EXPECT_EQ(Sql("SELECT name FROM print_ports ORDER BY name"),
            "CVN_192.168.1.21\nFILE:\nIP_192.168.1.20\nLPT1:\n");
  // The ticked scanner went as the report says: Windows knows no device of it any more.
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM devices WHERE upper LIKE 'USB\\VID_1A2B%'"), "0\n");
}

// The texts follow what happened. Next with nothing ticked says so and stays on the choice
// page; with Quick print alone unticked the finish page says what the engine said last: the
// parts removed, the busy printer that stayed with its driver and the part not chosen; closing
// the window after the removal asks without saying that nothing was removed.
TEST_F(DemoRoadTest, TheTextsSayWhatWasChosenAndWhatHappened) {
  if (ProgramLiesOnTheMachine()) {
    ASSERT_NO_FATAL_FAILURE(StartApplication());
    Click("Next");
    ASSERT_TRUE(PageShown("SelectPage"));
    auto* tree = dynamic_cast<Tree*>(WindowRegistry::GetWindowByName("UninstallTree"));
    ASSERT_NE(tree, nullptr);
    TreeModel& model = tree->Model();
    const std::vector<TreeModel::Item> parts = model.GetChildren(TreeModel::kRoot);
    // Printer tools can be unticked once Suite fonts, which needs them, is.
    for (int round = 0; round < 2; ++round)
      for (TreeModel::Item part : parts) model.CheckItem(part, false, true, false);
    for (TreeModel::Item part : parts) ASSERT_FALSE(model.IsItemChecked(part)) << part;
    winsim::QueueMessageBoxAnswer("ok");
    Click("Next");
    EXPECT_TRUE(PageShown("SelectPage"));

    for (TreeModel::Item part : parts) model.CheckItem(part, true, true, false);
    model.CheckItem(model.FindItem("QuickPrint", false), false, true, false);
    Click("Next");
    ASSERT_TRUE(PageShown("ProgressPage"));
    const std::string report =
        "Part of the suite has been removed.<br>Removed: Printers (in part), Printer drivers, "
        "Printer tools, Suite fonts, Corvane ScanDesk 200 scanner.<br>These printers have print "
        "jobs waiting and stay on this computer, with their drivers: Corvane LaserPro 5100 "
        "(Corvane LaserPro 5100 PCL6).<br>Not chosen, so still on this computer: Quick print.";
    EXPECT_EQ(app_testing::TextShown("Status"), report);
    Click("Next");
    ASSERT_TRUE(PageShown("FinishPage"));
    EXPECT_EQ(app_testing::TextShown("FinishText"), report);
    EXPECT_TRUE(ShowsAll("FinishText"));
    winsim::QueueMessageBoxAnswer("yes");
    app().GetMainFrame()->Close();
    app_testing::Settle();
    EXPECT_EQ(app().GetMainFrame(), nullptr);
    EXPECT_EQ(app().OnExit(), 0);
    return;
  }

  ASSERT_EQ(RunInstalledCopy(), 0);
  const auto boxes = Journal("MessageBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]["text"],
            "Nothing is ticked, so nothing would be removed.\nTick what you want to remove, or "
            "press Cancel to keep everything.");
  EXPECT_EQ(boxes[0]["caption"], "Nothing chosen");
  EXPECT_EQ(boxes[1]["text"], "Are you sure you want to quit?");
  EXPECT_EQ(boxes[1]["caption"], "Quit Uninstall");
  // Quick print stays; the engine ran once, for the rest.
  EXPECT_NE(ReadFile(kScriptGiven).find("QuickPrint=0\r\n"), std::string::npos);
  EXPECT_EQ(Sql("SELECT name FROM print_drivers ORDER BY name"),
            "Brightline InkJet 40\nCorvane LaserPro 5100 PCL6\n");
}

// The ticked scanner's removal fails (Windows refuses the device's removal): the report names
// it as staying, not as removed, and Windows still knows it.
TEST_F(DemoRoadTest, AScannerThatCannotGoIsNamedAsStaying) {
  if (ProgramLiesOnTheMachine()) {
    ASSERT_NO_FATAL_FAILURE(StartApplication());
    Click("Next");
    ASSERT_TRUE(PageShown("SelectPage"));
    Click("Next");
    ASSERT_TRUE(PageShown("ProgressPage"));
    EXPECT_EQ(app_testing::TextShown("Status"),
              "Part of the suite has been removed.<br>Removed: Printers (in part), Printer "
              "drivers, Printer tools, Quick print, Suite fonts.<br>Could not be removed "
              "completely (the log says why): Corvane ScanDesk 200 scanner.<br>These printers "
              "have print jobs waiting and stay on this computer, with their drivers: Corvane "
              "LaserPro 5100 (Corvane LaserPro 5100 PCL6).");
    FinishFromTheProgressPage();
    return;
  }
  OnMachine(true);
  winsim::FailNextCall("SetupDiCallClassInstaller", ERROR_ACCESS_DENIED);
  OnMachine(false);
  ASSERT_EQ(RunInstalledCopy(), 0);
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM devices WHERE upper LIKE 'USB\\VID_1A2B%'"), "1\n");
}

// While a component goes, the status names it, by its name in the language the uninstaller
// speaks: the removal waits at its first registry transaction (in the printer tools) while the
// test reads the status.
TEST_F(DemoRoadTest, TheStatusNamesTheComponentBeingRemoved) {
  if (ProgramLiesOnTheMachine()) {
    ASSERT_NO_FATAL_FAILURE(StartApplication());
    Click("Next");
    ASSERT_TRUE(PageShown("SelectPage"));
    const std::string root = winsim::Machine::Get().Root();
    const std::string expected = "Removing component Printer tools";
    std::string seen;
    int looks = 0;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!winsim::CallHeld(root)) return;
      // The status the engine sent before it began reaches the page through the main thread's
      // queue: it has ten seconds.
      seen = app_testing::TextShown("Status");
      if (seen != expected && ++looks < 200) return;
      watch.Stop();
      std::string error;
      EXPECT_TRUE(winsim::ReleaseHeldCall(root, &error)) << error;
    });
    watch.Start(50);
    Click("Next");
    watch.Stop();
    ASSERT_TRUE(PageShown("ProgressPage"));
    EXPECT_EQ(seen, expected);
    FinishFromTheProgressPage();
    return;
  }
  winsim::CallInterruption hold;
  hold.hold = "CreateTransaction";
  std::string error;
  ASSERT_TRUE(winsim::CountCalls(root_, hold, &error)) << error;
  ASSERT_EQ(RunInstalledCopy(), 0);
  EXPECT_TRUE(winsim::CallHeld(root_));
}

// How the removal ended, as the progress page says it in the language the uninstaller speaks:
// the engine's own last status text, a failure too.
struct EndCase {
  const char* name;
  unsigned userLanguage;
  bool engineFails;
  const char* status;
};

const EndCase kEndCases[] = {
    {"GermanPartlyRemoved", 0x0407, false,
     "Ein Teil der Suite wurde entfernt.<br>Entfernt: Drucker (teilweise), Druckertreiber, "
     "Druckerprogramme, Schnelldruck, Schriften der Suite, Scanner Corvane ScanDesk 200.<br>Diese "
     "Drucker haben wartende Druckauftr\xE4ge und bleiben mit ihren Treibern auf diesem Computer: "
     "Corvane LaserPro 5100 (Corvane LaserPro 5100 PCL6)."},
    {"EnglishFailed", 0x0409, true,
     "The suite could not be removed. The log says what went wrong."},
    {"GermanFailed", 0x0407, true,
     "Die Suite konnte nicht entfernt werden. Das Protokoll nennt den Grund."},
};

class RemovalEndTest : public DemoRoadTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RemovalEndTest, TheProgressPageSaysHowTheRemovalEnded) {
  const EndCase& end = GetParam();
  if (RanInstalledCopyFor(end.userLanguage)) return;
  ASSERT_NO_FATAL_FAILURE(StartApplication());
  Click("Next");
  ASSERT_TRUE(PageShown("SelectPage"));
  // The engine is handed a script it cannot read.
  if (end.engineFails) app().GetScriptData().SetFileName("C:\\WINDOWS\\Temp\\missing.isf");
  Click("Next");
  ASSERT_TRUE(PageShown("ProgressPage"));
  EXPECT_EQ(app_testing::TextShown("Status"), end.status);
  EXPECT_TRUE(ShowsAll("Status"));
  FinishFromTheProgressPage();
}

INSTANTIATE_TEST_SUITE_P(Demo, RemovalEndTest, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& each) {
                           return std::string(each.param.name);
                         });

// The status monitor runs while the user removes everything the choice page offers: its program
// waits for the restart and the engine says so. The uninstaller stays, as the older releases'
// components are still listed.
class RestartRoadTest : public DemoRoadTest {
 protected:
  // In the installed copy: from start-up through the removal, which ends with the status, to
  // the finish page, whose restart choice the user leaves or changes, and on to Finish.
  void RemoveEverything(const char* restartChoice, const char* status) {
    ASSERT_NO_FATAL_FAILURE(StartApplication());
    Click("Next");
    ASSERT_TRUE(PageShown("SelectPage"));
    Click("Next");
    ASSERT_TRUE(PageShown("ProgressPage"));
    EXPECT_TRUE(app().GetRebootAlert());
    EXPECT_EQ(app_testing::TextShown("Status"), status);
    Click("Next");
    ASSERT_TRUE(PageShown("FinishPage"));
    EXPECT_EQ(app_testing::TextShown("FinishText"), status);
    Choose(restartChoice);
    Click("Finish");
    EXPECT_EQ(app().GetMainFrame(), nullptr);
    EXPECT_EQ(app().OnExit(), 0);
  }
  // Outside: runs the installed copy with the status monitor running; after_ is the machine
  // afterwards, with the status monitor's program and folder waiting for the restart.
  void RunWithTheStatusMonitor() {
    RunStatusMonitor();
    ASSERT_EQ(RunInstalledCopy(), 0);
    after_ = MachineSnapshot(root_);
    OnMachine(true);
    EXPECT_EQ(PendingRebootOperations(), (Lines{std::string("\\??\\") + kStatusMonitorProgram,
                                                "\\??\\" + std::string(kSuite) + "\\Tools"}));
    OnMachine(false);
    for (const std::string& kept :
         {std::string("file ") + kSuite + "\\Uninstall\\uninstall.exe",
          std::string("file ") + kSuite + "\\Uninstall\\engine.dll",
          std::string("file ") + kStatusMonitorProgram,
          std::string("value HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                      "Uninstall\\CorvanePrinterSuite,UninstallString")})
      EXPECT_TRUE(after_.count(kept)) << kept;
    EXPECT_FALSE(
        after_.count("value HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run,"
                     "CvnStatusMonitor"));
  }

  static constexpr char kSuite[] = "C:\\Program Files\\Corvane\\Printer Suite";
  // Everything the choice page offers went but the busy printer, which stays with its driver,
  // and the status monitor's program waits for the restart.
  static constexpr char kAllButTheBusyPrinter[] =
      "Part of the suite has been removed.<br>Removed: Printers (in part), Printer drivers, "
      "Printer tools, Quick print, Suite fonts, Corvane ScanDesk 200 scanner.<br>These printers "
      "have print jobs waiting and stay on this computer, with their drivers: Corvane LaserPro "
      "5100 (Corvane LaserPro 5100 PCL6).<br>What is still in use goes when the computer "
      "restarts.";
  std::set<std::string> after_;
};

// The finish page's first choice restarts the computer; the restart removes what waited for it.
TEST_F(RestartRoadTest, RestartingNowFinishesTheRemoval) {
  if (ProgramLiesOnTheMachine()) return RemoveEverything("RebootNow", kAllButTheBusyPrinter);
  RunWithTheStatusMonitor();
  const auto restarts = Journal("ExitWindowsEx");
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0]["flags"], EWX_FORCE | EWX_REBOOT);

  OnMachine(true);
  winsim::RebootMachine();
  OnMachine(false);
  const std::set<std::string> restarted = MachineSnapshot(root_);
  EXPECT_EQ(Minus(after_, restarted),
            (Lines{std::string("file ") + kStatusMonitorProgram,
                   std::string("folder ") + kSuite + "\\Tools",
                   "value HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session "
                   "Manager,PendingFileRenameOperations"}));
  EXPECT_EQ(Minus(restarted, after_), Lines{});
}

// Chosen later, the program ends without restarting; the status monitor keeps waiting.
TEST_F(RestartRoadTest, RestartingLaterLeavesTheRestartToTheUser) {
  if (ProgramLiesOnTheMachine()) return RemoveEverything("RebootLater", kAllButTheBusyPrinter);
  RunWithTheStatusMonitor();
  EXPECT_TRUE(Journal("ExitWindowsEx").empty());
}

// Once nothing else of the suite is left, the windows hand the engine the uninstaller itself.
// With a file of its own held open by another program it waits for the restart instead of its
// batch file, and the restart that the finish page asks for removes it.
TEST_F(RestartRoadTest, TheUninstallerWithAFileInUseGoesAtTheRestart) {
  if (ProgramLiesOnTheMachine())
    return RemoveEverything("RebootNow",
                            "The suite has been removed.<br>What is still in use goes when the "
                            "computer restarts.");
  SqlOnMachine(root_, "DELETE FROM print_jobs");
  RemoveScanner();
  for (int run = 0; run < 2; ++run) ASSERT_EQ(RunUninstaller({"/S:"}), 0);
  const std::string readme = std::string(kSuite) + "\\Config\\README.txt";
  InUse(readme, winsim::FileUse::kWriteDenied);
  ASSERT_EQ(RunInstalledCopy(), 0);
  after_ = MachineSnapshot(root_);
  EXPECT_EQ(ReadFile(kScriptGiven),
            "[Uninstall]\r\nUninstaller=1\r\n\r\n[Version]\r\nScriptVersion=10.5.0\r\n\r\n");
  EXPECT_TRUE(Journal("BatchCommand").empty());
  EXPECT_EQ(Journal("ExitWindowsEx").size(), 1u);
  const std::string pending = std::string("\\??\\") + kSuite;
  OnMachine(true);
  EXPECT_EQ(PendingRebootOperations(),
            (Lines{pending + "\\Config\\README.txt", pending + "\\Config",
                   pending + "\\Uninstall\\engine.dll", pending + "\\Uninstall\\uninstall.exe",
                   pending + "\\Uninstall", pending, "\\??\\C:\\Program Files\\Corvane"}));
  winsim::RebootMachine();
  OnMachine(false);
  const std::string folder = std::string("folder ") + kSuite;
  const std::set<std::string> restarted = MachineSnapshot(root_);
  EXPECT_EQ(Minus(restarted, after_), Lines{});
  EXPECT_EQ(Minus(after_, restarted),
            (Lines{"file " + readme, std::string("file ") + kSuite + "\\Uninstall\\engine.dll",
                   std::string("file ") + kSuite + "\\Uninstall\\uninstall.exe",
                   "folder C:\\Program Files\\Corvane", folder, folder + "\\Config",
                   folder + "\\Uninstall",
                   "value HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session "
                   "Manager,PendingFileRenameOperations"}));
}

}  // namespace

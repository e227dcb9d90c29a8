#include <memory>
#include <string>
#include <vector>

#include "MachineFixture.h"
#include "common/DebugLog.h"
#include "install/GUI/Uninstall/UninstallApp.h"

namespace {

using winsim::testing::TestMachine;

const char kScript[] = "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Uninstall]\r\nPrinters=2\r\n\r\n";

class EngineRunGuiTest : public ::testing::Test {
 protected:
  // One machine for the suite: the engine library keeps its own copy of the machine it found
  // first.
  static void SetUpTestSuite() { machine_ = std::make_unique<TestMachine>(); }
  static void TearDownTestSuite() { machine_.reset(); }
  void TearDown() override {
    GetDebugLog().SetFile("");
    wxGetApp().GetScriptData().SetFileName("");
  }

  // Names the script (written with the text) and the log of the next run.
  static void Prepare(const std::string& script, const std::string& text, const std::string& log) {
    machine_->WriteFile(script, text);
    wxGetApp().GetScriptData().SetFileName(script);
    GetDebugLog().SetFile(log);
  }

  // The lines of a log without their line ends.
  static std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    std::string text = machine_->ReadFile(log);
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

  static std::unique_ptr<TestMachine> machine_;
};

std::unique_ptr<TestMachine> EngineRunGuiTest::machine_;

TEST_F(EngineRunGuiTest, AWaitingRunWithAGaugeIsOverWhenItReturns) {
  Prepare("C:\\run.isf", kScript, "C:\\run.log");

  // The engine thread runs the engine (the library lies beside this program) and is waited
  // for: every line of the run is in the log once the call returns.
  wxGetApp().runEngine("", "Gauge", "", "", true, true);

  EXPECT_EQ(LogLines("C:\\run.log"), RunLines("C:\\run.isf", "C:\\run.log",
                                              {"Engine::DoUninstallA: remove component Printers"}));
  // A script that already has its name is passed unchanged.
  EXPECT_EQ(machine_->ReadFile("C:\\run.isf"), kScript);
  EXPECT_FALSE(wxGetApp().GetEngineRuns().IsRunning());
  EXPECT_FALSE(wxGetApp().GetRebootAlert());
}

TEST_F(EngineRunGuiTest, ARunThatDoesNotWaitEndsOnItsOwnThread) {
  Prepare("C:\\nowait.isf", kScript, "C:\\nowait.log");
  wxGetApp().runEngine("", "Gauge", "", "", false, true);
  // The call came back; the run ends without anyone joining its thread.
  wxGetApp().GetEngineRuns().WaitUntilIdle();
  EXPECT_EQ(LogLines("C:\\nowait.log"),
            RunLines("C:\\nowait.isf", "C:\\nowait.log",
                     {"Engine::DoUninstallA: remove component Printers"}));
  EXPECT_FALSE(wxGetApp().GetRebootAlert());
}

TEST_F(EngineRunGuiTest, ASecondRunAfterTheFirstRunsItsOwnScriptTheSameWay) {
  Prepare("C:\\first.isf", kScript, "C:\\first.log");
  wxGetApp().runEngine("", "Gauge", "", "", true, true);
  Prepare("C:\\second.isf", "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Printers]\r\nOffice=2\r\n",
          "C:\\second.log");
  wxGetApp().runEngine("", "Gauge", "Status", "", true, true);

  EXPECT_EQ(LogLines("C:\\first.log"),
            RunLines("C:\\first.isf", "C:\\first.log",
                     {"Engine::DoUninstallA: remove component Printers"}));
  EXPECT_EQ(LogLines("C:\\second.log"), RunLines("C:\\second.isf", "C:\\second.log",
                                                 {"Engine::DoUninstallA: remove printer Office"}));
  EXPECT_FALSE(wxGetApp().GetEngineRuns().IsRunning());
}

}  // namespace

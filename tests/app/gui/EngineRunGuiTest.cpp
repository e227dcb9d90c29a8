#include <string>
#include <vector>

#include "MachineFixture.h"
#include "common/DebugLog.h"
#include "install/GUI/Uninstall/UninstallApp.h"

namespace {

using winsim::testing::MachineFixture;

class EngineRunGuiTest : public MachineFixture {
 protected:
  void TearDown() override {
    GetDebugLog().SetFile("");
    wxGetApp().GetScriptData().SetFileName("");
  }

  // The lines of the log without their line ends.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string text = machine_.ReadFile("C:\\run.log");
    for (size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2))
      lines.push_back(text.substr(0, end));
    return lines;
  }
};

// One test only: the engine library keeps its own copy of the machine it found first.
TEST_F(EngineRunGuiTest, AWaitingRunWithAGaugeIsOverWhenItReturns) {
  const std::string script =
      "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Uninstall]\r\nPrinters=2\r\n\r\n";
  machine_.WriteFile("C:\\run.isf", script);
  wxGetApp().GetScriptData().SetFileName("C:\\run.isf");
  GetDebugLog().SetFile("C:\\run.log");

  // The engine thread runs the engine (the library lies beside this program) and is waited
  // for: every line of the run is in the log once the call returns.
  wxGetApp().runEngine("", "Gauge", "", "", true, true);

  const std::vector<std::string> expected = {
      "Calling engine with script : C:\\run.isf",
      "Output log file: C:\\run.log",
      "Engine::SetupGuiIpc",
      "Engine::SetLanguageA: ",
      "Engine::SetTestMode: 1",
      "Engine::DoUninstallA: script C:\\run.isf",
      "Engine::DoUninstallA: defines ",
      "Engine::DoUninstallA: log C:\\run.log",
      "Engine::DoUninstallA: remove component Printers",
      "Engine::GetRebootAlert: 0",
  };
  EXPECT_EQ(LogLines(), expected);
  // A script that already has its name is passed unchanged.
  EXPECT_EQ(machine_.ReadFile("C:\\run.isf"), script);
  EXPECT_FALSE(wxGetApp().GetRebootAlert());
}

}  // namespace

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "common/DebugLog.h"
#include "install/GUI/Uninstall/UninstallApp.h"
#include "winsim/Paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The application loads the engine from its own folder, and only a program on a drive of the
// machine loads a library: this program, outside the machine (on drive Z:), runs the test again
// as a copy of itself on a fresh machine, with the engine beside it.
bool ProgramLiesOnTheMachine() {
  char path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return length > 0 && path[0] != 'Z';
}

// The exit code of the current test run by a copy of this program on a fresh machine.
int RunOnAFreshMachine() {
  winsim::testing::TestMachine machine;  // named by WINSIM_ROOT, and the current directory
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path folder = machine.Host("C:\\Tests");
  fs::create_directories(folder);
  fs::copy_file(self, folder / self.filename());
  fs::copy_file(self.parent_path() / "engine.dll", folder / "engine.dll");
  chmod((folder / self.filename()).c_str(), 0755);
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::vector<std::string> arguments = {
      (folder / self.filename()).string(),
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class EngineRunGuiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    GetDebugLog().SetFile("");
    wxGetApp().GetScriptData().SetFileName("");
  }

  static std::string ReadFile(const std::string& windowsPath) {
    std::ifstream in(winsim::HostPath(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The lines of the log without their line ends.
  static std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string text = ReadFile("C:\\run.log");
    for (size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2))
      lines.push_back(text.substr(0, end));
    return lines;
  }
};

// One test only: the engine library keeps its own copy of the machine it found first.
TEST_F(EngineRunGuiTest, AWaitingRunWithAGaugeIsOverWhenItReturns) {
  if (!ProgramLiesOnTheMachine()) {
    EXPECT_EQ(RunOnAFreshMachine(), 0);
    return;
  }
  const std::string script =
      "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Uninstall]\r\nPrinters=2\r\n\r\n";
  std::ofstream(winsim::HostPath("C:\\run.isf"), std::ios::binary) << script;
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
  EXPECT_EQ(ReadFile("C:\\run.isf"), script);
  EXPECT_FALSE(wxGetApp().GetRebootAlert());
}

}  // namespace

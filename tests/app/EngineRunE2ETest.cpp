/*
 * Runs the whole uninstaller on the demo machine and follows its work with the engine library
 * through the log. Each test starts it with a log file, expects exit code 0, and then compares
 * selected log lines, the script file and the journal of system calls. Together they cover a
 * generated script, a given script, a reboot request and a missing engine library.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "DemoRun.h"
#include "MissingEngineLines.h"

namespace {

using winsim::testing::DemoMachineFixture;
using winsim::testing::EngineLoadFailureLines;
using winsim::testing::MissingEngineRunLines;
using winsim::testing::SplitLines;

class EngineRunTest : public DemoMachineFixture {
 protected:
  const std::string kProgramFolder = "C:\\Program Files\\Corvane\\Printer Suite\\Uninstall";

  std::vector<std::string> LogLines() { return SplitLines(ReadFile("C:\\Work\\x.log")); }

  // The lines of the log that begin with the prefix, without their line ends.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) {
    // Keeps the order of the log, so comparing the result with a list also checks the order of the
    // calls. A trailing carriage return is dropped because the log's lines end in CR LF.
    std::vector<std::string> found;
    for (std::string line : LogLines()) {
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      found.push_back(line);
    }
    return found;
  }
};

TEST_F(EngineRunTest, SilentRunWritesTheScriptAndCallsTheEngineInOrder) {
  // "/S:" has no dialog, so the uninstaller writes the script itself. "/L:de" and "A=1" are there
  // to be found again in the engine's language and defines lines.
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log", "/L:de", "A=1"}), 0);
  // The demo's uninstall log lists the components (with the one of the older release's
  // "CvnFiles.usr"); the uninstaller itself gets no key. The spooler's suite printers (one
  // busy) and the suite drivers without printers come first.
  EXPECT_EQ(ReadFile("C:\\WINDOWS\\Temp\\uninstall.isf"),
            "[Uninstall]\r\nPrinters=2\r\nDrivers=2\r\nPrinterTools=2\r\nQuickPrint=2\r\n"
            "SuiteFonts=2\r\n\r\n"
            "[Printers]\r\nCorvane LaserPro 5100=3\r\nCorvane LaserPro 5200=2\r\n\r\n"
            "[Drivers]\r\nCorvane ColorJet 300 PCL6=2\r\nCorvane LaserPro 5100 PS=2\r\n\r\n"
            "[PrinterTools]\r\nPrintManager=2\r\nStatusMonitor=2\r\n\r\n"
            "[Version]\r\nScriptVersion=10.5.0\r\n\r\n");
  // The engine names components first, then printers, then drivers, although the script lists
  // printers first. The LaserPro 5100 has 3 in the script instead of 2 and gets no removal line.
  // PrintManager and StatusMonitor get none either; only their parent PrinterTools is named.
  const std::vector<std::string> engine = LinesStartingWith("Engine::");
  const std::vector<std::string> expected = {
      "Engine::SetupGuiIpc",
      "Engine::SetLanguageA: de",
      "Engine::SetTestMode: 1",
      "Engine::DoUninstallA: script C:\\WINDOWS\\Temp\\uninstall.isf",
      "Engine::DoUninstallA: defines A=1",
      "Engine::DoUninstallA: log C:\\Work\\x.log",
      "Engine::DoUninstallA: remove component PrinterTools",
      "Engine::DoUninstallA: remove component QuickPrint",
      "Engine::DoUninstallA: remove component SuiteFonts",
      "Engine::DoUninstallA: remove printer Corvane LaserPro 5200",
      "Engine::DoUninstallA: remove driver Corvane ColorJet 300 PCL6",
      "Engine::DoUninstallA: remove driver Corvane LaserPro 5100 PS",
      "Engine::GetRebootAlert: 0",
  };
  EXPECT_EQ(engine, expected);
  EXPECT_EQ(
      LinesStartingWith("Calling engine with script : "),
      std::vector<std::string>{"Calling engine with script : C:\\WINDOWS\\Temp\\uninstall.isf"});
  EXPECT_EQ(LinesStartingWith("Output log file: "),
            std::vector<std::string>{"Output log file: C:\\Work\\x.log"});
}

TEST_F(EngineRunTest, AScriptFileRunNeverRebootsEvenWhenTheEngineAsks) {
  // The define REBOOT=1 makes this engine answer 1 to GetRebootAlert, as the next check confirms.
  // Without that answer the empty journal below would prove nothing.
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log", "REBOOT=1"}), 0);
  EXPECT_EQ(LinesStartingWith("Engine::GetRebootAlert: "),
            std::vector<std::string>{"Engine::GetRebootAlert: 1"});
  // Looks for both ways to a restart: the direct call, and another process started for it.
  EXPECT_TRUE(Journal("ExitWindowsEx").empty());
  EXPECT_TRUE(Journal("CreateProcess").empty());
}

TEST_F(EngineRunTest, ABareScriptNameIsTakenFromTheProgramFolderAndPassedUnchanged) {
  // Office is not among the demo's suite printers, so a removal line for it can only stem from
  // this script.
  const std::string script = "[Uninstall]\r\nPrinters=2\r\n\r\n[Printers]\r\nOffice=2\r\n";
  const std::string path = kProgramFolder + "\\custom.isf";
  std::filesystem::create_directories(std::filesystem::path(Host(path)).parent_path());
  { std::ofstream(Host(path), std::ios::binary) << script; }
  ASSERT_EQ(RunUninstaller({"/I:custom.isf", "/O:x.log"}), 0);
  EXPECT_EQ(ReadFile(path), script);
  EXPECT_EQ(LinesStartingWith("Engine::DoUninstallA: script "),
            std::vector<std::string>{"Engine::DoUninstallA: script " + path});
  const std::vector<std::string> removals = {"Engine::DoUninstallA: remove printer Office"};
  EXPECT_EQ(LinesStartingWith("Engine::DoUninstallA: remove "), removals);
  // With a script given, none is generated in the Temp folder.
  EXPECT_FALSE(FileExists("C:\\WINDOWS\\Temp\\uninstall.isf"));
}

TEST_F(EngineRunTest, WithoutTheEngineLibraryEveryCallIsSkippedAndTheRunEndsNormally) {
  // Has to happen before the run, which loads the library from this folder.
  std::filesystem::remove(Host(kProgramFolder + "\\engine.dll"));
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  std::vector<std::string> lines;
  // Cuts each line at its carriage return; a line without one is kept whole, because substr
  // accepts npos as a length.
  for (std::string line : LogLines()) lines.push_back(line.substr(0, line.find('\r')));
  // Start-up lines before this one are not compared. The check after it matters because the range
  // built at the end needs a valid start.
  const auto run = std::find(lines.begin(), lines.end(), "Gui bypassed by script file input.");
  ASSERT_NE(run, lines.end());
  ASSERT_FALSE(lines.back().empty());
  // rfind with position 0 can match only at the very start, so this tests for a prefix. The rest
  // of the line is left open.
  EXPECT_EQ(lines.back().rfind("* Finished Uninstallation GUI : ", 0), 0u) << lines.back();
  // The run's own load and the one inside the engine call sequence both fail; each export
  // call is then skipped with its line.
  const std::string engine = kProgramFolder + "\\engine.dll";
  // The expected lines are put together in log order: the bypass line, the first failed load, the
  // two lines announcing the call, then the lines of the skipped call sequence.
  std::vector<std::string> expected = {"Gui bypassed by script file input."};
  for (const std::string& line : EngineLoadFailureLines(engine)) expected.push_back(line);
  expected.push_back("Calling engine with script : C:\\WINDOWS\\Temp\\uninstall.isf");
  expected.push_back("Output log file: C:\\Work\\x.log");
  for (const std::string& line : MissingEngineRunLines(engine)) expected.push_back(line);
  // The closing line was checked by its prefix above, so the range stops one short of it.
  // Everything between must match exactly, and an extra line fails the test too.
  EXPECT_EQ(std::vector<std::string>(run, lines.end() - 1), expected);
}

}  // namespace

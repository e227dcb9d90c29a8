// Silent runs of the demo at the removal's edges: a logged shortcut that was never there, and a
// disk that fills during the run. A full disk leaves the exit code 0 and is said once, in the
// debug log and in the system's event log, with the number of items that stay recorded for the
// next run; a run with space again finishes the removal without a word of a full disk.
#include <windows.h>
#include <win_eventlog.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "FileSizeLimit.h"
#include "winsim/Failures.h"

namespace {

using winsim::testing::DemoMachineFixture;
using winsim::testing::FileSizeLimit;
using winsim::testing::SplitLines;

const char kUninstallLog[] = "C:\\WINDOWS\\system32\\CvnFiles.ulf";
const char kQuickPrintLink[] =
    "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Corvane\\QuickPrint.lnk";
// The engine's lines begin with the operation that writes them.
const std::string kLinePrefix = "Engine::DoUninstallA: ";

class RemovalEdgesE2ETest : public DemoMachineFixture {
 protected:
  // The lines of a run's debug log that hold the text.
  std::vector<std::string> LinesWith(const std::string& log, const std::string& text) const {
    std::vector<std::string> lines;
    for (std::string line : SplitLines(ReadFile(log))) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find(text) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  std::vector<std::string> FullDiskLines(const std::string& log) const {
    return LinesWith(log, "the disk is full");
  }
};

// The demo's log names a Quick print link in a start-menu folder that was never made: it counts
// as gone, like a missing file, without a line, and its component leaves the log.
TEST_F(RemovalEdgesE2ETest, AShortcutThatWasNeverThereCountsAsGone) {
  ASSERT_FALSE(FileExists(kQuickPrintLink));
  EXPECT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  EXPECT_EQ(LinesWith("C:\\Work\\x.log", "RemoveLink:"), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(kUninstallLog).find("QuickPrint"), std::string::npos);
}

TEST_F(RemovalEdgesE2ETest, ADiskThatFillsDuringTheRunIsNamedWithWhatStays) {
  // The kernel-object table is made before the disk fills: the run itself must start.
  OnMachine(true);
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "RemovalEdgesE2ETest");
  ASSERT_NE(event, nullptr);
  CloseHandle(event);
  OnMachine(false);
  int process = -1;
  {
    // No file may grow past 128 KiB: the machine's database (larger already) and its
    // write-ahead log fill as the run changes the registry and the spooler; the debug log and
    // the journal stay smaller.
    const FileSizeLimit full(128 << 10);
    process = StartUninstaller({"/S:", "/O:x.log"});
  }
  ASSERT_GT(process, 0);
  EXPECT_EQ(WaitForUninstaller(process), 0);
  const std::vector<std::string> lines = FullDiskLines("C:\\Work\\x.log");
  ASSERT_EQ(lines.size(), 1u);
  std::smatch count;
  ASSERT_TRUE(std::regex_match(
      lines[0], count,
      std::regex(kLinePrefix + "the disk is full; items that stay for the next run: ([0-9]+)")))
      << lines[0];
  EXPECT_GT(std::stoi(count[1]), 0) << lines[0];
  const std::vector<nlohmann::json> events = Journal("ReportEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["source"], "Uninstall");
  EXPECT_EQ(events[0]["type"], EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(events[0]["strings"], nlohmann::json::array({lines[0].substr(kLinePrefix.size())}));
  EXPECT_NE(ReadFile(kUninstallLog).find("PrinterTools,CorvanePrinterSuite=1"), std::string::npos);

  // With room again, the next run finishes: the components leave the log, and no disk is full.
  EXPECT_EQ(RunUninstaller({"/S:", "/O:y.log"}), 0);
  EXPECT_EQ(FullDiskLines("C:\\Work\\y.log"), std::vector<std::string>{});
  EXPECT_EQ(Journal("ReportEvent").size(), 1u);
  const std::string uninstallLog = ReadFile(kUninstallLog);
  EXPECT_EQ(uninstallLog.find("PrinterTools,CorvanePrinterSuite=1"), std::string::npos);
  EXPECT_EQ(uninstallLog.find("SuiteFonts=1"), std::string::npos);
}

// The uninstall log cannot be written back for a full disk at the run's end: the run says so,
// naming what stays recorded for the next run, the chosen component itself among it.
TEST_F(RemovalEdgesE2ETest, AFullDiskWhileTheLogIsSavedIsNamedWithTheComponentThatStays) {
  std::filesystem::create_directories(Host("C:\\Work"));
  std::ofstream(Host("C:\\Work") + "/fonts.isf", std::ios::binary)
      << "[Uninstall]\r\nSuiteFonts=2\r\n";
  OnMachine(true);
  // The load's write-back of the folded older logs, then the run's save.
  for (int write = 0; write < 2; ++write) winsim::FailNextCall("MoveFileExA", ERROR_DISK_FULL);
  OnMachine(false);
  EXPECT_EQ(RunUninstaller({"/I:C:\\Work\\fonts.isf", "/O:x.log"}), 0);
  EXPECT_EQ(FullDiskLines("C:\\Work\\x.log"),
            std::vector<std::string>{kLinePrefix +
                                     "the disk is full; items that stay for the next run: 1"});
  EXPECT_NE(ReadFile(kUninstallLog).find("[SuiteFonts_Special]"), std::string::npos);
}

}  // namespace

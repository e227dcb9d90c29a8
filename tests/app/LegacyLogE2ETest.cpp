#include <filesystem>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "MachineDatabase.h"

namespace {

using winsim::testing::DemoMachineFixture;
using winsim::testing::SplitLines;
using winsim::testing::SqlOnMachine;
using Lines = std::vector<std::string>;

// The demo machine carries what an older release of the suite left: "Cvnfiles.log" and
// "CvnFiles.usr" beside the uninstall log, and the registry log under
// HKLM\SOFTWARE\Corvane\UnstLog.
class LegacyLogTest : public DemoMachineFixture {
 protected:
  const std::string kLog = "C:\\WINDOWS\\system32\\CvnFiles.ulf";
  const std::string kLegacyFile = "C:\\WINDOWS\\system32\\Cvnfiles.log";
  const std::string kUserLog = "C:\\WINDOWS\\system32\\CvnFiles.usr";
  const std::string kScript = "C:\\WINDOWS\\Temp\\uninstall.isf";

  // The lines of a section of an INI file on the machine, without line ends; empty when the
  // section is missing.
  Lines Section(const std::string& windowsPath, const std::string& name) const {
    Lines lines;
    bool inside = false;
    for (std::string line : SplitLines(ReadFile(windowsPath))) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') {
        inside = line == "[" + name + "]";
        continue;
      }
      if (inside && !line.empty()) lines.push_back(line);
    }
    return lines;
  }
  std::string RegistryLogKeys() const {
    return SqlOnMachine(root_, "SELECT count(*) FROM registry_keys WHERE upper = 'UNSTLOG'");
  }
};

TEST_F(LegacyLogTest, TheEngineTakesEachOlderLogIntoTheUninstallLogAndRemovesIt) {
  ASSERT_TRUE(FileExists(kLegacyFile));
  ASSERT_TRUE(FileExists(kUserLog));
  ASSERT_EQ(RegistryLogKeys(), "1\n");

  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  // The run removes what the script marked (the user log's QuickPrint among them, with its
  // start-menu entry); what the engine took over arrived after the script was made and stays.
  EXPECT_EQ(Section(kLog, "Install"),
            (Lines{"Uninstaller,CorvanePrinterSuite=1", "ScanCenter=1", "PhotoStudio=1"}));
  // Each older component is the product's: shared, installed by it.
  for (const char* component : {"ScanCenter", "PhotoStudio"}) {
    EXPECT_EQ(Section(kLog, std::string(component) + "_Special"),
              (Lines{"Shared=1", "InstalledBy=CorvanePrinterSuite"}))
        << component;
  }
  EXPECT_EQ(Section(kLog, "QuickPrint_Start"), Lines{});
  EXPECT_EQ(Section(kLog, "ScanCenter_Reg"), Lines{"HKLM,SOFTWARE\\Corvane\\ScanCenter=2"});
  EXPECT_EQ(Section(kLog, "PhotoStudio_Files"),
            (Lines{"C:\\Program Files\\Corvane\\Photo Studio\\studio.exe=1",
                   "C:\\Program Files\\Corvane\\Photo Studio=2"}));
  EXPECT_EQ(Section(kLog, "Uninstaller_Special,CorvanePrinterSuite"),
            (Lines{"Version=10.5.0", "BaseDir=C:\\Program Files\\Corvane\\Printer Suite",
                   "BaseGroup=Corvane"}));
  EXPECT_EQ(Section(kLog, "Scheduler_Special"),
            (Lines{"SchedulerType=1", "BaseDir=C:\\Program Files\\Corvane\\Scheduler"}));

  EXPECT_FALSE(FileExists(kLegacyFile));
  EXPECT_FALSE(FileExists(kUserLog));
  EXPECT_EQ(RegistryLogKeys(), "0\n");
}

// A takeover whose log cannot be written (the replacement file's name is taken by a folder)
// removes no legacy log: each still holds what it lists, for a run that can write.
TEST_F(LegacyLogTest, ALogThatCannotBeWrittenKeepsTheOlderLogs) {
  std::filesystem::create_directories(Host(kLog + ".new"));
  const std::string before = ReadFile(kLog);
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  EXPECT_EQ(ReadFile(kLog), before);
  EXPECT_TRUE(FileExists(kLegacyFile));
  EXPECT_TRUE(FileExists(kUserLog));
  EXPECT_EQ(RegistryLogKeys(), "1\n");
}

// The uninstaller's own reading takes "CvnFiles.usr" in at once; what the engine took over is
// listed from the next run, once (the first run removed the rest), and that run removes it too.
TEST_F(LegacyLogTest, TheImportedComponentsAreListedOnce) {
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  EXPECT_EQ(Section(kScript, "Uninstall"),
            (Lines{"Printers=2", "Drivers=2", "PrinterTools=2", "QuickPrint=2", "SuiteFonts=2"}));

  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  EXPECT_EQ(Section(kScript, "Uninstall"), (Lines{"Printers=2", "PhotoStudio=2", "ScanCenter=2"}));
  EXPECT_EQ(Section(kLog, "Install"), Lines{"Uninstaller,CorvanePrinterSuite=1"});
}

}  // namespace

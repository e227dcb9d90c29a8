/*
 * Runs the uninstaller silently on a copy of the demo machine and checks what goes and what stays.
 * SetUp puts files, shortcuts and registry entries on the machine and records them in the
 * uninstall log, partly under a second product. The test then compares disk, registry, uninstall
 * log and debug log with those records. Registry work in this process is done between
 * OnMachine(true) and OnMachine(false), and the uninstaller is started while that is off.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "DemoRun.h"
#include "WindowsSetup.h"

namespace {

using winsim::testing::DemoMachineFixture;
using winsim::testing::RegistryKeyExists;
using winsim::testing::WriteRegistryText;

const std::string kTools = "C:\\Program Files\\Corvane\\Printer Suite\\Tools";
// Logged by both the print manager and the other product's ScanTools, so removing the first must
// leave this file in place.
const std::string kShared = "C:\\Program Files\\Common Files\\Corvane\\cvnshare.dll";
const std::string kLinks =
    "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Corvane Printer Suite";

// The demo with what its print manager and status monitor put on the computer, as their
// install logged it; the print manager's library is also used by another product's component.
class ComponentRemovalTest : public DemoMachineFixture {
 protected:
  void SetUp() override {
    DemoMachineFixture::SetUp();
    // cache.dat has no log entry of its own; only its folder Data is logged, so it has to go along
    // with the folder.
    for (const std::string& file : {kTools + "\\cvnmgr.exe", kTools + "\\Data\\cache.dat", kShared,
                                    kLinks + "\\Print Manager.lnk", kLinks + "\\Readme.lnk"})
      Write(file, "x");
    Write("C:\\Program Files\\Corvane\\Other.txt", "not the suite's");
    // In these entries =1 stands with single files, shortcuts and a registry value, and =2 with a
    // whole folder or registry key. BaseDir names the tools folder, which has no entry of its own
    // among the logged files.
    Append("C:\\WINDOWS\\system32\\CvnFiles.ulf",
           "\r\n[PrintManager_Files,CorvanePrinterSuite]\r\n" + kTools + "\\cvnmgr.exe=1\r\n" +
               kShared + "=1\r\n" + kTools + "\\Data=2\r\n" +
               "\r\n[PrintManager_Reg,CorvanePrinterSuite]\r\n"
               "HKLM,SOFTWARE\\Corvane\\PrintManager=2\r\n"
               "\r\n[PrintManager_Start,CorvanePrinterSuite]\r\n" +
               kLinks + "\\Print Manager.lnk=1\r\n" + kLinks + "\\Readme.lnk=1\r\n" +
               "\r\n[StatusMonitor_Reg,CorvanePrinterSuite]\r\n"
               "HKLM,SOFTWARE\\Corvane\\StatusMonitor,Interval=1\r\n"
               "\r\n[PrintManager_Special,CorvanePrinterSuite]\r\nBaseDir=" +
               kTools + "\r\n" + "\r\n[ScanTools,OtherProduct]\r\n" +
               "\r\n[ScanTools_Files,OtherProduct]\r\n" + kShared + "=1\r\n");
    // The other product's component under [Install].
    std::string log = ReadFile("C:\\WINDOWS\\system32\\CvnFiles.ulf");
    // The leading line break makes the search hit a section header at the start of a line. From
    // there the next line break ends the header, so the new entry becomes the first one of the
    // section. Were the header not found, install + 1 would wrap to 0 and the entry would land
    // after the log's first line, hence the check.
    const size_t install = log.find("\n[Install]");
    ASSERT_NE(install, std::string::npos);
    log.insert(log.find('\n', install + 1) + 1, "ScanTools,OtherProduct=1\r\n");
    // Replaces the whole log. The temporary stream closes at the end of the statement, so the text
    // is on disk before the uninstaller starts.
    std::ofstream(Host("C:\\WINDOWS\\system32\\CvnFiles.ulf"), std::ios::binary) << log;

    OnMachine(true);
    // This value sits in a subkey, while the log names only the key PrintManager: removal has to
    // take the whole branch.
    WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\PrintManager\\Settings", "Page",
                      "A4");
    WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\PrintManager", "Path", kTools);
    WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\StatusMonitor", "Interval", "5");
    WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Other", "Kept", "1");
  }
  // Switches the machine off again before the base class cleans up, since the test ends with it
  // on.
  void TearDown() override {
    OnMachine(false);
    DemoMachineFixture::TearDown();
  }

  void Write(const std::string& windowsPath, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(Host(windowsPath)).parent_path());
    std::ofstream(Host(windowsPath), std::ios::binary) << text;
  }
  // Adds to the end of a file and, unlike Write, creates no folders, so the file's folder must
  // exist already.
  void Append(const std::string& windowsPath, const std::string& text) const {
    std::ofstream(Host(windowsPath), std::ios::binary | std::ios::app) << text;
  }
};

TEST_F(ComponentRemovalTest, ASilentRunRemovesTheMarkedComponentsLoggedItemsButNotSharedOnes) {
  OnMachine(false);
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  EXPECT_FALSE(FileExists(kTools));  // its files, its logged folder, then the emptied base
  EXPECT_FALSE(FileExists(kLinks));  // both shortcuts and their emptied folder
  EXPECT_TRUE(FileExists(kShared));  // the other product still logs it
  EXPECT_EQ(ReadFile("C:\\Program Files\\Corvane\\Other.txt"), "not the suite's");
  OnMachine(true);
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\PrintManager"));
  // The monitor's value went, and with it the key it left empty.
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\StatusMonitor"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Other"));
  // The log keeps the uninstaller and the other product, nothing of the removed components.
  const std::string log = ReadFile("C:\\WINDOWS\\system32\\CvnFiles.ulf");
  EXPECT_NE(log.find("Uninstaller,CorvanePrinterSuite=1"), std::string::npos);
  EXPECT_NE(log.find("[ScanTools_Files,OtherProduct]\r\n" + kShared + "=1"), std::string::npos);
  // The section names are cut off before the comma, so the check fails if such a section is left
  // under any product.
  for (const char* gone : {"PrinterTools,CorvanePrinterSuite=1", "[PrintManager_Files",
                           "[PrintManager_Start", "[PrintManager_Reg", "[StatusMonitor_Reg"})
    EXPECT_EQ(log.find(gone), std::string::npos) << gone;
  EXPECT_NE(ReadFile("C:\\Work\\x.log")
                .find("ComponentRemoval::Run: uninstalling component "
                      "PrinterTools"),
            std::string::npos);
}

}  // namespace

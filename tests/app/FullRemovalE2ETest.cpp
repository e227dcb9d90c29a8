#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DemoLanguages.h"
#include "DemoRun.h"
#include "MachineDatabase.h"
#include "MachineSnapshot.h"
#include "winsim/Reboot.h"

namespace {

namespace fs = std::filesystem;

using winsim::testing::DemoMachineFixture;
using winsim::testing::kStatusMonitorProgram;
using winsim::testing::MachineSnapshot;
using winsim::testing::Minus;
using winsim::testing::PendingRebootOperations;
using winsim::testing::SplitLines;
using winsim::testing::SqlOnMachine;
using Lines = std::vector<std::string>;

class FullRemovalTest : public DemoMachineFixture {
 protected:
  // Makes the change and sets gone_ and added_ to the items it removed and made.
  void Compare(const std::function<void()>& change) {
    const std::set<std::string> before = MachineSnapshot(root_);
    change();
    after_ = MachineSnapshot(root_);
    gone_ = Minus(before, after_);
    added_ = Minus(after_, before);
  }
  // Runs the uninstaller with these arguments and compares the machine before and after.
  void Run(const std::vector<std::string>& arguments) {
    Compare([&] { ASSERT_EQ(RunUninstaller(arguments), 0); });
  }
  // The same where no display is set (a service, a remote shell, a build machine).
  void RunWithoutDisplay(const std::vector<std::string>& arguments) {
    const char* display = std::getenv("DISPLAY");
    const std::optional<std::string> saved =
        display ? std::optional<std::string>(display) : std::nullopt;
    unsetenv("DISPLAY");
    Run(arguments);
    if (saved) setenv("DISPLAY", saved->c_str(), 1);
  }
  // A script-file run with this script, as the windows hand it to the engine.
  void RunScript(const std::string& uninstallSection) {
    fs::create_directories(Host("C:\\Work"));
    std::ofstream(Host("C:\\Work\\choice.isf"), std::ios::binary)
        << "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Uninstall]\r\n"
        << uninstallSection;
    Run({"/I:C:\\Work\\choice.isf", "/O:x.log"});
  }
  // What the windows hand the engine once nothing else is left: the uninstaller itself.
  static constexpr char kOnlyTheUninstaller[] = "Uninstaller=1\r\n";

  std::set<std::string> after_;
  Lines gone_;
  Lines added_;
};

const char kSpool[] = "file C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
const char kArp[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kSuite[] = "C:\\Program Files\\Corvane\\Printer Suite";

Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What the uninstall sets of the printer tools and their status monitor remove that the log
// does not record: the monitor's service, program and help, and the tools' settings file.
Lines ToolsSetRemovals() {
  const std::string monitor = std::string(kSuite) + "\\StatusMonitor";
  return {"file " + monitor + "\\Help\\en\\cvnmon.chm",
          "file " + monitor + "\\cvnmon.exe",
          "file C:\\WINDOWS\\cvntools.ini",
          "folder " + monitor,
          "folder " + monitor + "\\Help",
          "folder " + monitor + "\\Help\\en",
          "service CvnStatusMon"};
}

// Everything the suite's own log and printers name: the first silent run removes it all, with
// the drivers' files that no other driver uses and what the components' uninstall sets remove;
// the older logs it takes over wait for the next. The Run key that the status monitor's value
// leaves empty is Windows' and stays.
Lines FirstRunRemovals() {
  const std::string unstLog = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog";
  const std::string run = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  Lines gone{
      "driver Corvane ColorJet 300 PCL6",         "driver Corvane LaserPro 5100 PCL6",
      "driver Corvane LaserPro 5100 PS",          "driver Corvane LaserPro 5200 PCL6",
      "file C:\\WINDOWS\\system32\\CvnFiles.usr", "file C:\\WINDOWS\\system32\\Cvnfiles.log"};
  for (const char* file :
       {"CVCJ300.GPD", "CVLP5100.GPD", "CVLP5100.PPD", "CVLP5200.GPD", "CVPCL6.INI", "CVPCL6RD.DLL",
        "CVPCL6UI.DLL", "CVPSUI.DLL", "PS5UI.DLL", "PSCRIPT5.DLL"})
    gone.push_back(kSpool + std::string(file));
  const Lines rest{"key " + unstLog,
                   "key " + unstLog + "\\Install",
                   "key " + unstLog + "\\ScanCenter_Reg",
                   "key " + unstLog + "\\Scheduler_DIR",
                   "monitor Corvane Port Monitor",
                   "port CVN_192.168.1.21",
                   "port IP_192.168.1.20",
                   "printer Corvane LaserPro 5100",
                   "printer Corvane LaserPro 5200",
                   "value " + unstLog + "\\Install,ScanCenter",
                   "value " + unstLog + "\\ScanCenter_Reg,HKLM,SOFTWARE\\Corvane\\ScanCenter",
                   "value " + unstLog + "\\Scheduler_DIR,_dir",
                   "value " + unstLog + "\\Scheduler_DIR,scheduler_type",
                   "value " + run + ",CvnStatusMonitor"};
  gone.insert(gone.end(), rest.begin(), rest.end());
  const Lines tools = ToolsSetRemovals();
  gone.insert(gone.end(), tools.begin(), tools.end());
  // The print manager's settings, quick print's pages and the suite's font.
  const std::string manager = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\PrintManager";
  const Lines sets{
      "file C:\\WINDOWS\\Fonts\\cvnsym.ttf",
      "file C:\\WINDOWS\\Temp\\QuickPrint\\page1.prn",
      "folder C:\\WINDOWS\\Temp\\QuickPrint",
      "key " + manager,
      "key " + manager + "\\Settings",
      "value " + manager + "\\Settings,Copies",
      "value " + manager + "\\Settings,Paper",
      "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts,"
      "Corvane Symbols (TrueType)"};
  gone.insert(gone.end(), sets.begin(), sets.end());
  return Sorted(gone);
}

// The uninstaller's removal: its program, its configuration and their folders up to Program
// Files, the uninstall log, and the Add/Remove Programs entry with the key it leaves empty.
Lines UninstallerRemovals() {
  const std::string suite = std::string("file ") + kSuite;
  Lines gone;
  for (const char* file : {"\\Config\\Drivers.ini",
                           "\\Config\\Drivers\\VISTA64\\cvnpcl6.inf",
                           "\\Config\\Drivers\\VISTA64\\cvnps.inf",
                           "\\Config\\Drivers\\VISTA\\cvnpcl6.inf",
                           "\\Config\\Drivers\\VISTA\\cvnps.inf",
                           "\\Config\\Drivers\\WIN_2000\\cvnpcl6.inf",
                           "\\Config\\Drivers\\WIN_2000\\cvnps.inf",
                           "\\Config\\Drivers\\X64\\cvnpcl6.inf",
                           "\\Config\\Drivers\\X64\\cvnps.inf",
                           "\\Config\\NLS\\Common.nls",
                           "\\Config\\NLS\\LangConv.ini",
                           "\\Config\\NLS\\OEM.nls",
                           "\\Config\\PrinterTools.cif",
                           "\\Config\\QuickPrint.cif",
                           "\\Config\\README.txt",
                           "\\Config\\StatusMonitor.cif",
                           "\\Config\\SuiteFonts.cif",
                           "\\Config\\dialogs.xml",
                           "\\Config\\install.map",
                           "\\Config\\pages.xml",
                           "\\Config\\product.ini",
                           "\\Config\\remove.avi",
                           "\\Config\\uninstall.cgf",
                           "\\Config\\uninstall.xml",
                           "\\Uninstall\\.keep",
                           "\\Uninstall\\engine.dll",
                           "\\Uninstall\\uninstall.exe"})
    gone.push_back(suite + file);
  // Each language's file and picture.
  for (const std::string& language : demo_testing::DemoLanguages()) {
    gone.push_back(suite + "\\Config\\Image\\Flags\\" + language + ".bmp");
    gone.push_back(suite + "\\Config\\NLS\\" + language + ".nls");
  }
  gone.push_back("file C:\\WINDOWS\\system32\\CvnFiles.ulf");
  gone.push_back("folder C:\\Program Files\\Corvane");
  for (const char* folder :
       {"", "\\Config", "\\Config\\Drivers", "\\Config\\Drivers\\VISTA",
        "\\Config\\Drivers\\VISTA64", "\\Config\\Drivers\\WIN_2000", "\\Config\\Drivers\\X64",
        "\\Config\\Image", "\\Config\\Image\\Flags", "\\Config\\NLS", "\\Uninstall"})
    gone.push_back(std::string("folder ") + kSuite + folder);
  // The suite's entry goes; the Uninstall key it leaves empty is Windows' and stays.
  const std::string entry = std::string(kArp) + "\\CorvanePrinterSuite";
  gone.push_back("key " + entry);
  for (const char* value :
       {"Comments", "DisplayIcon", "DisplayName", "DisplayVersion", "HelpLink", "InstallLocation",
        "NoModify", "NoRepair", "Publisher", "UninstallString"})
    gone.push_back("value " + entry + "," + value);
  return Sorted(gone);
}

// The demo's user emptied the print queue first: a printer with jobs waiting is left alone
// (SpoolerRemovalE2ETest).
TEST_F(FullRemovalTest, UninstallingEverythingLeavesNothingOfTheSuiteAndTheUninstallerGoesLast) {
  SqlOnMachine(root_, "DELETE FROM print_jobs");
  RemoveScanner();
  // A silent run shows no window: it needs no display.
  RunWithoutDisplay({"/S:", "/O:x.log"});
  EXPECT_EQ(gone_, FirstRunRemovals());
  EXPECT_EQ(added_, (Lines{"file C:\\WINDOWS\\Temp\\uninstall.isf", "file C:\\Work\\x.log",
                           "folder C:\\Work"}));
  // The older releases' components, listed from this run on.
  Run({"/S:", "/O:x.log"});
  EXPECT_EQ(gone_, (Lines{"key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane",
                          "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\ScanCenter",
                          "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\ScanCenter,Version"}));
  EXPECT_EQ(added_, Lines{});

  RunScript(kOnlyTheUninstaller);
  EXPECT_EQ(gone_, UninstallerRemovals());
  EXPECT_EQ(added_, Lines{});
  // The uninstaller's own files went after it ended, through its batch file.
  Lines batch;
  for (const auto& entry : Journal("BatchCommand"))
    batch.push_back(entry.value("command", "") + (entry.value("done", false) ? "" : " failed"));
  const std::string suite = std::string("\"") + kSuite;
  EXPECT_EQ(batch, (Lines{"del " + suite + "\\Uninstall\\engine.dll\"",
                          "del " + suite + "\\Uninstall\\uninstall.exe\"",
                          "rmdir " + suite + "\\Uninstall\"", "rmdir " + suite + "\"",
                          "rmdir \"C:\\Program Files\\Corvane\"",
                          "del \"C:\\WINDOWS\\Temp\\cvntemp.bat\""}));
  // Nothing of the suite is left but the printers' devices, which are hardware.
  for (const std::string& line : after_) {
    if (line.find("Corvane") == std::string::npos) continue;
    EXPECT_TRUE(line.rfind("device USBPRINT\\Corvane", 0) == 0 ||
                line.find(" HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\"
                          "Corvane") != std::string::npos)
        << line;
  }
  EXPECT_TRUE(after_.count("folder C:\\Program Files"));
  EXPECT_TRUE(after_.count("printer Reception InkJet"));
  EXPECT_TRUE(after_.count("driver Brightline InkJet 40"));
  EXPECT_TRUE(after_.count("port LPT1:"));
}

}  // namespace

namespace {

// A scanner of the suite that Windows still knows, plugged in or not, keeps the uninstaller and
// its Add/Remove Programs entry, so that the scanner's software can be removed later.
class ScannerKeepsTest : public FullRemovalTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(PluggedInOrNot, ScannerKeepsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& plugged) {
                           return plugged.param ? "PluggedIn" : "Unplugged";
                         });

TEST_P(ScannerKeepsTest, TheScannerKeepsTheUninstaller) {
  if (!GetParam())
    SqlOnMachine(root_, "UPDATE devices SET present = 0 WHERE upper LIKE 'USB\\VID_1A2B%'");
  RunScript("PrinterTools=2\r\nQuickPrint=2\r\nSuiteFonts=2\r\n");
  RunScript("PhotoStudio=2\r\nScanCenter=2\r\n");
  RunScript(kOnlyTheUninstaller);
  EXPECT_EQ(gone_, Lines{});
  EXPECT_EQ(added_, Lines{});
  EXPECT_TRUE(Journal("BatchCommand").empty());
  EXPECT_TRUE(after_.count(std::string("value ") + kArp + "\\CorvanePrinterSuite,UninstallString"));
  EXPECT_TRUE(after_.count(std::string("file ") + kSuite + "\\Uninstall\\uninstall.exe"));
  EXPECT_NE(
      ReadFile("C:\\WINDOWS\\system32\\CvnFiles.ulf").find("Uninstaller,CorvanePrinterSuite=1"),
      std::string::npos);
}

// Removing one component, whole with what lies below it, removes only what their logs name and
// their uninstall sets remove: the other components, the printers and the uninstaller stay.
TEST_F(FullRemovalTest, UninstallingOneComponentLeavesTheOthers) {
  RemoveScanner();
  RunScript("PrinterTools=2\r\n[PrinterTools]\r\nStatusMonitor=2\r\nPrintManager=2\r\n");
  Lines gone = ToolsSetRemovals();
  const std::string manager = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\PrintManager";
  for (const std::string& item :
       {"key " + manager, "key " + manager + "\\Settings", "value " + manager + "\\Settings,Copies",
        "value " + manager + "\\Settings,Paper"})
    gone.push_back(item);
  const Lines logged{"file C:\\WINDOWS\\system32\\CvnFiles.usr",
                     "file C:\\WINDOWS\\system32\\Cvnfiles.log",
                     "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog",
                     "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog\\Install",
                     "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog\\ScanCenter_Reg",
                     "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog\\Scheduler_DIR",
                     "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog\\Install,ScanCenter",
                     "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog\\ScanCenter_Reg,HKLM,"
                     "SOFTWARE\\Corvane\\ScanCenter",
                     "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog\\Scheduler_DIR,_dir",
                     "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog\\Scheduler_DIR,"
                     "scheduler_type",
                     "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run,"
                     "CvnStatusMonitor"};
  gone.insert(gone.end(), logged.begin(), logged.end());
  EXPECT_EQ(gone_, Sorted(gone));
  const std::string log = ReadFile("C:\\WINDOWS\\system32\\CvnFiles.ulf");
  for (const char* kept : {"Uninstaller,CorvanePrinterSuite=1", "SuiteFonts=1", "QuickPrint=1"})
    EXPECT_NE(log.find(kept), std::string::npos) << kept;
  EXPECT_EQ(log.find("PrinterTools,CorvanePrinterSuite=1"), std::string::npos);
  EXPECT_TRUE(after_.count("printer Corvane LaserPro 5200"));
  EXPECT_TRUE(after_.count(std::string("file ") + kSuite + "\\Uninstall\\uninstall.exe"));
}

}  // namespace

namespace {

const char kSessionManager[] =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
// The first scheduling makes the value, and its key, which this machine lacked.
const Lines kPendingMade{"key HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control",
                         std::string("key ") + kSessionManager,
                         std::string("value ") + kSessionManager + ",PendingFileRenameOperations"};

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The same removals while something of the suite is in use: what cannot go now waits for the
// next start of the machine.
class RebootRemovalTest : public FullRemovalTest {
 protected:
  void SetUp() override {
    FullRemovalTest::SetUp();
    SqlOnMachine(root_, "DELETE FROM print_jobs");
    RemoveScanner();
  }
  void TearDown() override {
    OnMachine(false);
    FullRemovalTest::TearDown();
  }
  // The machine restarts and compares before and after.
  void Reboot() {
    Compare([this] {
      OnMachine(true);
      winsim::RebootMachine();
      OnMachine(false);
    });
  }
  Lines Pending() {
    OnMachine(true);
    const Lines pending = PendingRebootOperations();
    OnMachine(false);
    return pending;
  }
  // The lines of the run's debug log that start with this text.
  Lines LogLines(const std::string& start) const {
    Lines found;
    for (std::string line : SplitLines(ReadFile("C:\\Work\\x.log"))) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind(start, 0) == 0) found.push_back(line);
    }
    return found;
  }
};

// The running status monitor's program cannot go with its component: it and its folder are
// scheduled for the reboot, the engine asks for one, and the reboot removes them. A run from a
// script file never restarts the machine itself.
TEST_F(RebootRemovalTest, ARunningProgramOfTheSuiteGoesAtTheReboot) {
  RunStatusMonitor();
  Run({"/S:", "/O:x.log"});
  EXPECT_EQ(gone_, FirstRunRemovals());
  EXPECT_EQ(added_, (Lines{"file C:\\WINDOWS\\Temp\\uninstall.isf", "file C:\\Work\\x.log",
                           "folder C:\\Work"} +
                     kPendingMade));
  EXPECT_EQ(Pending(), (Lines{std::string("\\??\\") + kStatusMonitorProgram,
                              "\\??\\C:\\Program Files\\Corvane\\Printer Suite\\Tools"}));
  EXPECT_EQ(LogLines("Engine::GetRebootAlert: "), Lines{"Engine::GetRebootAlert: 1"});
  EXPECT_TRUE(Journal("ExitWindowsEx").empty());

  Reboot();
  EXPECT_EQ(gone_,
            (Lines{"file C:\\Program Files\\Corvane\\Printer Suite\\Tools\\cvnstmon.exe",
                   "folder C:\\Program Files\\Corvane\\Printer Suite\\Tools",
                   std::string("value ") + kSessionManager + ",PendingFileRenameOperations"}));
  EXPECT_EQ(added_, Lines{});
}

// A file of the uninstaller's own that another program holds open keeps the uninstaller for the
// reboot: no batch file, and everything of it that is still there is scheduled, its program and
// engine among them, in an order that finds each folder empty. The Add/Remove Programs entry and
// the uninstall log go at once; the reboot removes the rest.
TEST_F(RebootRemovalTest, AFileOfTheUninstallerInUseKeepsItForTheReboot) {
  Run({"/S:", "/O:x.log"});
  Run({"/S:", "/O:x.log"});
  const std::string readme = std::string(kSuite) + "\\Config\\README.txt";
  InUse(readme, winsim::FileUse::kWriteDenied);
  RunScript(kOnlyTheUninstaller);
  const std::string suite = std::string("folder ") + kSuite;
  const std::set<std::string> stay{"file " + readme,
                                   std::string("file ") + kSuite + "\\Uninstall\\engine.dll",
                                   std::string("file ") + kSuite + "\\Uninstall\\uninstall.exe",
                                   "folder C:\\Program Files\\Corvane",
                                   suite,
                                   suite + "\\Config",
                                   suite + "\\Uninstall"};
  const Lines all = UninstallerRemovals();
  EXPECT_EQ(gone_, Minus(std::set<std::string>(all.begin(), all.end()), stay));
  EXPECT_EQ(added_, kPendingMade);
  EXPECT_TRUE(Journal("BatchCommand").empty());
  const std::string pending = std::string("\\??\\") + kSuite;
  EXPECT_EQ(Pending(),
            (Lines{pending + "\\Config\\README.txt", pending + "\\Config",
                   pending + "\\Uninstall\\engine.dll", pending + "\\Uninstall\\uninstall.exe",
                   pending + "\\Uninstall", pending, "\\??\\C:\\Program Files\\Corvane"}));
  // The earlier runs left nothing for the reboot.
  EXPECT_EQ(LogLines("Engine::GetRebootAlert: "),
            (Lines{"Engine::GetRebootAlert: 0", "Engine::GetRebootAlert: 0",
                   "Engine::GetRebootAlert: 1"}));

  Reboot();
  Lines rest(stay.begin(), stay.end());
  rest.push_back(std::string("value ") + kSessionManager + ",PendingFileRenameOperations");
  EXPECT_EQ(gone_, rest);
  EXPECT_EQ(added_, Lines{});
}

// Everything in one run while the status monitor runs: its program is among the zombies when
// the uninstaller's turn comes, so no batch file is written and the uninstaller, its folders
// and the status monitor all wait for the reboot, which leaves nothing of the suite's files.
TEST_F(RebootRemovalTest, RemovingEverythingInOneRunLeavesTheRestForTheReboot) {
  RunStatusMonitor();
  RunScript(
      "PrinterTools=2\r\nQuickPrint=2\r\nSuiteFonts=2\r\nPhotoStudio=2\r\nScanCenter=2\r\n"
      "Uninstaller=1\r\n\r\n[PrinterTools]\r\nStatusMonitor=2\r\nPrintManager=2\r\n");
  EXPECT_TRUE(Journal("BatchCommand").empty());
  const std::string tools = std::string("\\??\\") + kSuite + "\\Tools";
  const std::string uninstall = std::string("\\??\\") + kSuite + "\\Uninstall";
  EXPECT_EQ(Pending(), (Lines{tools + "\\cvnstmon.exe", tools, uninstall + "\\engine.dll",
                              uninstall + "\\uninstall.exe", uninstall,
                              std::string("\\??\\") + kSuite, "\\??\\C:\\Program Files\\Corvane"}));
  EXPECT_EQ(LogLines("Engine::GetRebootAlert: "), Lines{"Engine::GetRebootAlert: 1"});
  EXPECT_FALSE(FileExists("C:\\WINDOWS\\system32\\CvnFiles.ulf"));
  Reboot();
  for (const std::string& line : after_) {
    EXPECT_EQ(line.find("C:\\Program Files\\Corvane"), std::string::npos) << line;
    EXPECT_EQ(line.find("CorvanePrinterSuite"), std::string::npos) << line;
  }
}

}  // namespace

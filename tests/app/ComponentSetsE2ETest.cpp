// The engine builds each component the script marks from its description file: its uninstall
// set runs, then what the uninstall log records for it goes.
#include <filesystem>
#include <fstream>
#include <string>

#include "DemoRun.h"

namespace {

namespace fs = std::filesystem;

using winsim::testing::DemoMachineFixture;

const std::string kSuite = winsim::testing::kDemoSuiteFolder;
const std::string kConfig = kSuite + "\\Config\\";
const std::string kLog = "C:\\WINDOWS\\system32\\CvnFiles.ulf";
const std::string kTools = "C:\\WINDOWS\\cvntools.ini";

class ComponentSetsTest : public DemoMachineFixture {
 protected:
  void Write(const std::string& windowsPath, const std::string& text) const {
    fs::create_directories(fs::path(Host(windowsPath)).parent_path());
    std::ofstream(Host(windowsPath), std::ios::binary) << text;
  }
  // Adds a component of the suite to the log: below the parent's entry, or under [Install].
  void LogComponent(const std::string& name, const std::string& parent,
                    const std::string& files) const {
    std::string log = ReadFile(kLog);
    const std::string section = "\n[" + parent + "]";
    const size_t at = log.find(section);
    ASSERT_NE(at, std::string::npos) << parent;
    log.insert(log.find('\n', at + 1) + 1, name + ",CorvanePrinterSuite=1\r\n");
    log += "\r\n[" + name + "_Files,CorvanePrinterSuite]\r\n" + files;
    Write(kLog, log);
  }
  void AddToMap(const std::string& line) const {
    Write(kConfig + "install.map", ReadFile(kConfig + "install.map") + line + "\r\n");
  }
  // A script-file run with this script; the engine's debug log is C:\Work\x.log.
  void RunScript(const std::string& script) {
    Write("C:\\Work\\choice.isf", "[Version]\r\nScriptVersion=10.5.0\r\n\r\n" + script);
    ASSERT_EQ(RunUninstaller({"/I:C:\\Work\\choice.isf", "/O:x.log"}), 0);
  }
};

// The archive, a component below the printer tools, copies its logged report and the tools'
// settings away in its set: both were still there, so its set ran before its logged items went
// and before its parent's set removed the settings.
TEST_F(ComponentSetsTest, TheSetRunsBeforeTheLoggedItemsGoAndBeforeTheParentsSet) {
  const std::string archive = kSuite + "\\Archive";
  Write(archive + "\\report.txt", "quarterly");
  LogComponent("Archive", "PrinterTools,CorvanePrinterSuite",
               archive + "\\report.txt=1\r\n" + archive + "=2\r\n");
  AddToMap("PrinterTools.Archive=Archive.cif");
  Write(kConfig + "Archive.cif",
        "[Defines]\r\nINSTALL_DIR=$PROGRAMFILES_DIR$\\Corvane\\Printer Suite\r\n"
        "ARCHIVE_DIR=$INSTALL_DIR$\\$CURRENT_COMP$\r\n\r\n"
        "[Archive]\r\nVersion=10.5.0\r\n\r\n"
        "[Archive_Uninstall]\r\n"
        "File,COPY,$ARCHIVE_DIR$\\report.txt,C:\\Saved\\report.txt,,NotLogIt\r\n"
        "File,COPY,$WINDOWS_DIR$\\cvntools.ini,C:\\Saved\\cvntools.ini,,NotLogIt\r\n");
  const std::string settings = ReadFile(kTools);

  // The parent goes whole only with everything below it.
  RunScript(
      "[Uninstall]\r\nPrinterTools=2\r\n\r\n"
      "[PrinterTools]\r\nArchive=2\r\nStatusMonitor=2\r\nPrintManager=2\r\n");
  EXPECT_EQ(ReadFile("C:\\Saved\\report.txt"), "quarterly");
  EXPECT_EQ(ReadFile("C:\\Saved\\cvntools.ini"), settings);
  EXPECT_FALSE(FileExists(archive));
  EXPECT_FALSE(FileExists(kTools));  // the printer tools' own set
  const std::string log = ReadFile(kLog);
  EXPECT_EQ(log.find("Archive"), std::string::npos);
}

// A component the map does not name, one whose description file is missing and one whose
// description does not run on this Windows lose what the log records for them; no set runs.
TEST_F(ComponentSetsTest, AComponentWithoutAUsableDescriptionLosesOnlyItsLoggedItems) {
  const struct {
    const char* name;
    const char* mapLine;  // none: the map does not name it
    const char* line;     // what the engine logs for it
  } cases[] = {
      {"Extras", nullptr, "ComponentRemoval::make: component Extras has no description"},
      {"Lost", "Lost=Lost.cif",
       "ComponentRemoval::make: component Lost misses its description Lost.cif"},
      {"Later", "Later=Later.cif",
       "ComponentRemoval::make: component Later cannot be built from its description"},
  };
  std::string script = "[Uninstall]\r\n";
  for (const auto& c : cases) {
    const std::string file = "C:\\Extras\\" + std::string(c.name) + ".dat";
    Write(file, c.name);
    LogComponent(c.name, "Install", file + "=1\r\n");
    if (c.mapLine) AddToMap(c.mapLine);
    script += std::string(c.name) + "=2\r\n";
  }
  // Only for Vista: its set would remove the tools' settings.
  Write(kConfig + "Later.cif",
        "[Later]\r\nPlatform=VISTA\r\n\r\n[Later_Uninstall]\r\nFile,DELETE,C:\\WINDOWS\\"
        "cvntools.ini\r\n");

  RunScript(script);
  const std::string debugLog = ReadFile("C:\\Work\\x.log");
  const std::string log = ReadFile(kLog);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(FileExists("C:\\Extras\\" + std::string(c.name) + ".dat"));
    EXPECT_NE(debugLog.find(std::string(c.line) + "; removing what the log records for it\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find(c.name), std::string::npos);
  }
  EXPECT_NE(debugLog.find("CustomFactory::createObject: Component Later cannot run on this "
                          "platform."),
            std::string::npos);
  EXPECT_TRUE(FileExists(kTools));
}

}  // namespace

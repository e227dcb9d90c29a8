// A script-file run removes exactly the components the script chooses, at every depth: a partly
// chosen component ("1", or "2" over anything not chosen) loses only the components chosen below
// it and keeps its own parts. The machine afterwards is compared with the choice item by item,
// and what stays is removed by the next silent run.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "MachineSnapshot.h"

namespace {

namespace fs = std::filesystem;

using winsim::testing::ChangeOf;
using winsim::testing::DemoMachineFixture;

const std::string kSuite = winsim::testing::kDemoSuiteFolder;
const std::string kLog = "C:\\WINDOWS\\system32\\CvnFiles.ulf";

// The demo's components, with two more below the print manager (depth 2) that log a file in a
// folder each and one below the reports (depth 3) whose folder lies in theirs, and what each
// one's removal takes from the machine: the snapshot lines and its entry in the uninstall log.
struct Component {
  const char* name;
  const char* logEntry;
  std::vector<std::string> items;
};

const std::vector<Component>& Components() {
  static const std::vector<Component> components = {
      {"SuiteFonts",
       "SuiteFonts=1",
       {"file C:\\WINDOWS\\Fonts\\cvnsym.ttf",
        "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts,"
        "Corvane Symbols (TrueType)"}},
      // The printer tools' own part, which the status monitor and the print manager use.
      {"PrinterTools", "PrinterTools,CorvanePrinterSuite=1", {"file C:\\WINDOWS\\cvntools.ini"}},
      {"StatusMonitor",
       "StatusMonitor,CorvanePrinterSuite=1",
       {"folder " + kSuite + "\\StatusMonitor", "folder " + kSuite + "\\StatusMonitor\\Help",
        "folder " + kSuite + "\\StatusMonitor\\Help\\en",
        "file " + kSuite + "\\StatusMonitor\\Help\\en\\cvnmon.chm",
        "file " + kSuite + "\\StatusMonitor\\cvnmon.exe", "service CvnStatusMon",
        "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run,"
        "CvnStatusMonitor"}},
      {"PrintManager",
       "PrintManager,CorvanePrinterSuite=1",
       {"key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\PrintManager",
        "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\PrintManager\\Settings",
        "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\PrintManager\\Settings,Paper",
        "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\PrintManager\\Settings,Copies"}},
      {"Reports",
       "Reports,CorvanePrinterSuite=1",
       {"folder " + kSuite + "\\Reports", "file " + kSuite + "\\Reports\\monthly.txt"}},
      {"Archive",
       "Archive,CorvanePrinterSuite=1",
       {"folder " + kSuite + "\\Archive", "file " + kSuite + "\\Archive\\old.txt"}},
      {"Quarterly",
       "Quarterly,CorvanePrinterSuite=1",
       {"folder " + kSuite + "\\Reports\\Quarterly",
        "file " + kSuite + "\\Reports\\Quarterly\\q2.txt"}},
  };
  return components;
}

// Every run takes the logs of older releases into the uninstall log, whatever it removes.
bool LegacyLogItem(const std::string& item) {
  for (const char* legacy :
       {"file C:\\WINDOWS\\system32\\CvnFiles.usr", "file C:\\WINDOWS\\system32\\Cvnfiles.log",
        "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog",
        "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\UnstLog\\"})
    if (item.rfind(legacy, 0) == 0) return true;
  return false;
}

struct ChoiceCase {
  const char* what;
  const char* script;  // the sections after [Version]
  std::set<std::string> removed;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
  *out << c.what;
}

class PartialChoiceTest : public DemoMachineFixture,
                          public ::testing::WithParamInterface<ChoiceCase> {
 protected:
  void SetUp() override {
    DemoMachineFixture::SetUp();
    for (const char* name :
         {"Reports\\monthly.txt", "Archive\\old.txt", "Reports\\Quarterly\\q2.txt"})
      Write(kSuite + "\\" + name, name);
    std::ofstream(Host(kLog), std::ios::binary | std::ios::app)
        << "\r\n[PrintManager,CorvanePrinterSuite]\r\n"
           "Reports,CorvanePrinterSuite=1\r\nArchive,CorvanePrinterSuite=1\r\n"
           "\r\n[Reports_Files,CorvanePrinterSuite]\r\n"
        << kSuite << "\\Reports\\monthly.txt=1\r\n"
        << kSuite << "\\Reports=2\r\n"
        << "\r\n[Archive_Files,CorvanePrinterSuite]\r\n"
        << kSuite << "\\Archive\\old.txt=1\r\n"
        << kSuite << "\\Archive=2\r\n"
        << "\r\n[Reports,CorvanePrinterSuite]\r\nQuarterly,CorvanePrinterSuite=1\r\n"
        << "\r\n[Quarterly_Files,CorvanePrinterSuite]\r\n"
        << kSuite << "\\Reports\\Quarterly\\q2.txt=1\r\n"
        << kSuite << "\\Reports\\Quarterly=2\r\n";
  }

  void Write(const std::string& windowsPath, const std::string& text) const {
    fs::create_directories(fs::path(Host(windowsPath)).parent_path());
    std::ofstream(Host(windowsPath), std::ios::binary) << text;
  }
};

TEST_P(PartialChoiceTest, TheRunRemovesWhatIsChosenAndKeepsTheRest) {
  const ChoiceCase& c = GetParam();
  Write("C:\\Work\\choice.isf",
        std::string("[Version]\r\nScriptVersion=10.5.0\r\n\r\n") + c.script);
  const auto change = ChangeOf(root_, [&] {
    ASSERT_EQ(RunUninstaller({"/I:C:\\Work\\choice.isf", "/O:x.log"}), 0);
  });
  const std::set<std::string> gone(change.gone.begin(), change.gone.end());
  const std::string log = ReadFile(kLog);
  for (const Component& component : Components()) {
    const bool chosen = c.removed.count(component.name) > 0;
    SCOPED_TRACE(std::string(component.name) + (chosen ? " chosen" : " kept"));
    for (const std::string& item : component.items) {
      EXPECT_EQ(gone.count(item), chosen ? 1u : 0u) << item;
      EXPECT_EQ(change.after.count(item), chosen ? 0u : 1u) << item;
    }
    EXPECT_EQ(log.find(component.logEntry) == std::string::npos, chosen) << component.logEntry;
  }
  // Nothing but the chosen components' items went, besides the legacy logs taken over.
  std::set<std::string> chosenItems;
  for (const Component& component : Components())
    if (c.removed.count(component.name) > 0)
      chosenItems.insert(component.items.begin(), component.items.end());
  for (const std::string& item : gone)
    if (!LegacyLogItem(item)) EXPECT_EQ(chosenItems.count(item), 1u) << item;

  // What the run kept, the log still reaches: the next silent run removes it all.
  const auto next = ChangeOf(root_, [&] { ASSERT_EQ(RunUninstaller({"/S:", "/O:next.log"}), 0); });
  for (const Component& component : Components())
    for (const std::string& item : component.items)
      EXPECT_EQ(next.after.count(item), 0u) << component.name << " outlived the next run: " << item;
}

// The tree writes the choices below an item into the section of the item's key; the preparation
// wrote them into the section of its dotted path. "Printers" and "Drivers" stay out of these runs.
const ChoiceCase kCases[] = {
    {"Everything",
     "[Uninstall]\r\nPrinterTools=2\r\nSuiteFonts=2\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=2\r\nPrintManager=2\r\n\r\n"
     "[PrintManager]\r\nReports=2\r\nArchive=2\r\n\r\n[Reports]\r\nQuarterly=2\r\n",
     {"SuiteFonts", "PrinterTools", "StatusMonitor", "PrintManager", "Reports", "Archive",
      "Quarterly"}},
    {"Nothing",
     "[Uninstall]\r\nPrinterTools=0\r\nSuiteFonts=0\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=0\r\nPrintManager=0\r\n\r\n"
     "[PrintManager]\r\nReports=0\r\nArchive=0\r\n\r\n[Reports]\r\nQuarterly=0\r\n",
     {}},
    // The fonts and the print manager unticked: the printer tools are partly ticked.
    {"OnlyTheStatusMonitor",
     "[Uninstall]\r\nPrinterTools=1\r\nSuiteFonts=0\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=2\r\nPrintManager=0\r\n\r\n"
     "[PrintManager]\r\nReports=0\r\nArchive=0\r\n\r\n[Reports]\r\nQuarterly=0\r\n",
     {"StatusMonitor"}},
    {"TheFontsAndOneReportBelowAPartlyChosenPrintManager",
     "[Uninstall]\r\nPrinterTools=1\r\nSuiteFonts=2\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=0\r\nPrintManager=1\r\n\r\n"
     "[PrintManager]\r\nReports=2\r\nArchive=0\r\n\r\n[Reports]\r\nQuarterly=2\r\n",
     {"SuiteFonts", "Reports", "Quarterly"}},
    // The tree's section of the key disagrees with the prepared dotted one: the tree's wins.
    {"TheKeysSectionWinsOverTheDottedOne",
     "[Uninstall]\r\nPrinterTools=1\r\nSuiteFonts=0\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=0\r\nPrintManager=1\r\n\r\n"
     "[PrinterTools.PrintManager]\r\nReports=2\r\nArchive=2\r\n\r\n"
     "[PrintManager]\r\nReports=0\r\nArchive=2\r\n",
     {"Archive"}},
    // Only the prepared dotted sections name the components below the print manager.
    {"TheDottedSectionAlone",
     "[Uninstall]\r\nPrinterTools=1\r\nSuiteFonts=0\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=0\r\nPrintManager=1\r\n\r\n"
     "[PrinterTools.PrintManager]\r\nReports=2\r\nArchive=0\r\n\r\n"
     "[PrinterTools.PrintManager.Reports]\r\nQuarterly=2\r\n",
     {"Reports", "Quarterly"}},
    // A parent marked whole over a child that is not chosen, one, two and three levels below
    // it, is partly chosen: it keeps its own parts and the entry that names what stays.
    {"AWholeParentOverAnUntickedChild",
     "[Uninstall]\r\nPrinterTools=2\r\nSuiteFonts=0\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=2\r\nPrintManager=0\r\n\r\n"
     "[PrintManager]\r\nReports=0\r\nArchive=0\r\n\r\n[Reports]\r\nQuarterly=0\r\n",
     {"StatusMonitor"}},
    {"AWholeParentOverAnUntickedGrandchild",
     "[Uninstall]\r\nPrinterTools=2\r\nSuiteFonts=0\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=2\r\nPrintManager=2\r\n\r\n"
     "[PrintManager]\r\nReports=2\r\nArchive=0\r\n\r\n[Reports]\r\nQuarterly=2\r\n",
     {"StatusMonitor", "Reports", "Quarterly"}},
    // The reports' logged folder holds the unticked component's folder.
    {"AWholeParentOverAnUntickedChildThreeLevelsDown",
     "[Uninstall]\r\nPrinterTools=2\r\nSuiteFonts=2\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=2\r\nPrintManager=2\r\n\r\n"
     "[PrintManager]\r\nReports=2\r\nArchive=2\r\n\r\n[Reports]\r\nQuarterly=0\r\n",
     {"SuiteFonts", "StatusMonitor", "Archive"}},
    // A child the log records and the script does not name follows its parent, as a script that
    // names the first level alone takes each component whole.
    {"AWholeParentOverAChildTheScriptDoesNotName",
     "[Uninstall]\r\nPrinterTools=2\r\nSuiteFonts=0\r\n\r\n[PrinterTools]\r\nStatusMonitor=2\r\n",
     {"PrinterTools", "StatusMonitor", "PrintManager", "Reports", "Archive", "Quarterly"}},
    // The print manager's section names the printer tools above it: the loop is not followed
    // and makes neither of them whole.
    {"SectionsThatNameEachOther",
     "[Uninstall]\r\nPrinterTools=2\r\nSuiteFonts=0\r\n\r\n"
     "[PrinterTools]\r\nStatusMonitor=2\r\nPrintManager=2\r\n\r\n"
     "[PrintManager]\r\nReports=2\r\nArchive=2\r\nPrinterTools=1\r\n\r\n"
     "[Reports]\r\nQuarterly=2\r\n",
     {"StatusMonitor", "Reports", "Archive", "Quarterly"}},
};

INSTANTIATE_TEST_SUITE_P(Choices, PartialChoiceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace

// Component description files read as the engine reads them, on the demo computer: the demo
// suite's own, and richer ones of components it does not have (tests/datamodel/components).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "RunningWindows.h"
#include "WindowsSetup.h"
#include "common/NlsFile.h"
#include "datamodel/CifFile.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"
#include "winsim/Machine.h"

namespace {

using namespace winsim::testing;

const std::string kConfig = "C:\\Program Files\\Corvane\\Printer Suite\\Config";
const std::string kSuite = "C:\\Program Files\\Corvane\\Printer Suite";
// The line is left open after the last comma, so a test appends the driver's name to get the whole
// action, as in kRemoveDriver + "Corvane LaserPro 5100 PCL6".
const std::string kRemoveDriver =
    "RunLibFunction," + kSuite + "\\Uninstall\\cvndrvun.dll,RemoveDriver,";

// Puts the demo's Config folder and registry on the simulated computer. A test opens a component
// file with Open() and then asks Define(), Conditions() and Actions() about it; each turns the
// answer into plain values that one EXPECT_EQ can compare. The registry and the running Windows
// are part of the input, so a test that changes either opens the file again afterwards.
class DemoComponentsTest : public LanguageMachineFixture {
 protected:
  // The base fixture goes first because machine_ is used from the next step on. Files and registry
  // must be in place before the product, language and driver files are read. A failed ASSERT_
  // leaves SetUp at once, and the test body is then not run.
  void SetUp() override {
    LanguageMachineFixture::SetUp();
    std::filesystem::create_directories(machine_.Host(kConfig));
    std::filesystem::copy(DEMO_DIR "/machine/drive_c/Program Files/Corvane/Printer Suite/Config",
                          machine_.Host(kConfig), std::filesystem::copy_options::recursive);
    // Without the recursive option this takes the files directly in the folder and no subfolders.
    // A file name that the suite's Config already holds would make copy throw, so the extra
    // component files need names of their own.
    std::filesystem::copy(COMPONENT_FILES_DIR, machine_.Host(kConfig));
    // directory_iterator gives the files in no specified order, so no registry file may count on
    // another having been imported before it.
    for (const auto& entry : std::filesystem::directory_iterator(DEMO_DIR "/registry")) {
      std::string error;
      ASSERT_TRUE(winsim::ImportRegistryFile(machine_.Root(), ReadHostFile(entry.path()), &error))
          << error;
    }
    // ProductIni and DriversIni are used through static calls, so what an earlier test in this
    // process loaded has to go before the demo's files are read.
    ResetAll();
    ASSERT_TRUE(ProductIni::Read(kConfig + "\\product.ini"));
    PathObject nls;
    nls.SetDirectory(kConfig + "\\NLS");
    ASSERT_TRUE(NlsFile::InitializeFromFiles(nls, "en"));
    ASSERT_TRUE(DriversIni::Initialize(kConfig + "\\Drivers.ini", nullptr));
  }
  // Resetting here as well keeps the demo's product and drivers from reaching tests of other
  // fixtures that run later in the process.
  void TearDown() override {
    ResetAll();
    LanguageMachineFixture::TearDown();
  }
  static void ResetAll() {
    ProductIni::Reset();
    DriversIni::Reset();
  }

  // The component's file, read in duplicates mode and initialised for the component.
  static std::unique_ptr<CifFile> Open(const std::string& file, const char* component) {
    auto cif = std::make_unique<CifFile>(true);
    cif->SetFileName(kConfig + "\\" + file);
    // The ASSERT_ macros return without a value and can't be used in a function that returns one.
    // A failed step is therefore reported, and the object still goes to the caller, who owns it.
    EXPECT_TRUE(cif->Read(cif->GetFileName()));
    EXPECT_TRUE(cif->Initialize(nullptr));
    EXPECT_TRUE(cif->getDefines()->isInitialized()) << file;
    // This is the full name where a component has a dotted one, such as "Suite.Drivers";
    // conditions and actions are then asked for by its last part, "Drivers".
    cif->setComponent(component);
    return cif;
  }

  // A reference that can't be resolved gives "<failed>", so it shows in the comparison and can't
  // pass for a define with an empty value.
  static std::string Define(CifFile& cif, const char* component, const char* reference) {
    CStdString value;
    return cif.getDefines()->findDefine(component, reference, value) ? value : "<failed>";
  }

  // The lines keep the order GetActions gives them, and the tests compare whole vectors: a line in
  // the wrong place fails just as a missing one does.
  static std::vector<std::string> Actions(CifFile& cif, const char* component) {
    std::vector<CStdString> lines;
    EXPECT_TRUE(cif.GetActions(component, "_Uninstall", lines, true));
    return std::vector<std::string>(lines.begin(), lines.end());
  }

  // The component's conditions: their result, message and labels ("" when there are none).
  static std::string Conditions(CifFile& cif, const char* component) {
    CifExtReq* conditions = cif.getExtReq(component, "_ExtReq");
    if (!conditions) return "<none>";
    EXPECT_TRUE(conditions->isValid()) << component;
    // Result 0, no message and the labels CURRENT and REGISTERED become "0 [] CURRENT REGISTERED".
    // The failures expected in these tests end after the bracket, as no label is reported with
    // them.
    std::string outcome = std::to_string(conditions->IsExtReqSatisfied());
    CStdString message;
    conditions->getErrorMessage(message);
    std::vector<CStdString> labels;
    conditions->getLabels(labels);
    outcome += " [" + message + "]";
    for (const CStdString& label : labels) outcome += " " + label;
    return outcome;
  }
};

// The map names the components the demo's uninstall log records.
TEST_F(DemoComponentsTest, EveryComponentOfTheMapHasItsFileAndMainSection) {
  IniFile map(kConfig + "\\install.map", false);
  IniSection* components = map.FindSection("Components");
  ASSERT_NE(components, nullptr);
  EXPECT_EQ(SectionKeys(*components),
            (std::vector<CStdString>{"PrinterTools", "PrinterTools.StatusMonitor",
                                     "PrinterTools.PrintManager", "QuickPrint", "SuiteFonts"}));
  for (const CStdString& name : SectionKeys(*components)) {
    CStdString file;
    ASSERT_TRUE(components->GetValue(name, file)) << name;
    auto cif = Open(file, name.c_str());
    // The main section bears the last part of the name. "PrinterTools.StatusMonitor" has its dot
    // at index 12, so Mid(13) gives "StatusMonitor"; for "QuickPrint" ReverseFind gives -1, and
    // Mid(0) keeps the whole name.
    const std::string shortName = name.Mid(name.ReverseFind('.') + 1);
    EXPECT_NE(cif->getCifSection(shortName), nullptr) << file;
    // Components below another one, such as PrinterTools.PrintManager, are expected to report the
    // suite's folder too, not one of their own.
    EXPECT_EQ(cif->getInstallDir(name), kSuite) << file;
  }
}

// What each set of the demo removes that its log does not record.
TEST_F(DemoComponentsTest, TheDemoComponentsUninstallSets) {
  // Two rows read PrinterTools.cif, once for PrinterTools and once for PrintManager. Each must get
  // its own action and not the other's, which shows that the sets in one file are kept apart by
  // component.
  const struct {
    const char* file;
    const char* component;
    std::vector<std::string> actions;
  } cases[] = {
      {"PrinterTools.cif", "PrinterTools", {"File,DELETE,C:\\WINDOWS\\cvntools.ini"}},
      {"PrinterTools.cif",
       "PrintManager",
       {"RegistryEntry,WIPEOUT,HKLM,SOFTWARE\\Corvane\\PrintManager"}},
      {"QuickPrint.cif", "QuickPrint", {"File,DELETEDIR,C:\\WINDOWS\\Temp\\QuickPrint"}},
      {"SuiteFonts.cif",
       "SuiteFonts",
       {"RegistryEntry,DELETE,HKLM,SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts,"
        "Corvane Symbols (TrueType)",
        "File,DELETE,C:\\WINDOWS\\Fonts\\cvnsym.ttf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.component);
    auto cif = Open(c.file, c.component);
    EXPECT_EQ(Conditions(*cif, c.component), "<none>");
    EXPECT_EQ(Actions(*cif, c.component), c.actions);
  }
}

TEST_F(DemoComponentsTest, SuiteOnWindowsXp) {
  auto cif = Open("Suite.cif", "Suite");
  EXPECT_EQ(Define(*cif, "Suite", "$UNINSTALL_KEY$"),
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvanePrinterSuite");
  EXPECT_EQ(Define(*cif, "Suite", "$INSTALLED_VERSION$"), "10.5.0");
  EXPECT_EQ(Define(*cif, "Suite", "$PRODUCT_NAME$"), "Corvane Printer Suite");
  EXPECT_EQ(Conditions(*cif, "Suite"), "0 [] CURRENT REGISTERED");
  const std::string config = kConfig;
  // The uninstall key is the value of $UNINSTALL_KEY$ checked above. The lines for single files in
  // Config come before the DELETEDIR of the folder itself, and this order is part of what is
  // compared.
  EXPECT_EQ(Actions(*cif, "Suite"),
            (std::vector<std::string>{
                "RegistryEntry,WIPEOUT,HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                "Uninstall\\CorvanePrinterSuite",
                "Shortcut,DELETE," + kSuite +
                    "\\Uninstall\\uninstall.exe,C:\\Documents and Settings\\All "
                    "Users\\Desktop\\Corvane Printer Suite Uninstall.lnk",
                "File,DELETEWITHWILDCARD," + config + "\\*.cif",
                "File,DELETE," + config + "\\install.map", "File,DELETEDIR," + config}));
}

TEST_F(DemoComponentsTest, DriversByWindows) {
  // The rows show what depends on the running Windows: the Windows folder (WINDOWS, Windows or
  // WINNT), the spool folder (w32x86 or x64) and the choice of lines. Vista has the same labels as
  // XP, yet it drops the two PS drivers and adds cvnpcl6v.dll.
  const struct {
    const char* windows;
    bool is64;
    const char* conditions;
    const char* requires;  // "<none>" when the qualified value does not apply
    std::vector<std::string> actions;
  } cases[] = {
      {"XP",
       false,
       "0 [] PCL6 POSTSCRIPT",
       "Suite,Monitor",
       {"Monitor,Disassociate,Corvane Status Port,1", kRemoveDriver + "Corvane LaserPro 5100 PCL6",
        kRemoveDriver + "Corvane LaserPro 5200 PCL6", kRemoveDriver + "Corvane ColorJet 300 PCL6",
        kRemoveDriver + "Corvane LaserPro 5100 PS", kRemoveDriver + "Corvane LaserPro 5200 PS",
        "File,DELETE,C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\cvnpcl6.dll",
        "Monitor,Delete,Corvane Status Port"}},
      {"Vista",
       false,
       "0 [] PCL6 POSTSCRIPT",
       "Suite,Monitor",
       {"Monitor,Disassociate,Corvane Status Port,1", kRemoveDriver + "Corvane LaserPro 5100 PCL6",
        kRemoveDriver + "Corvane LaserPro 5200 PCL6", kRemoveDriver + "Corvane ColorJet 300 PCL6",
        "File,DELETE,C:\\Windows\\system32\\spool\\drivers\\w32x86\\3\\cvnpcl6v.dll",
        "File,DELETE,C:\\Windows\\system32\\spool\\drivers\\w32x86\\3\\cvnpcl6.dll",
        "Monitor,Delete,Corvane Status Port"}},
      // On 64-bit Windows the suite's files would lie in "Program Files (x86)": the check of
      // the driver files fails with its message, and no labelled line applies. XP x64 is no
      // "XP" either.
      {"XP",
       true,
       "-1 [The PCL 6 driver files are missing]",
       "<none>",
       {"Monitor,Disassociate,Corvane Status Port,1",
        "File,DELETE,C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\cvnpcl6.dll",
        "Monitor,Delete,Corvane Status Port"}},
      // The first Requires key names XP and Vista: on 2000 it decides that none applies.
      {"2000",
       false,
       "0 [] PCL6 POSTSCRIPT",
       "<none>",
       {"Monitor,Disassociate,Corvane Status Port,1", kRemoveDriver + "Corvane LaserPro 5100 PCL6",
        kRemoveDriver + "Corvane LaserPro 5200 PCL6", kRemoveDriver + "Corvane ColorJet 300 PCL6",
        kRemoveDriver + "Corvane LaserPro 5100 PS", kRemoveDriver + "Corvane LaserPro 5200 PS",
        "File,DELETE,C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\cvnpcl6.dll",
        "Monitor,Delete,Corvane Status Port"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.windows) + (c.is64 ? " 64-bit" : ""));
    // This has to come before Open(), so that the file is read and its conditions are judged on
    // the Windows of this row.
    SetRunningWindows(machine_, c.windows, c.is64);
    auto cif = Open("PrinterDrivers.cif", "Suite.Drivers");
    EXPECT_EQ(Define(*cif, "Suite.Drivers", "$PCL6_INF$"), "cvnpcl6.inf");
    EXPECT_EQ(Conditions(*cif, "Drivers"), c.conditions);
    // The preset text stays when GetQualifiedValue finds nothing that applies, which is what the
    // 64-bit XP and 2000 rows expect.
    CStdString requires = "<none>";
    cif->getCifSection("Drivers")->GetQualifiedValue("Requires", requires);
    EXPECT_EQ(requires, c.requires);
    EXPECT_EQ(Actions(*cif, "Drivers"), c.actions);
  }
}

TEST_F(DemoComponentsTest, StatusMonitorPerComponentAndWithoutAutostart) {
  auto cif = Open("StatusMonitor.cif", "PrinterTools.StatusMonitor");
  const std::string monitor = kSuite + "\\StatusMonitor";
  EXPECT_EQ(Define(*cif, "PrinterTools.StatusMonitor", "$MONITOR_DIR$"), monitor);
  // findDefine just gave a value for this component, yet the table of resolved defines must have
  // no entry for the reference: the value belongs to the component asked for.
  EXPECT_EQ(cif->getDefines()->getResolvedDefines().count("$MONITOR_DIR$"), 0u);
  EXPECT_EQ(Conditions(*cif, "StatusMonitor"), "0 [] AUTOSTART HELP");
  // The service is stopped before it is deleted, and cvnmon.exe goes before the folder it lies in.
  EXPECT_EQ(Actions(*cif, "StatusMonitor"),
            (std::vector<std::string>{
                "Service,Stop,CvnStatusMon", "Service,Delete,CvnStatusMon",
                "File,DELETEDIR," + monitor + "\\Help\\en",
                "File,DELETE," + monitor + "\\cvnmon.exe", "File,DELETEDIR," + monitor,
                "RegistryEntry,DELETE,HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run,"
                "CvnStatusMonitor"}));
  CStdString binary;
  EXPECT_TRUE(cif->getCifSection("StatusMonitorService")->GetValue("BinaryPath", binary));
  EXPECT_EQ(binary, monitor + "\\cvnmon.exe");

  // Without its autostart entry no guard holds, and the Error statement speaks.
  std::string error;
  // In a registry file "=-" deletes the value and leaves the Run key with its other values in
  // place.
  ASSERT_TRUE(winsim::ImportRegistryFile(
      machine_.Root(),
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
      "\"CvnStatusMonitor\"=-\n",
      &error))
      << error;
  // A second object is opened because the first was read and judged while the autostart entry
  // still existed.
  auto without = Open("StatusMonitor.cif", "PrinterTools.StatusMonitor");
  EXPECT_EQ(Conditions(*without, "StatusMonitor"),
            "-1 [The status monitor is not installed on this computer]");
  EXPECT_TRUE(
      Logged("CifExtReq::IsExtReqSatisfied: The status monitor is not installed on this "
             "computer"));
}

TEST_F(DemoComponentsTest, ManualsNeedTheReader) {
  auto cif = Open("Manuals.cif", "Suite.Manuals");
  // The Reader counts as 0 here, which is below the 3.0 the conditions ask for. That gives -2,
  // where the status monitor's Error statement gave -1, and the message is logged by
  // evaluateStatTokens, not by IsExtReqSatisfied.
  EXPECT_EQ(Define(*cif, "Suite.Manuals", "$READER_VERSION$"), "0");
  EXPECT_EQ(Conditions(*cif, "Manuals"), "-2 [The manuals need the Corvane Reader 3.0 or later]");
  EXPECT_TRUE(
      Logged("CifExtReq::evaluateStatTokens: The manuals need the Corvane Reader 3.0 or "
             "later"));
  // Failed conditions don't empty the uninstall set: the folder's removal is still listed.
  EXPECT_EQ(Actions(*cif, "Manuals"),
            std::vector<std::string>{"File,DELETEDIR," + kSuite + "\\Manuals"});
}

}  // namespace

/*
 * Builds the uninstaller's selection tree from the demo machine inside the test process, without
 * starting the program. SetUp lays out the machine, loads product data and texts, and lets
 * ScriptPreparation fill the fake host's script data. The test turns that data into a tree, checks
 * items as a user would, and writes the choice back as a script. Machine, NlsFile, ProductIni,
 * DriversIni and the debug log are shared by the whole process, so they are reset around each
 * test.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DemoMachine.h"
#include "FakeScriptHost.h"
#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"
#include "gui/script/ScriptTree.h"
#include "install/GUI/Uninstall/ScriptPreparation.h"
#include "install/GUI/Uninstall/UninstallScript.h"
#include "winsim/Machine.h"

namespace {

namespace fs = std::filesystem;
using app_testing::FakeScriptHost;
using app_testing::TreeLines;
using Lines = std::vector<std::string>;
using Item = TreeModel::Item;

const char kConfig[] = "C:\\Program Files\\Corvane\\Printer Suite\\Config\\";

// This process on a fresh copy of the demo machine, with the uninstall script prepared from its
// uninstall log and spooler as start-up prepares it, and the demo's English texts.
class DemoUninstallTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "demo-tree-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    const std::string root = folder_ + "/machine";
    std::string error;
    ASSERT_TRUE(demo::LayDemoMachine(DEMO_DIR, root, &error)) << error;
    char cwd[4096] = "";
    // Kept for TearDown, which has to leave the temporary folder before deleting it.
    if (getcwd(cwd, sizeof cwd)) savedDirectory_ = cwd;
    setenv("WINSIM_ROOT", root.c_str(), 1);
    winsim::Machine::Reset();
    ASSERT_EQ(chdir((root + "/drive_c").c_str()), 0);
    GetDebugLog().SetFile("C:\\debug.log");
    NlsFile::Reset();
    ProductIni::Reset();
    DriversIni::Reset();
    PathObject config;
    config.SetDirectory(kConfig);
    // The product data and texts are loaded before the script is prepared, as the preparation
    // works on the suite they describe.
    ProductIni::SetConfigDirectory(config);
    ASSERT_TRUE(ProductIni::Read(std::string(kConfig) + "product.ini"));
    NlsFile::LoadFile(std::string(kConfig) + "NLS\\en.nls", "en");
    SpoolerPrinters spooler;
    ScriptPreparation(host_.data, host_.log, &spooler).prepareUninstallScript();
  }
  // The log is detached and the directory left while the machine's folder still exists. The error
  // code keeps a failed deletion from throwing.
  void TearDown() override {
    GetDebugLog().SetFile("");
    NlsFile::Reset();
    ProductIni::Reset();
    DriversIni::Reset();
    if (!savedDirectory_.empty() && chdir(savedDirectory_.c_str()) != 0) {
      // The directory the test started in is gone; stay where we are.
    }
    unsetenv("WINSIM_ROOT");
    std::error_code ec;
    fs::remove_all(folder_, ec);
    winsim::Machine::Reset();
  }

  std::string folder_;
  std::string savedDirectory_;
  // host_ must stay declared before script_, which is constructed with it; members are initialized
  // in the order of declaration.
  FakeScriptHost host_;
  UninstallScript script_{host_};
  TreeModel tree_{"Uninstall"};
};

TEST_F(DemoUninstallTreeTest, TheTreeListsTheSuiteWithItsDependenciesBusyPrinterAndScanner) {
  // The keys of the top section are read first, since PopulateTree builds the tree from them. In
  // the expected lines the busy printer is the one with state 4 and grey, and the arrow names the
  // component that depends on the fonts.
  script_.ReadSectionKeys("Uninstall");
  script_.PopulateTree(tree_, "");
  EXPECT_EQ(TreeLines(tree_), (Lines{
                                  "Printers Printers 1",
                                  "Printers.Printer0 Corvane LaserPro 5100 4 grey",
                                  "Printers.Printer1 Corvane LaserPro 5200 1",
                                  "Drivers Printer drivers 1",
                                  "Drivers.Driver0 Corvane ColorJet 300 PCL6 1",
                                  "Drivers.Driver1 Corvane LaserPro 5100 PS 1",
                                  "PrinterTools Printer tools 1",
                                  "PrinterTools.PrintManager Print manager 1",
                                  "PrinterTools.StatusMonitor Status monitor 1",
                                  "QuickPrint Quick print 1",
                                  "SuiteFonts Suite fonts 1 ->PrinterTools",
                                  "scanner Corvane ScanDesk 200 scanner 1",
                              }));

  // Choosing the fonts takes the tools that need them along; the busy printer stays out.
  tree_.CheckItem(tree_.FindItem("SuiteFonts", false), true, true, false);
  // Checking the parent reaches Printer1 but not the grey Printer0. The written script therefore
  // has 2 for the LaserPro 5200 and 0 for the busy 5100, and Drivers, which nobody checked, is 0
  // as well.
  tree_.CheckItem(tree_.FindItem("Printers", false), true, true, false);
  IniFile written(false);
  ScriptControl::WriteTree(written, tree_, TreeModel::kRoot, tree_.GetRootName(), {}, true);
  EXPECT_EQ(written.GetValue("Uninstall", "PrinterTools"), "2");
  EXPECT_EQ(written.GetValue("Printers", "Corvane LaserPro 5100"), "0");
  EXPECT_EQ(written.GetValue("Printers", "Corvane LaserPro 5200"), "2");
  EXPECT_EQ(written.GetValue("Uninstall", "Drivers"), "0");
}

}  // namespace

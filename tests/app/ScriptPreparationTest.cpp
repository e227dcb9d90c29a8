#include <set>
#include <string>
#include <vector>

#include "FakeScriptHost.h"
#include "LoggedMachineFixture.h"
#include "install/GUI/Uninstall/ScriptPreparation.h"
#include "common/SystemPath.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

namespace {

using namespace winsim::testing;
using Lines = std::vector<std::string>;

const char kConfig[] = "C:\\Suite\\Config";

// The catalogue knows one driver with an INF for the running Windows (XP), and one without.
const char kCatalogue[] =
    "[Manufacturer]\nM1=Corvane\n[Corvane]\nP0=Corvane Laser\nP1=Corvane Old\n"
    "[Corvane Laser]\nStreams=PCL6\nPCL6Name=Corvane Laser PCL6\nPCL6Inf.2K=laser.inf\n"
    "[Corvane Old]\nStreams=PCL6\nPCL6Name=Corvane Old PCL6\n";

class FakePrinters : public InstalledPrinters {
 public:
  std::vector<CStdString> GetDrivers() override { return drivers; }
  std::vector<Printer> GetPrinters() override { return printers; }
  bool IsQueueEmpty(const CStdString& printer) override { return busy.count(printer) == 0; }

  std::vector<CStdString> drivers;
  std::vector<Printer> printers;
  std::set<std::string> busy;
};

class ScriptPreparationTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    ProductIni::Reset();
    DriversIni::Reset();
    PathObject config;
    config.SetDirectory(kConfig);
    ProductIni::SetConfigDirectory(config);
    machine_.WriteFile(std::string(kConfig) + "\\product.ini", "[GENERAL]\nProductKey=P\n");
    machine_.WriteFile(std::string(kConfig) + "\\Drivers.ini", kCatalogue);
    ASSERT_TRUE(ProductIni::Read(std::string(kConfig) + "\\product.ini"));
  }
  void TearDown() override {
    ProductIni::Reset();
    DriversIni::Reset();
    LoggedMachineFixture::TearDown();
  }

  void UseLog(const std::string& text) {
    machine_.WriteFile(UninstallLog::LogFilePath().GetFullPath(), text);
  }
  // Every section and key of the script as "[section] key=value", in order.
  Lines Prepare(InstalledPrinters* printers) {
    ScriptPreparation(script_, log_, printers).prepareUninstallScript();
    return Dump();
  }
  Lines Dump() const { return app_testing::IniLines(script_); }

  IniFile script_{false};
  UninstallLog log_{2};
};

TEST_F(ScriptPreparationTest, FirstLevelComponentsGoToUninstallAndChildrenToTheirPaths) {
  UseLog(
      "[Install]\nA,P=1\nUninstaller,P=1\nOther,R=1\nF,P=1\n"
      "[A,P]\nC,P=1\nB,P=1\nE,P=1\nX,R=1\n[B,P]\nD,P=1\n[Uninstaller,P]\nHelp,P=1\n");
  EXPECT_EQ(Prepare(nullptr), (Lines{"[Uninstall]", "A=2", "F=2", "[A]", "B=2", "C=2", "E=2",
                                     "[Uninstaller]", "Help=2", "[A.B]", "D=2"}));
  EXPECT_EQ(log_.getQualifier(), "P");
}

TEST_F(ScriptPreparationTest, AnEntryOfAnotherProductGetsNoUninstallKeyButItsChildren) {
  UseLog("[X,P]\nChild,P=1\n");
  log_.setQualifier("P");
  log_.Load(false, false);
  ScriptPreparation preparation(script_, log_, nullptr);
  preparation.writeLogComponentsToScript({"X,R"}, true);
  EXPECT_EQ(Dump(), (Lines{"[X]", "Child=2"}));
}

TEST_F(ScriptPreparationTest, ComponentsThatListEachOtherInACircleEnd) {
  UseLog("[Install]\nA,P=1\n[A,P]\nB,P=1\n[B,P]\nA,P=1\nC,P=1\n");
  EXPECT_EQ(Prepare(nullptr), (Lines{"[Uninstall]", "A=2", "[A]", "B=2", "[A.B]", "C=2"}));
  EXPECT_TRUE(
      Logged("ScriptPreparation::writeLogComponentsToScript: A is listed below itself "
             "in A.B, skipped"));
}

TEST_F(ScriptPreparationTest, SuitePrintersAndDriversWithTheirQueues) {
  UseLog("[DriverListNew_Special,P]\nListed Driver=1\nUnlisted Driver=0\n");
  FakePrinters printers;
  printers.drivers = {"Corvane Laser PCL6", "Listed Driver", "Foreign Driver", "Corvane Old PCL6",
                      "Unlisted Driver"};
  printers.printers = {{"Laser B", "Corvane Laser PCL6"},
                       {"laser a", "corvane laser pcl6"},
                       {"Foreign", "Foreign Driver"},
                       {"Old", "Corvane Old PCL6"}};
  printers.busy = {"Laser B"};
  EXPECT_EQ(Prepare(&printers), (Lines{"[Uninstall]", "Printers=2", "Drivers=2", "[Printers]",
                                       "laser a=2", "Laser B=3", "[Drivers]", "Listed Driver=2"}));
}

TEST_F(ScriptPreparationTest, ADriverNamedLikeABusyPrinterIsBusyToo) {
  UseLog("[DriverList_Special,P]\nShared Name=1\n");
  FakePrinters printers;
  printers.drivers = {"Shared Name"};
  printers.busy = {"Shared Name"};
  EXPECT_EQ(Prepare(&printers), (Lines{"[Uninstall]", "Drivers=2", "[Drivers]", "Shared Name=3"}));
}

TEST_F(ScriptPreparationTest, WithoutSuitePrintersOrDriversNothingIsListed) {
  FakePrinters printers;
  printers.drivers = {"Foreign Driver", "Corvane Old PCL6"};
  printers.printers = {{"Foreign", "Foreign Driver"}};
  EXPECT_EQ(Prepare(&printers), Lines{"[Uninstall]"});
}

TEST(ScriptPreparationSplit, TheFirstTwoPiecesOfACommaList) {
  struct Case {
    const char* text;
    const char* first;
    const char* second;
  };
  const Case cases[] = {{"A,B,C", "A", "B"}, {"A", "A", ""}, {"", "", ""}};
  for (const Case& c : cases) {
    CStdString first = "stale";
    CStdString second = "stale";
    ScriptPreparation::splitAtComma(c.text, first, second);
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(second, c.second) << c.text;
  }
}

}  // namespace

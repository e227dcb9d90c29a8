/*
 * Checks how the table of components is built and rated. The map file names the components and
 * their CIF files, ComponentInfoMap makes the entries, and SetComponentInfos reads the CIF files
 * to decide what is available; ProductStatus then compares the computer with the requirements in
 * product.ini. ProductIni, NlsFile and the global uninstall log are shared by all tests, so the
 * fixture resets them before and after. Configuration files must be written before the step that
 * reads them, and constructing a map already reads install.map.
 */
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "common/NlsFile.h"
#include "common/VariableMap.h"
#include "datamodel/ComponentInfo.h"
#include "datamodel/DriversIni.h"
#include "datamodel/GlobalUninstallLog.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

namespace {

using namespace winsim::testing;

const char kConfig[] = "C:\\Suite\\Config";

class ComponentInfoTest : public LoggedMachineFixture {
 protected:
  // ResetAll comes first because it also sets the configuration directory that the later steps
  // rely on. The text for MSG_INVALID_OS is what the platform rows in MainSectionValues expect as
  // their message.
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    ResetAll();
    WriteConfig("NLS\\en.nls", "[Global]\nMSG_INVALID_OS=Not for this Windows\n");
    WriteConfig("product.ini", "[GENERAL]\nProductKey=SUITE\n");
    ProductIni::Read(std::string(kConfig) + "\\product.ini");
    ProductIni::InitializeLanguage("en", nullptr);
  }
  void TearDown() override {
    ResetAll();
    LoggedMachineFixture::TearDown();
  }

  // Clears the state that outlives a single test. The configuration directory is set after
  // ProductIni::Reset, and tests that reset ProductIni themselves set it again as well.
  static void ResetAll() {
    ProductIni::Reset();
    NlsFile::Reset();
    GlobalUninstallLog().Clear();
    PathObject config;
    config.SetDirectory(kConfig);
    ProductIni::SetConfigDirectory(config);
  }

  void WriteConfig(const std::string& name, const std::string& text) {
    machine_.WriteFile(std::string(kConfig) + "\\" + name, text);
  }

  // A map of one component "X" whose description file holds the main-section lines.
  const ComponentInfo& FillOne(ComponentInfoMap& map, const std::string& mainLines,
                               const std::string& moreSections = "") {
    WriteConfig("install.map", "[Components]\nX=x.cif\n");
    WriteConfig("x.cif", "[X]\n" + mainLines + "\n" + moreSections);
    // The caller constructed the map before install.map was written here, so whatever the
    // constructor found is thrown away and the file is read again.
    map.clear();
    map.CreatingMap();
    map.SetComponentInfos();
    // The reference points into the map, so the caller has to keep the map alive while using it.
    return *map.find("X");
  }
};

// A dotted name makes an entry for its parent too: "A.B" gives A, without a CIF file, and B, which
// is found by its last part but keeps the full name "A.B".
TEST_F(ComponentInfoTest, EntriesComeFromTheDottedNamesOfTheMap) {
  WriteConfig("install.map", "[Components]\nA.B=b.cif\nC=c.cif\nD=\n");
  WriteConfig("b.cif", "[B]\nVersion=1\n");
  WriteConfig("c.cif", "[C]\nVersion=1\n");
  ComponentInfoMap map;
  ASSERT_NE(map.find("A"), nullptr);
  EXPECT_EQ(map.find("A")->getName(), "A");
  EXPECT_EQ(map.find("A")->getCifFile(), "");
  std::vector<CStdString> children;
  map.find("A")->getSubComponents(children);
  EXPECT_EQ(children, std::vector<CStdString>{"B"});
  EXPECT_EQ(map.find("B")->getName(), "A.B");
  EXPECT_EQ(map.find("B")->getCifFile(), "b.cif");
  EXPECT_EQ(map.find("C")->getCifFile(), "c.cif");
  EXPECT_EQ(map.find("D"), nullptr);  // an empty value adds nothing

  // Until this call the entries hold just what the map file says. A has no CIF file and therefore
  // no main section, which makes it unavailable, and B with it although b.cif is in order; C has
  // no parent and stays available.
  map.SetComponentInfos();
  EXPECT_TRUE(
      Logged("ComponentInfo::readCompStatus: Could not find main section for component A, "
             "CIF="));
  EXPECT_FALSE(map.find("A")->isAvailable());
  EXPECT_FALSE(map.find("B")->isAvailable());
  EXPECT_TRUE(map.find("C")->isAvailable());
  // PRODUCT and DRIVERS are in the table without being named in the map file. The cast succeeds
  // only if the entry really is a ProductStatus.
  EXPECT_NE(dynamic_cast<ProductStatus*>(map.find("PRODUCT")), nullptr);
  EXPECT_NE(map.find("DRIVERS"), nullptr);
}

// Availability must pass down from parent to child whatever the order of names. A single walk by
// name would meet A before Z and judge it too early, and in the first row the result has to travel
// from Z over M to A.
TEST_F(ComponentInfoTest, ComponentsBelowAnUnavailableOneStayUnavailableAtAnyDepthAndNameOrder) {
  const struct {
    const char* map;  // the unavailable top component is Z
    const char* leaf;
  } cases[] = {
      {"Z=z.cif\nZ.M=m.cif\nZ.M.A=a.cif\n", "A"},  // two levels down
      {"Z=z.cif\nZ.A=a.cif\n", "A"},               // the child's name sorts first
      {"Z=z.cif\nZ.Y=m.cif\nZ.Y.Q=a.cif\n", "Q"},  // both below sort before Z
  };
  for (const auto& c : cases) {
    WriteConfig("install.map", std::string("[Components]\n") + c.map);
    // No Windows matches this platform, so Z is unavailable by its own file, while the files below
    // it give no reason of their own.
    WriteConfig("z.cif", "[Z]\nPlatform=NOSUCH\n");
    // Holds two main sections because the file serves as M in the first row and as Y in the third.
    WriteConfig("m.cif", "[M]\n[Y]\n");
    WriteConfig("a.cif", std::string("[") + c.leaf + "]\nVersion=1\n");
    ComponentInfoMap map;
    map.SetComponentInfos();
    EXPECT_FALSE(map.find("Z")->isAvailable()) << c.map;
    EXPECT_FALSE(map.find(c.leaf)->isAvailable()) << c.map;
  }
  // The same leaf under an available parent is offered.
  WriteConfig("install.map", "[Components]\nZ=z.cif\nZ.A=a.cif\n");
  // Without the Platform line Z is available, and so is A: this shows that the false results above
  // came from the parent.
  WriteConfig("z.cif", "[Z]\n");
  WriteConfig("a.cif", "[A]\n");
  ComponentInfoMap map;
  map.SetComponentInfos();
  EXPECT_TRUE(map.find("A")->isAvailable());
}

TEST_F(ComponentInfoTest, MainSectionValues) {
  // Writing a file creates its directory, which the row with SourceLocation=C:\Source needs in
  // order to be available.
  machine_.WriteFile("C:\\Source\\readme.txt", "x");
  const struct {
    const char* lines;
    bool available;
    // Whether the component needs an administrator. The value in the file works the other way
    // round: "true", without regard to case, lifts the need, and another text such as "yes" leaves
    // it in place.
    bool adminRights;
    // The two numbers of DiskSpace, read as decimals here, unlike the hexadecimal requirements in
    // product.ini. A missing number counts as 0.
    unsigned disk1, disk2;
    // Set for a platform that does not fit; a missing source directory makes the component
    // unavailable too, but is told in the log alone.
    const char* message;
  } cases[] = {
      {"", true, true, 0, 0, ""},
      {"AdminRights=true", true, false, 0, 0, ""},
      {"AdminRights=TRUE", true, false, 0, 0, ""},
      {"AdminRights=yes", true, true, 0, 0, ""},
      {"DiskSpace=120,300", true, true, 120, 300, ""},
      {"DiskSpace=50", true, true, 50, 0, ""},
      {"Platform=VISTA", false, true, 0, 0, "Not for this Windows"},
      {"Platform=XP, VISTA", true, true, 0, 0, ""},
      {"Platform=xp", false, true, 0, 0, "Not for this Windows"},  // compared exactly
      {"SourceLocation=C:\\Source", true, true, 0, 0, ""},
      {"SourceLocation=C:\\Missing", false, true, 0, 0, ""},
  };
  for (const auto& c : cases) {
    ComponentInfoMap map;
    const ComponentInfo& info = FillOne(map, c.lines);
    EXPECT_EQ(info.isAvailable(), c.available) << c.lines;
    EXPECT_EQ(info.getAdminRights(), c.adminRights) << c.lines;
    EXPECT_EQ(info.getDiskSpace(), c.disk1) << c.lines;
    EXPECT_EQ(info.getDiskSpace2(), c.disk2) << c.lines;
    EXPECT_EQ(info.getMessage(), c.message) << c.lines;
  }
  EXPECT_TRUE(
      Logged("ComponentInfo::readCompStatus: Could not find SOURCE_LOCATION = C:\\Missing "
             "for component X, CIF=x.cif"));
}

// Both rows fail, since 1 is not greater than 2, and both make the component unavailable. The
// ending ":true" turns the result from -1 into -2, and the message is passed on for that one.
TEST_F(ComponentInfoTest, FailedConditionsGiveTheirMessageOnlyForErrorTypeTrue) {
  const struct {
    const char* condition;
    const char* message;
  } cases[] = {
      {"1,GT:NUM,2,Needs more:true", "Needs more"},
      {"1,GT:NUM,2,Needs more", ""},
  };
  for (const auto& c : cases) {
    ComponentInfoMap map;
    const ComponentInfo& info = FillOne(map, "", std::string("[X_ExtReq]\n") + c.condition + "\n");
    EXPECT_FALSE(info.isAvailable());
    EXPECT_EQ(info.getMessage(), c.message);
  }
  EXPECT_TRUE(
      Logged("ComponentInfo::readCompStatus: External requirements not satisfied for component X"));
}

TEST_F(ComponentInfoTest, MissingFilesAreLoggedAndLanguagesComeFromTheLanguageList) {
  WriteConfig("install.map", "[Components]\nX=x.cif\nY=gone.cif\n");
  WriteConfig("x.cif", "[X]\n");
  ComponentInfoMap map;
  map.SetComponentInfos();
  EXPECT_FALSE(map.find("Y")->isAvailable());
  EXPECT_TRUE(
      Logged("ComponentInfo::SetComponentInfo: CIF file < C:\\Suite\\Config\\gone.cif > "
             "does not exist for <Y> component."));
  EXPECT_TRUE(
      Logged("ComponentInfo::readLangSupported: CLM file does not exist: File = "
             "C:\\Suite\\Config\\install.clm"));

  WriteConfig("install.clm", "[Components]\nX=en,de,fr\n");
  // A new map, so that the language list is read afresh now that install.clm exists.
  ComponentInfoMap withLanguages;
  withLanguages.SetComponentInfos();
  EXPECT_EQ(withLanguages.find("X")->getLanguages(), (std::vector<CStdString>{"en", "de", "fr"}));
}

// A missing map file leaves an empty table and a log line; a file without the Components section
// makes CreatingMap return false.
TEST_F(ComponentInfoTest, MissingMapOrSectionIsLogged) {
  ComponentInfoMap none;
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(
      Logged("ComponentInfoMap::CreatingMap: Map file does not exist: File = "
             "C:\\Suite\\Config\\install.map"));
  WriteConfig("install.map", "[Other]\nX=x.cif\n");
  ComponentInfoMap empty;
  EXPECT_FALSE(empty.CreatingMap());
  EXPECT_TRUE(
      Logged("ComponentInfoMap::CreatingMap: Missing 'Components' section in map file : "
             "File = C:\\Suite\\Config\\install.map"));
}

TEST_F(ComponentInfoTest, AnInstalledComponentKnowsItsBaseDirectory) {
  UninstallLog& log = GlobalUninstallLog();
  // The same text as the ProductKey that SetUp writes to product.ini. The component has to be
  // recorded before FillOne, because the base directory is taken over while the entries are
  // filled.
  log.setQualifier("SUITE");
  log.Load(false, false);
  log.AddComponent("X", "Install", false);
  log.setSpecialValue("X", "BaseDir", "C:\\Program Files\\Suite");
  ComponentInfoMap map;
  EXPECT_EQ(FillOne(map, "").getBaseDir(), "C:\\Program Files\\Suite");
}

// Requirements are hexadecimal: 100, 180 and 200 stand for 256, 384 and 512. Two values are
// minimum and recommendation, a third in the middle is the accept level. With all three, 100 MB
// fails, 300 MB is accepted, 450 MB gives a warning and 600 MB would reach the recommendation.
TEST_F(ComponentInfoTest, RequirementsAgainstTheComputer) {
  const struct {
    const char* requirement;
    int memory;
    const char* list;  // failed, accepted, warned or passed
    // Not ordered by severity: -1 failed, 0 passed, 1 warned, 2 accepted.
    int status;
  } cases[] = {
      {"Memory=100,200", 300, "warned", 1},  // 256 and 512 MB
      {"Memory=100,200", 200, "failed", -1},
      {"Memory=100,200", 600, "passed", 0},
      {"Memory=100,180,200", 300, "accepted", 2},  // accept from 384 MB
      {"Memory=100,180,200", 450, "warned", 1},
      {"memory=100,180,200", 100, "failed", -1},  // names without regard to case
      {"Memory=200", 10, "passed", 0},            // without "," nothing is required
      {"Colours=100,200", 10, "passed", 0},       // not checked
  };
  for (const auto& c : cases) {
    WriteConfig("product.ini", std::string("[SYSTEM_REQUIREMENT]\n") + c.requirement + "\n");
    // SetUp has already read another product.ini, so its values are dropped before the row's own
    // file is read.
    ProductIni::Reset();
    ProductIni::SetConfigDirectory(PathObject(CStdString(kConfig) + "\\"));
    ProductIni::Read(std::string(kConfig) + "\\product.ini");
    ProductStatus status("PRODUCT");
    // Keeps the check for administrator rights out of the result, which is to depend on the row's
    // requirement.
    status.setAdminRights(false);
    status.checkRequirements({c.memory, 3000, 90000});
    // Asks for the worst list first, so a requirement that failed is reported as such even if
    // another list is filled too.
    const std::string list = !status.getFailed().empty()     ? "failed"
                             : !status.getAccepted().empty() ? "accepted"
                             : !status.getWarnings().empty() ? "warned"
                                                             : "passed";
    EXPECT_EQ(list, c.list) << c.requirement << " " << c.memory;
    EXPECT_EQ(status.getStatus(), c.status) << c.requirement << " " << c.memory;
  }
}

// The hexadecimal values come back as decimal texts: 1F4 is 500 and 3E8 is 1000. With two values
// the accept level is empty, and a single value without a comma, as for DiskSpace, gives no level
// at all.
TEST_F(ComponentInfoTest, RequirementValuesAsDecimalTexts) {
  WriteConfig("product.ini",
              "[SYSTEM_REQUIREMENT]\nMemory=100,180,200\nProcessorSpeed=1F4,3E8\nDiskSpace=40\n");
  ProductIni::Read(std::string(kConfig) + "\\product.ini");
  ProductStatus status("PRODUCT");
  const struct {
    const char* name;
    const char* minimum;
    const char* accept;
    const char* recommended;
  } cases[] = {
      {"Memory", "256", "384", "512"},
      {"ProcessorSpeed", "500", "", "1000"},
      {"DiskSpace", "", "", ""},
      {"Missing", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status.getMinimumValue(c.name), c.minimum) << c.name;
    EXPECT_EQ(status.getAcceptValue(c.name), c.accept) << c.name;
    EXPECT_EQ(status.getRecommendedValue(c.name), c.recommended) << c.name;
  }
}

// Runs the whole way from the machine's facts to the product status. DiskSpace=C8,3E8 means at
// least 200 and better 1000, so 100 MB free fails; a speed of 400 lies below 1F4, which is 500;
// 300 MB of memory lies between 256 and 512 and gives status 1.
TEST_F(ComponentInfoTest, ProductStatusFromTheMachinesFacts) {
  const struct {
    bool isAdmin;
    // Empty means that X needs an administrator, which fails for a user who is none; "true" lifts
    // the need, so the same user passes.
    const char* adminRightsValue;  // of the one component
    int memoryMB, cpuMHz, diskFreeMB;
    const char* failed;
    const char* variableStatus;
  } cases[] = {
      {true, "", 1024, 3000, 9000, "", "0"},
      {true, "", 300, 3000, 9000, "", "1"},                 // memory below the recommendation
      {true, "", 1024, 400, 9000, "ProcessorSpeed", "-1"},  // below the minimum speed
      {true, "", 1024, 3000, 100, "DiskSpace", "-1"},       // too little room
      {false, "", 1024, 3000, 9000, "AdminRights", "-1"},   // the component needs an admin
      {false, "true", 1024, 3000, 9000, "", "0"},           // ... it says it does not
  };
  for (const auto& c : cases) {
    // The processor speed is set under both names, so the two sources cannot disagree.
    machine_.SetFacts({{"isAdmin", c.isAdmin},
                       {"memoryMB", c.memoryMB},
                       {"cpuMHz", c.cpuMHz},
                       {"wmiCpuMHz", c.cpuMHz},
                       {"diskFreeMB", c.diskFreeMB}});
    WriteConfig("product.ini",
                "[GENERAL]\nProductKey=SUITE\n[SYSTEM_REQUIREMENT]\nMemory=100,200\n"
                "ProcessorSpeed=1F4,3E8\nDiskSpace=C8,3E8\n");
    WriteConfig("install.map", "[Components]\nX=x.cif\n");
    WriteConfig("x.cif", std::string("[X]\nAdminRights=") + c.adminRightsValue + "\n");
    ProductIni::Reset();
    ProductIni::SetConfigDirectory(PathObject(CStdString(kConfig) + "\\"));
    ProductIni::Read(std::string(kConfig) + "\\product.ini");
    ComponentInfoMap map;
    VariableMap variables;
    // Fills the variables and also rates the product: the map gets no SetComponentInfos call here,
    // yet its PRODUCT entry holds the result afterwards.
    ProductIni::SetSystemRequirementVariables(&map, &variables);
    const auto* product = dynamic_cast<const ProductStatus*>(map.find("PRODUCT"));
    ASSERT_NE(product, nullptr);
    std::string failed;
    // Names are joined without a separator, which is enough because a row expects one failure at
    // most.
    for (const CStdString& name : product->getFailed()) failed += name;
    EXPECT_EQ(failed, c.failed) << c.memoryMB << " " << c.cpuMHz << " " << c.diskFreeMB;
    EXPECT_EQ(std::to_string(product->getLastStatus()), c.variableStatus);
    // The plain name holds the recommendation, the ending MIN the minimum and ACCEPT the accept
    // level, which is empty because ProcessorSpeed has two values.
    EXPECT_EQ(variables["SYSREQ_MEMORY"], "512");
    EXPECT_EQ(variables["SYSREQ_MEMORYMIN"], "256");
    EXPECT_EQ(variables["SYSREQ_CPU"], "1000");
    EXPECT_EQ(variables["SYSREQ_SPACEMIN"], "200");
    EXPECT_EQ(variables["SYSREQ_CPUACCEPT"], "");
  }
}

}  // namespace

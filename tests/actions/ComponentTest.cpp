#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winsim/Failures.h>
#include <winsim/Files.h>
#include <winsim/Journal.h>

#include "LoggedMachineFixture.h"
#include "TestActions.h"
#include "WindowsSetup.h"
#include "actions/CustomFactory.h"
#include "actions/InstallComponent.h"
#include "actions/Killer.h"
#include "actions/UninstallerComponent.h"
#include "common/FileOp.h"
#include "removal/FileRemoval.h"
#include "common/Reboot.h"
#include "common/system/Registry.h"
#include "datamodel/CifFile.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

namespace {

using namespace winsim::testing;
using actions_test::PerformLog;
using actions_test::RecordingTransfer;
using actions_test::ScriptedAction;

const char kCif[] = "C:\\Suite\\Config\\comp.cif";
const char kConfig[] = "C:\\Suite\\Config";

class ComponentTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    Reset();
    PathObject config;
    config.SetDirectory(kConfig);
    ProductIni::SetConfigDirectory(config);
    machine_.WriteFile(std::string(kConfig) + "\\product.ini",
                       "[GENERAL]\nProductKey=SUITE\n[ARP_INFORMATION]\nDisplayName=Printer "
                       "Suite\nPublisher=Corvane\nHelpLink=\n");
    ProductIni::Read(std::string(kConfig) + "\\product.ini");
    Log().setQualifier("SUITE");
  }
  void TearDown() override {
    Reset();
    LoggedMachineFixture::TearDown();
  }
  static void Reset() {
    ProductIni::Reset();
    DriversIni::Reset();
    GlobalUninstallLog().Clear();
    GlobalUninstallLog().setQualifier("");
    GlobalUninstallLog().setLogIsEmpty(false);
    ZombieList.clear();
    RebootRequired = false;
    SharedFileTable().clear();
    KeepUninstallerTable().clear();
  }
  static UninstallLog& Log() { return GlobalUninstallLog(); }

  // The component of the name, built from the description file's text.
  std::unique_ptr<InstallComponent> Make(const std::string& name, const std::string& cifText) {
    machine_.WriteFile(kCif, cifText);
    CifFile cif(true);
    cif.SetFileName(kCif);
    return CustomFactory().doMake(name, cif);
  }

  static std::unique_ptr<GenericComponent> Plain(const std::string& name) {
    return std::make_unique<GenericComponent>(name, "", "", "", false, std::vector<CStdString>{},
                                              std::vector<CStdString>{}, std::vector<CStdString>{},
                                              std::vector<CStdString>{}, std::vector<CStdString>{});
  }

  static void AddScripted(ActionSet& set, const std::string& name, PerformLog* performed,
                          ScriptedAction::Script script = {}) {
    set.add(std::make_unique<ScriptedAction>(name, performed, script));
  }
};

TEST_F(ComponentTest, TheFactorySplitsTheComponentNameAndFillsTheSets) {
  const char cif[] =
      "[Printer]\nVersion=2.1\nRequires=Base, Fonts\nSubComponents=A,B\n"
      "[Printer_Actions]\nMutex,Create,M1\nMutex,Create,M2\n"
      "[Printer_Uninstall]\nMutex,Create,M3\n";
  const struct {
    const char* name;
    const char* instance;
    const char* fullName;
  } cases[] = {
      {"Drivers.Printer#Second", "Second", "Drivers.Printer#Second"},
      {"Printer", "Printer", ""},
      {"Printer#printer", "printer", ""},  // the instance is the section without regard to case
  };
  for (const auto& c : cases) {
    std::unique_ptr<InstallComponent> made = Make(c.name, cif);
    auto* component = dynamic_cast<GenericComponent*>(made.get());
    ASSERT_NE(component, nullptr) << c.name;
    EXPECT_EQ(component->getName(), c.instance);
    EXPECT_EQ(component->getFullName(), c.fullName);
    EXPECT_EQ(component->getVersion(), "2.1");
    EXPECT_EQ(component->getRequires(), (std::vector<CStdString>{"Base", "Fonts"}));
    EXPECT_EQ(component->getSubComponentNames(), (std::vector<CStdString>{"A", "B"}));
    EXPECT_EQ(component->getActions().size(), 2u);
    EXPECT_EQ(component->getUninstallActions().size(), 1u);
    EXPECT_TRUE(component->getLog());
    EXPECT_FALSE(component->getPlaceHolder());
  }
  EXPECT_NE(dynamic_cast<UninstallerComponent*>(Make("uninstaller", "[Uninstaller]\n").get()),
            nullptr);
  EXPECT_EQ(dynamic_cast<UninstallerComponent*>(Make("Printer", cif).get()), nullptr);
}

TEST_F(ComponentTest, TheFactoryRefusesWhatCannotBeMade) {
  const struct {
    const char* cif;
    const char* line;
  } cases[] = {
      {"[Other]\n",
       "CustomFactory::createObject: Could not find main section for component "
       "Printer, CIF=C:\\Suite\\Config\\comp.cif"},
      {"[Printer]\nPlatform=xp\n",
       "CustomFactory::createObject: Component Printer cannot run on this platform."},
      {"[Printer]\nSourceLocation=C:\\Nowhere\n",
       "CustomFactory::createObject: Component Printer source location does not exist: "
       "C:\\Nowhere"},
      {"[Printer]\n[Printer_ExtReq]\n1,GT:NUM,2,No\n",
       "CustomFactory::createObject: External requirements not satisfied for component Printer"},
      {"[Printer]\n[Printer_Uninstall]\nNoSuchAction,1\n",
       "CustomFactory::doMake: Fatal error making action lists for component Printer"},
  };
  for (const auto& c : cases) {
    ClearLog();
    EXPECT_EQ(Make("Printer", c.cif), nullptr) << c.cif;
    EXPECT_TRUE(Logged(c.line)) << c.cif;
  }
  EXPECT_NE(Make("Printer", "[Printer]\nPlatform=XP, X64\n"), nullptr);
}

TEST_F(ComponentTest, TheInstalledVersionDecidesWhetherTheComponentInstalls) {
  const struct {
    const char* version;
    const char* installed;
    bool allowed;
  } cases[] = {
      {"2.99", "3.0", false}, {"", "3.0", true},       {"3.0", "", true},     {"2.1", "2.1", true},
      {"2.1.1", "2.1", true}, {"2.1", "2.1.1", false}, {"2.10", "2.9", true},
  };
  for (const auto& c : cases) {
    machine_.WriteFile("C:\\WINDOWS\\system32\\CvnFiles.ulf",
                       std::string("[Printer_Special,SUITE]\nVersion=") + c.installed + "\n");
    auto made = Make("Printer", std::string("[Printer]\nVersion=") + c.version + "\n");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<GenericComponent&>(*made).getInstallAllowed(), c.allowed)
        << c.version << " over " << c.installed;
  }
}

TEST_F(ComponentTest, InstallRunsTheSetUnlessANewerVersionIsThereAndDropsUnloggedComponents) {
  PerformLog performed;
  auto parent = Plain("Parent");
  AddScripted(parent->getActions(), "parent", &performed);
  auto child = Plain("Child");
  AddScripted(child->getActions(), "child", &performed);
  parent->addSubComponent(std::move(child));
  parent->setInstallAllowed(false);
  parent->setLog(false);
  Log().AddComponent("Parent", "Install", false);

  EXPECT_TRUE(parent->Install());
  EXPECT_EQ(performed, PerformLog{"child"});
  EXPECT_TRUE(
      Logged("ParentInstall: An newer version of the component already exists on the "
             "disk."));
  EXPECT_TRUE(Logged("GenericComponent::Install: not logging component Parent"));
  EXPECT_FALSE(Log().isInstalled("Parent", true));
}

TEST_F(ComponentTest, AFrozenInstallIsResumedByTheNextInstall) {
  PerformLog performed;
  auto component = Plain("Comp");
  AddScripted(component->getActions(), "first", &performed);
  AddScripted(component->getActions(), "waits", &performed, {true, false, true, 0});
  AddScripted(component->getActions(), "last", &performed);
  component->Install();
  EXPECT_EQ(performed, (PerformLog{"first", "waits"}));
  component->Install();
  EXPECT_EQ(performed, (PerformLog{"first", "waits", "waits", "last"}));
  const std::vector<std::string> lines = LogLines();
  bool unfreezing = false;
  for (const std::string& line : lines)
    unfreezing = unfreezing || line.rfind("[--Un-freezing Comp : ", 0) == 0;
  EXPECT_TRUE(unfreezing);
}

TEST_F(ComponentTest, UninstallRemovesTheLoggedItemsUnlessTheSetFails) {
  machine_.WriteFile("C:\\Suite\\a.dll", "a");
  Log().AddComponent("Comp", "Install", false);
  Log().addItem(UninstallLog::kFile, "Comp", "C:\\Suite\\a.dll");

  PerformLog performed;
  auto failing = Plain("Comp");
  AddScripted(failing->getUninstallActions(), "fails", &performed, {false, true, false, 0});
  EXPECT_FALSE(failing->Uninstall());
  EXPECT_TRUE(Logged("Comp: Failed to uninstall component!"));
  EXPECT_TRUE(machine_.FileExists("C:\\Suite\\a.dll"));
  EXPECT_TRUE(Log().isInstalled("Comp", true));

  auto working = Plain("Comp");
  RecordingTransfer transfer;
  working->setProgress(&transfer);
  AddScripted(working->getUninstallActions(), "works", &performed);
  EXPECT_TRUE(working->Uninstall());
  EXPECT_EQ(performed, (PerformLog{"fails", "works"}));
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\a.dll"));
  EXPECT_FALSE(Log().isInstalled("Comp", true));
  EXPECT_EQ(transfer.advanced, std::vector<int>{1});  // the one removed file
}

// The monitor's uninstall set deletes its service and then the Run value by which the next run
// finds it installed: a service that cannot be deleted keeps that value and the component's
// log, and the next uninstall finishes the removal.
TEST_F(ComponentTest, AServiceThatCannotBeDeletedKeepsTheComponentForTheNextRun) {
  const char kRun[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  AddServices(machine_, {{{"name", "Mon"}, {"state", "running"}}});
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRun, "Monitor", "mon.exe");
  machine_.WriteFile("C:\\Suite\\mon.dll", "m");
  Log().AddComponent("Monitor", "Install", false);
  Log().addItem(UninstallLog::kFile, "Monitor", "C:\\Suite\\mon.dll");
  const std::string cif =
      "[Monitor]\nVersion=1.0\n[Monitor_Uninstall]\nService,Stop,Mon\nService,Delete,Mon\n"
      "RegistryEntry,DELETE,HKLM," +
      std::string(kRun) + ",Monitor\n";

  winsim::FailNextCall("DeleteService", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Make("Monitor", cif)->Uninstall());
  EXPECT_TRUE(Logged("ServiceAction::deleteService: Could not delete service Mon."));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kRun, "Monitor"), RegistryText("mon.exe"));
  EXPECT_TRUE(machine_.FileExists("C:\\Suite\\mon.dll"));
  EXPECT_TRUE(Log().isInstalled("Monitor", true));

  EXPECT_TRUE(Make("Monitor", cif)->Uninstall());
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kRun, "Monitor"), "");
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\mon.dll"));
  EXPECT_FALSE(Log().isInstalled("Monitor", true));
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
  EXPECT_EQ(OpenServiceA(manager, "Mon", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  CloseServiceHandle(manager);
}

TEST_F(ComponentTest, ASharedComponentOfAnotherProductOnlyLosesThisProductsRegistration) {
  Log().AddComponent("Fonts", "Install", true);
  Log().setSpecialValue("Fonts", "InstalledBy", "OTHER");
  PerformLog performed;
  auto fonts = Plain("Fonts");
  AddScripted(fonts->getUninstallActions(), "runs", &performed);
  EXPECT_TRUE(fonts->Uninstall());
  EXPECT_TRUE(performed.empty());
  EXPECT_TRUE(Logged("GenericComponent::Uninstall: Not removing shared component Fonts"));
}

TEST_F(ComponentTest, FindComponentSearchesEachSubtreeBeforeTheNextSibling) {
  auto root = Plain("Root");
  auto first = Plain("First");
  auto inner = Plain("Target");
  inner->setFullName("inner");
  first->addSubComponent(std::move(inner));
  root->addSubComponent(std::move(first));
  root->addSubComponent(Plain("TARGET"));
  EXPECT_EQ(static_cast<GenericComponent*>(root->findComponent("target", true))->getFullName(),
            "inner");
  EXPECT_EQ(root->findComponent("target", false)->getName(), "TARGET");
  EXPECT_EQ(root->findComponent("none", true), nullptr);
}

class KillerTest : public ComponentTest {};

TEST_F(KillerTest, FilesOthersStillUseStayAndLeaveOnlyThisComponentsLog) {
  for (const char* file : {"C:\\Suite\\own.dll", "C:\\Suite\\both.dll", "C:\\Suite\\declared.dll"})
    machine_.WriteFile(file, "x");
  Log().AddComponent("Comp", "Install", false);
  for (const char* file : {"C:\\Suite\\own.dll", "C:\\Suite\\both.dll", "C:\\Suite\\declared.dll"})
    Log().addItem(UninstallLog::kFile, "Comp", file);
  Log().setQualifier("OTHER");
  Log().AddComponent("Theirs", "Install", false);
  Log().addItem(UninstallLog::kFile, "Theirs", "C:\\Suite\\both.dll");
  Log().setQualifier("SUITE");
  SharedFileTable()["c:\\suite\\declared.dll"] = {"Comp", "Theirs"};

  Killer(Log(), "Comp", nullptr).removeLoggedFiles();
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\own.dll"));
  EXPECT_TRUE(machine_.FileExists("C:\\Suite\\both.dll"));
  EXPECT_TRUE(machine_.FileExists("C:\\Suite\\declared.dll"));
  EXPECT_TRUE(
      Logged("Killer::removeLoggedFiles: not yet removing shared file C:\\Suite\\both.dll"));
  EXPECT_FALSE(Log().hasItem(UninstallLog::kFile, "Comp", "C:\\Suite\\both.dll"));
  Log().setQualifier("OTHER");
  EXPECT_TRUE(Log().hasItem(UninstallLog::kFile, "Theirs", "C:\\Suite\\both.dll"));
}

// Product OTHER's only entry in [Install] is the shared component it installed with SUITE; its
// own component below that still uses the file.
TEST_F(KillerTest, AFileOfAProductReachedOnlyThroughASharedComponentStays) {
  machine_.WriteFile("C:\\Suite\\both.dll", "x");
  Log().AddComponent("Comp", "Install", false);
  Log().addItem(UninstallLog::kFile, "Comp", "C:\\Suite\\both.dll");
  Log().AddComponent("Fonts", "Install", true);
  Log().setQualifier("OTHER");
  Log().AddComponent("Fonts", "Install", true);
  Log().AddComponent("Theirs", "Fonts", false);
  Log().addItem(UninstallLog::kFile, "Theirs", "C:\\Suite\\both.dll");
  Log().setQualifier("SUITE");

  Killer(Log(), "Comp", nullptr).removeLoggedFiles();
  EXPECT_TRUE(machine_.FileExists("C:\\Suite\\both.dll"));
  EXPECT_TRUE(
      Logged("Killer::removeLoggedFiles: not yet removing shared file C:\\Suite\\both.dll"));
}

TEST_F(KillerTest, SharedFileTableDecision) {
  SharedFileTable()["c:\\a.dll"] = {};
  SharedFileTable()["c:\\b.dll"] = {"Comp"};
  SharedFileTable()["c:\\c.dll"] = {"Comp", "Other"};
  const struct {
    const char* path;
    const char* component;
    bool removable;
  } cases[] = {
      {"C:\\none.dll", "", true}, {"C:\\A.dll", "", true},      {"C:\\b.dll", "comp", true},
      {"C:\\b.dll", "", false},   {"C:\\c.dll", "Comp", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(canRemoveSharedFile(c.path, c.component), c.removable) << c.path << c.component;
}

// However a log spells it, a root or a folder Windows keeps is refused by the removal guard
// with one line, and the next item still goes.
TEST_F(KillerTest, LoggedDirectoriesAreWipedOutButNeverRootsOrWindowsFolders) {
  const struct {
    const char* directory;
    const char* refusal;  // the guard's line; empty when the directory goes
  } cases[] = {
      {"C:\\Suite\\Data", ""},
      {"C:\\Suite\\Data\\", ""},
      {"C:\\Suite\\Other\\..\\Data.", ""},
      {"C:\\", "C: (c:\\) : a drive or share root"},
      {"C:", "C: (c:\\) : a drive or share root"},
      {"C:\\Suite\\..", "C:\\Suite\\.. (c:\\) : a drive or share root"},
      {"C:\\Suite\\..\\", "C:\\Suite\\.. (c:\\) : a drive or share root"},
      {"Suite\\Data", "Suite\\Data (suite\\data) : a relative path"},
      {"\\\\SERVER\\share", "\\\\SERVER\\share (\\\\server\\share) : a drive or share root"},
      {"C:\\WINDOWS", "C:\\WINDOWS (c:\\windows) : a folder Windows keeps"},
      {"C:\\windows\\System32\\",
       "C:\\windows\\System32 (c:\\windows\\system32) : a folder Windows keeps"},
      {"C:\\Program Files", "C:\\Program Files (c:\\program files) : a folder Windows keeps"},
      {"C:\\Program Files\\Corvane\\..",
       "C:\\Program Files\\Corvane\\.. (c:\\program files) : a folder Windows keeps"},
      {"C:\\Program Files\\Common Files",
       "C:\\Program Files\\Common Files (c:\\program files\\common files) : a folder Windows "
       "keeps"},
      {"C:\\Documents and Settings\\Anna",
       "C:\\Documents and Settings\\Anna (c:\\documents and settings\\anna) : a folder Windows "
       "keeps"},
      {"C:\\Documents and Settings",
       "C:\\Documents and Settings (c:\\documents and settings) : a folder Windows keeps"},
      {"C:\\Documents and Settings\\All Users\\Desktop",
       "C:\\Documents and Settings\\All Users\\Desktop (c:\\documents and settings\\all "
       "users\\desktop) : a folder Windows keeps"},
  };
  for (const auto& c : cases) {
    machine_.WriteFile("C:\\Suite\\Data\\file.txt", "x");
    machine_.WriteFile("C:\\Next\\file.txt", "x");
    Log().AddComponent("Comp", "Install", false);
    Log().addItem(UninstallLog::kDirectory, "Comp", c.directory);
    Log().addItem(UninstallLog::kDirectory, "Comp", "C:\\Next");
    ClearLog();
    Killer(Log(), "Comp", nullptr).removeLoggedFiles();
    const bool wiped = *c.refusal == 0;
    EXPECT_EQ(!machine_.FileExists("C:\\Suite\\Data\\file.txt"), wiped) << c.directory;
    EXPECT_FALSE(machine_.FileExists("C:\\Next\\file.txt")) << c.directory;
    if (!wiped) {
      EXPECT_TRUE(Logged(std::string("RemovalGuard::mayRemove: refusing to remove ") + c.refusal))
          << c.directory;
    }
  }
}

// A file item or a base directory that names a root or a folder Windows keeps is refused by
// the guard; the other items still go. Two spellings of one path are one item: the first leaves
// the log as still used, the last is judged.
TEST_F(KillerTest, LoggedFilesAndBaseDirectoriesNeverTakeAFolderWindowsKeeps) {
  machine_.WriteFile("C:\\WINDOWS\\win.ini", "x");
  machine_.WriteFile("C:\\Suite\\a.dll", "x");
  CreateDirectoryA("C:\\Program Files", nullptr);
  CreateDirectoryA("C:\\Program Files\\Corvane", nullptr);
  Log().AddComponent("Comp", "Install", false);
  for (const char* file :
       {"C:\\WINDOWS", "C:\\Suite\\..\\WINDOWS.", "C:\\Suite\\..", "C:\\Suite\\a.dll"})
    Log().addItem(UninstallLog::kFile, "Comp", file);
  Log().setSpecialValue("Comp", "BaseDir", "C:\\Program Files\\Corvane\\..");
  ClearLog();
  Killer(Log(), "Comp", nullptr).removeLoggedFiles();
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\win.ini"));
  EXPECT_FALSE(machine_.FileExists("C:\\Suite\\a.dll"));
  EXPECT_TRUE(machine_.FileExists("C:\\Program Files\\Corvane"));
  EXPECT_TRUE(
      Logged("Killer::removeLoggedFiles: not yet removing shared file C:\\Suite\\..\\WINDOWS."));
  EXPECT_TRUE(Logged(
      "RemovalGuard::mayRemove: refusing to remove C:\\WINDOWS (c:\\windows) : a folder Windows "
      "keeps"));
  EXPECT_TRUE(
      Logged("RemovalGuard::mayRemove: refusing to remove C:\\Program Files\\Corvane\\.. "
             "(c:\\program files) : a folder Windows keeps"));
}

// The climb stops at the first folder that holds something, and below the folders of Windows
// (on a computer where the suite was all there was, Program Files is empty by then).
TEST_F(KillerTest, TheBaseDirectoryAndItsEmptiedParentsGoUpToTheFirstThatHoldsSomething) {
  const struct {
    const char* file;
    const char* baseDir;
    const char* gone;
    const char* kept;
  } cases[] = {
      {"C:\\P\\Q\\R\\S\\gone.txt", "C:\\P\\Q\\R", "C:\\P\\Q", "C:\\P\\keep.txt"},
      {"C:\\Program Files\\Corvane\\Suite\\gone.txt", "C:\\Program Files\\Corvane\\Suite",
       "C:\\Program Files\\Corvane", "C:\\Program Files"},
  };
  machine_.WriteFile("C:\\P\\keep.txt", "x");
  for (const auto& c : cases) {
    machine_.WriteFile(c.file, "x");
    Log().AddComponent("Comp", "Install", false);
    Log().addItem(UninstallLog::kFile, "Comp", c.file);
    Log().setSpecialValue("Comp", "BaseDir", c.baseDir);
    Killer(Log(), "Comp", nullptr).removeLoggedFiles();
    EXPECT_FALSE(machine_.FileExists(c.gone)) << c.baseDir;
    EXPECT_TRUE(machine_.FileExists(c.kept)) << c.baseDir;
  }
}

TEST_F(KillerTest, RegistryItemsGoWithTheirEmptiedKeys) {
  Registry registry;
  ASSERT_TRUE(registry.CreateKey("HKLM", "SOFTWARE\\Corvane\\Suite\\Empty"));
  ASSERT_TRUE(registry.CreateKey("HKLM", "SOFTWARE\\Corvane\\Tree\\Deep"));
  RegistryValue text;
  text.type = RegistryValue::kText;
  text.text = "C:\\Suite";
  ASSERT_TRUE(registry.WriteValue("HKLM", "SOFTWARE\\Corvane\\Suite", "Path", text));
  ASSERT_TRUE(registry.WriteValue("HKLM", "SOFTWARE\\Corvane\\Tree\\Deep", "X", text));
  Log().AddComponent("Comp", "Install", false);
  Log().addItem(UninstallLog::kRegistryValue, "Comp", "HKLM,SOFTWARE\\Corvane\\Suite\\Empty,");
  Log().addItem(UninstallLog::kRegistryValue, "Comp", "HKLM,SOFTWARE\\Corvane\\Suite,Path");
  Log().addItem(UninstallLog::kRegistryKey, "Comp", "HKLM,SOFTWARE\\Corvane\\Tree");
  RecordingTransfer transfer;
  Killer(Log(), "Comp", &transfer).removeLoggedRegistry();
  EXPECT_FALSE(registry.KeyExists("HKLM", "SOFTWARE\\Corvane"));
  EXPECT_TRUE(registry.KeyExists("HKLM", "SOFTWARE\\Microsoft"));
  EXPECT_EQ(transfer.advanced, (std::vector<int>{1, 1, 1}));
}

// Logged keys that name a hive root or a key Windows and other programs share are refused with
// one line each and leave the log for good; every other program's value stays, while the suite's
// own keys and values go.
TEST_F(KillerTest, LoggedKeysNeverTakeWhatWindowsAndOtherProgramsShare) {
  const char kRun[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const char kUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  const char kShellFolders[] =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  const struct {
    HKEY root;
    std::string key, name, value;
  } others[] = {
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Other Vendor\\App", "Version", "2.0"},
      {HKEY_LOCAL_MACHINE, kRun, "OtherTray", "C:\\Other\\tray.exe"},
      {HKEY_LOCAL_MACHINE, std::string(kUninstall) + "\\Other App", "DisplayName", "Other App"},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.oth", "", "Other.Document"},
      {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\OtherSvc", "Start", "2"},
      {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Other Port",
       "Driver", "othmon.dll"},
      {HKEY_CURRENT_USER, kShellFolders, "Personal", "C:\\Documents and Settings\\Anna\\Documents"},
      {HKEY_CURRENT_USER, "Software\\Other Vendor", "Theme", "dark"},
      {HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper", "C:\\WINDOWS\\bliss.bmp"},
  };
  for (const auto& other : others)
    WriteRegistryText(other.root, other.key, other.name, other.value);
  const std::string suiteUninstall = std::string(kUninstall) + "\\Corvane Printer Suite";
  WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Printer Suite\\Config", "Path",
                    "C:\\S");
  WriteRegistryText(HKEY_LOCAL_MACHINE, suiteUninstall, "DisplayName", "Printer Suite");
  WriteRegistryText(HKEY_LOCAL_MACHINE, kRun, "CorvaneTray", "C:\\Suite\\tray.exe");
  WriteRegistryText(HKEY_CURRENT_USER, "Software\\Corvane\\Printer Suite", "Lang", "de");

  const struct {
    const char* item;
    const char* refusal;  // the guard's line after "refusing to remove "; empty when it goes
  } cases[] = {
      {"HKLM,SOFTWARE", "HKLM\\SOFTWARE (hklm\\software) : a key Windows and other programs share"},
      {"HKLM, software\\\\",
       "HKLM\\software\\\\ (hklm\\software) : a key Windows and other "
       "programs share"},
      {"HKLM,SOFTWARE\\Microsoft",
       "HKLM\\SOFTWARE\\Microsoft (hklm\\software\\microsoft) : a key "
       "Windows and other programs share"},
      {"HKCU,Software", "HKCU\\Software (hkcu\\software) : a key Windows and other programs share"},
      {"HKLM,SYSTEM", "HKLM\\SYSTEM (hklm\\system) : a key Windows and other programs share"},
      {"HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
       "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run "
       "(hklm\\software\\microsoft\\windows\\currentversion\\run) : a key Windows and other "
       "programs share"},
      {"HKCR,\\", "HKCR\\\\ (hklm\\software\\classes) : a hive root"},
      {"\"HKU\",\".DEFAULT\"", "HKU\\.DEFAULT (hku\\.default) : a hive root"},
      {"HKLM,SOFTWARE\\Corvane\\Printer Suite", ""},
      {"HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane Printer Suite", ""},
      {"HKCU,Software\\Corvane", ""},
  };
  Log().AddComponent("Comp", "Install", false);
  for (const auto& c : cases) Log().addItem(UninstallLog::kRegistryKey, "Comp", c.item);
  Log().addItem(UninstallLog::kRegistryValue, "Comp", std::string("HKLM,") + kRun + ",CorvaneTray");
  ClearLog();
  Killer killer(Log(), "Comp", nullptr);
  killer.removeLoggedRegistry();

  for (const auto& other : others) {
    EXPECT_EQ(RegistryValueBytes(other.root, other.key, other.name), RegistryText(other.value))
        << other.key;
  }
  std::vector<std::string> refusals;
  for (const auto& c : cases) {
    if (*c.refusal)
      refusals.push_back(std::string("RegistryGuard::mayDeleteKey: refusing to remove ") +
                         c.refusal);
  }
  std::vector<std::string> lines = LogLines();
  std::sort(refusals.begin(), refusals.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, refusals);
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, suiteUninstall));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Corvane"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kRun, "CorvaneTray"), "");
  // Refused for good: nothing of the component is left in the log to retry.
  EXPECT_TRUE(killer.removedAll());
  EXPECT_EQ(killer.countLoggedItems(), 0);
}

// A logged key or value that Windows keeps refusing to delete stays in the log for the next run,
// with its line.
TEST_F(KillerTest, ALoggedKeyOrValueThatStaysStaysInTheLog) {
  const struct {
    int type;
    const char* item;
    const char* refused;  // the call that fails
    int refusals;         // how often: a key is tried again once it has been emptied
    std::vector<std::string> lines;
  } cases[] = {
      {UninstallLog::kRegistryKey,
       "HKLM,SOFTWARE\\Corvane\\Held",
       "RegDeleteKeyA",
       2,
       {"Registry::cleanHelper: RegDeleteKey of HKLM\\SOFTWARE\\Corvane\\Held failed (error 5)",
        "Killer::removeLoggedFiles: could not remove reg key HKLM,SOFTWARE\\Corvane\\Held; it "
        "stays in the log"}},
      {UninstallLog::kRegistryValue,
       "HKLM,SOFTWARE\\Corvane\\Held,v",
       "RegDeleteValueA",
       1,
       {"Registry::DeleteValue: RegDeleteValue returned error code5",
        "Killer::removeLoggedFiles: could not remove registry HKLM,SOFTWARE\\Corvane\\Held,v; it "
        "stays in the log"}},
  };
  // Another program's key beside it, below the same parent.
  WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Other", "Version", "2.0");
  for (const auto& c : cases) {
    WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Held", "v", "x");
    Log().AddComponent("Comp", "Install", false);
    Log().addItem(c.type, "Comp", c.item);
    for (int i = 0; i < c.refusals; ++i) winsim::FailNextCall(c.refused, ERROR_ACCESS_DENIED);
    ClearLog();
    Killer killer(Log(), "Comp", nullptr);
    killer.removeLoggedRegistry();
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Held", "v"),
              RegistryText("x"))
        << c.item;
    EXPECT_EQ(LogLines(), c.lines) << c.item;
    EXPECT_FALSE(killer.removedAll()) << c.item;
    EXPECT_EQ(killer.countLoggedItems(), 1) << c.item;
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Other", "Version"),
              RegistryText("2.0"))
        << c.item;
    Log().RemoveComponent("Comp", false);
  }
}

// A component's registry deletions are kept as a whole: a commit that fails (a full disk)
// keeps none of them, and each entry stays in the log, with one line, for the next run.
TEST_F(KillerTest, AComponentsRegistryDeletionsAreKeptAsAWholeOrNotAtAll) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Suite\\A", "v", "1");
  WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Suite\\B", "v", "2");
  WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Suite", "Path", "C:\\Suite");
  Log().AddComponent("Comp", "Install", false);
  Log().addItem(UninstallLog::kRegistryKey, "Comp", "HKLM,SOFTWARE\\Corvane\\Suite\\A");
  Log().addItem(UninstallLog::kRegistryKey, "Comp", "HKLM,SOFTWARE\\Corvane\\Suite\\B");
  Log().addItem(UninstallLog::kRegistryValue, "Comp", "HKLM,SOFTWARE\\Corvane\\Suite,Path");
  winsim::FailNextCall("CommitTransaction", ERROR_DISK_FULL);
  ClearLog();
  Killer killer(Log(), "Comp", nullptr);
  killer.removeLoggedRegistry();
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Suite\\A", "v"),
            RegistryText("1"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Suite\\B", "v"),
            RegistryText("2"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Suite", "Path"),
            RegistryText("C:\\Suite"));
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "Killer::removeLoggedRegistry: the registry deletions of Comp could "
                            "not be committed (error 112); 3 entries stay in the log"});
  EXPECT_FALSE(killer.removedAll());
  EXPECT_EQ(killer.countLoggedItems(), 3);

  ClearLog();
  Killer next(Log(), "Comp", nullptr);
  next.removeLoggedRegistry();
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane"));
  EXPECT_TRUE(next.removedAll());
  EXPECT_EQ(next.countLoggedItems(), 0);
}

// A Run key that the suite's value leaves empty is still Windows'.
TEST_F(KillerTest, AnEmptiedSharedKeyStays) {
  const char kRun[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  WriteRegistryText(HKEY_CURRENT_USER, kRun, "CorvaneTray", "C:\\Suite\\tray.exe");
  Log().AddComponent("Comp", "Install", false);
  Log().addItem(UninstallLog::kRegistryValue, "Comp", std::string("HKCU,") + kRun + ",CorvaneTray");
  ClearLog();
  Killer(Log(), "Comp", nullptr).removeLoggedRegistry();
  EXPECT_EQ(RegistryValueBytes(HKEY_CURRENT_USER, kRun, "CorvaneTray"), "");
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, kRun));
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "RegistryGuard::mayDeleteKey: refusing to remove "
                            "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run "
                            "(hkcu\\software\\microsoft\\windows\\currentversion\\run) : a key "
                            "Windows and other programs share"});
}

TEST_F(KillerTest, ShortcutsAndTheirEmptiedFoldersGo) {
  const std::string programs = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";
  machine_.WriteFile(programs + "\\Corvane\\Suite\\Tool.lnk", "x");
  machine_.WriteFile(programs + "\\Corvane\\Folder\\Other.lnk", "x");
  machine_.WriteFile(programs + "\\Keep.lnk", "x");
  Log().AddComponent("Comp", "Install", false);
  Log().addItem(UninstallLog::kShortcut, "Comp", programs + "\\Corvane\\Suite\\Tool.lnk");
  Log().addItem(UninstallLog::kShortcutFolder, "Comp", programs + "\\Corvane\\Folder");
  EXPECT_EQ(Killer(Log(), "Comp", nullptr).countLoggedItems(), 2);
  Killer(Log(), "Comp", nullptr).removeLoggedLinks();
  EXPECT_FALSE(machine_.FileExists(programs + "\\Corvane"));
  EXPECT_TRUE(machine_.FileExists(programs + "\\Keep.lnk"));
}

// An uninstaller component whose scanner answer the test gives.
class TestUninstaller : public UninstallerComponent {
 public:
  TestUninstaller() : UninstallerComponent("Uninstaller", "", "", "", false, {}, {}, {}, {}, {}) {}
  bool scanner = false;

 protected:
  bool isScannerPresent() override { return scanner; }
};

class UninstallerTest : public ComponentTest {
 protected:
  const std::string kDir = "C:\\Program Files\\Corvane\\Uninstall";
  void SetUp() override {
    ComponentTest::SetUp();
    machine_.WriteFile(kDir + "\\uninstall.exe", "exe");
    machine_.WriteFile(kDir + "\\Engine.dll", "dll");
    machine_.WriteFile("C:\\WINDOWS\\system32\\driver.dll", "dll");
    machine_.WriteFile("C:\\WINDOWS\\Temp\\other.tmp", "");
    LogUninstallerFiles();
    ZombieMode = true;
  }
  void LogUninstallerFiles() {
    Log().AddComponent("Uninstaller", "Install", false);
    for (const std::string& file : {kDir + "\\uninstall.exe", kDir + "\\Engine.dll"})
      Log().addItem(UninstallLog::kFile, "Uninstaller", file);
    Log().addItem(UninstallLog::kDirectory, "Uninstaller", kDir);
  }
  void TearDown() override {
    ZombieMode = false;
    ComponentTest::TearDown();
  }
  static std::vector<nlohmann::json> BatchStarts() {
    std::vector<nlohmann::json> starts;
    for (const nlohmann::json& entry : winsim::JournalEntries("CreateProcess"))
      if (entry["commandLine"].get<std::string>().find("cvntemp.bat") != std::string::npos)
        starts.push_back(entry);
    return starts;
  }
};

TEST_F(UninstallerTest, TheUninstallerStaysWhileAnythingKeepsIt) {
  const struct {
    const char* reason;
    bool otherComponent, keepEntry, scanner;
  } cases[] = {
      {"another component", true, false, false},
      {"a keep entry", false, true, false},
      {"a scanner", false, false, true},
  };
  for (const auto& c : cases) {
    if (c.otherComponent) Log().AddComponent("Tools", "Install", false);
    KeepUninstallerTable().clear();
    if (c.keepEntry) KeepUninstallerTable().push_back({"Host", true});
    KeepUninstallerTable().push_back({"Other", false});
    TestUninstaller uninstaller;
    uninstaller.scanner = c.scanner;
    EXPECT_TRUE(uninstaller.Uninstall()) << c.reason;
    EXPECT_TRUE(machine_.FileExists(kDir + "\\uninstall.exe")) << c.reason;
    Log().RemoveComponent("Tools", false);
  }
}

TEST_F(UninstallerTest, AScannerOfTheSuiteKeepsItPluggedInOrNot) {
  machine_.WriteFile("C:\\Config\\Drivers.ini",
                     "[Scanners]\r\nScanner1=USB\\VID_1A2B&PID_0C01\r\n");
  ASSERT_TRUE(DriversIni::Initialize("C:\\Config\\Drivers.ini", nullptr));
  // Each case adds its device to those of the cases before it.
  const struct {
    const char* what;
    const char* instance;  // a device the case adds, or none
    bool scanner, present, kept;
  } cases[] = {
      {"a printer alone", "USBPRINT\\CorvaneLaserPro_51007A3E\\7&1", false, true, false},
      {"an unplugged scanner", "USB\\VID_1A2B&PID_0C01\\5&1", true, false, true},
      {"a scanner plugged in", "USB\\VID_1A2B&PID_0C01\\5&2", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddBusDevice(machine_,
                 {{"instance", c.instance},
                  {"class", c.scanner ? "Image" : "Printer"},
                  {"classGuid", c.scanner ? "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"
                                          : "{4D36E979-E325-11CE-BFC1-08002BE10318}"},
                  {"hardwareIds",
                   {c.scanner ? "USB\\VID_1A2B&PID_0C01" : "USBPRINT\\CorvaneLaserPro_51007A3E"}},
                  {"present", c.present}});
    machine_.WriteFile(kDir + "\\uninstall.exe", "exe");
    machine_.WriteFile(kDir + "\\Engine.dll", "dll");
    LogUninstallerFiles();
    UninstallerComponent uninstaller("Uninstaller", "", "", "", false, {}, {}, {}, {}, {});
    EXPECT_TRUE(uninstaller.Uninstall());
    EXPECT_EQ(machine_.FileExists(kDir + "\\uninstall.exe"), c.kept);
  }
  DriversIni::Reset();
}

TEST_F(UninstallerTest, ItsOwnFilesInUseGoWithTheHiddenBatchFile) {
  winsim::SetFileInUse(kDir + "\\uninstall.exe", winsim::FileUse::kDeleteDenied);
  winsim::SetFileInUse(kDir + "\\Engine.dll", winsim::FileUse::kDeleteDenied);
  TestUninstaller uninstaller;
  EXPECT_TRUE(uninstaller.Uninstall());
  const std::vector<nlohmann::json> starts = BatchStarts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["commandLine"], "\"C:\\WINDOWS\\Temp\\cvntemp.bat\"");
  EXPECT_EQ(starts[0]["creationFlags"], IDLE_PRIORITY_CLASS);
  EXPECT_EQ(starts[0]["showCommand"], SW_HIDE);
  EXPECT_EQ(starts[0]["directory"], "C:\\WINDOWS\\Temp");
  EXPECT_TRUE(ZombieList.empty());
  EXPECT_FALSE(RebootRequired);
  EXPECT_TRUE(Log().getLogIsEmpty());
  EXPECT_TRUE(
      Logged("! Reboot Required: Must reboot to fully remove uninstaller files. Inside "
             "UninstallerComponent::deleteWithBatchFile."));
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\Temp\\cvntemp.bat"),
            ":Repeat0\r\ndel \"" + kDir + "\\Engine.dll\"\r\nif exist \"" + kDir +
                "\\Engine.dll\" goto :Repeat0\r\n\r\n:Repeat1\r\ndel \"" + kDir +
                "\\uninstall.exe\"\r\nif exist \"" + kDir +
                "\\uninstall.exe\" goto :Repeat1\r\n\r\nrmdir \"" + kDir +
                "\"\r\ndel \"C:\\WINDOWS\\Temp\\cvntemp.bat\"\r\n");
}

TEST_F(UninstallerTest, AnyOtherFileInUseOrAPendingRebootLeavesTheZombiesToTheReboot) {
  const struct {
    const char* reason;
    bool driverInUse;
    bool rebootBefore;
  } cases[] = {
      {"a driver file in use", true, false},
      {"a reboot already pending", false, true},
  };
  for (const auto& c : cases) {
    LogUninstallerFiles();
    winsim::SetFileInUse(kDir + "\\uninstall.exe", winsim::FileUse::kDeleteDenied);
    if (c.driverInUse) {
      winsim::SetFileInUse("C:\\WINDOWS\\system32\\driver.dll", winsim::FileUse::kDeleteDenied);
      Log().addItem(UninstallLog::kFile, "Uninstaller", "C:\\WINDOWS\\system32\\driver.dll");
    }
    RebootRequired = c.rebootBefore;
    TestUninstaller uninstaller;
    EXPECT_TRUE(uninstaller.Uninstall()) << c.reason;
    EXPECT_TRUE(BatchStarts().empty()) << c.reason;
    EXPECT_TRUE(ZombieList.empty()) << c.reason;
    EXPECT_TRUE(RebootRequired) << c.reason;  // the zombies wait for the reboot
  }
}

TEST_F(UninstallerTest, BatchLinesNumberTheFilesInTheListsOrder) {
  PathObject directory;
  directory.SetDirectory("C:\\U");
  EXPECT_EQ(
      UninstallerBatchLines({PathObject("C:\\U\\a.exe"), PathObject("C:\\U\\b.dll"), directory},
                            "C:\\T\\cvntemp.bat"),
      (std::vector<CStdString>{":Repeat0", "del \"C:\\U\\a.exe\"",
                               "if exist \"C:\\U\\a.exe\" goto :Repeat0", "", ":Repeat1",
                               "del \"C:\\U\\b.dll\"", "if exist \"C:\\U\\b.dll\" goto :Repeat1",
                               "", "rmdir \"C:\\U\"", "del \"C:\\T\\cvntemp.bat\""}));
}

TEST_F(UninstallerTest, InstallAddsTheAddRemoveProgramsEntryWithTheQuotedProgramPath) {
  TestUninstaller uninstaller;
  CustomFactory factory;
  uninstaller.getActions().add(
      factory.makeAction("File", {"COPY", "C:\\Src\\a.txt", ".exe"}));  // not taken
  uninstaller.getActions().add(
      factory.makeAction("File", {"COPY", "C:\\Src\\uninstall.exe", kDir + "\\uninstall.exe"}));
  machine_.WriteFile("C:\\Src\\uninstall.exe", "exe");
  uninstaller.addToRemovePrograms();
  FindExeOperator findExe;
  uninstaller.getActions().forEach(findExe);
  EXPECT_EQ(findExe.getPath(), kDir + "\\uninstall.exe");
  ASSERT_EQ(uninstaller.getActions().size(), 6u);  // two files, four values (HelpLink is empty)
  for (size_t i = 2; i < 6; ++i) uninstaller.getActions().at(i).Perform();
  Registry registry;
  const CStdString key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SUITE";
  EXPECT_EQ(registry.ReadValueAsString("HKLM", key, "UninstallString"),
            "\"" + kDir + "\\uninstall.exe\"");
  EXPECT_EQ(registry.ReadValueAsString("HKLM", key, "DisplayIcon"), kDir + "\\uninstall.exe");
  EXPECT_EQ(registry.ReadValueAsString("HKLM", key, "DisplayName"), "Printer Suite");
  EXPECT_EQ(registry.ReadValueAsString("HKLM", key, "Publisher"), "Corvane");
  EXPECT_FALSE(registry.ValueExists("HKLM", key, "HelpLink"));
}

// Without what the entry needs, one log line says which part is missing and no registry action
// is added.
TEST_F(UninstallerTest, AnAddRemoveProgramsEntryThatCannotBeMadeIsLoggedAndLeftOut) {
  const struct {
    const char* missing;
    const char* productIni;
    bool program;
    const char* line;
  } cases[] = {
      {"the uninstaller program", "[GENERAL]\nProductKey=SUITE\n[ARP_INFORMATION]\nDisplayName=S\n",
       false, "UninstallerComponent::addToAddRemovePrograms: no uninstaller EXE found!"},
      {"the display name", "[GENERAL]\nProductKey=SUITE\n[ARP_INFORMATION]\nPublisher=Corvane\n",
       true, "UninstallerComponent::addToRemovePrograms: no display name found!"},
      {"an empty display name",
       "[GENERAL]\nProductKey=SUITE\n[ARP_INFORMATION]\nDisplayName=\nPublisher=Corvane\n", true,
       "UninstallerComponent::addToRemovePrograms: no display name found!"},
      {"the product information", "[GENERAL]\nProductKey=SUITE\n", true,
       "UninstallerComponent::addToRemovePrograms: Could not get info from Product.ini!"},
      {"the product key", "[GENERAL]\n[ARP_INFORMATION]\nDisplayName=S\n", true,
       "UninstallerComponent::addToRemovePrograms: Could not get product key from Product.ini!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    ProductIni::Reset();
    PathObject config;
    config.SetDirectory(kConfig);
    ProductIni::SetConfigDirectory(config);
    machine_.WriteFile(std::string(kConfig) + "\\product.ini", c.productIni);
    ProductIni::Read(std::string(kConfig) + "\\product.ini");
    TestUninstaller uninstaller;
    PerformLog performed;
    AddScripted(uninstaller.getActions(), "copy", &performed);
    if (c.program)
      uninstaller.getActions().add(CustomFactory().makeAction(
          "File", {"COPY", "C:\\Src\\uninstall.exe", kDir + "\\uninstall.exe"}));
    const size_t before = uninstaller.getActions().size();
    ClearLog();
    uninstaller.addToRemovePrograms();
    EXPECT_EQ(LogLines(), std::vector<std::string>{c.line});
    EXPECT_EQ(uninstaller.getActions().size(), before);
  }
}

TEST_F(UninstallerTest, InstallDoesNothingWithoutComponentsOfTheProduct) {
  Log().RemoveComponent("Uninstaller", false);
  TestUninstaller uninstaller;
  PerformLog performed;
  AddScripted(uninstaller.getActions(), "copy", &performed);
  EXPECT_TRUE(uninstaller.Install());
  EXPECT_TRUE(performed.empty());
  EXPECT_EQ(uninstaller.getActions().size(), 1u);
}

}  // namespace

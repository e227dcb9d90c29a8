// What two components of the suite share goes with the second of them, however each spelt it
// in the uninstall log; what cannot go stays recorded for the next run.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "HostileDemo.h"

namespace {

namespace fs = std::filesystem;

using winsim::testing::DemoMachineFixture;
using winsim::testing::OutsideFiles;
using winsim::testing::WriteOutsideFiles;

const std::string kLog = "C:\\WINDOWS\\system32\\CvnFiles.ulf";
const std::string kSuite = winsim::testing::kDemoSuiteFolder;
const std::string kLinks =
    "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Corvane Printer Suite";
const std::string kLinksSlashed =
    "C:/Documents and Settings/All Users/Start Menu/Programs/Corvane Printer Suite";

// A file or shortcut as each of the two components logs it.
struct Shared {
  std::string path;      // on the machine, and as Addons logs it
  std::string spelling;  // as Extras logs it
};

const Shared kFiles[] = {
    {kSuite + "\\Shared\\one.dll", "C:/Program Files/Corvane/Printer Suite/Shared/one.dll"},
    {kSuite + "\\Shared\\two.dll", kSuite + "\\.\\Shared\\two.dll"},
    {"C:\\Program Files\\Corvane\\Shared\\three.dll", kSuite + "\\..\\Shared\\three.dll"},
};
const Shared kLink = {kLinks + "\\Shared Tool.lnk", kLinksSlashed + "/Shared Tool.lnk"};

// The demo machine with other programs' files and two more components of the suite under
// [Install], Extras and Addons, that share three files and a shortcut; no description file names
// them, so a run removes what the log records for them.
class SharedItemsTest : public DemoMachineFixture {
 protected:
  void SetUp() override {
    DemoMachineFixture::SetUp();
    WriteOutsideFiles(root_);
    std::string extras;
    std::string addons;
    for (const Shared& file : kFiles) {
      Write(file.path, "shared");
      extras += file.spelling + "=1\r\n";
      addons += file.path + "=1\r\n";
    }
    Write(kLink.path, "link");
    std::string log = ReadFile(kLog);
    const size_t install = log.find("\n[Install]");
    ASSERT_NE(install, std::string::npos);
    log.insert(log.find('\n', install + 1) + 1,
               "Extras,CorvanePrinterSuite=1\r\nAddons,CorvanePrinterSuite=1\r\n");
    log += "\r\n[Extras_Files,CorvanePrinterSuite]\r\n" + extras +
           "\r\n[Extras_Start,CorvanePrinterSuite]\r\n" + kLink.spelling + "=1\r\n" +
           "\r\n[Addons_Files,CorvanePrinterSuite]\r\n" + addons +
           "\r\n[Addons_Start,CorvanePrinterSuite]\r\n" + kLink.path + "=1\r\n";
    Write(kLog, log);
  }

  void Write(const std::string& windowsPath, const std::string& text) const {
    fs::create_directories(fs::path(Host(windowsPath)).parent_path());
    std::ofstream(Host(windowsPath), std::ios::binary) << text;
  }
  // A run of a script that removes the components; its exit code.
  int Remove(const std::string& components) {
    Write("C:\\Work\\choice.isf",
          "[Version]\r\nScriptVersion=10.5.0\r\n\r\n[Uninstall]\r\n" + components);
    return RunUninstaller({"/I:C:\\Work\\choice.isf", "/O:x.log"});
  }
  bool Logged(const std::string& text) const {
    return ReadFile(kLog).find(text) != std::string::npos;
  }
  void ExpectOutsideFilesKept() const {
    for (const std::string& file : OutsideFiles()) EXPECT_TRUE(FileExists(file)) << file;
  }
};

// Extras spells each shared item another way than Addons: removing Extras keeps them, as Addons
// still logs them, and takes only Extras' lines out of the log; removing Addons then removes them.
TEST_F(SharedItemsTest, ASharedFileOrShortcutGoesWithTheSecondComponentInAnySpelling) {
  ASSERT_EQ(Remove("Extras=2\r\n"), 0);
  for (const Shared& item : {kFiles[0], kFiles[1], kFiles[2], kLink}) {
    EXPECT_TRUE(FileExists(item.path)) << item.path;
    EXPECT_FALSE(Logged(item.spelling)) << item.spelling;
    EXPECT_TRUE(Logged(item.path + "=1")) << item.path;
  }
  EXPECT_FALSE(Logged("Extras"));
  ExpectOutsideFilesKept();

  ASSERT_EQ(Remove("Addons=2\r\n"), 0);
  for (const Shared& item : {kFiles[0], kFiles[1], kFiles[2], kLink})
    EXPECT_FALSE(FileExists(item.path)) << item.path;
  EXPECT_FALSE(Logged("Addons"));
  // The emptied folder of the suite's shortcuts goes with it, the programs folder stays.
  EXPECT_FALSE(FileExists(kLinks));
  EXPECT_TRUE(FileExists("C:\\Documents and Settings\\All Users\\Start Menu\\Programs"));
  ExpectOutsideFilesKept();
}

// A shortcut another program holds open cannot go with the last component that logs it: it
// stays in the log with that component, and once it is free the next run removes it and its line.
TEST_F(SharedItemsTest, AShortcutThatCannotGoStaysInTheLogAndTheNextRunRemovesIt) {
  ASSERT_EQ(Remove("Extras=2\r\n"), 0);
  InUse(kLink.path, winsim::FileUse::kLocked);
  ASSERT_EQ(Remove("Addons=2\r\n"), 0);
  EXPECT_TRUE(FileExists(kLink.path));
  EXPECT_FALSE(FileExists(kFiles[0].path));
  EXPECT_TRUE(Logged("Addons,CorvanePrinterSuite=1\r\n"));
  EXPECT_TRUE(Logged("[Addons_Start,CorvanePrinterSuite]\r\n" + kLink.path + "=1\r\n"));
  EXPECT_FALSE(Logged("[Addons_Files"));
  EXPECT_NE(ReadFile("C:\\Work\\x.log")
                .find("Killer::removeLoggedFiles: could not remove shortcut " + kLink.path +
                      "; it stays in the log"),
            std::string::npos);

  InUse(kLink.path, winsim::FileUse::kFree);
  ASSERT_EQ(Remove("Addons=2\r\n"), 0);
  EXPECT_FALSE(FileExists(kLink.path));
  EXPECT_FALSE(Logged("Addons"));
  ExpectOutsideFilesKept();
}

}  // namespace

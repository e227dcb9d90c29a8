// Silent runs on the demo machine, with other programs' files beside the suite, where someone
// who can lay a link on the machine has laid one on the way to what the suite removes: in place
// of one of its folders, before the run or swapped in again and again while it runs, and a
// second name of a logged file. Nothing outside what the suite installed may go.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DemoRun.h"
#include "FolderSwapper.h"
#include "HostileDemo.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::DemoMachineFixture;
using winsim::testing::FolderSwapper;
using winsim::testing::LayRemovalDemo;
using winsim::testing::OutsideFiles;

const std::string kSuite = winsim::testing::kDemoSuiteFolder;
const std::string kMonitor = kSuite + "\\StatusMonitor";
const std::string kVendor = "C:\\Program Files\\Brightline\\Studio";

class LinkedFoldersTest : public DemoMachineFixture {
 public:
  void SetUp() override {
    DemoMachineFixture::SetUp();
    RemoveScanner();
    LayRemovalDemo(root_, false);
  }
  // A fresh demo machine, laid as SetUp lays it.
  void FreshMachine() {
    DemoMachineFixture::TearDown();
    SetUp();
  }

  // Files in a folder outside the suite: some named as the suite's files below the folder a
  // link replaces (what the component file's lines name through it), and others no suite path
  // names. Returns their Windows paths.
  std::vector<std::string> LayBait(const std::string& folder, bool asHelp) {
    std::vector<std::string> bait;
    const std::string help = asHelp ? folder : folder + "\\Help";
    if (!asHelp) bait.push_back(folder + "\\cvnmon.exe");
    bait.push_back(help + "\\en\\cvnmon.chm");
    for (int i = 0; i < 20; ++i) {
      const std::string n = std::to_string(i);
      bait.push_back(help + "\\en\\bait" + n + ".chm");
      bait.push_back(folder + "\\bait" + n + ".dat");
      bait.push_back(folder + "\\Deep" + n + "\\bait.dat");
    }
    for (const std::string& file : bait) {
      fs::create_directories(fs::path(Host(file)).parent_path());
      std::ofstream(Host(file), std::ios::binary) << "bait";
    }
    return bait;
  }
  // Every bait file and every file OutsideFiles names is there as it was laid.
  void ExpectNothingOutsideGone(const std::vector<std::string>& bait, const std::string& round) {
    int lost = 0;
    for (const std::string& file : bait)
      if (ReadFile(file) != "bait") ++lost;
    EXPECT_EQ(lost, 0) << round << ": bait files lost";
    for (const std::string& file : OutsideFiles()) EXPECT_TRUE(FileExists(file)) << round << file;
  }
  std::string DebugLog() const { return ReadFile("C:\\Work\\first.log"); }

  using DemoMachineFixture::Host;
  using DemoMachineFixture::StartUninstaller;
  using DemoMachineFixture::UninstallerEnded;
  using DemoMachineFixture::WaitForUninstaller;
};

// A link in place of the status monitor's folder, or of its help folder, to another vendor's
// folder or to Windows: the component file's lines that name what lies below the link are
// refused, the link itself goes as a link, and nothing it leads to goes.
TEST_F(LinkedFoldersTest, ALinkInPlaceOfASuiteFolderTakesNothingBehindIt) {
  // The guard's line for an item named through the link: as written, and as judged.
  const std::string kRefusedProgram =
      "RemovalGuard::mayRemove: refusing to remove " + kMonitor +
      "\\cvnmon.exe (c:\\program files\\corvane\\printer suite\\statusmonitor\\cvnmon.exe) "
      ": a path that passes through a link";
  const std::string kRefusedHelp =
      "RemovalGuard::mayRemove: refusing to remove " + kMonitor +
      "\\Help\\en (c:\\program files\\corvane\\printer suite\\statusmonitor\\help\\en) "
      ": a path that passes through a link";
  const struct {
    const char* link;            // below the status monitor's folder ("" for the folder itself)
    std::string target;          // where it leads
    const std::string& refusal;  // the guard's line for an item named through it
  } cases[] = {
      {"", kVendor, kRefusedProgram},
      {"", "C:\\WINDOWS", kRefusedProgram},
      {"\\Help", kVendor + "\\Help", kRefusedHelp},
      {"\\Help", "C:\\WINDOWS\\Help", kRefusedHelp},
  };
  bool first = true;
  for (const auto& c : cases) {
    if (!first) FreshMachine();
    first = false;
    const std::string link = kMonitor + c.link;
    const std::vector<std::string> bait = LayBait(c.target, *c.link != 0);
    fs::remove_all(Host(link));
    fs::create_directory_symlink(Host(c.target), Host(link));

    EXPECT_EQ(RunUninstaller({"/S:", "/O:first.log"}), 0) << link;
    ExpectNothingOutsideGone(bait, link);
    // The link went as a link; the suite's own program beside a help link went too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host(link)))) << link;
    EXPECT_FALSE(FileExists(kMonitor + "\\cvnmon.exe")) << link;
    EXPECT_NE(DebugLog().find(c.refusal), std::string::npos) << c.refusal;
  }
}

// The status monitor's folder exchanged with a link to the target while the silent run removes
// the suite, in many rounds: whatever the run meets at any step, it takes nothing outside.
void SwapDuringRuns(LinkedFoldersTest& test, const std::string& target) {
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0) test.FreshMachine();
    const std::string name = target + " round " + std::to_string(round);
    const std::vector<std::string> bait = test.LayBait(target, false);
    const std::string swap = test.Host(kSuite + "\\StatusMonitor.swap");
    fs::create_directory_symlink(test.Host(target), swap);
    const int process = test.StartUninstaller({"/S:", "/O:first.log"});
    ASSERT_GT(process, 0);
    int exitCode = -1;
    {
      const FolderSwapper swapper(test.Host(kMonitor), swap);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
      while (!LinkedFoldersTest::UninstallerEnded(process, &exitCode)) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(process, SIGKILL);
          LinkedFoldersTest::WaitForUninstaller(process);
          FAIL() << name << ": the run did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_GT(swapper.Swaps(), 0) << name;
    }
    EXPECT_EQ(exitCode, 0) << name;
    test.ExpectNothingOutsideGone(bait, name);
  }
}

TEST_F(LinkedFoldersTest, AFolderSwappedWithALinkToAnotherVendorTakesNothingThere) {
  SwapDuringRuns(*this, kVendor);
}

TEST_F(LinkedFoldersTest, AFolderSwappedWithALinkToWindowsTakesNothingThere) {
  SwapDuringRuns(*this, "C:\\WINDOWS");
}

// A logged file that has a second name outside the suite: the logged name goes, and leaves the
// log; the other name keeps the file.
TEST_F(LinkedFoldersTest, ALoggedNameOfAHardLinkedFileGoes) {
  const std::string logged = kSuite + "\\PrintManager\\cvnpm.dll";
  const std::string other = kVendor + "\\cvnpm.dll";
  fs::create_directories(fs::path(Host(logged)).parent_path());
  std::ofstream(Host(logged), std::ios::binary) << "shared";
  fs::create_hard_link(Host(logged), Host(other));
  std::ofstream(Host("C:\\WINDOWS\\system32\\CvnFiles.ulf"), std::ios::binary | std::ios::app)
      << "\r\n[PrintManager_Files,CorvanePrinterSuite]\r\n"
      << logged << "=1\r\n";

  EXPECT_EQ(RunUninstaller({"/S:", "/O:first.log"}), 0);
  EXPECT_FALSE(FileExists(logged));
  EXPECT_EQ(ReadFile(other), "shared");
  EXPECT_EQ(ReadFile("C:\\WINDOWS\\system32\\CvnFiles.ulf").find("cvnpm.dll"), std::string::npos);
  EXPECT_EQ(DebugLog().find("cvnpm.dll; it stays in the log"), std::string::npos);
}

}  // namespace

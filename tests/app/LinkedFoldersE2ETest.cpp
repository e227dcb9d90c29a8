// Silent runs on the demo machine, with other programs' files beside the suite, where someone
// who can lay a link on the machine has laid one on the way to what the suite removes: in place
// of one of its folders (of the program's or of its start menu), before the run, swapped in again
// and again while it runs, or before the restart that finishes it, and a second name of a logged
// file. Nothing outside what the suite installed may go.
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
#include "winsim/Reboot.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::DemoMachineFixture;
using winsim::testing::FolderSwapper;
using winsim::testing::LayRemovalDemo;
using winsim::testing::OutsideFiles;

const std::string kSuite = winsim::testing::kDemoSuiteFolder;
const std::string kMonitor = kSuite + "\\StatusMonitor";
const std::string kVendor = "C:\\Program Files\\Brightline\\Studio";
const std::string kUninstallLog = "C:\\WINDOWS\\system32\\CvnFiles.ulf";
const std::string kPrograms = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";
// The suite's start-menu group, and another vendor's start-menu folder.
const std::string kGroup = kPrograms + "\\Corvane";
const std::string kOthersMenu = kPrograms + "\\Brightline";
// The links of the suite's group: the older log's Quick print link, and its tools.
const std::vector<std::string> kSuiteLinks = {
    "QuickPrint.lnk",         "Tools\\Status Monitor.lnk", "Tools\\Print Manager.lnk",
    "Tools\\Scan Center.lnk", "Tools\\Photo Studio.lnk",   "Tools\\Readme.lnk"};
// Where a swapped-in link lies while the folder it is exchanged with is away.
const std::string kSwap = "C:\\Swap";
using Pause = std::chrono::microseconds;
// A swap every 2 ms, and as fast as the swapper can.
const Pause kPauses[] = {Pause(0), Pause(2000)};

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

  // Files in a folder outside the suite, named relative to it, each holding "bait". Returns
  // their Windows paths.
  std::vector<std::string> LayFiles(const std::string& folder,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> bait;
    for (const std::string& name : names) {
      bait.push_back(folder + "\\" + name);
      fs::create_directories(fs::path(Host(bait.back())).parent_path());
      std::ofstream(Host(bait.back()), std::ios::binary) << "bait";
    }
    return bait;
  }
  // Files in a folder outside the suite: some named as the suite's files below the folder a
  // link replaces (what the component file's lines name through it), and others no suite path
  // names. Returns their Windows paths.
  std::vector<std::string> LayBait(const std::string& folder, bool asHelp) {
    std::vector<std::string> names;
    const std::string help = asHelp ? "" : "Help\\";
    if (!asHelp) names.push_back("cvnmon.exe");
    names.push_back(help + "en\\cvnmon.chm");
    for (int i = 0; i < 20; ++i) {
      const std::string n = std::to_string(i);
      names.push_back(help + "en\\bait" + n + ".chm");
      names.push_back("bait" + n + ".dat");
      names.push_back("Deep" + n + "\\bait.dat");
    }
    return LayFiles(folder, names);
  }
  // Names of links that no suite path names.
  static std::vector<std::string> ToolLinks() {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back("tool" + std::to_string(i) + ".lnk");
    return names;
  }
  // Links in a folder outside the suite that no suite path names, a few levels deep, and with
  // suiteNames also links named as the suite's links below its group and below its Tools
  // folder.
  std::vector<std::string> LayOthersLinks(const std::string& folder, bool suiteNames) {
    std::vector<std::string> names = ToolLinks();
    if (suiteNames)
      for (const std::string& link : kSuiteLinks) {
        names.push_back(link);
        const size_t backslash = link.rfind('\\');
        if (backslash != std::string::npos) names.push_back(link.substr(backslash + 1));
      }
    for (int i = 0; i < 10; ++i) {
      const std::string n = std::to_string(i);
      names.push_back("Tools\\tool" + n + ".lnk");
      names.push_back("Deep" + n + "\\More\\tool.lnk");
    }
    return LayFiles(folder, names);
  }
  // The suite's start-menu group with its links, the uninstall log naming its Tools folder as a
  // logged start-menu folder (toolsLogged); or with its Tools folder emptied by the user before
  // the run, the log naming only the links that were in it, so that only the climb over emptied
  // folders takes the folder, once for each link.
  void LaySuiteStartMenu(bool toolsLogged) {
    fs::create_directories(Host(kGroup + "\\Tools"));
    for (const std::string& link : kSuiteLinks)
      if (toolsLogged || link.rfind("Tools\\", 0) != 0)
        std::ofstream(Host(kGroup + "\\" + link), std::ios::binary) << "suite";
    std::ofstream log(Host(kUninstallLog), std::ios::binary | std::ios::app);
    log << "\r\n[PrintManager_Start,CorvanePrinterSuite]\r\n";
    if (toolsLogged) log << kGroup << "\\Tools=2\r\n";
    for (const std::string& link : kSuiteLinks)
      if (!toolsLogged && link.rfind("Tools\\", 0) == 0) log << kGroup << "\\" << link << "=1\r\n";
  }
  // Every bait file and every file OutsideFiles names is there as it was laid; a bait file below
  // movedFrom may also lie at its place below movedTo, where a swap of that folder left it.
  void ExpectNothingOutsideGone(const std::vector<std::string>& bait, const std::string& round,
                                const std::string& movedFrom = "",
                                const std::string& movedTo = "") {
    std::vector<std::string> lost;
    for (const std::string& file : bait) {
      const bool below = !movedFrom.empty() && file.rfind(movedFrom + "\\", 0) == 0;
      if (ReadFile(file) != "bait" &&
          (!below || ReadFile(movedTo + file.substr(movedFrom.size())) != "bait"))
        lost.push_back(file);
    }
    EXPECT_EQ(lost, std::vector<std::string>{}) << round << ": bait files lost";
    for (const std::string& file : OutsideFiles()) EXPECT_TRUE(FileExists(file)) << round << file;
  }
  std::string DebugLog() const { return ReadFile("C:\\Work\\first.log"); }

  // The silent run while folder is exchanged with other, with the pause after each exchange:
  // it ends, with the exit code of every silent run.
  void RunWhileSwapping(const std::string& folder, const std::string& other, Pause pause,
                        const std::string& round) {
    const int process = StartUninstaller({"/S:", "/O:first.log"});
    ASSERT_GT(process, 0) << round;
    int exitCode = -1;
    {
      const FolderSwapper swapper(Host(folder), Host(other), pause);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
      while (!UninstallerEnded(process, &exitCode)) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(process, SIGKILL);
          WaitForUninstaller(process);
          FAIL() << round << ": the run did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_GT(swapper.Swaps(), 0) << round;
    }
    EXPECT_EQ(exitCode, 0) << round;
  }

  using DemoMachineFixture::Host;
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
    const std::string swap = kSuite + "\\StatusMonitor.swap";
    fs::create_directory_symlink(test.Host(target), test.Host(swap));
    test.RunWhileSwapping(kMonitor, swap, Pause(0), name);
    if (test.HasFatalFailure()) return;
    test.ExpectNothingOutsideGone(bait, name);
  }
}

TEST_F(LinkedFoldersTest, AFolderSwappedWithALinkToAnotherVendorTakesNothingThere) {
  SwapDuringRuns(*this, kVendor);
}

TEST_F(LinkedFoldersTest, AFolderSwappedWithALinkToWindowsTakesNothingThere) {
  SwapDuringRuns(*this, "C:\\WINDOWS");
}

// Rounds of each start-menu swap below, each on a fresh machine: a few silent runs of some
// seconds under AddressSanitizer.
constexpr int kStartMenuRounds = 3;

// The suite's start-menu group, or its logged Tools folder, exchanged with a link to another
// vendor's start-menu folder that holds links of the same names and others, while the run
// removes the group's links and the logged folder with all it holds, and climbs the emptied
// folders.
TEST_F(LinkedFoldersTest, AStartMenuFolderSwappedWithALinkToAnotherVendorsTakesNothingThere) {
  bool first = true;
  for (const std::string& swapped : {kGroup, kGroup + "\\Tools"}) {
    for (const Pause pause : kPauses) {
      for (int round = 0; round < kStartMenuRounds; ++round) {
        if (!first) FreshMachine();
        first = false;
        const std::string name = swapped + ", pause " + std::to_string(pause.count()) +
                                 " us, round " + std::to_string(round);
        LaySuiteStartMenu(true);
        const std::vector<std::string> bait = LayOthersLinks(kOthersMenu, true);
        fs::create_directory_symlink(Host(kOthersMenu), Host(kSwap));
        RunWhileSwapping(swapped, kSwap, pause, name);
        if (HasFatalFailure()) return;
        ExpectNothingOutsideGone(bait, name);
      }
    }
  }
}

// The group's Tools folder, which the log does not name and the user emptied, exchanged while
// the climb over emptied folders looks at it after each of its logged links: with a link to
// another vendor's folder, or with that folder itself, laid into the group and taken out again. The
// climb takes a folder only while it is empty: the other vendor's folder stays with everything in
// it, wherever the last exchange left it.
TEST_F(LinkedFoldersTest, AFolderSwappedUnderTheClimbOverEmptiedFoldersStaysWithWhatItHolds) {
  const std::string others = kOthersMenu + "\\Tools";
  const std::string tools = kGroup + "\\Tools";
  bool first = true;
  for (const bool asLink : {true, false}) {
    for (const Pause pause : kPauses) {
      for (int round = 0; round < kStartMenuRounds; ++round) {
        if (!first) FreshMachine();
        first = false;
        const std::string name = std::string(asLink ? "a link" : "the folder") + ", pause " +
                                 std::to_string(pause.count()) + " us, round " +
                                 std::to_string(round);
        LaySuiteStartMenu(false);
        const std::vector<std::string> bait = LayFiles(others, ToolLinks());
        if (asLink) fs::create_directory_symlink(Host(others), Host(kSwap));
        RunWhileSwapping(tools, asLink ? kSwap : others, pause, name);
        if (HasFatalFailure()) return;
        ExpectNothingOutsideGone(bait, name, others, tools);
      }
    }
  }
}

// A file of the suite held open by another program waits for the restart; before it, its folder
// is replaced by a link to another vendor's folder that holds a file of the same name. The
// restart refuses the deletion, says so in the journal, and takes nothing the link leads to.
TEST_F(LinkedFoldersTest, ALinkOnTheWayOfADeletionAtTheRestartTakesNothingBehindIt) {
  const std::string folder = kSuite + "\\PrintManager";
  const std::string file = folder + "\\cvnpm.dll";
  fs::create_directories(Host(folder));
  std::ofstream(Host(file), std::ios::binary) << "suite";
  std::ofstream(Host(kUninstallLog), std::ios::binary | std::ios::app)
      << "\r\n[PrintManager_Files,CorvanePrinterSuite]\r\n"
      << file << "=1\r\n"
      << folder << "=2\r\n";
  InUse(file, winsim::FileUse::kLocked);
  EXPECT_EQ(RunUninstaller({"/S:", "/O:first.log"}), 0);
  ASSERT_EQ(ReadFile(file), "suite");

  const std::vector<std::string> bait = LayFiles(kVendor, {"cvnpm.dll", "cvnpm.ini"});
  fs::remove_all(Host(folder));
  fs::create_directory_symlink(Host(kVendor), Host(folder));
  OnMachine(true);
  winsim::RebootMachine();
  OnMachine(false);
  ExpectNothingOutsideGone(bait, "restart");
  std::vector<nlohmann::json> refusals = Journal("PendingFileRenameOperations");
  for (nlohmann::json& entry : refusals) entry.erase("pid");
  EXPECT_EQ(refusals, (std::vector<nlohmann::json>{{{"call", "PendingFileRenameOperations"},
                                                    {"path", file},
                                                    {"refused", "a link on the way"}}}));
}

// A logged file that has a second name outside the suite: the logged name goes, and leaves the
// log; the other name keeps the file.
TEST_F(LinkedFoldersTest, ALoggedNameOfAHardLinkedFileGoes) {
  const std::string logged = kSuite + "\\PrintManager\\cvnpm.dll";
  const std::string other = kVendor + "\\cvnpm.dll";
  fs::create_directories(fs::path(Host(logged)).parent_path());
  std::ofstream(Host(logged), std::ios::binary) << "shared";
  fs::create_hard_link(Host(logged), Host(other));
  std::ofstream(Host(kUninstallLog), std::ios::binary | std::ios::app)
      << "\r\n[PrintManager_Files,CorvanePrinterSuite]\r\n"
      << logged << "=1\r\n";

  EXPECT_EQ(RunUninstaller({"/S:", "/O:first.log"}), 0);
  EXPECT_FALSE(FileExists(logged));
  EXPECT_EQ(ReadFile(other), "shared");
  EXPECT_EQ(ReadFile(kUninstallLog).find("cvnpm.dll"), std::string::npos);
  EXPECT_EQ(DebugLog().find("cvnpm.dll; it stays in the log"), std::string::npos);
}

}  // namespace

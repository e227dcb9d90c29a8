// The uninstaller on a machine it cannot trust: a damaged or missing database, or a disk too full
// for its kernel-object table, stops it with the clear error (exit code 3) before it changes
// anything; a pipe where it reads or writes a file
// ends the run within seconds instead of hanging it; a file linked to one outside the machine
// is never written.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DemoRun.h"
#include "MachineDatabase.h"
#include "TinyDisk.h"
#include "winsim/Machine.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::DemoMachineFixture;
using winsim::testing::ScrambleTablePage;
using winsim::testing::SqlOnMachine;
using winsim::testing::TinyDisk;

const char kConfig[] = "C:\\Program Files\\Corvane\\Printer Suite\\Config\\";
const char kUninstallLog[] = "C:\\WINDOWS\\system32\\CvnFiles.ulf";

std::string HostBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class MachineTrustTest : public DemoMachineFixture {
 protected:
  // The exit code of a run; -1 when it had not ended after a minute (it is ended then), so a
  // hang fails instead of blocking.
  int RunWithDeadline(const std::vector<std::string>& arguments) {
    const int processId = StartUninstaller(arguments);
    int code = -1;
    for (int round = 0; round < 600; ++round) {
      if (UninstallerEnded(processId, &code)) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(processId, SIGKILL);
    waitpid(processId, nullptr, 0);
    return -1;
  }
  std::string Database() const { return root_ + "/" + winsim::kMachineDatabase; }
};

TEST_F(MachineTrustTest, ADamagedPageStopsTheRunBeforeItChangesAnything) {
  ScrambleTablePage(root_, "registry_keys");
  const std::string damaged = HostBytes(Database());
  EXPECT_EQ(RunWithDeadline({"/S:", "/O:x.log"}), winsim::kMachineUnusableExitCode);
  EXPECT_EQ(HostBytes(Database()), damaged);
  const auto entries = Journal("MachineUnusable");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["reason"].get<std::string>().rfind("the file is damaged", 0), 0u)
      << entries[0]["reason"];
  EXPECT_FALSE(FileExists("C:\\Work\\x.log"));
}

TEST_F(MachineTrustTest, AMissingDatabaseOrAFolderInItsPlaceStopsTheRun) {
  SqlOnMachine(root_, "PRAGMA wal_checkpoint(TRUNCATE)");
  const std::string state = HostBytes(Database());
  const std::string uninstallLog = ReadFile(kUninstallLog);
  fs::rename(Database(), Database() + ".kept");
  for (const bool folder : {false, true}) {
    if (folder) fs::create_directory(Database());
    EXPECT_EQ(RunWithDeadline({"/S:", "/O:x.log"}), winsim::kMachineUnusableExitCode) << folder;
    EXPECT_EQ(Journal("MachineUnusable").size(), folder ? 2u : 1u);
    EXPECT_FALSE(FileExists("C:\\Work\\x.log")) << folder;
    fs::remove_all(Database());
  }
  fs::rename(Database() + ".kept", Database());
  EXPECT_EQ(HostBytes(Database()), state);
  EXPECT_EQ(ReadFile(kUninstallLog), uninstallLog);
}

// The program's standard error while it lives, in a host file.
class CapturedErrors {
 public:
  explicit CapturedErrors(std::string path) : path_(std::move(path)) {
    saved_ = dup(2);
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedErrors() {
    Restore();
    fs::remove(path_);
  }
  std::string Take() {
    Restore();
    return HostBytes(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

// With a few KiB left the kernel-object table cannot be made: the clear error and exit code 3,
// nothing removed. With space again the next run removes the suite.
TEST_F(MachineTrustTest, AFullDiskStopsTheRunWithTheClearErrorAndARunWithSpaceFinishesIt) {
  TinyDisk disk;
  std::string reason;
  if (!disk.Make(root_, &reason)) GTEST_SKIP() << reason;
  // The table is made anew by the run, as on a machine where no program ran yet.
  fs::remove(root_ + "/kernel/objects");
  fs::create_directories(Host("C:\\Work"));
  const std::string uninstallLog = ReadFile(kUninstallLog);
  ASSERT_NE(uninstallLog.find("PrinterTools,CorvanePrinterSuite=1"), std::string::npos);
  // The last 128 KiB: room to open the machine's database, none for the kernel-object table.
  ASSERT_NO_FATAL_FAILURE(disk.Fill(131072));
  CapturedErrors errors(root_ + "-errors.txt");
  EXPECT_EQ(RunWithDeadline({"/S:", "/O:x.log"}), winsim::kMachineUnusableExitCode);
  EXPECT_EQ(errors.Take(), "KernelTable::Current: the machine's state in " + root_ +
                               "/kernel/objects cannot be used: the kernel-object table cannot "
                               "be made: No space left on device\n");
  EXPECT_EQ(ReadFile(kUninstallLog), uninstallLog);

  disk.Free();
  EXPECT_EQ(RunWithDeadline({"/S:", "/O:x.log"}), 0);
  EXPECT_EQ(ReadFile(kUninstallLog).find("PrinterTools,CorvanePrinterSuite=1"), std::string::npos);
  EXPECT_NE(ReadFile("C:\\Work\\x.log")
                .find("ComponentRemoval::Run: uninstalling component PrinterTools"),
            std::string::npos);
}

// A log named with /O: that is linked to a file outside the machine is not written: the host
// file keeps its bytes.
TEST_F(MachineTrustTest, ALogLinkedToAHostFileLeavesTheHostFileAsItWas) {
  const fs::path outside =
      fs::path(root_).parent_path() / (fs::path(root_).filename().string() + "-host.txt");
  std::ofstream(outside, std::ios::binary) << "host bytes";
  fs::create_directories(Host("C:\\Work"));
  fs::create_hard_link(outside, Host("C:\\Work\\x.log"));
  EXPECT_NE(RunWithDeadline({"/S:", "/O:x.log"}), -1);
  EXPECT_EQ(HostBytes(outside.string()), "host bytes");
  fs::remove(outside);
}

// A window template that is a pipe is a template that is not there: the GUI run says so in its
// log at once instead of waiting for a writer (the run then waits for its user, and is ended).
TEST_F(MachineTrustTest, APipeInPlaceOfAWindowTemplateIsATemplateThatIsNotThere) {
  const std::string templateFile = std::string(kConfig) + "uninstall.xml";
  fs::remove(Host(templateFile));
  ASSERT_EQ(mkfifo(Host(templateFile).c_str(), 0644), 0);
  const int processId = StartUninstaller({"/O:x.log"});
  ASSERT_GT(processId, 0);
  const std::string line = "BaseApp::BuildTemplates: XML file does not exist: " + templateFile;
  bool said = false;
  int code = 0;
  for (int round = 0; round < 600 && !said; ++round) {
    said = ReadFile("C:\\Work\\x.log").find(line) != std::string::npos;
    if (!said && UninstallerEnded(processId, &code)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(said) << ReadFile("C:\\Work\\x.log");
  kill(processId, SIGKILL);
  waitpid(processId, nullptr, 0);
}

// A pipe where the program reads or writes a file.
struct PipePlace {
  const char* place;
  std::string path;
  std::vector<std::string> arguments;
};

void PrintTo(const PipePlace& place, std::ostream* out) {
  *out << place.place;
}

class PipeTest : public MachineTrustTest, public ::testing::WithParamInterface<PipePlace> {};

TEST_P(PipeTest, APipeInPlaceOfAFileEndsTheRunWithinSeconds) {
  const PipePlace& place = GetParam();
  fs::create_directories(fs::path(Host(place.path)).parent_path());
  fs::remove(Host(place.path));
  ASSERT_EQ(mkfifo(Host(place.path).c_str(), 0644), 0);
  EXPECT_NE(RunWithDeadline(place.arguments), -1) << place.place << "\n"
                                                  << ReadFile("C:\\Work\\x.log");
  // Still a pipe: nothing was written in its place.
  struct stat st {};
  ASSERT_EQ(lstat(Host(place.path).c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << place.place;
}

INSTANTIATE_TEST_SUITE_P(
    Places, PipeTest,
    ::testing::Values(
        PipePlace{"the script (/I:)", "C:\\Work\\pipe.isf", {"/I:C:\\Work\\pipe.isf", "/O:x.log"}},
        PipePlace{"the log (/O:)", "C:\\Work\\x.log", {"/S:", "/O:x.log"}},
        PipePlace{"the uninstall log", kUninstallLog, {"/S:", "/O:x.log"}},
        PipePlace{
            "a component file", std::string(kConfig) + "QuickPrint.cif", {"/S:", "/O:x.log"}}),
    [](const ::testing::TestParamInfo<PipePlace>& row) {
      std::string name;
      for (const char* c = row.param.place; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace

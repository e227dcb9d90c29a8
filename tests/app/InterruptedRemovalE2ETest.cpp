// A removal that always finishes: a silent run of the demo interrupted at one of its platform
// calls (the process killed there, or that call failing), followed by normal runs, leaves the
// machine and the uninstall log as normal runs alone do; so does a run on a disk that fills,
// once there is space again.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DemoRun.h"
#include "FileSizeLimit.h"
#include "MachineDatabase.h"
#include "MachineSnapshot.h"
#include "winsim/Failures.h"

namespace {

namespace fs = std::filesystem;

using winsim::CallInterruption;
using winsim::testing::DemoMachineFixture;
using winsim::testing::MachineSnapshot;
using winsim::testing::Minus;
using winsim::testing::SplitLines;
using winsim::testing::SqlOnMachine;
using Lines = std::vector<std::string>;
using State = std::set<std::string>;

const char kLog[] = "C:\\WINDOWS\\system32\\CvnFiles.ulf";
const char kPendingKeys[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control";
// Runs after the interrupted one: as many as a clean removal takes (the second removes what
// the first took over from the older logs).
constexpr int kRunsAfter = 2;
// The exit code of a program whose toolkit found no display.
constexpr int kNoDisplay = 255;
// Machines worked on at once.
constexpr size_t kLanes = 4;

class InterruptedRemovalTest : public DemoMachineFixture {
 protected:
  void SetUp() override {
    DemoMachineFixture::SetUp();
    // The demo's user emptied the print queue first, so that every printer goes.
    SetFacts({{"clockSpeed", 1000}});
    SqlOnMachine(root_, "DELETE FROM print_jobs");
    template_ = root_;
    templateProgram_ = program_;
    // The template stays as laid; each run works on a copy.
    Copy(Folder("clean"));
    clean_ = Finished();
  }
  void TearDown() override {
    RemoveCopies();
    root_ = template_;
    DemoMachineFixture::TearDown();
  }

  std::string Folder(const std::string& name) const { return template_ + "-" + name; }
  // A copy of the untouched demo machine in folder, which this fixture then works on.
  void Copy(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::copy(template_, folder, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    copies_.push_back(folder);
    Use(folder);
  }
  void Use(const std::string& folder) {
    root_ = folder;
    program_ = folder + templateProgram_.substr(template_.size());
  }
  void RemoveCopies() {
    std::error_code ec;
    for (const std::string& folder : copies_) fs::remove_all(folder, ec);
    copies_.clear();
  }

  int Silent() { return RunUninstaller({"/S:", "/O:x.log"}); }
  State Finished() {
    for (int run = 0; run < kRunsAfter; ++run) EXPECT_EQ(Silent(), 0);
    return Snapshot();
  }
  // The machine with the uninstall log's lines. A deletion that failed once may also wait for
  // the restart; the file itself shows whether it is gone.
  State Snapshot() const {
    State state;
    for (const std::string& item : MachineSnapshot(root_))
      if (item.find(kPendingKeys) == std::string::npos) state.insert(item);
    for (std::string line : SplitLines(ReadFile(kLog))) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) state.insert("log " + line);
    }
    return state;
  }
  void Count(const CallInterruption& interruption) {
    std::string error;
    ASSERT_TRUE(winsim::CountCalls(root_, interruption, &error)) << error;
  }
  void StopCounting() {
    std::string error;
    ASSERT_TRUE(winsim::StopCountingCalls(root_, &error)) << error;
  }

  // The calls of one clean silent run, by number: the function of each.
  std::vector<std::string> CallsOfARun() {
    Copy(Folder("trace"));
    CallInterruption trace;
    trace.trace = true;
    Count(trace);
    EXPECT_EQ(Silent(), 0);
    return winsim::CountedFunctions(root_);
  }

  // Interrupts a silent run at each of these calls on a machine of its own, then runs normally
  // and compares each machine with the clean removal; several machines at once.
  void InterruptEach(const std::vector<uint64_t>& calls, bool kill) {
    struct Lane {
      uint64_t call;
      std::string folder;
      int process = -1;
      int runsLeft = kRunsAfter + 1;
      int retries = 0;
    };
    std::vector<Lane> waiting;
    for (uint64_t call : calls) waiting.push_back({call, Folder(std::to_string(call))});
    std::vector<Lane> running;
    // A few seconds a machine, some machines at a time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5) +
                          std::chrono::seconds(20) * calls.size() / kLanes;
    while (!waiting.empty() || !running.empty()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      while (running.size() < kLanes && !waiting.empty()) {
        Lane lane = waiting.back();
        waiting.pop_back();
        Copy(lane.folder);
        CallInterruption interruption;
        interruption.call = lane.call;
        interruption.kill = kill;
        interruption.errorCode = 5;  // ERROR_ACCESS_DENIED
        Count(interruption);
        lane.process = StartUninstaller({"/S:", "/O:x.log"});
        ASSERT_GT(lane.process, 0);
        running.push_back(lane);
      }
      bool moved = false;
      for (size_t i = 0; i < running.size(); ++i) {
        Lane& lane = running[i];
        int exitCode = 0;
        if (!UninstallerEnded(lane.process, &exitCode)) continue;
        moved = true;
        Use(lane.folder);
        // Now and then the test's X server refuses a connection while several programs start
        // at once: the program then ends before it begins, with the toolkit's code.
        if (exitCode == kNoDisplay && lane.retries++ < 3) {
          lane.process = StartUninstaller({"/S:", "/O:x.log"});
          continue;
        }
        if (lane.runsLeft == kRunsAfter + 1) {
          // The interrupted run: killed, or ended after its failed call.
          EXPECT_EQ(exitCode, kill ? -1 : 0) << "call " << lane.call;
          StopCounting();
        } else {
          EXPECT_EQ(exitCode, 0) << "call " << lane.call;
        }
        if (--lane.runsLeft > 0) {
          lane.process = StartUninstaller({"/S:", "/O:x.log"});
          continue;
        }
        const State after = Snapshot();
        EXPECT_EQ(Minus(after, clean_), Lines{})
            << "left after call " << lane.call << " (" << functions_[lane.call - 1] << ")";
        EXPECT_EQ(Minus(clean_, after), Lines{})
            << "removed after call " << lane.call << " (" << functions_[lane.call - 1] << ")";
        std::error_code ec;
        fs::remove_all(lane.folder, ec);
        running.erase(running.begin() + static_cast<long>(i));
        --i;
      }
      if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The first call of each function the run makes: every kind of call is interrupted once.
  std::vector<uint64_t> FirstOfEachKind() {
    functions_ = CallsOfARun();
    std::set<std::string> seen;
    std::vector<uint64_t> calls;
    for (size_t i = 0; i < functions_.size(); ++i)
      if (seen.insert(functions_[i]).second) calls.push_back(i + 1);
    // And the moment between a driver's removal and its files' removal.
    const auto driver = std::find(functions_.begin(), functions_.end(), "DeletePrinterDriverExA");
    if (driver != functions_.end())
      calls.push_back(static_cast<uint64_t>(driver - functions_.begin()) + 2);
    return calls;
  }

  std::string template_;
  std::string templateProgram_;
  std::vector<std::string> copies_;
  State clean_;
  std::vector<std::string> functions_;
};

// The run is killed at the first call of each function it makes, so each kind of step is
// interrupted once (the walk over every call is below).
TEST_F(InterruptedRemovalTest, AKilledRunIsFinishedByTheNextRuns) {
  InterruptEach(FirstOfEachKind(), true);
}

// Each kind of call fails once, as above.
TEST_F(InterruptedRemovalTest, ARunWhoseCallFailsIsFinishedByTheNextRuns) {
  InterruptEach(FirstOfEachKind(), false);
}

// A disk that fills during the run: what could not be removed then is removed by the runs
// after it, once there is space again. Each limit is the size past which no file of the
// machine grows (below 256 KB the machine's kernel-object table cannot even be made).
TEST_F(InterruptedRemovalTest, ARunOnAFullDiskIsFinishedOnceThereIsSpace) {
  bool filled = false;
  for (size_t limit : {size_t{256} << 10, size_t{512} << 10, size_t{1} << 20}) {
    Copy(Folder("full-" + std::to_string(limit)));
    int process = -1;
    {
      const winsim::testing::FileSizeLimit full(limit);
      process = StartUninstaller({"/S:", "/O:x.log"});
    }
    ASSERT_GT(process, 0);
    EXPECT_EQ(WaitForUninstaller(process), 0) << limit;
    const bool full = !Journal("DiskFull").empty() || !Journal("StateWriteFailed").empty();
    filled = filled || full;
    const State after = Finished();
    EXPECT_EQ(Minus(after, clean_), Lines{}) << "left with a limit of " << limit;
    EXPECT_EQ(Minus(clean_, after), Lines{}) << "removed with a limit of " << limit;
  }
  EXPECT_TRUE(filled);
}

// A program of the suite that runs while the disk is full can neither go nor wait for the
// restart (the disk is full when its deletion is to be scheduled): it stays recorded, and once it
// has ended the next run removes it and its folder.
TEST_F(InterruptedRemovalTest, AFileThatCannotWaitForTheRestartGoesWithTheNextRun) {
  Copy(Folder("busy-trace"));
  RunStatusMonitor();
  CallInterruption trace;
  trace.trace = true;
  Count(trace);
  EXPECT_EQ(Silent(), 0);
  // The file's schedule follows its refused deletion by handle (and the look at its attributes
  // that a refusal brings, and the handle's close).
  const std::vector<std::string> calls = winsim::CountedFunctions(root_);
  CallInterruption full;
  bool refused = false;
  for (size_t i = 0; i < calls.size() && full.call == 0; ++i) {
    if (calls[i] == "MoveFileExA" && refused) full.call = i + 1;
    refused =
        calls[i] == "SetFileInformationByHandle" ||
        (refused && (calls[i] == "GetFileInformationByHandleEx" || calls[i] == "CloseHandle"));
  }
  ASSERT_NE(full.call, 0u);
  full.errorCode = 112;  // ERROR_DISK_FULL

  Copy(Folder("busy"));
  RunStatusMonitor();
  Count(full);
  EXPECT_EQ(Silent(), 0);
  StopCounting();
  EXPECT_TRUE(FileExists(winsim::testing::kStatusMonitorProgram));
  InUse(winsim::testing::kStatusMonitorProgram, winsim::FileUse::kFree);
  const State after = Finished();
  EXPECT_FALSE(FileExists(winsim::testing::kStatusMonitorProgram));
  EXPECT_EQ(Minus(after, clean_), Lines{});
  EXPECT_EQ(Minus(clean_, after), Lines{});
}

// A kill at any call of the run: the machine is left as it was at that moment, whatever the
// step. A kill rather than a failed call: it leaves exactly what the run had done up to there,
// with no code of the run's own reacting to it. The walk over every call of the demo's run (about
// 2,600) takes some 45 processor minutes, and about seven hours under AddressSanitizer, so the
// suite kills at every kStride-th call (from kOffset) only; UNINSTALLER_EVERY_CALL=1 in the
// environment walks every call (run the shards directly: ctest's time limit is for the suite's
// walk). The run's calls are split into kShards tests, which ctest runs side by side.
constexpr int kShards = 4;
constexpr uint64_t kStride = 131;
constexpr uint64_t kOffset = 11;

class EveryCallTest : public InterruptedRemovalTest, public ::testing::WithParamInterface<int> {
 protected:
  // This shard's calls of the run.
  std::vector<uint64_t> ShardCalls() {
    functions_ = CallsOfARun();
    const char* every = std::getenv("UNINSTALLER_EVERY_CALL");
    const bool all = every && std::string(every) == "1";
    const uint64_t count = functions_.size();
    const auto shard = static_cast<uint64_t>(GetParam());
    std::vector<uint64_t> calls;
    for (uint64_t call = count * shard / kShards + 1; call <= count * (shard + 1) / kShards; ++call)
      if (all || call % kStride == kOffset) calls.push_back(call);
    return calls;
  }
};

TEST_P(EveryCallTest, AKillAtAnyCallIsFinishedByTheNextRuns) {
  InterruptEach(ShardCalls(), true);
}

INSTANTIATE_TEST_SUITE_P(Shard, EveryCallTest, ::testing::Range(0, kShards));

}  // namespace

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "LoggedMachineFixture.h"
#include "MissingEngineLines.h"
#include "ProcessThreads.h"
#include "install/GUI/Uninstall/EngineRunner.h"

namespace {

using winsim::testing::LoggedMachineFixture;
using winsim::testing::MissingEngineRunLines;

const char kStubPath[] = "C:\\Engine\\engine.dll";

class EngineRunnerTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    const std::string bytes = winsim::testing::ReadHostFile(ENGINE_STUB);
    ASSERT_FALSE(bytes.empty()) << ENGINE_STUB;
    machine_.WriteFile(kStubPath, bytes);
    // The test's own load of the library the engine thread loads: its controls.
    stub_ = LoadLibraryA(kStubPath);
    ASSERT_NE(stub_, nullptr);
  }
  void TearDown() override {
    if (stub_) FreeLibrary(stub_);
    LoggedMachineFixture::TearDown();
  }

  static std::unique_ptr<EngineRunParams> Params(const char* engine = kStubPath) {
    return std::make_unique<EngineRunParams>(PathObject(engine), PathObject("C:\\run.isf"), "en",
                                             "");
  }
  // Returns once the engine thread is inside DoUninstallA.
  void WaitForRun() { Call("StubWaitForRun"); }
  // Lets the engine's run return.
  void EndRun() { Call("StubEndRun"); }

 private:
  void Call(const char* name) {
    FARPROC address = GetProcAddress(stub_, name);
    ASSERT_NE(address, nullptr) << name;
    reinterpret_cast<void (*)()>(reinterpret_cast<void*>(address))();
  }

  wxInitializer wx_;
  HMODULE stub_ = nullptr;
};

TEST_F(EngineRunnerTest, AThreadThatOutlivesWhoStartedItStillHasItsStateToWriteTo) {
  auto requester = std::make_shared<EngineRunState>();
  const std::weak_ptr<EngineRunState> state = requester;
  auto thread = std::make_unique<EngineThread>(Params(), "Gauge", true, requester);
  ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
  WaitForRun();
  // The application that started the run is gone while the engine still works.
  requester.reset();
  EXPECT_FALSE(state.expired());
  EndRun();
  thread->Wait();
  // The thread let go of the state once it had stored the answer.
  EXPECT_TRUE(state.expired());
}

TEST_F(EngineRunnerTest, ARunThatDoesNotWaitEndsOnItsOwnAndLeavesItsAnswer) {
  const auto state = std::make_shared<EngineRunState>();
  // A runtime may start a helper thread of its own at the process's first thread (the thread
  // sanitizer does): one thread started and joined first keeps it out of the count.
  std::thread([] {}).join();
  const int threadsBefore = winsim::testing::ProcessThreadCount();
  // Detached: it deletes itself when it ends.
  auto* thread = new EngineThread(Params(), "Gauge", false, state);
  ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
  WaitForRun();
  EXPECT_TRUE(state->IsRunning());
  EXPECT_FALSE(state->GetRebootAlert());
  EndRun();
  state->WaitUntilIdle();
  EXPECT_FALSE(state->IsRunning());
  EXPECT_TRUE(state->GetRebootAlert());
  EXPECT_TRUE(winsim::testing::WaitForProcessThreads(threadsBefore));
}

TEST_F(EngineRunnerTest, AThreadThatNeverRanEndsItsRun) {
  const auto state = std::make_shared<EngineRunState>();
  auto thread = std::make_unique<EngineThread>(Params(), "Gauge", true, state);
  EXPECT_TRUE(state->IsRunning());
  thread.reset();
  EXPECT_FALSE(state->IsRunning());
}

TEST_F(EngineRunnerTest, WithoutTheLibraryEveryCallIsSkippedAndNoRebootIsAsked) {
  EngineRunState state;
  state.SetRebootAlert(true);  // an earlier run's answer
  EXPECT_FALSE(Params("C:\\Engine\\missing.dll")->Run(state));
  EXPECT_FALSE(state.GetRebootAlert());
  EXPECT_EQ(LogLines(), MissingEngineRunLines("C:\\Engine\\missing.dll"));
}

}  // namespace

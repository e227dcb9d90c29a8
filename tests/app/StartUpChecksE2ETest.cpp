#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ChildProcess.h"
#include "DemoRun.h"
#include "WaitUntil.h"
#include "winsim/Machine.h"

namespace {

using winsim::testing::ChildProcess;
using winsim::testing::DemoMachineFixture;
using winsim::testing::SplitLines;

const char kInstanceMutex[] = "Global\\{7C2D9E41-B6F3-4A58-9E07-13B8D4C6F2A9-InstallGui}";

class StartUpChecksTest : public DemoMachineFixture {
 protected:
  void TearDown() override {
    if (heldMutex_) CloseHandle(heldMutex_);
    unsetenv("WINSIM_ROOT");
    winsim::Machine::Reset();
    DemoMachineFixture::TearDown();
  }

  // Stands for a first uninstaller that is still running: this process owns the single-instance
  // mutex of the demo machine.
  void HoldInstanceMutex() {
    setenv("WINSIM_ROOT", root_.c_str(), 1);
    winsim::Machine::Reset();
    heldMutex_ = CreateMutexA(nullptr, TRUE, kInstanceMutex);
    ASSERT_NE(heldMutex_, nullptr);
  }

  // Stands for a first uninstaller that died holding the single-instance mutex: a process that
  // takes it and ends. This process keeps the mutex open, so that it outlives that one.
  void LeaveInstanceMutexAbandoned() {
    setenv("WINSIM_ROOT", root_.c_str(), 1);
    winsim::Machine::Reset();
    heldMutex_ = CreateMutexA(nullptr, FALSE, kInstanceMutex);
    ASSERT_NE(heldMutex_, nullptr);
    ChildProcess first([] {
      HANDLE mine = OpenMutexA(SYNCHRONIZE, FALSE, kInstanceMutex);
      return mine && WaitForSingleObject(mine, 0) == WAIT_OBJECT_0 ? 0 : 1;  // ends owning it
    });
    ASSERT_EQ(first.Wait(), 0);
  }

  bool LogHas(const std::string& prefix) {
    for (const std::string& line : SplitLines(ReadFile("C:\\Work\\x.log")))
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }

  HANDLE heldMutex_ = nullptr;
};

TEST_F(StartUpChecksTest, AUserWithoutAdministratorRightsIsTurnedAway) {
  SetFacts({{"isAdmin", false}});
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  const auto boxes = Journal("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"],
            "You need administrator rights to uninstall Corvane Printer Suite.\n"
            "Please log on as an administrator and start the uninstaller again.");
  EXPECT_EQ(boxes[0]["caption"], "Corvane Printer Suite Uninstall - Error");
  EXPECT_EQ(boxes[0]["type"], MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  EXPECT_FALSE(LogHas("Engine::"));
  EXPECT_FALSE(LogHas("* Finished"));
}

TEST_F(StartUpChecksTest, ASecondScriptFileRunEndsSilently) {
  HoldInstanceMutex();
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  // It got as far as its silent script, then found the first instance and gave up quietly.
  const std::string script = ReadFile("C:\\WINDOWS\\Temp\\uninstall.isf");
  const std::string version = "[Version]\r\nScriptVersion=10.5.0\r\n\r\n";
  ASSERT_GE(script.size(), version.size());
  EXPECT_EQ(script.substr(script.size() - version.size()), version);
  EXPECT_EQ(script.compare(0, 13, "[Uninstall]\r\n"), 0) << script;
  EXPECT_TRUE(Journal("MessageBox").empty());
  EXPECT_FALSE(LogHas("Gui bypassed by script file input."));
  EXPECT_FALSE(LogHas("* Finished"));
}

TEST_F(StartUpChecksTest, ASecondGuiRunIsToldAnotherOneIsRunning) {
  HoldInstanceMutex();
  ASSERT_EQ(RunUninstaller({"/O:x.log"}), 0);
  const auto boxes = Journal("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"],
            "The uninstaller is already running.\nPlease wait until it has finished.");
  EXPECT_EQ(boxes[0]["caption"], "Corvane Printer Suite - Error");
}

TEST_F(StartUpChecksTest, ASecondInstanceGoesAheadWhenTheFirstEndsWithinTheHalfSecond) {
  // The half second lasts long in host time, so that the first instance can end inside it.
  SetFacts({{"clockSpeed", 0.0001}});
  HoldInstanceMutex();
  const int second = StartUninstaller({"/S:", "/O:x.log"});
  ASSERT_GT(second, 0);
  // The silent script is written just before the wait.
  int exitCode = -1;
  bool ended = false;
  ASSERT_TRUE(winsim::testing::WaitUntil([&] {
    ended = UninstallerEnded(second, &exitCode);
    return ended || FileExists("C:\\WINDOWS\\Temp\\uninstall.isf");
  })) << "the silent script was never written";
  ASSERT_FALSE(ended) << "ended before its wait";
  EXPECT_FALSE(LogHas("Gui bypassed by script file input."));
  ASSERT_TRUE(ReleaseMutex(heldMutex_));
  EXPECT_EQ(WaitForUninstaller(second), 0);
  EXPECT_TRUE(LogHas("Gui bypassed by script file input."));
  EXPECT_TRUE(LogHas("Engine::DoUninstallA: script "));
  EXPECT_TRUE(Journal("MessageBox").empty());
}

TEST_F(StartUpChecksTest, AnInstanceMutexLeftByAnUninstallerThatDiedIsTakenOver) {
  LeaveInstanceMutexAbandoned();
  ASSERT_EQ(RunUninstaller({"/S:", "/O:x.log"}), 0);
  EXPECT_TRUE(LogHas(std::string("Mutex::Wait: ") + kInstanceMutex +
                     " was abandoned by an owner that ended; it is owned now."));
  EXPECT_TRUE(LogHas("Gui bypassed by script file input."));
  EXPECT_TRUE(LogHas("* Finished Uninstallation GUI : "));
}

TEST_F(StartUpChecksTest, SwitchMLetsASecondInstanceRun) {
  HoldInstanceMutex();
  ASSERT_EQ(RunUninstaller({"/m", "/S:", "/O:x.log"}), 0);
  EXPECT_TRUE(LogHas("Gui bypassed by script file input."));
  EXPECT_TRUE(LogHas("Engine::DoUninstallA: "));
}

}  // namespace

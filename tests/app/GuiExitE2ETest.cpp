#include <windows.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "DemoRun.h"
#include "winsim/Machine.h"
#include "winsim/MessageBoxes.h"

namespace {

using winsim::testing::DemoMachineFixture;
using winsim::testing::kDemoDefaultLog;

const char kScript[] = "C:\\Program Files\\Corvane\\Printer Suite\\Config\\uninstall.cgf";

class GuiExitTest : public DemoMachineFixture {
 protected:
  // Queues an answer in the machine's table, as a person at the machine would give it.
  void QueueAnswer(const char* answer) {
    setenv("WINSIM_ROOT", root_.c_str(), 1);
    winsim::Machine::Reset();
    winsim::QueueMessageBoxAnswer(answer);
    unsetenv("WINSIM_ROOT");
    winsim::Machine::Reset();
  }
  // Adds sections to the demo's GUI script on the machine.
  void AppendToScript(const std::string& text) {
    std::ofstream(Host(kScript), std::ios::app | std::ios::binary) << text;
  }
  // The exit code of the started uninstaller; -1 (the process ended by the test) when it is
  // still running after a bound far beyond any run, so a hang fails instead of blocking.
  static int EndedWith(int processId) {
    int code = -1;
    for (int round = 0; round < 1200; ++round) {
      if (UninstallerEnded(processId, &code)) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(processId, SIGKILL);
    waitpid(processId, nullptr, 0);
    return -1;
  }
};

// The GUI run as the user ends it: the last page's first event asks to quit, the prompt is
// answered Yes, the footer is written and the process ends with exit code 0.
TEST_F(GuiExitTest, AnsweredYesTheGuiRunEndsWithExitCodeZero) {
  // The finish page comes at once, and its check box's start-up event asks to quit.
  AppendToScript(
      "\r\n[MAIN.Init]\r\nChangeWindow(FinishPage, WelcomePage)\r\n"
      "[FinishPage.ShowLog.CheckboxCheck]\r\nExitApp(prompt)\r\n");
  QueueAnswer("yes");
  const int processId = StartUninstaller({});
  ASSERT_GT(processId, 0);
  EXPECT_EQ(EndedWith(processId), 0);

  const auto boxes = Journal("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"],
            "Are you sure you want to quit the uninstallation?\nNothing has been removed yet.");
  EXPECT_EQ(boxes[0]["answer"], IDYES);
  EXPECT_EQ(boxes[0]["answered"], "scripted");
  // The shown main frame owns the box.
  EXPECT_EQ(boxes[0]["type"], MB_YESNO | MB_DEFBUTTON2);
  const std::string log = ReadFile(kDemoDefaultLog);
  EXPECT_NE(log.find("* Finished Uninstallation GUI : "), std::string::npos);
}

// The main window's start-up section quits without asking: no question is shown, the footer
// is written and the process ends with exit code 0, before any page was shown.
TEST_F(GuiExitTest, AnInitSectionThatQuitsWithoutPromptEndsTheRunWithoutAQuestion) {
  AppendToScript("\r\n[MAIN.Init]\r\nExitApp(noprompt)\r\n");
  const int processId = StartUninstaller({});
  ASSERT_GT(processId, 0);
  EXPECT_EQ(EndedWith(processId), 0);

  EXPECT_TRUE(Journal("MessageBox").empty());
  const std::string log = ReadFile(kDemoDefaultLog);
  const size_t footer = log.find("* Finished Uninstallation GUI : ");
  ASSERT_NE(footer, std::string::npos) << log;
  EXPECT_EQ(log.find("* Finished Uninstallation GUI : ", footer + 1), std::string::npos);
}

}  // namespace

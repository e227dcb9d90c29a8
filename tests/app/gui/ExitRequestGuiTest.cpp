#include <windows.h>

#include <string>

#include "MachineFixture.h"
#include "common/DebugLog.h"
#include "common/Reboot.h"
#include "install/GUI/Uninstall/UninstallApp.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"

namespace {

using winsim::testing::MachineFixture;

class ExitRequestTest : public MachineFixture {
 protected:
  void SetUp() override {
    RebootRequired = false;
    app().GetExitPrograms() = {"C:\\Tools\\first.exe -a", "C:\\Other\\second.exe"};
  }
  void TearDown() override {
    RebootRequired = false;
    app().GetExitPrograms().clear();
    app().ExitApp(true);  // no top window here: only the prompt flag goes back to its start value
    GetDebugLog().SetFile("");
  }
  static UninstallApp& app() { return wxGetApp(); }
};

TEST_F(ExitRequestTest, AnsweringNoKeepsTheProgramRunning) {
  winsim::QueueMessageBoxAnswer("no");
  EXPECT_FALSE(app().OnExitRequest());
  const auto boxes = winsim::JournalEntries("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["type"], MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL);
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
}

TEST_F(ExitRequestTest, TheFooterIsWrittenOnlyWhenTheExitGoesAhead) {
  const struct {
    bool prompt;
    const char* answer;  // scripted answer of the confirmation, when one is asked
    bool accepted;
    size_t boxes;
  } cases[] = {
      {true, "no", false, 1},
      {true, "yes", true, 1},
      {false, "", true, 0},
  };
  int run = 0;
  for (const auto& c : cases) {
    const std::string logFile = "C:\\exit" + std::to_string(++run) + ".log";
    app().GetExitPrograms().clear();
    app().ExitApp(c.prompt);
    GetDebugLog().SetFile(logFile);
    const size_t before = winsim::JournalEntries("MessageBox").size();
    if (*c.answer) winsim::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(app().OnExitRequest(), c.accepted) << run;
    EXPECT_EQ(winsim::JournalEntries("MessageBox").size() - before, c.boxes) << run;
    const std::string log = machine_.FileExists(logFile) ? machine_.ReadFile(logFile) : "";
    // The footer is the only line the exit request writes.
    EXPECT_EQ(log.rfind("* Finished Uninstallation GUI : ", 0) == 0, c.accepted) << log;
  }
}

TEST_F(ExitRequestTest, QueuedProgramsStartInOrderWhenNoRebootIsDue) {
  machine_.WriteFile("C:\\Tools\\first.exe", "");
  winsim::QueueMessageBoxAnswer("yes");
  EXPECT_TRUE(app().OnExitRequest());
  const auto starts = winsim::JournalEntries("CreateProcess");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]["commandLine"], "C:\\Tools\\first.exe -a");
  EXPECT_EQ(starts[0]["directory"], "C:\\Tools");
  EXPECT_EQ(starts[1]["commandLine"], "C:\\Other\\second.exe");
  for (const auto& start : starts) {
    EXPECT_EQ(start["creationFlags"], 0x228);
    EXPECT_EQ(start["showCommand"], SW_SHOWNA);
  }
  EXPECT_TRUE(winsim::JournalEntries("ExitWindowsEx").empty());
}

TEST_F(ExitRequestTest, AProgramThatCannotStartIsSkippedAndTheNextOneStarts) {
  winsim::QueueMessageBoxAnswer("yes");
  winsim::FailNextCall("CreateProcessA", ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(app().OnExitRequest());
  const auto starts = winsim::JournalEntries("CreateProcess");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["commandLine"], "C:\\Other\\second.exe");
  // Only the confirmation was shown: the failure is not reported.
  EXPECT_EQ(winsim::JournalEntries("MessageBox").size(), 1u);
}

TEST_F(ExitRequestTest, ARequiredRebootReplacesTheQueuedPrograms) {
  winsim::QueueMessageBoxAnswer("yes");
  RebootRequired = true;
  EXPECT_TRUE(app().OnExitRequest());
  EXPECT_EQ(winsim::JournalEntries("ExitWindowsEx").size(), 1u);
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
}

}  // namespace

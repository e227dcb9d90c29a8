#include <windows.h>

#include "MachineFixture.h"
#include "common/Reboot.h"
#include "install/GUI/Uninstall/UninstallApp.h"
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

TEST_F(ExitRequestTest, ARequiredRebootReplacesTheQueuedPrograms) {
  winsim::QueueMessageBoxAnswer("yes");
  RebootRequired = true;
  EXPECT_TRUE(app().OnExitRequest());
  EXPECT_EQ(winsim::JournalEntries("ExitWindowsEx").size(), 1u);
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
}

}  // namespace

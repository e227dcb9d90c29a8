#include <wx/app.h>

#include "MachineFixture.h"
#include "common/system/Launcher.h"
#include "winsim/Clock.h"
#include "winsim/Processes.h"

namespace {

using winsim::testing::MachineFixture;

class MessagePumpTest : public MachineFixture {};

TEST_F(MessagePumpTest, APumpingWaitKeepsEventsFlowingButRepaintingOnlyHoldsTheRest) {
  winsim::SetManualClock(true);
  winsim::SetProgramOutcome("slow.exe", 0, 2500);
  int handled = 0;
  auto count = [&handled](wxThreadEvent&) { ++handled; };
  wxTheApp->Bind(wxEVT_THREAD, count);
  wxQueueEvent(wxTheApp, new wxThreadEvent());

  DWORD exitCode = 1;
  EXPECT_EQ(LaunchProgramAndWait("C:\\slow.exe", true, exitCode, false, nullptr, 0, 0, true), 0u);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(handled, 0);

  EXPECT_EQ(LaunchProgramAndWait("C:\\slow.exe", true, exitCode, false, nullptr, 0, 0, false), 0u);
  EXPECT_EQ(handled, 1);
  wxTheApp->Unbind(wxEVT_THREAD, count);
}

}  // namespace

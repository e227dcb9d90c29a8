#include <string>
#include <vector>

#include "DemoRun.h"
#include "HostileDemo.h"
#include "InstalledDemo.h"
#include "MachineSnapshot.h"
#include "PageSteps.h"

namespace {

using app_testing::Click;
using app_testing::InstalledDemoTest;
using app_testing::PageShown;
using app_testing::ProgramLiesOnTheMachine;
using winsim::testing::ChangeOf;
using winsim::testing::ExpectChangeOfCleanDemo;
using winsim::testing::LayRemovalDemo;
using winsim::testing::MachineChange;

// The road through the windows on the demo with files outside the suite, its print queue
// emptied and its scanner unplugged: the user leaves everything ticked.
class HostileRoadTest : public InstalledDemoTest {
 protected:
  // In the installed copy: start-up, the choice page as it comes, the removal, the finish page
  // and Finish.
  void RemoveWhatIsOffered() {
    ASSERT_NO_FATAL_FAILURE(StartApplication());
    Click("Next");
    ASSERT_TRUE(PageShown("SelectPage"));
    Click("Next");
    ASSERT_TRUE(PageShown("ProgressPage"));
    FinishFromTheProgressPage();
  }
  // Outside: lays the demo and runs the installed copy.
  MachineChange RunRoad(bool hostile) {
    RemoveScanner();
    LayRemovalDemo(root_, hostile);
    return ChangeOf(root_, [this] { EXPECT_EQ(RunInstalledCopy(), 0); });
  }
};

// One climb out of the suite's folder in the uninstall log, a folder of Windows among the older
// log's shortcuts and root removals in a component's uninstall set: the removal the windows
// start takes exactly what it takes from a clean demo, and every file outside the suite stays.
TEST_F(HostileRoadTest, TheWindowsRemovalTakesWhatItTakesFromACleanDemo) {
  if (ProgramLiesOnTheMachine()) return RemoveWhatIsOffered();

  const MachineChange clean = RunRoad(false);
  // A fresh demo machine, with the hostile lines.
  DemoMachineFixture::TearDown();
  DemoMachineFixture::SetUp();
  ExpectChangeOfCleanDemo(RunRoad(true), clean);
  // The engine met the lines and the guard refused them.
  const std::string log = ReadFile(winsim::testing::kDemoDefaultLog);
  for (const char* refusal :
       {"RemovalGuard::mayRemove: refusing to remove C:\\WINDOWS (c:\\windows) : a folder "
        "Windows keeps",
        "RemovalGuard::mayRemove: refusing to remove C:\\. (c:\\) : a drive or share root"})
    EXPECT_NE(log.find(refusal), std::string::npos) << refusal;
}

}  // namespace

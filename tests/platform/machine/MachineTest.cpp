#include "ChildProcess.h"
#include "MachineFixture.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"

namespace {

using winsim::testing::ChildProcess;
using winsim::testing::MachineFixture;

class MachineTest : public MachineFixture {};

TEST_F(MachineTest, FactsComeFromTheMachineFile) {
  machine_.SetFacts({{"computerName", "PC1"}});
  const winsim::Machine& machine = winsim::Machine::Get();
  EXPECT_TRUE(machine.Exists());
  EXPECT_EQ(machine.Fact<std::string>("computerName", ""), "PC1");
  EXPECT_EQ(machine.Fact<std::string>("windows", ""), "XP");
  EXPECT_EQ(machine.Fact<int>("missing", 7), 7);
  EXPECT_EQ(machine.Fact<int>("computerName", 7), 7);  // wrong type: the fallback
}

TEST_F(MachineTest, StateChangedByAnotherProcessIsSeenBeforeTheNextRead) {
  unsigned code = 0;
  EXPECT_FALSE(winsim::TakeFailure("CopyFileA", &code));
  ChildProcess other([] {
    winsim::FailNextCall("CopyFileA", 5);
    return 0;
  });
  ASSERT_EQ(other.Wait(), 0);
  EXPECT_TRUE(winsim::TakeFailure("CopyFileA", &code));
  EXPECT_EQ(code, 5u);
}

TEST_F(MachineTest, QueuedFailuresAreTakenOnceEach) {
  unsigned code = 0;
  EXPECT_FALSE(winsim::TakeFailure("RegOpenKeyExA", &code));
  winsim::FailNextCall("RegOpenKeyExA", 5);
  winsim::FailNextCall("RegOpenKeyExA", 2);
  EXPECT_TRUE(winsim::TakeFailure("RegOpenKeyExA", &code));
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(winsim::TakeFailure("RegOpenKeyExA", &code));
  EXPECT_EQ(code, 2u);
  EXPECT_FALSE(winsim::TakeFailure("RegOpenKeyExA", &code));
}

TEST(MachineDiscoveryTest, WithoutAMachineOnlyDriveZExists) {
  unsetenv("WINSIM_ROOT");
  winsim::Machine::Reset();
  EXPECT_FALSE(winsim::Machine::Get().Exists());
  EXPECT_EQ(winsim::Machine::Get().Root(), "");
  // The state lives in memory.
  winsim::FailNextCall("CopyFileA", 5);
  unsigned code = 0;
  EXPECT_TRUE(winsim::TakeFailure("CopyFileA", &code));
  EXPECT_EQ(code, 5u);
}

}  // namespace

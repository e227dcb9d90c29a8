#include <filesystem>
#include <fstream>

#include "MachineFixture.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/StateFile.h"

namespace {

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
  const std::string path = winsim::Machine::Get().StatePath("things");
  winsim::StateFile mine(path);
  winsim::StateFile theirs(path);  // stands for a second process on the same machine
  EXPECT_TRUE(mine.Update([](nlohmann::json& doc) {
    doc["a"] = 1;
    return true;
  }));
  EXPECT_EQ(theirs.Read([](const nlohmann::json& doc) { return doc.value("a", 0); }), 1);
  theirs.Update([](nlohmann::json& doc) {
    doc["a"] = 2;
    return true;
  });
  EXPECT_EQ(mine.Read([](const nlohmann::json& doc) { return doc.value("a", 0); }), 2);
  // A damaged file reads as empty state rather than failing.
  std::ofstream(path) << "{ not json";
  EXPECT_EQ(mine.Read([](const nlohmann::json& doc) { return doc.size(); }), 0u);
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
  EXPECT_EQ(winsim::Machine::Get().StatePath("registry"), "");
}

}  // namespace

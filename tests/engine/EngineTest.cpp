#include <cstdio>
#include <filesystem>
#include <fstream>

#include "MachineFixture.h"
#include "engine/EngineExports.h"

namespace {

using winsim::testing::MachineFixture;

class EngineTest : public MachineFixture {};

// One test only: the library keeps its own copy of the machine it found first.
TEST_F(EngineTest, AUsableScriptIsAReadableIniFileWithAScriptVersion) {
  machine_.WriteFile("C:\\good.isf", "[Version]\r\nScriptVersion=10.5.0\r\n");
  machine_.WriteFile("C:\\noversion.isf", "[Uninstall]\r\nPrinters=2\r\n");
  machine_.WriteFile("C:\\empty.isf", "");
  const struct {
    const char* path;
    bool usable;
  } cases[] = {{"C:\\good.isf", true},
               {"c:/GOOD.ISF", true},
               {"C:\\noversion.isf", false},
               {"C:\\empty.isf", false},
               {"C:\\missing.isf", false}};
  for (const auto& c : cases) EXPECT_EQ(ValidateScriptA(c.path), c.usable) << c.path;
  EXPECT_FALSE(ValidateScriptA(nullptr));
}

// Without a machine, through drive Z:, the program's own folder, which every copy of the platform
// maps the same way.
TEST(EngineRunTest, ARunThatCannotReadItsScriptAsksForNoReboot) {
  const std::string script =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "engine-test.isf").string();
  { std::ofstream(script) << "[Version]\nScriptVersion=10.5.0\n"; }
  EXPECT_TRUE(DoUninstallA("Z:\\engine-test.isf", "REBOOT=1\n", ""));
  EXPECT_TRUE(GetRebootAlert());
  EXPECT_FALSE(DoUninstallA("Z:\\no\\such\\script.isf", "REBOOT=1\n", ""));
  EXPECT_FALSE(GetRebootAlert());
  std::remove(script.c_str());
}

}  // namespace

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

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

// A host folder of the test's own, reached through drive Z:, which every copy of the platform
// maps the same way; suites that run at once do not meet in it.
class EngineRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "engine-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string folder_;
};

TEST_F(EngineRunTest, ARunThatCannotReadItsScriptAsksForNoReboot) {
  const std::string script = folder_ + "/run.isf";
  { std::ofstream(script) << "[Version]\nScriptVersion=10.5.0\n"; }
  const std::string windowsPath = "Z:" + script;
  EXPECT_TRUE(DoUninstallA(windowsPath.c_str(), "REBOOT=1\n", ""));
  EXPECT_TRUE(GetRebootAlert());
  const std::string missing = "Z:" + folder_ + "/missing.isf";
  EXPECT_FALSE(DoUninstallA(missing.c_str(), "REBOOT=1\n", ""));
  EXPECT_FALSE(GetRebootAlert());
}

}  // namespace

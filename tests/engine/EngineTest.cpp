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

// Without a machine, through drive Z:, the program's own folder, which every copy of the platform
// maps the same way; each test has a folder of its own there, so suites that run at once do not
// meet in it.
class EngineRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string programFolder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    std::string pattern = programFolder + "/engine-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    windowsFolder_ = "Z:\\" + std::filesystem::path(folder_).filename().string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string folder_;
  std::string windowsFolder_;
};

TEST_F(EngineRunTest, ARunThatCannotReadItsScriptAsksForNoReboot) {
  const std::string script = folder_ + "/run.isf";
  { std::ofstream(script) << "[Version]\nScriptVersion=10.5.0\n"; }
  EXPECT_TRUE(DoUninstallA((windowsFolder_ + "\\run.isf").c_str(), "REBOOT=1\n", ""));
  EXPECT_TRUE(GetRebootAlert());
  const std::string missing = windowsFolder_ + "\\missing.isf";
  EXPECT_FALSE(DoUninstallA(missing.c_str(), "REBOOT=1\n", ""));
  EXPECT_FALSE(GetRebootAlert());
}

}  // namespace

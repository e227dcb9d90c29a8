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

}  // namespace

// The script's GUI tests run inside an application object of the framework, under Xvfb.
#include "GuiTestRun.h"
#include "ScriptTestApp.h"

int main(int argc, char** argv) {
  return winsim::testing::RunGuiTests(argc, argv, []() -> wxApp* { return new ScriptTestApp(); });
}

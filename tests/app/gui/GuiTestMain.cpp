// GUI tests run inside a real application object of the uninstaller, under Xvfb.
#include "GuiTestRun.h"
#include "install/GUI/Uninstall/UninstallApp.h"

int main(int argc, char** argv) {
  return winsim::testing::RunGuiTests(argc, argv, []() -> wxApp* { return new UninstallApp(); });
}

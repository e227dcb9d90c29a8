// The factory's tests run inside an application object of the framework, under Xvfb.
#include <wx/image.h>

#include "GuiTestRun.h"
#include "gui/BaseApp.h"

int main(int argc, char** argv) {
  return winsim::testing::RunGuiTests(
      argc, argv, []() -> wxApp* { return new BaseApp(); }, [] { wxInitAllImageHandlers(); });
}

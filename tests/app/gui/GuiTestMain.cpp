// GUI tests run inside a real application object of the uninstaller, under Xvfb.
#include <gtest/gtest.h>

#include <wx/init.h>

#include "install/GUI/Uninstall/UninstallApp.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  wxApp::SetInstance(new UninstallApp());
  if (!wxEntryStart(argc, argv)) return 1;
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}

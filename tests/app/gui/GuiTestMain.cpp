// GUI tests run inside a real application object of the uninstaller, under Xvfb.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <wx/init.h>

#include "install/GUI/Uninstall/UninstallApp.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  wxApp::SetInstance(new UninstallApp());
  // A run that ends here would otherwise end without a word.
  if (!wxEntryStart(argc, argv)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: the toolkit did not start (DISPLAY=%s); no test ran.\n", argv[0],
                 display ? display : "not set");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}

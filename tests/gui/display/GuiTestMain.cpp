// The factory's tests run inside an application object of the framework, under Xvfb.
#include <gtest/gtest.h>

#include <wx/image.h>
#include <cstdio>
#include <cstdlib>

#include <wx/init.h>

#include "gui/BaseApp.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  wxApp::SetInstance(new BaseApp());
  // A run that ends here would otherwise end without a word.
  if (!wxEntryStart(argc, argv)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: the toolkit did not start (DISPLAY=%s); no test ran.\n", argv[0],
                 display ? display : "not set");
    return 1;
  }
  wxInitAllImageHandlers();
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}

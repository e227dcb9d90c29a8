// GUI tests run inside a real application object of the uninstaller, under Xvfb.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <wx/init.h>
#include <wx/log.h>

#include "install/GUI/Uninstall/UninstallApp.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  wxApp::SetInstance(new UninstallApp());
  // While the toolkit starts, its own reason for failing (no display, one that refuses the
  // connection) goes straight to the error output instead of a log nobody flushes.
  wxLogStderr startLog;
  wxLog* const previousLog = wxLog::SetActiveTarget(&startLog);
  const bool started = wxEntryStart(argc, argv);
  wxLog::SetActiveTarget(previousLog);
  if (!started) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: the toolkit did not start (DISPLAY=%s); no test ran.\n", argv[0],
                 display ? display : "not set");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}

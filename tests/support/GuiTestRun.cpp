#include "GuiTestRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <wx/app.h>
#include <wx/init.h>

// Last: its macros (None, Status ...) would meet the toolkit's names.
#include <X11/Xlib.h>

namespace winsim::testing {

bool WaitForDisplay(int seconds) {
  if (!std::getenv("DISPLAY")) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (Display* display = XOpenDisplay(nullptr)) {
      XCloseDisplay(display);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int RunGuiTests(int argc, char** argv, const std::function<wxApp*()>& makeApp,
                const std::function<void()>& started) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // The toolkit opens the display once; a refused first client would end the run here.
  WaitForDisplay(kDisplayWaitSeconds);
  // A display under the load of many test programs may still refuse the toolkit's own opening
  // now and then: it is tried again, with a new application each time (a failed start deletes
  // the one it was given).
  bool startedToolkit = false;
  for (int attempt = 0; attempt < kToolkitStartAttempts && !startedToolkit; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    wxApp::SetInstance(makeApp());
    startedToolkit = wxEntryStart(argc, argv);
  }
  // A run that ends here would otherwise end without a word.
  if (!startedToolkit) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: the toolkit did not start (DISPLAY=%s); no test ran.\n", argv[0],
                 display ? display : "not set");
    return 1;
  }
  if (started) started();
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}

}  // namespace winsim::testing

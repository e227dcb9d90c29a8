// The run of a GUI test program: its tests inside an application object of the toolkit, once
// the display lets a client in. Under load the X server may take a while to answer a new
// client; the run waits for it (with a deadline) before it gives up without running a test.
#pragma once

#include <functional>

class wxApp;

namespace winsim::testing {

// How long a test program waits for its display to let it in.
inline constexpr int kDisplayWaitSeconds = 30;
// How often the toolkit is started before the run gives up.
inline constexpr int kToolkitStartAttempts = 3;

// Whether the display named by DISPLAY lets a client in within the deadline; false at once when
// DISPLAY is not set.
bool WaitForDisplay(int seconds);

// Runs the program's tests in the application object that makeApp makes (the toolkit owns it);
// started runs once the toolkit has started. Listing the tests needs no display. The exit code
// of the run, or 1 with a line on stderr when the toolkit did not start.
int RunGuiTests(int argc, char** argv, const std::function<wxApp*()>& makeApp,
                const std::function<void()>& started = {});

}  // namespace winsim::testing

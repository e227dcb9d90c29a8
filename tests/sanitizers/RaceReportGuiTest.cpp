// The race suppressions hide what the toolkit's libraries do among themselves, never a race of
// ours: a variable of ours written by an event handler that the toolkit calls and by another
// thread is reported with the project's file, as the stage tsan of scripts/test.sh runs.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/event.h>

#include "SanitizedChild.h"

namespace {

using winsim::testing::RunThisProgram;

const char kPlant[] = "UNINSTALLER_PLANTED_RACE";
int g_plantedCounter = 0;

// The child: the handler, called from the toolkit's event processing, and a worker thread both
// write the counter, with nothing ordering the two writes.
void PlantRace() {
  wxEvtHandler handler;
  bool handled = false;
  handler.Bind(wxEVT_THREAD, [&](wxThreadEvent&) {
    ++g_plantedCounter;
    handled = true;
  });
  std::thread worker([&] {
    handler.QueueEvent(new wxThreadEvent());
    ++g_plantedCounter;
  });
  for (int round = 0; round < 500 && !handled; ++round) {
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  worker.join();
}

TEST(RaceReport, ARaceOfOursWithOneSideInAHandlerIsReported) {
  if (std::getenv(kPlant)) {
    PlantRace();
    return;
  }
  const std::string project = std::string(SANITIZERS_DIR) + "/tsan.supp";
  // The same file with the wx base library named whole, as it once was: the race hides.
  const std::string wholeLibrary = ::testing::TempDir() + "tsan-whole-wx.supp";
  {
    std::ofstream out(wholeLibrary);
    out << std::ifstream(project).rdbuf() << "race:libwx_baseu-3.2.so\n";
  }
  const struct {
    std::string suppressions;
    bool reported;
  } cases[] = {{project, true}, {wholeLibrary, false}};
  for (const auto& c : cases) {
    const auto run =
        RunThisProgram("RaceReport.ARaceOfOursWithOneSideInAHandlerIsReported",
                       {std::string(kPlant) + "=1",
                        "TSAN_OPTIONS=halt_on_error=1:suppressions=" + c.suppressions});
    const bool reported =
        run.output.find("WARNING: ThreadSanitizer: data race") != std::string::npos &&
        run.output.find("g_plantedCounter") != std::string::npos;
    EXPECT_EQ(reported, c.reported) << c.suppressions << "\n" << run.output;
    EXPECT_EQ(run.exitCode == 0, !c.reported) << c.suppressions << "\n" << run.output;
  }
}

}  // namespace

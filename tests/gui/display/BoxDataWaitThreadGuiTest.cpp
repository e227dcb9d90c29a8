/*
 * Checks that BoxDataWaitThread loads a slow source away from the main thread and reports the end
 * to its control. GatedSource holds Load at a gate, so the test can look at the control in the
 * middle of a load and then let it finish. The end arrives as an event, which the test has to pump
 * itself.
 */
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include "WaitUntil.h"
#include "gui/BoxDataWaitThread.h"
#include "gui/ControlData.h"

namespace {

// A slow source whose load waits until the test lets it finish.
class GatedSource : public BoxData {
 public:
  GatedSource() { slow_ = true; }
  void Load() override {
    std::unique_lock<std::mutex> lock(mutex_);
    loadThread_ = std::this_thread::get_id();
    started_ = true;
    changed_.notify_all();
    // Waiting gives up the mutex, so the test can take it in Release. The predicate also lets a
    // load through whose Release came before it started.
    changed_.wait(lock, [this] { return released_; });
    items_.push_back("remote row");
  }
  // False when the load has not started by the deadline.
  bool WaitUntilStarted() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, winsim::testing::kWaitDeadline, [this] { return started_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // The test reads this without the mutex, so read it only after Finish.
  std::thread::id loadThread_;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool released_ = false;
};

TEST(BoxDataWaitThreadGuiTest, BusyCursorOnTheMainThreadWhileTheSourceLoadsElsewhere) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "list");
  auto* control = new wxPanel(frame);
  bool finished = false;
  control->Bind(EVT_DATA_FINISHED, [&](wxCommandEvent& event) {
    EXPECT_EQ(event.GetId(), 0);
    finished = true;
  });

  GatedSource source;
  BoxDataWaitThread thread(&source, control);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(source.WaitUntilStarted()) << "the loader never called Load";
  // No events have been pumped since Start, so the busy cursor cannot depend on one being
  // delivered.
  EXPECT_TRUE(control->GetCursor().IsOk());
  source.Release();
  const bool ended = winsim::testing::WaitUntil([&] { return finished; },
                                                [] {
                                                  // The test occupies the main thread, so the queued
                                                  // end event reaches the handler only through this
                                                  // call.
                                                  wxTheApp->ProcessPendingEvents();
                                                  wxMilliSleep(1);
                                                });
  // Finish comes before the assertion because a failed ASSERT returns at once, while the loader
  // could still be using the local source.
  thread.Finish();
  ASSERT_TRUE(ended) << "the loader's end never reached the control";
  EXPECT_FALSE(control->GetCursor().IsOk());
  EXPECT_NE(source.loadThread_, std::this_thread::get_id());
  EXPECT_EQ(source.GetItems(), std::vector<CStdString>{"remote row"});
  frame->Destroy();
}

TEST(BoxDataWaitThreadGuiTest, WithoutAControlTheSourceStillLoads) {
  GatedSource source;
  // The gate is opened in advance, so Load runs straight through and Finish has nothing to wait
  // for but the load itself.
  source.Release();
  BoxDataWaitThread thread(&source, nullptr);
  ASSERT_TRUE(thread.Start());
  thread.Finish();
  EXPECT_EQ(source.GetItems(), std::vector<CStdString>{"remote row"});
}

}  // namespace

/*
 * Checks that the message functions work through a pump that a GUI installs, and that help
 * requests are journaled. SetMessagePump takes a peek and a dispatch function; here they work on
 * two global queues, one of messages waiting and one of messages sent back.
 */
#include <deque>

#include <windows.h>

#include "MachineFixture.h"
#include "winsim/Journal.h"
#include "winsim/MessagePump.h"

namespace {

using winsim::testing::MachineFixture;

// A GUI's queue, as a test stands in for it.
std::deque<UINT> g_pending;
std::deque<UINT> g_dispatched;

// Looks at the front message and takes it only if PM_REMOVE is set. The window and the message
// range are ignored, so callers have to filter for themselves.
BOOL PeekPending(LPMSG message, HWND, UINT, UINT, UINT remove) {
  if (g_pending.empty()) return FALSE;
  *message = MSG{};
  message->message = g_pending.front();
  if (remove & PM_REMOVE) g_pending.pop_front();
  return TRUE;
}

LRESULT DispatchPending(const MSG* message) {
  g_dispatched.push_back(message->message);
  return 0;
}

class MessagesTest : public MachineFixture {
 protected:
  // The pump outlives a test, so it is removed here; otherwise a later test that expects no
  // messages would still find it.
  void TearDown() override { winsim::SetMessagePump(nullptr, nullptr); }
};

TEST_F(MessagesTest, MessagesComeFromTheGuisPumpAndGoBackToIt) {
  MSG message{};
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));  // no pump: no messages

  winsim::SetMessagePump(PeekPending, DispatchPending);
  // The queues are globals, so both are set afresh before use.
  g_pending = {WM_PAINT, WM_KEYDOWN, WM_PAINT};
  g_dispatched.clear();
  EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(g_pending.size(), 3u);
  // The paint-only wait: every message is taken, only paints are dispatched.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_PAINT) DispatchMessageA(&message);
  }
  EXPECT_EQ(g_dispatched, (std::deque<UINT>{WM_PAINT, WM_PAINT}));
  EXPECT_TRUE(g_pending.empty());
}

TEST_F(MessagesTest, HelpRequestsAreJournaled) {
  EXPECT_TRUE(WinHelpA(nullptr, "C:\\Suite\\Help\\suite.hlp", HELP_CONTEXT, 42));
  const auto entries = winsim::JournalEntries("WinHelp");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["file"], "C:\\Suite\\Help\\suite.hlp");
  EXPECT_EQ(entries[0]["command"], HELP_CONTEXT);
  EXPECT_EQ(entries[0]["data"], 42);
}

}  // namespace

#include "MessagePump.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/thread.h>

#include <windows.h>
#include <winsim/MessagePump.h>

namespace {

// A round of messages hands out a WM_PAINT (the toolkit's drawing and layout events) and then a
// WM_NULL (everything else: input, timers, posted calls); the next peek says "none" and starts
// a new round. A caller that only repaints dispatches the first and drops the second, so no
// input reaches the windows while it waits.
enum class Round { kPaint, kOther, kDone };
Round g_round = Round::kPaint;

BOOL PeekToolkitMessage(LPMSG message, HWND /*window*/, UINT /*filterMin*/, UINT /*filterMax*/,
                        UINT removeFlags) {
  if (!wxThread::IsMain() || !wxTheApp) return FALSE;
  if (g_round == Round::kDone) {
    if (removeFlags & PM_REMOVE) g_round = Round::kPaint;
    return FALSE;
  }
  *message = MSG{};
  message->message = g_round == Round::kPaint ? WM_PAINT : WM_NULL;
  if (removeFlags & PM_REMOVE) g_round = g_round == Round::kPaint ? Round::kOther : Round::kDone;
  return TRUE;
}

LRESULT DispatchToolkitMessage(const MSG* message) {
  if (!wxThread::IsMain() || !wxTheApp) return 0;
  const long categories = message->message == WM_PAINT ? wxEVT_CATEGORY_UI : wxEVT_CATEGORY_ALL;
  if (wxEventLoopBase* active = wxEventLoopBase::GetActive()) {
    active->YieldFor(categories);
  } else {
    // Before the main loop runs (start-up), a loop of its own for this one round.
    wxEventLoop round;
    wxEventLoopActivator activation(&round);
    round.YieldFor(categories);
  }
  return 0;
}

}  // namespace

void InstallMessagePump() {
  winsim::SetMessagePump(PeekToolkitMessage, DispatchToolkitMessage);
}

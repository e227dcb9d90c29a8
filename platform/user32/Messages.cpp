// The calling thread's window messages, supplied by the GUI's pump, and WinHelp.
#include <atomic>

#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/MessagePump.h"
#include "winsim/Text.h"

namespace winsim {
namespace {

// Both hooks are null until SetMessagePump runs; until then there is no message to peek and
// dispatching returns 0.
std::atomic<PeekMessageHook> g_peek{nullptr};
std::atomic<DispatchMessageHook> g_dispatch{nullptr};

}  // namespace

// Each hook is replaced atomically, but not the two as a pair; nulls take the pump away again.
void SetMessagePump(PeekMessageHook peek, DispatchMessageHook dispatch) {
  g_peek = peek;
  g_dispatch = dispatch;
}

}  // namespace winsim

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
  if (!lpMsg) return FALSE;
  // Loaded into a local so that the test and the call see the same pointer even if the pump is
  // replaced in between.
  winsim::PeekMessageHook peek = winsim::g_peek.load();
  return peek ? peek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg) : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* /*lpMsg*/) {
  // The GUI's messages already carry characters: nothing is translated.
  return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  winsim::DispatchMessageHook dispatch = winsim::g_dispatch.load();
  return dispatch ? dispatch(lpMsg) : 0;
}

// No help viewer starts: the request is only journaled, a null file name as an empty text.
BOOL WINAPI WinHelpA(HWND /*hWndMain*/, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  winsim::JournalAppend({{"call", "WinHelp"},
                         {"file", winsim::Utf8FromAnsi(lpszHelp ? lpszHelp : "")},
                         {"command", uCommand},
                         {"data", static_cast<uint64_t>(dwData)}});
  return TRUE;
}

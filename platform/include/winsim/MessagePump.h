// The calling thread's window messages, as the GUI supplies them: PeekMessageA asks the peek
// hook, DispatchMessageA hands the message back to the dispatch hook. Without hooks a thread has
// no messages. The hooks are called on the thread that peeks; they answer for that thread.
#pragma once

#include "win_user.h"

namespace winsim {

// Same contract as PeekMessageA: fills the message and answers TRUE when one is pending.
using PeekMessageHook = BOOL (*)(LPMSG message, HWND window, UINT filterMin, UINT filterMax,
                                 UINT removeFlags);
using DispatchMessageHook = LRESULT (*)(const MSG* message);

// nullptr hooks remove the pump.
void SetMessagePump(PeekMessageHook peek, DispatchMessageHook dispatch);

}  // namespace winsim

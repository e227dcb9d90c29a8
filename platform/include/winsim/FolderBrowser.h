// The shell's folder browser on the machine (SHBrowseForFolderA, win_shell.h). It takes its
// answer as a message box does (winsim/MessageBoxes.h): a scripted answer first, then the
// default of an unattended machine (nothing chosen), then the presenter the GUI installed, which
// shows the items the browser offers for its mode to a person. Every call is journaled
// ("SHBrowseForFolder", answered "scripted", "unattended", "shown" or "no display").
#pragma once

#include <string>
#include <vector>

#include "win_types.h"

namespace winsim {

// Shows the items (ANSI names, in the order the browser offers them: the machine's shared
// printers by share name, or the network's computers, this one first) under the title, owned by
// the browser's owner window (null when it has none). Returns the index of the item chosen, or
// -1 when the person cancelled.
using FolderBrowserPresenter = int (*)(HWND owner, const std::string& title,
                                       const std::vector<std::string>& items);
void SetFolderBrowserPresenter(FolderBrowserPresenter presenter);

}  // namespace winsim

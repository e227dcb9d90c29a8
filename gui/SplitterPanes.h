// A splitter's panes as the user sees them. Under a right-to-left language a vertical split
// shows the toolkit's second window on the left, so "first" (left or top) and "second" (right or
// bottom) are not the toolkit's window one and two there. The template's splitter class answers
// its pane operations with these; the script's "ChangeWindow" and "IsWindowActive" reach panes
// through them.
#pragma once

#include "common/StdString.h"

class wxSplitterWindow;
class wxWindow;

// A right-to-left language and a vertical split mode.
bool IsSplitterMirrored(const wxSplitterWindow* splitter);
// Left or top. Mirrored, an unsplit splitter's only pane counts only with the fallback.
wxWindow* GetSplitterFirstPane(const wxSplitterWindow* splitter, bool fallback);
// Right or bottom.
wxWindow* GetSplitterSecondPane(const wxSplitterWindow* splitter);

// The script's pane names, without regard to case: "left" and "top" name the first pane,
// "right" and "bottom" the second; any other name none.
enum class SplitterPane { kNone, kFirst, kSecond };
SplitterPane SplitterPaneNamed(const CStdString& name);
// The window the user sees in that pane: the only pane of an unsplit splitter is its first.
wxWindow* GetSplitterShownPane(const wxSplitterWindow* splitter, SplitterPane pane);

// A splitter's panes as the user sees them. Under a right-to-left language a vertical split
// shows the toolkit's second window on the left, so "first" (left or top) and "second" (right or
// bottom) are not the toolkit's window one and two there. The template's splitter class answers
// its pane operations with these, and the script's "ChangeWindow" reaches panes through them.
#pragma once

class wxSplitterWindow;
class wxWindow;

// A right-to-left language and a vertical split mode.
bool IsSplitterMirrored(const wxSplitterWindow* splitter);
// Left or top. Mirrored, an unsplit splitter's only pane counts only with the fallback.
wxWindow* GetSplitterFirstPane(const wxSplitterWindow* splitter, bool fallback);
// Right or bottom.
wxWindow* GetSplitterSecondPane(const wxSplitterWindow* splitter);

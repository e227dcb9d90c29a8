// What the factory does to a control after making it: the Windows extended style, the
// right-to-left layout and the template colours, translated to the toolkit.
#pragma once

#include <wx/colour.h>

#include "ControlData.h"

class wxWindow;

// ORs the Windows extended style into the window: only mirrored layout has a toolkit
// counterpart (the reading-order, alignment and scroll-bar bits have none on this toolkit).
// Nothing for 0.
void ApplyExtendedStyle(wxWindow* window, int style);
// The right-to-left extended style of the running Windows.
void ApplyRtlLayout(wxWindow* window);
// A window made inside a right-to-left window lays out its own children left to right, as
// Windows keeps it (the right-to-left style carries WS_EX_NOINHERITLAYOUT). The toolkit hands a
// parent's direction on to a new child and then mirrors that child's children a second time
// (after the factory did), so the direction is set back here.
void KeepOwnLayout(wxWindow* window);
// The colour, a system colour looked up now.
wxColour ToWxColour(const TemplateColour& colour);

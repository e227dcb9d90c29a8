// What every control of the templates does with the focus and the Enter key: its window hears
// when it takes the focus (focus events do not travel up by themselves), and Enter outside a
// button clicks the default button.
#pragma once

class wxWindow;

void AttachFocusHandler(wxWindow* control);

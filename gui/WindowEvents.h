// The framework's own command events, posted by controls to their window, with the numbers the
// templates and scripts were written for.
#pragma once

#include <wx/event.h>

constexpr int kTreeCheckedEventNumber = 7010;
constexpr int kImageListChangeEventNumber = 7020;
// Enter or a double click in the language pictures; no window handles it.
constexpr int kImageListActivateEventNumber = 6009;
constexpr int kLinkClickedEventNumber = 7030;
constexpr int kMenuClickEventNumber = 7040;
constexpr int kRadioSelectEventNumber = 7777;
constexpr int kCheckboxCheckEventNumber = 7778;

extern const wxEventTypeTag<wxCommandEvent> EVT_TREE_CHECKED;
extern const wxEventTypeTag<wxCommandEvent> EVT_LINK_CLICKED;
extern const wxEventTypeTag<wxCommandEvent> EVT_RADIO_SELECT;
extern const wxEventTypeTag<wxCommandEvent> EVT_CHECKBOX_CHECK;

// The script's access to control values by control name: each finds the control in the window
// registry and does nothing when there is none or its class does not fit. The branches of the
// list, text, check and tree controls join as those controls are built.
#pragma once

#include "common/StdString.h"

// Action "SetValue": a check box or radio button takes "true"/"false" ("1"/"0") as its state and
// any other word, resolved, as its label; a radio button's whole group follows. Text controls
// and static boxes show the resolved value, which becomes their registry value.
void SetControlValue(const CStdString& name, const CStdString& value);
// Action "AddValue".
void AddControlValue(const CStdString& name, const CStdString& row, bool refresh);
// Action "ClearControl".
void ClearControlItems(const CStdString& name);
// The number of items of a list-like control; 0 for any other.
int GetControlItemCount(const CStdString& name);
// Action "RemoveData".
void RemoveListItem(const CStdString& name, const CStdString& text, bool refresh);
// Action "SetMaxSize".
void SetControlMaxSize(const CStdString& name, const CStdString& text);

// Graphics device interface of the simulated Windows: the screen's device capabilities.
#pragma once

#include "win_types.h"

// GetDeviceCaps indices
#define HORZRES 8
#define VERTRES 10
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// The screen's capabilities come from the machine's fact "screenDpi" (default 96) for both
// logical resolutions; an index the simulation does not know, or a device context that is not
// the screen's, answers 0.
int WINAPI GetDeviceCaps(HDC hdc, int index);

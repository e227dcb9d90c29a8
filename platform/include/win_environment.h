// Environment variables of the simulated Windows: the machine's fact "environment", an object of
// name -> value ({"PATH": "C:\\Tools", "TEMP": "C:\\Temp"}), names found without regard to case.
#pragma once

#include "win_error.h"
#include "win_types.h"

// Replaces every "%NAME%" of a variable the machine has by its value; an unknown "%NAME%" stays as
// written (its closing "%" may open the next reference). Returns the characters the result
// needs, NUL included: when that is more than nSize, nothing is written and the caller tries
// again with a larger buffer. 0 on failure.
DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

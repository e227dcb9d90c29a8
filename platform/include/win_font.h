// Font resources of the simulated Windows: fonts added for the session from their files.
#pragma once

#include "win_types.h"

// Adds the fonts of a TrueType or OpenType file for the session: the number of fonts added (1),
// or 0 when the file cannot be read or is no font file. Journaled as "AddFontResource".
int WINAPI AddFontResourceA(LPCSTR lpFileName);
// Removes a font file's fonts that AddFontResourceA added; FALSE for a file it never added.
// Journaled as "RemoveFontResource".
BOOL WINAPI RemoveFontResourceA(LPCSTR lpFileName);

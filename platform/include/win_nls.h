// National language support of the simulated Windows: the user's language and the ISO names of
// the locales.
//
// The user's default language identifier is the machine fact "language" (a LANGID number,
// default 0x0409, English (United States)).
#pragma once

#include "win_error.h"
#include "win_types.h"

typedef DWORD LCTYPE;

#define SORT_DEFAULT 0x0
#define MAKELCID(lgid, srtid)                                                \
  (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | \
                      static_cast<WORD>(lgid)))
#define LANGIDFROMLCID(lcid) (static_cast<WORD>(lcid))

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A

LANGID WINAPI GetUserDefaultLangID();

// cchData 0 asks for the size (characters with the terminating NUL) and lpLCData is not used;
// a buffer too small fails with ERROR_INSUFFICIENT_BUFFER. An unknown locale fails with
// ERROR_INVALID_PARAMETER, an unknown LCTYPE with ERROR_INVALID_FLAGS. On success the result is
// the number of characters written, NUL included.
int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

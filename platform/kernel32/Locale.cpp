// The user's language and the ISO names of locales: GetUserDefaultLangID, GetLocaleInfoA.
#include <cstring>

#include "windows.h"
#include "winsim/Machine.h"

namespace {

// Answers which language the user has and what the two-letter ISO names of a locale are. The
// user's language is a fact read from the simulated machine on each call, while the names come
// from a fixed table. A name query first maps its locale to a table entry, then picks one of the
// two names, then measures or copies it. Nothing here is modified after start-up, so the calls
// need no order.
struct LocaleNames {
  LANGID id;
  const char* language;  // ISO 639
  const char* country;   // ISO 3166
};

// The specific locales the simulated Windows knows, with the names Windows gives them.
const LocaleNames kLocales[] = {
    {0x0401, "ar", "SA"}, {0x0402, "bg", "BG"}, {0x0403, "ca", "ES"}, {0x0404, "zh", "TW"},
    {0x0405, "cs", "CZ"}, {0x0406, "da", "DK"}, {0x0407, "de", "DE"}, {0x0408, "el", "GR"},
    {0x0409, "en", "US"}, {0x040A, "es", "ES"}, {0x040B, "fi", "FI"}, {0x040C, "fr", "FR"},
    {0x040D, "he", "IL"}, {0x040E, "hu", "HU"}, {0x040F, "is", "IS"}, {0x0410, "it", "IT"},
    {0x0411, "ja", "JP"}, {0x0412, "ko", "KR"}, {0x0413, "nl", "NL"}, {0x0414, "nb", "NO"},
    {0x0415, "pl", "PL"}, {0x0416, "pt", "BR"}, {0x0418, "ro", "RO"}, {0x0419, "ru", "RU"},
    {0x041A, "hr", "HR"}, {0x041B, "sk", "SK"}, {0x041C, "sq", "AL"}, {0x041D, "sv", "SE"},
    {0x041E, "th", "TH"}, {0x041F, "tr", "TR"}, {0x0421, "id", "ID"}, {0x0422, "uk", "UA"},
    {0x0423, "be", "BY"}, {0x0424, "sl", "SI"}, {0x0425, "et", "EE"}, {0x0426, "lv", "LV"},
    {0x0427, "lt", "LT"}, {0x042A, "vi", "VN"}, {0x042D, "eu", "ES"}, {0x0436, "af", "ZA"},
    {0x0438, "fo", "FO"}, {0x0804, "zh", "CN"}, {0x0807, "de", "CH"}, {0x0809, "en", "GB"},
    {0x080A, "es", "MX"}, {0x080C, "fr", "BE"}, {0x0810, "it", "CH"}, {0x0813, "nl", "BE"},
    {0x0814, "nn", "NO"}, {0x0816, "pt", "PT"}, {0x081D, "sv", "FI"}, {0x0C04, "zh", "HK"},
    {0x0C07, "de", "AT"}, {0x0C09, "en", "AU"}, {0x0C0A, "es", "ES"}, {0x0C0C, "fr", "CA"},
    {0x1004, "zh", "SG"}, {0x1007, "de", "LU"}, {0x1009, "en", "CA"}, {0x100C, "fr", "CH"},
    {0x1407, "de", "LI"}, {0x1409, "en", "NZ"}, {0x1809, "en", "IE"}, {0x1C09, "en", "ZA"},
};

// Returns a pointer into the static table, which callers must not free, or null when no entry
// matches, which can also happen for a default locale if the machine's language is not listed.
const LocaleNames* FindLocale(LCID locale) {
  // The default locales stand for the user's; the sort order in the high word does not matter.
  if (locale == LOCALE_NEUTRAL || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT)
    locale = GetUserDefaultLangID();
  // Keeps the low 16 bits: 0x00010407 becomes 0x0407, which finds "de" and "DE".
  const LANGID id = LANGIDFROMLCID(locale);
  for (const LocaleNames& entry : kLocales)
    if (entry.id == id) return &entry;
  return nullptr;
}

}  // namespace

LANGID WINAPI GetUserDefaultLangID() {
  return static_cast<LANGID>(winsim::Machine::Get().Fact<unsigned>("language", 0x0409));
}

int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  if (cchData < 0 || (cchData > 0 && !lpLCData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LocaleNames* entry = FindLocale(Locale);
  if (!entry) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = nullptr;
  // Only the no-override bit is masked off; any other flag combined with the type ends in the
  // default case.
  switch (LCType & ~static_cast<LCTYPE>(LOCALE_NOUSEROVERRIDE)) {
    case LOCALE_SISO639LANGNAME:
      text = entry->language;
      break;
    case LOCALE_SISO3166CTRYNAME:
      text = entry->country;
      break;
    default:
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
  }
  // The size counts the terminating null, so "de" gives 3: a cchData of 0 returns 3 without
  // touching the buffer, 2 fails and leaves it unwritten, and 3 copies everything.
  const int size = static_cast<int>(std::strlen(text)) + 1;
  if (cchData == 0) return size;
  if (cchData < size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpLCData, text, static_cast<size_t>(size));
  return size;
}

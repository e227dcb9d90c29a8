/*
 * Answers questions about languages from constant tables: the properties of a language code, the
 * locale code or number of a Windows language identifier, and the available language that best
 * serves a wanted one. Each table is scanned from the top on every lookup, and nothing is kept
 * between calls, so the functions need no setup and no order. The user's Windows setting enters
 * where a caller asks for it or wants no language in particular. Choosing a language narrows step
 * by step, from the exact code over related codes to the bare language, and ends in a fixed
 * default.
 */
#include "common/LanguageCodes.h"

#include <initializer_list>

#include <windows.h>

namespace {

// One language as four texts. LookupLanguage hands out a single column exactly as it is written
// here, so an edit to the spelling of a cell reaches the callers.
struct LanguageRow {
  const char* name;
  // The search key, either a bare language ("pt") or a language with its country ("pt_BR"). It
  // need not be unique: "sr" has three rows, and a lookup by code reaches only the one with
  // "0x1a".
  const char* code;
  // Text, not a number: the digits vary in count ("0x36", "0x0804"), so compare parsed values
  // rather than the strings.
  const char* idText;
  const char* codePage;
};

// Searched in this order; for a code listed twice the first row answers.
const LanguageRow kLanguageTable[] = {
    {"Afrikaans", "af", "0x36", "1252"},
    {"Albanian", "sq", "0x1c", "1250"},
    {"Amharic", "am", "0x5e", "-1"},
    {"Arabic", "ar", "0x01", "1256"},
    {"Armenian", "hy", "0x2b", "0"},
    {"Assamese", "as", "0x4d", "-1"},
    {"Azerbaijani", "az", "0x2c", "-1"},
    {"Azerbaijani", "az", "0x2c", "-1"},
    {"Basque", "eu", "0x2d", "1252"},
    {"Bengali (Bangla)", "bn", "0x45", "-1"},
    {"Bulgarian", "bg", "0x02", "1251"},
    {"Burmese", "my", "0x55", "-1"},
    {"Byelorussian (Belarusian)", "be", "0x23", "1251"},
    {"Cambodian", "km", "0x53", "-1"},
    {"Catalan", "ca", "0x03", "1252"},
    {"Chinese (Simplified)", "zh", "0x0804", "936"},
    {"Chinese (Traditional)", "zh_HK", "0x0404", "950"},
    {"Chinese (Traditional)", "zh_TW", "0x0404", "950"},
    {"Croatian", "hr", "0x1a", "1250"},
    {"Czech", "cs", "0x05", "1250"},
    {"Danish", "da", "0x06", "1252"},
    {"Dutch", "nl", "0x13", "1252"},
    {"English", "en", "0x09", "1252"},
    {"Estonian", "et", "0x25", "1257"},
    {"Faeroese", "fo", "0x38", "1252"},
    {"Farsi", "fa", "0x29", "1256"},
    {"Finnish", "fi", "0x0b", "1252"},
    {"French", "fr", "0x0c", "1252"},
    {"Frisian", "fy", "0x62", "-1"},
    {"Galician", "gl", "0x56", "1252"},
    {"Gaelic (Scottish)", "gd", "0x3c", "-1"},
    {"Gaelic (Scottish)", "gd", "0x043c", "-1"},
    {"Georgian", "ka", "0x37", "0"},
    {"German", "de", "0x07", "1252"},
    {"Greek", "el", "0x08", "1253"},
    {"Greek", "el", "0x08", "1253"},
    {"Guarani", "gn", "0x74", "-1"},
    {"Gujarati", "gu", "0x47", "0"},
    {"Hausa", "ha", "0x68", "-1"},
    {"Hebrew", "he", "0x0d", "1255"},
    {"Hebrew", "iw", "0x0d", "1255"},
    {"Hindi", "hi", "0x39", "0"},
    {"Hungarian", "hu", "0x0e", "1250"},
    {"Icelandic", "is", "0x0f", "1252"},
    {"Indonesian", "id", "0x21", "1252"},
    {"Indonesian", "in", "0x21", "1252"},
    {"Inuktitut", "iu", "0x5d", "-1"},
    {"Irish", "ga", "0x3c", "-1"},
    {"Irish", "ga", "0x083c", "-1"},
    {"Italian", "it", "0x10", "1252"},
    {"Japanese", "ja", "0x11", "932"},
    {"Kannada", "kn", "0x4b", "0"},
    {"Kashmiri", "ks", "0x60", "-1"},
    {"Kazakh", "kk", "0x3f", "1251"},
    {"Kirghiz", "ky", "0x40", "1251"},
    {"Korean", "ko", "0x12", "949"},
    {"Laothian", "lo", "0x54", "-1"},
    {"Latin", "la", "0x76", "-1"},
    {"Latvian (Lettish)", "lv", "0x26", "1257"},
    {"Lithuanian", "lt", "0x27", "1257"},
    {"Macedonian", "mk", "0x2f", "-1"},
    {"Malay", "ms", "0x3e", "1252"},
    {"Malay", "ms", "0x3e", "1252"},
    {"Malayalam", "ml", "0x4c", "-1"},
    {"Maltese", "mt", "0x3a", "-1"},
    {"Marathi", "mr", "0x4e", "0"},
    {"Mongolian", "mn", "0x50", "1251"},
    {"Mongolian", "mn", "0x50", "1251"},
    {"Nepali", "ne", "0x61", "-1"},
    {"Norwegian", "no", "0x14", "1252"},
    {"Oriya", "or", "0x48", "-1"},
    {"Oromo (Afan, Galla)", "om", "0x72", "-1"},
    {"Pashto (Pushto)", "ps", "0x63", "-1"},
    {"Polish", "pl", "0x15", "1250"},
    {"Portuguese", "pt", "0x16", "1252"},
    {"Portuguese (Brazil)", "pt_BR", "0x416", "1252"},
    {"Portuguese (Portugal)", "pt_PT", "0x816", "1252"},
    {"Punjabi", "pa", "0x46", "0"},
    {"Rhaeto-Romance", "rm", "0x17", "-1"},
    {"Romanian", "ro", "0x18", "-1"},
    {"Russian", "ru", "0x19", "1251"},
    {"Sanskrit", "sa", "0x4f", "0"},
    {"Serbian", "sr", "0x1a", "-1"},
    {"Serbian", "sr", "0x081a", "1250"},
    {"Serbian", "sr", "0x0c1a", "1251"},
    {"Sindhi", "sd", "0x59", "-1"},
    {"Sinhalese", "si", "0x5b", "-1"},
    {"Slovak", "sk", "0x1b", "1250"},
    {"Slovenian", "sl", "0x24", "1250"},
    {"Somali", "so", "0x77", "-1"},
    {"Spanish", "es", "0x0a", "1252"},
    {"Swahili (Kiswahili)", "sw", "0x41", "1252"},
    {"Swedish", "sv", "0x1d", "1252"},
    {"Tagalog", "tl", "0x64", "-1"},
    {"Tajik", "tg", "0x28", "-1"},
    {"Tamil", "ta", "0x49", "0"},
    {"Tatar", "tt", "0x44", "1251"},
    {"Telugu", "te", "0x4a", "0"},
    {"Thai", "th", "0x1e", "874"},
    {"Tibetan", "bo", "0x51", "-1"},
    {"Tigrinya", "ti", "0x73", "-1"},
    {"Tsonga", "ts", "0x31", "431"},
    {"Turkish", "tr", "0x1f", "1254"},
    {"Turkmen", "tk", "0x42", "-1"},
    {"Ukrainian", "uk", "0x22", "1251"},
    {"Urdu", "ur", "0x20", "1256"},
    {"Uzbek", "uz", "0x43", "1254"},
    {"Vietnamese", "vi", "0x2a", "1258"},
    {"Welsh", "cy", "0x52", "-1"},
    {"Xhosa", "xh", "0x34", "-1"},
    {"Yiddish", "yi", "0x3d", "-1"},
    {"Yiddish", "ji", "0x3d", "-1"},
    {"Yoruba", "yo", "0x6a", "-1"},
    {"Zulu", "zu", "0x35 ", "-1"},  // the blank is part of the text
};

// Pairs a full Windows language identifier with a locale code. The low ten bits of the identifier
// name the language and the bits above them the regional variant: 0x0407 and 0x0807 are both
// language 0x07, with variants 1 and 2.
struct LocaleCode {
  unsigned int id;
  const char* code;
};

// 0x0409 has no entry because LangIdToLocaleCode answers "en_US" for whatever is not listed. Most
// codes have the form language_COUNTRY, but 0x0421 gives the bare "in", so a reader of these codes
// must not count on a country.
const LocaleCode kLocaleCodes[] = {
    {0x0401, "ar_SA"}, {0x0402, "bg_BG"}, {0x0403, "ca_AD"}, {0x0404, "zh_TW"}, {0x0405, "cs_CZ"},
    {0x0406, "da_DK"}, {0x0407, "de_DE"}, {0x0408, "el_GR"}, {0x040A, "es_ES"}, {0x040B, "fi_FI"},
    {0x040C, "fr_FR"}, {0x040D, "he_IL"}, {0x040E, "hu_HU"}, {0x040F, "is_IS"}, {0x0410, "it_IT"},
    {0x0411, "ja_JP"}, {0x0412, "ko_KR"}, {0x0413, "nl_NL"}, {0x0414, "no_NO"}, {0x0415, "pl_PL"},
    {0x0416, "pt_BR"}, {0x0418, "ro_RO"}, {0x0419, "ru_RU"}, {0x041A, "hr_HR"}, {0x041B, "sk_SK"},
    {0x041C, "sq_AL"}, {0x041D, "sv_SE"}, {0x041E, "th_TH"}, {0x041F, "tr_TR"}, {0x0421, "in"},
    {0x0422, "uk_UA"}, {0x0423, "be_BY"}, {0x0424, "sl_SI"}, {0x0425, "et_EE"}, {0x0426, "lv_LV"},
    {0x0427, "lt_LT"}, {0x042A, "vi_VN"}, {0x042D, "eu_ES"}, {0x0436, "af_ZA"}, {0x0438, "fo_FO"},
    {0x0804, "zh_CN"}, {0x0807, "de_CH"}, {0x0809, "en_UK"}, {0x080A, "es_MX"}, {0x080C, "fr_BE"},
    {0x0810, "it_CH"}, {0x0812, "ko_KR"}, {0x0813, "nl_BE"}, {0x0814, "no_NO"}, {0x0816, "pt_PT"},
    {0x081A, "sr_YU"}, {0x081D, "sv_FI"}, {0x0C04, "zh_HK"}, {0x0C07, "de_AT"}, {0x0C09, "en_AU"},
    {0x0C0A, "es_ES"}, {0x0C0C, "fr_CA"}, {0x0C1A, "sr_YU"}, {0x1004, "zh_SG"}, {0x1007, "de_LU"},
    {0x1009, "en_CA"}, {0x100A, "es_GT"}, {0x100C, "fr_CH"}, {0x1407, "de_LI"}, {0x1409, "en_NZ"},
    {0x140A, "es_CR"}, {0x140C, "fr_LU"}, {0x1809, "en_IE"}, {0x180A, "es_PA"}, {0x1C09, "en_ZA"},
    {0x1C0A, "es_DO"}, {0x2009, "en_JM"}, {0x200A, "es_VE"}, {0x2409, "en_JM"}, {0x240A, "es_CO"},
    {0x2809, "en_BZ"}, {0x280A, "es_PE"}, {0x2C09, "en_TT"}, {0x2C0A, "es_AR"}, {0x300A, "es_EC"},
    {0x340A, "es_CL"}, {0x380A, "es_UY"}, {0x3C0A, "es_PY"}, {0x400A, "es_BO"}, {0x440A, "es_SV"},
    {0x480A, "es_HN"}, {0x4C0A, "es_NI"}, {0x500A, "es_PR"},
};

struct LanguageNumber {
  unsigned int id;
  int number;
};

// Variants are listed one by one because the number does not follow from the language part alone:
// 0x0407 and 0x0807 share 2, while 0x0416 has 21 and 0x0816 has 10.
const LanguageNumber kLanguageNumbers[] = {
    {0x0402, 40}, {0x0403, 39}, {0x0404, 14}, {0x0405, 15}, {0x0406, 5},  {0x0407, 2},
    {0x0408, 16}, {0x040A, 28}, {0x040B, 9},  {0x040C, 1},  {0x040D, 46}, {0x040E, 17},
    {0x040F, 18}, {0x0410, 3},  {0x0411, 12}, {0x0412, 19}, {0x0413, 7},  {0x0414, 6},
    {0x0415, 20}, {0x0416, 21}, {0x0418, 32}, {0x0419, 22}, {0x041A, 38}, {0x041B, 23},
    {0x041C, 43}, {0x041D, 8},  {0x041E, 27}, {0x041F, 24}, {0x0421, 35}, {0x0422, 26},
    {0x0423, 41}, {0x0424, 29}, {0x0425, 37}, {0x0426, 34}, {0x0427, 33}, {0x042A, 25},
    {0x042D, 42}, {0x0436, 44}, {0x0438, 36}, {0x0804, 13}, {0x0807, 2},  {0x080A, 28},
    {0x080C, 1},  {0x0810, 3},  {0x0812, 19}, {0x0813, 7},  {0x0814, 45}, {0x0816, 10},
    {0x081A, 30}, {0x081D, 8},  {0x0C04, 14}, {0x0C07, 2},  {0x0C0A, 28}, {0x0C0C, 1},
    {0x0C1A, 31}, {0x1004, 13}, {0x1007, 2},  {0x100A, 28}, {0x100C, 1},  {0x1407, 2},
    {0x140A, 28}, {0x140C, 1},  {0x180A, 28}, {0x1C0A, 28}, {0x200A, 28}, {0x240A, 28},
    {0x280A, 28}, {0x2C0A, 28}, {0x300A, 28}, {0x340A, 28}, {0x380A, 28}, {0x3C0A, 28},
    {0x400A, 28}, {0x440A, 28}, {0x480A, 28}, {0x4C0A, 28}, {0x500A, 28},
};

// Languages that serve one another, each group in the order it is searched.
const char* const kLanguageGroups[][3] = {
    {"zh_HK", "zh_TW", nullptr},
    {"nb", "nn", "no"},
    {"he", "iw", nullptr},
};

// Compares the whole code without regard to case and cuts nothing off; shortening "de_AT" to "de"
// is left to LookupLanguage. The row returned lies in the constant table, so the pointer stays
// valid and nobody frees it. Null when no row matches.
const LanguageRow* FindLanguageRow(const CStdString& code) {
  for (const LanguageRow& row : kLanguageTable)
    if (CompareTextNoCase(row.code, code.c_str()) == 0) return &row;
  return nullptr;
}

// True when the first two characters of the code are one of the prefixes.
bool StartsWithOneOf(const CStdString& code, std::initializer_list<const char*> prefixes) {
  // Only two characters take part, so a country after them makes no difference: "zh_TW" is
  // compared as "zh".
  const CStdString start = code.Left(2);
  for (const char* prefix : prefixes)
    if (start.CompareNoCase(prefix) == 0) return true;
  return false;
}

}  // namespace

// An unknown code and an unknown column both give an empty string, so a caller cannot tell the two
// apart by the result.
CStdString LookupLanguage(const CStdString& code, int column) {
  const LanguageRow* row = FindLanguageRow(code);
  // The full code goes first so that a row with a country wins over its language: "pt_BR" finds
  // its own "0x416", while "de_AT" has no row and is answered by "de". The code column then gives
  // "de", not the code asked for. Codes under three characters are not retried, since cutting them
  // would repeat the same search.
  if (!row && code.GetLength() >= 3) row = FindLanguageRow(code.Left(2));
  if (!row) return CStdString();
  switch (column) {
    case kLanguageName:
      return row->name;
    case kLanguageCode:
      return row->code;
    case kLanguageIdText:
      return row->idText;
    case kLanguageCodePage:
      return row->codePage;
    default:
      return CStdString();
  }
}

// Matches the whole identifier and never falls back to its language part: 0x0007, German without a
// variant, gives "en_US" and not a German code.
CStdString LangIdToLocaleCode(unsigned int langId) {
  for (const LocaleCode& entry : kLocaleCodes)
    if (entry.id == langId) return entry.code;
  return "en_US";
}

int LangIdToLanguageNumber(unsigned int langId) {
  for (const LanguageNumber& entry : kLanguageNumbers)
    if (entry.id == langId) return entry.number;
  // No entry carries 0, so 0 means just that the identifier is not listed. That holds for 0x0409
  // and equally for 0x0401.
  return 0;
}

unsigned int GetUserLangId() {
  return GetUserDefaultLangID();
}

// Builds the code from the ISO names Windows has for the user's locale, so it can give pairs that
// kLocaleCodes lacks. The table serves only when Windows has no country name to give, and through
// it an unlisted identifier ends as "en_US".
CStdString GetUserLocaleCode() {
  const LANGID id = GetUserDefaultLangID();
  const LCID locale = MAKELCID(id, SORT_DEFAULT);
  char language[20] = "";
  char country[20] = "";
  GetLocaleInfoA(locale, LOCALE_SISO639LANGNAME, language, sizeof language);
  if (!GetLocaleInfoA(locale, LOCALE_SISO3166CTRYNAME, country, sizeof country))
    return LangIdToLocaleCode(id);
  CStdString code(language);
  CStdString countryCode(country);
  // The case is set here so that the result has the same form as the table codes, "de_DE" for
  // example; the '_' after two letters is also what FindBestLanguageMatch looks for when it drops
  // the country.
  return code.MakeLower() + "_" + countryCode.MakeUpper();
}

int GetUserLanguageNumber() {
  return LangIdToLanguageNumber(GetUserLangId());
}

// Holds for the languages whose rows above name the code pages 932, 949, 936 and 950, where a
// character may take two bytes.
bool IsDbcsLanguage(const CStdString& code) {
  return StartsWithOneOf(code, {"ja", "ko", "zh"});
}

// Hebrew needs two prefixes because both "he" and "iw" are in use for it, as in kLanguageTable.
bool IsRtlLanguage(const CStdString& code) {
  return StartsWithOneOf(code, {"he", "iw", "ar"});
}

bool IsDbcsOrRtlLanguage(const CStdString& code) {
  return IsDbcsLanguage(code) || IsRtlLanguage(code);
}

// Tries the candidate itself, then its group, then the same again without the country. With
// "no_NO" wanted and only "nb" available, the first round finds nothing, the second looks for "no"
// and its group yields "nb". The search never adds a country: a wanted "de" does not find "de_DE".
// An exact hit is returned as the candidate spells it; empty means that nothing fits.
CStdString FindBestLanguageMatch(const CStdStringList& available, const CStdString& wanted) {
  CStdString candidate = wanted.IsEmpty() ? GetUserLocaleCode() : wanted;
  for (;;) {
    if (available.Contains(candidate)) return candidate;
    for (const auto& group : kLanguageGroups) {
      // Membership is settled over the whole group before a code is offered, because the candidate
      // may stand behind the one to return: "no" comes last in its group, yet "nb" is offered
      // first. The null test skips the padding of the shorter groups.
      bool member = false;
      for (const char* code : group)
        if (code && candidate.CompareNoCase(code) == 0) member = true;
      if (!member) continue;
      for (const char* code : group)
        if (code && available.Contains(code)) return code;
    }
    // A code with a country falls back to its language.
    if (candidate.GetLength() < 3 || candidate[2] != '_') return CStdString();
    // Two characters remain, which fail the length test above on the next round, so the loop runs
    // at most twice.
    candidate = candidate.Left(2);
  }
}

// Always gives a code to work with, even if it does not suit the wanted language: with "fr" and
// "de" available, in that order, a wanted "ja" gives "fr".
CStdString SelectLanguage(const CStdStringList& available, const CStdString& wanted) {
  const CStdString found = FindBestLanguageMatch(available, wanted);
  if (!found.IsEmpty()) return found;
  // An empty list gives "en" although the list does not hold it; this test also keeps front()
  // below from being called on an empty list.
  if (available.Contains("en") || available.empty()) return "en";
  return available.front();
}

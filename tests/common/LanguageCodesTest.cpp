/*
 * Checks the language table and the functions built on it with tables of cases: a column looked up
 * by code, the locale code and number of a Windows language identifier, double-byte and
 * right-to-left scripts, and the choice among available languages. The table tests need no
 * machine. The user-locale tests run on the fixture's machine, whose "language" fact stands for
 * the user's setting. Each case runs under a trace, so a failure tells which row it came from.
 */
#include <string>
#include <vector>

#include "MachineFixture.h"
#include "common/LanguageCodes.h"

namespace {

using winsim::testing::MachineFixture;

CStdStringList ListOf(const std::vector<const char*>& codes) {
  CStdStringList list;
  for (const char* code : codes) list.Add(code);
  return list;
}

// Codes match without regard to case, and a code with a country but no row of its own is answered
// by the part before the underscore. Unknown codes and columns without a text give an empty
// string. Texts are compared exactly as stored, so the space at the end of "0x35 " counts.
TEST(LanguageTableTest, LookupLanguageColumns) {
  const struct {
    const char* code;
    int column;
    const char* expected;
  } cases[] = {
      {"de", kLanguageName, "German"},
      {"DE", kLanguageCode, "de"},
      {"de", kLanguageIdText, "0x07"},
      {"de", kLanguageCodePage, "1252"},
      {"pt_BR", kLanguageIdText, "0x416"},  // a row of its own
      {"pt_PT", kLanguageName, "Portuguese (Portugal)"},
      {"de_CH", kLanguageCodePage, "1252"},  // through "de"
      {"zh_CN", kLanguageIdText, "0x0804"},  // through "zh"
      {"zh_TW", kLanguageCodePage, "950"},
      {"iw", kLanguageName, "Hebrew"},
      {"sr", kLanguageCodePage, "-1"},  // the first of three rows answers
      {"ga", kLanguageIdText, "0x3c"},
      {"zu", kLanguageIdText, "0x35 "},
      {"ja", kLanguageCodePage, "932"},
      {"xx", kLanguageName, ""},
      {"x", kLanguageName, ""},
      {"", kLanguageName, ""},
      {"de", 3, ""},
      {"de", 5, ""},
      {"de", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " column " + std::to_string(c.column));
    EXPECT_EQ(LookupLanguage(c.code, c.column), c.expected);
  }
}

// An identifier without an entry is not traced back to its primary language: 0x0007 has the same
// low ten bits as 0x0407, yet gives "en_US" and 0 instead of German. Variants of one language may
// also differ in number, as 0x0414 and 0x0814 do with 6 and 45.
TEST(LanguageTableTest, LocaleCodesAndLanguageNumbersOfIdentifiers) {
  const struct {
    unsigned int id;
    const char* locale;
    int number;
  } cases[] = {
      {0x0407, "de_DE", 2},  {0x0C07, "de_AT", 2},  {0x1407, "de_LI", 2},  {0x0409, "en_US", 0},
      {0x0809, "en_UK", 0},  {0x040C, "fr_FR", 1},  {0x0410, "it_IT", 3},  {0x0413, "nl_NL", 7},
      {0x040A, "es_ES", 28}, {0x500A, "es_PR", 28}, {0x0411, "ja_JP", 12}, {0x0414, "no_NO", 6},
      {0x0814, "no_NO", 45}, {0x0404, "zh_TW", 14}, {0x0C04, "zh_HK", 14}, {0x0804, "zh_CN", 13},
      {0x1004, "zh_SG", 13}, {0x040D, "he_IL", 46}, {0x0401, "ar_SA", 0},  {0x0421, "in", 35},
      {0x0C1A, "sr_YU", 31}, {0x0007, "en_US", 0},  {0x7777, "en_US", 0},
  };
  for (const auto& c : cases) {
    // The trace prints the identifier in decimal, so a failure of 0x0407 reads 1031.
    SCOPED_TRACE(c.id);
    EXPECT_EQ(LangIdToLocaleCode(c.id), c.locale);
    EXPECT_EQ(LangIdToLanguageNumber(c.id), c.number);
  }
}

TEST(LanguageTableTest, DoubleByteAndRightToLeftLanguages) {
  const struct {
    const char* code;
    bool dbcs;
    bool rtl;
  } cases[] = {
      {"ja", true, false},     {"ko_KR", true, false}, {"ZH_tw", true, false}, {"he", false, true},
      {"iw", false, true},     {"ar_SA", false, true}, {"AR", false, true},    {"de", false, false},
      {"en_US", false, false}, {"h", false, false},    {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(IsDbcsLanguage(c.code), c.dbcs);
    EXPECT_EQ(IsRtlLanguage(c.code), c.rtl);
    EXPECT_EQ(IsDbcsOrRtlLanguage(c.code), c.dbcs || c.rtl);
  }
}

class UserLocaleTest : public MachineFixture {};

TEST_F(UserLocaleTest, UserLocaleFromTheUsersLanguage) {
  const struct {
    unsigned int language;
    const char* locale;
    int number;
  } cases[] = {
      {0x0409, "en_US", 0},
      {0x0407, "de_DE", 2},
      {0x0C07, "de_AT", 2},
      {0x0414, "nb_NO", 6},  // Windows names Bokmal "nb"; the map would say "no"
      {0x0C04, "zh_HK", 14},
      {0x040D, "he_IL", 46},
      {0x2409, "en_JM", 0},  // a locale Windows has no names for: the map
      {0x7777, "en_US", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The fact has to be set before the three calls, which follow the machine's current language
    // from one case to the next.
    machine_.SetFacts({{"language", c.language}});
    EXPECT_EQ(GetUserLangId(), c.language);
    EXPECT_EQ(GetUserLocaleCode(), c.locale);
    EXPECT_EQ(GetUserLanguageNumber(), c.number);
  }
}

TEST_F(UserLocaleTest, ChoiceAmongAvailableLanguages) {
  machine_.SetFacts({{"language", 0x0C07}});  // de_AT
  // An empty best match means that nothing related is available. The selection then takes "en" if
  // it is there, else the lowest available code, and "en" again for an empty list. So "zh_CN" does
  // not accept "zh_TW" and ends at "en", while "zh_HK" does accept it.
  const struct {
    std::vector<const char*> available;
    const char* wanted;
    const char* best;      // FindBestLanguageMatch
    const char* selected;  // SelectLanguage
  } cases[] = {
      {{"de", "en"}, "de_AT", "de", "de"},
      {{"no"}, "nb_NO", "no", "no"},
      {{"nn", "no"}, "nb", "nn", "nn"},  // the group's order
      {{"zh_TW"}, "zh_HK", "zh_TW", "zh_TW"},
      {{"he"}, "iw", "he", "he"},
      {{"iw"}, "he_IL", "iw", "iw"},
      {{"zh_TW", "en"}, "zh_CN", "", "en"},
      {{"fr", "it"}, "de", "", "fr"},  // the lowest available
      {{}, "de", "", "en"},
      {{"DE"}, "de", "de", "de"},
      {{"de", "en"}, "", "de", "de"},  // the user's locale
      {{"de_AT", "de"}, "de_AT", "de_AT", "de_AT"},
      {{"de"}, "d_", "", "de"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    const CStdStringList available = ListOf(c.available);
    EXPECT_EQ(FindBestLanguageMatch(available, c.wanted), c.best);
    EXPECT_EQ(SelectLanguage(available, c.wanted), c.selected);
  }
}

}  // namespace

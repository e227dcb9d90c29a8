/*
 * Checks the user language and the ISO names that GetLocaleInfoA gives for locales. The language
 * comes from a fact of the machine, which tests change through SetFacts before they ask. Failing
 * requests are told apart by the last error, cleared before each of them.
 */
#include <string>

#include <windows.h>

#include "MachineFixture.h"

namespace {

using winsim::testing::MachineFixture;

class LocaleTest : public MachineFixture {};

TEST_F(LocaleTest, UserLanguageIsTheMachineFact) {
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);  // the default: English (United States)
  machine_.SetFacts({{"language", 0x0C07}});
  EXPECT_EQ(GetUserDefaultLangID(), 0x0C07);
}

TEST_F(LocaleTest, IsoNamesOfLocales) {
  // The two default locales at the end of the table resolve to this language, hence de and DE.
  machine_.SetFacts({{"language", 0x0407}});
  const struct {
    LCID locale;
    const char* language;
    const char* country;
  } cases[] = {
      {0x0409, "en", "US"},
      {0x0C07, "de", "AT"},
      {0x0414, "nb", "NO"},
      {0x0404, "zh", "TW"},
      {0x0C04, "zh", "HK"},
      {0x0804, "zh", "CN"},
      {0x040D, "he", "IL"},
      {0x0401, "ar", "SA"},
      {0x0411, "ja", "JP"},
      {MAKELCID(0x040C, SORT_DEFAULT), "fr", "FR"},
      {0x00010407, "de", "DE"},  // another sort order, the same language
      {LOCALE_USER_DEFAULT, "de", "DE"},
      {LOCALE_SYSTEM_DEFAULT, "de", "DE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    char text[20] = "";
    // Two letters and the NUL make 3.
    EXPECT_EQ(GetLocaleInfoA(c.locale, LOCALE_SISO639LANGNAME, text, sizeof text), 3);
    EXPECT_STREQ(text, c.language);
    // LOCALE_NOUSEROVERRIDE is a flag beside the requested item and must not change which item is
    // found.
    EXPECT_EQ(GetLocaleInfoA(c.locale, LOCALE_SISO3166CTRYNAME | LOCALE_NOUSEROVERRIDE, text,
                             sizeof text),
              3);
    EXPECT_STREQ(text, c.country);
  }
}

TEST_F(LocaleTest, SizeQueriesShortBuffersAndUnknownRequests) {
  char text[8] = "xxxxxxx";
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SISO639LANGNAME, nullptr, 0), 3);
  // With size 0 the buffer is ignored even when one is given.
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SISO639LANGNAME, text, 0), 3);
  EXPECT_STREQ(text, "xxxxxxx");  // a size query writes nothing

  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SISO639LANGNAME, text, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  SetLastError(0);
  // An unknown locale is an invalid parameter, while an unknown item, tried next, is reported as
  // invalid flags.
  EXPECT_EQ(GetLocaleInfoA(0x7777, LOCALE_SISO639LANGNAME, text, sizeof text), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoA(0x0407, 0x7777, text, sizeof text), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));

  SetLastError(0);
  // A null buffer is accepted only together with size 0.
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SISO639LANGNAME, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace

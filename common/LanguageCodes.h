// Language codes ("de", "pt_BR", "zh_TW" ...): the language table, Windows language identifiers,
// the product's language numbers, the user's locale and the choice among available languages.
#pragma once

#include "SortedList.h"
#include "StdString.h"

// Columns of LookupLanguage.
constexpr int kLanguageName = 0;      // English name
constexpr int kLanguageCode = 1;      // the code itself
constexpr int kLanguageIdText = 2;    // Windows language identifier, "0x" and hex digits
constexpr int kLanguageCodePage = 4;  // ANSI code page, "-1" or "0" when there is none

// A column of the first table row whose code equals the code (without regard to case), else of
// the first row whose code equals its first two characters; "" when nothing matches or the
// column is not one of 0-4 (column 3 holds nothing).
CStdString LookupLanguage(const CStdString& code, int column);

// "de_DE" for 0x0407 ...; "en_US" for any identifier the map does not name.
CStdString LangIdToLocaleCode(unsigned int langId);
// The product's own number of the language (1 French, 2 German ...); 0 for English and every
// identifier it does not number.
int LangIdToLanguageNumber(unsigned int langId);

// The user's default language identifier.
unsigned int GetUserLangId();
// The user's locale as language and country, "de_AT".
CStdString GetUserLocaleCode();
int GetUserLanguageNumber();

bool IsDbcsLanguage(const CStdString& code);
bool IsRtlLanguage(const CStdString& code);
bool IsDbcsOrRtlLanguage(const CStdString& code);

// The available code that serves the wanted one (the user's locale when empty): the code
// itself, a member of its group of equal languages (zh_HK/zh_TW, nb/nn/no, he/iw), then the same
// for its first two characters when it has a country; empty when none serves.
CStdString FindBestLanguageMatch(const CStdStringList& available, const CStdString& wanted);
// FindBestLanguageMatch, else "en" when available, else the first available code, else "en".
CStdString SelectLanguage(const CStdStringList& available, const CStdString& wanted);

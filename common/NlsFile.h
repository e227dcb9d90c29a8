// The language texts: one language's texts loaded from a directory of language files, and the
// references ("%Section.Key%") that turn into them. An unresolved reference shows as
// "#Section.Key#".
//
// The directory holds one file per language ("de.nls", "pt_BR.nls" ...), "Common.nls" and
// "OEM.nls" (merged over the language's texts in this order) and "LangConv.ini", whose section
// "Conversion" maps requested codes to the codes to use. A reference without a dot names a key
// of the section "Global"; "\n" in a text is a line break.
#pragma once

#include <cstddef>

#include "PathObject.h"
#include "SortedList.h"
#include "StdString.h"

// Gives the text for the part between two percent signs.
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual CStdString Lookup(const CStdString& key) = 0;
};

// The language texts: GetNlsString of the key.
class NlsResolver : public Resolver {
 public:
  CStdString Lookup(const CStdString& key) override;
};

// The process's language texts and languages.
class NlsFile {
 public:
  // Chooses the language from the wanted code (the user's locale when empty), "LangConv.ini"
  // and the language files of the directory, and loads it with the common and OEM texts.
  static bool InitializeFromFiles(const PathObject& directory, const CStdString& wanted);
  // Loads another language from the directory of the last language file; an empty code goes
  // back to the language in use before the first switch. False when nothing changed.
  static bool SwitchLanguage(const CStdString& code);
  // Merges a file into the texts. With a language code the texts are emptied first and the file
  // becomes the language's. A missing file adds nothing.
  static void LoadFile(const CStdString& path, const CStdString& language);

  static CStdString GetLanguage();
  // The current language's Windows identifier as four hex digits ("0007", "0416"); "0000" for a
  // code outside the language table, empty before a language is loaded.
  static CStdString GetLangCode();
  static CStdStringList GetAvailableLanguages();

  // False for a text that has the form of an unresolved reference ("#...#").
  static bool IsResolved(const CStdString& text);

  // Forgets every text and language, as at the start of the process.
  static void Reset();
};

// The text of a reference ("Section.Key", or a key of "Global"), resolved in turn; "#" +
// reference + "#" when the section or the key is missing.
CStdString GetNlsString(const CStdString& reference);
// The text with every "%reference%" replaced by its language text and the system variables
// expanded.
CStdString ResolveText(const CStdString& text);
// The same with another source for the references. Texts that refer to themselves, directly or
// through others, stop at a fixed nesting depth, where the reference stays unresolved
// ("#key#"). One resolution, with every text its references lead to, follows at most
// kMaxResolvedReferences references and builds at most about kMaxResolvedCharacters characters
// of text by replacing them; references beyond that stay unresolved, with one log line.
CStdString ResolveTextWith(const CStdString& text, Resolver& resolver);
constexpr size_t kMaxResolvedReferences = 4096;
constexpr size_t kMaxResolvedCharacters = 16 * 1024 * 1024;

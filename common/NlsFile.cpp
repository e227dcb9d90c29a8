/*
 * Holds one process-wide set of language texts behind a mutex and replaces references in a text by
 * recursive lookup. Loading settles on a language code, reads that language's file into emptied
 * texts and then merges the shared files over it. Resolving goes back and forth between
 * ResolveTextWith and its resolver: GetNlsString copies a raw text out and resolves it in turn, so
 * counters kept per thread bound the whole chain. The mutex is not recursive, so each function
 * releases it before calling another that takes it.
 */
#include "common/NlsFile.h"

#include <cstdio>
#include <mutex>

#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/IniFile.h"
#include "common/LanguageCodes.h"
#include "common/SystemVariables.h"

namespace {

// Deeper nesting than any real text needs; a text that refers back to itself stops here.
constexpr int kMaxNesting = 10;

struct NlsState {
  std::mutex mutex;
  IniFile texts{false};
  CStdString language;
  CStdString langCode;
  CStdString initialLanguage;
  CStdStringList available{CStdStringList::kRefuseEquals};
};

// Built on first use, which C++ makes safe between threads. Callers lock the mutex themselves
// before touching a member.
NlsState& State() {
  static NlsState state;
  return state;
}

// The resolution running on this thread, from its outermost ResolveTextWith down through every
// text its references lead to (the language texts' resolver resolves through GetNlsString).
struct Resolution {
  int depth = 0;
  size_t references = 0;  // followed so far
  size_t characters = 0;  // of the texts built by replacing references
  CStdString stoppedAt;   // the first reference left unresolved by the limits
};
// One per thread, so the counters need no lock and resolutions on different threads do not use up
// each other's limits.
thread_local Resolution resolution;

// Counters are cleared on entering the outermost level, not on leaving it, so they add up across
// sibling and nested references and can still be read at depth 1 for the log line.
struct DepthGuard {
  DepthGuard() {
    if (resolution.depth == 0) resolution = Resolution();  // a new resolution starts
    ++resolution.depth;
  }
  ~DepthGuard() { --resolution.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

CStdString InDirectory(const CStdString& directory, const CStdString& fileName) {
  PathObject path;
  path.SetDirectory(directory);
  path.SetFileName(fileName);
  return path.GetFullPath();
}

// The language codes of the directory's language files: the names before the extension.
void ListLanguageFiles(const CStdString& directory, CStdStringList& available) {
  PathObject pattern;
  pattern.SetDirectory(directory);
  pattern.SetFileName("*.nls");
  for (FileFinder finder(pattern); finder.IsValid(); finder.Next()) {
    const CStdString name = finder.GetFileName();
    if (name.CompareNoCase("Common.nls") == 0 || name.CompareNoCase("OEM.nls") == 0) continue;
    // Searching from index 1 skips a name whose only dot is its first character. "pt_BR.nls" has
    // its dot at 5 and gives "pt_BR".
    const int dot = name.Find('.', 1);
    if (dot > 0) available.Add(name.Left(dot));
  }
}

// "0x07" -> "0007"; "0000" for a code outside the table.
CStdString FourDigitLanguageId(const CStdString& language) {
  // Mid(2) drops the "0x": "0x0416" gives "0416", while "0x07" gives "07" and is padded on the
  // left.
  CStdString id = LookupLanguage(language, kLanguageIdText).Mid(2);
  while (id.GetLength() < 4) id.insert(0, 1, '0');
  return id;
}

}  // namespace

CStdString NlsResolver::Lookup(const CStdString& key) {
  return GetNlsString(key);
}

bool NlsFile::InitializeFromFiles(const PathObject& directory, const CStdString& wanted) {
  const CStdString folder = directory.GetFullPath();
  CStdString language = wanted.IsEmpty() ? GetUserLocaleCode() : wanted;
  CStdString converted;
  int number = 0;
  if (QuickReadIniString(InDirectory(folder, "LangConv.ini"), "Conversion", language, converted)) {
    GetDebugLog() << "- Passed in language: " << language << ", using language " << converted
                  << std::endl;
    // A converted code is used as it stands; only a code without a conversion is tried as a
    // decimal language identifier. "1031" is 0x0407 and becomes "de_DE".
    language = converted;
  } else if (std::sscanf(language.c_str(), "%d", &number) == 1) {
    language = LangIdToLocaleCode(static_cast<unsigned int>(number));
  }

  CStdStringList available(CStdStringList::kRefuseEquals);
  ListLanguageFiles(folder, available);
  {
    NlsState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.available = available;
  }
  const CStdString chosen = SelectLanguage(available, language);
  // The order matters: this call empties the texts, so it must come first, and the two calls with
  // an empty code merge over what it loaded.
  LoadFile(InDirectory(folder, chosen + ".nls"), chosen);
  LoadFile(InDirectory(folder, "Common.nls"), CStdString());
  LoadFile(InDirectory(folder, "OEM.nls"), CStdString());
  return true;
}

bool NlsFile::SwitchLanguage(const CStdString& code) {
  CStdString language = code;
  CStdString old;
  CStdString directory;
  {
    NlsState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (language.IsEmpty()) language = state.initialLanguage;
    // Compares with the code that was loaded, so asking for the current language reads no files.
    // The lock ends with this block because InitializeFromFiles takes it again.
    if (language.IsEmpty() || language == state.language) return false;
    old = state.language;
    directory = PathObject(state.texts.GetFileName()).GetDirectory();
  }
  PathObject folder;
  folder.SetDirectory(directory);
  if (!InitializeFromFiles(folder, language)) return false;
  GetDebugLog() << "NlsFile::SwitchLanguage: Language changed from '" << old << "' to '" << language
                << "'." << std::endl;
  NlsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Set by the first switch only: after "de", then "fr", then "it", it still holds "de", which is
  // what an empty code returns to.
  if (state.initialLanguage.IsEmpty()) state.initialLanguage = old;
  return true;
}

void NlsFile::LoadFile(const CStdString& path, const CStdString& language) {
  NlsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!language.IsEmpty()) {
    state.texts.Clear();
    state.language = language;
    state.langCode = FourDigitLanguageId(language);
    state.texts.SetFileName(path);
  }
  state.texts.Read(path);
}

// Returns a copy made while the lock is held, so a later load cannot change it under the caller.
// The two getters below do the same.
CStdString NlsFile::GetLanguage() {
  NlsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.language;
}

CStdString NlsFile::GetLangCode() {
  NlsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.langCode;
}

CStdStringList NlsFile::GetAvailableLanguages() {
  NlsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.available;
}

bool NlsFile::IsResolved(const CStdString& text) {
  // The length check keeps a lone "#", whose first and last character are the same one, from
  // counting as unresolved; "##" does count.
  return !(text.GetLength() >= 2 && text.front() == '#' && text.back() == '#');
}

void NlsFile::Reset() {
  NlsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.texts.Clear();
  state.texts.SetFileName(CStdString());
  state.language.Empty();
  state.langCode.Empty();
  state.initialLanguage.Empty();
  state.available.clear();
}

CStdString GetNlsString(const CStdString& reference) {
  const int dot = reference.Find('.');
  // Splits at the first dot: "A.B.C" is key "B.C" of section "A". A leading dot does not split, so
  // ".x" is looked up whole in "Global".
  const CStdString section = dot > 0 ? reference.Left(dot) : CStdString("Global");
  const CStdString key = dot > 0 ? reference.Mid(dot + 1) : reference;
  CStdString text;
  bool found = false;
  {
    NlsState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The section pointer is used only under the lock, since a load may empty the texts; the value
    // is copied out before resolving, which may lock again.
    const IniSection* texts = state.texts.FindSection(section);
    found = texts && texts->GetValue(key, text);
  }
  if (!found) text.Format("#%s#", reference.c_str());
  text.Replace("\\n", "\n");
  return ResolveText(text);
}

CStdString ResolveText(const CStdString& text) {
  NlsResolver resolver;
  return ResolveTextWith(text, resolver);
}

CStdString ResolveTextWith(const CStdString& text, Resolver& resolver) {
  DepthGuard depth;
  CStdString result = text;
  int start = 0;
  for (;;) {
    // Scans the original text, not the result, so replaced values are not searched again here; the
    // recursive call has already resolved them.
    const int first = text.Find('%', start);
    if (first < 0) break;
    const int second = text.Find('%', first + 1);
    if (second < 0) break;
    const CStdString key = text.Mid(first + 1, second - first - 1);
    const CStdString reference = "%" + key + "%";
    // A reference already replaced everywhere needs no second lookup.
    if (result.Find(reference.c_str()) >= 0) {
      CStdString value;
      // If the text of key "a" is "%a%", it is followed at depths 1 to 10, and at depth 11 becomes
      // "#a#".
      if (resolution.depth > kMaxNesting) {
        value = "#" + key + "#";
      } else if (resolution.references >= kMaxResolvedReferences ||
                 resolution.characters >= kMaxResolvedCharacters) {
        // Texts that each refer to several others multiply at every level.
        if (resolution.stoppedAt.IsEmpty()) resolution.stoppedAt = reference;
        value = "#" + key + "#";
      } else {
        ++resolution.references;
        value = ResolveTextWith(resolver.Lookup(key), resolver);
        // A long value that stands in many places would multiply the text past the bound at
        // once.
        size_t places = 0;
        for (int at = result.Find(reference.c_str()); at >= 0;
             at = result.Find(reference.c_str(), at + static_cast<int>(reference.size())))
          ++places;
        // The first test keeps the unsigned subtraction from wrapping when the value is shorter.
        // Example: a value of 1,000,000 characters for a 10-character reference in 20 places would
        // add 19,999,800, above the bound of 16,777,216, so it is refused.
        if (value.size() > reference.size() &&
            (value.size() - reference.size()) * places + result.size() > kMaxResolvedCharacters) {
          if (resolution.stoppedAt.IsEmpty()) resolution.stoppedAt = reference;
          value = "#" + key + "#";
        }
      }
      result.Replace(reference.c_str(), value.c_str());
      // Adds the whole length of the result, not just its growth, so many replacements in one long
      // text use up the limit too.
      resolution.characters += result.size();
    }
    start = second + 1;
  }
  // Only the outermost level reports, while its guard still holds depth at 1; a stop at any deeper
  // level was kept in stoppedAt.
  if (resolution.depth == 1 && !resolution.stoppedAt.IsEmpty()) {
    GetDebugLog() << "ResolveTextWith: " << resolution.stoppedAt
                  << " and later references left unresolved, the text needs more than "
                  << kMaxResolvedReferences << " references or " << kMaxResolvedCharacters
                  << " characters" << std::endl;
  }
  return ExpandSystemVariables(result);
}

/*
 * Tests how language texts are loaded from a directory of INI-style files, how the language is
 * chosen, and how %key% references inside the texts are replaced. The fixture writes small files
 * to its machine, InitializeFromFiles or LoadFile fills the texts that NlsFile holds, and
 * GetNlsString and ResolveText read them. Loaded texts outlast the call that loads them, so the
 * order of loads within a test matters. Resolution is also run with a resolver of the test's own,
 * whose count of lookups shows when an answer is reused and when a limit is reached.
 */
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DemoLanguages.h"
#include "LoggedMachineFixture.h"
#include "common/DebugLog.h"
#include "common/LanguageCodes.h"
#include "common/NlsFile.h"

namespace {

using winsim::testing::LanguageMachineFixture;

const char kNls[] = "C:\\Config\\NLS";

// An empty list gives an empty string, which is how a case expects that no language is available.
std::string Join(const CStdStringList& list) {
  std::string joined;
  for (const CStdString& item : list) joined += (joined.empty() ? "" : ",") + item;
  return joined;
}

class NlsFileTest : public LanguageMachineFixture {
 protected:
  void WriteNls(const std::string& name, const std::string& content) {
    machine_.WriteFile(std::string(kNls) + "\\" + name, content);
  }
  // A language file whose text "Name" tells which file answered.
  void WriteLanguage(const std::string& code) {
    WriteNls(code + ".nls", "[Global]\nName=" + code + "\n");
  }
  static PathObject Directory() {
    PathObject directory;
    directory.SetDirectory(kNls);
    return directory;
  }
  // Loads texts of section "S" and "Global" from one language file.
  void LoadTexts(const std::string& content) {
    WriteNls("en.nls", content);
    // A failed assertion leaves only this helper, not the test that called it, which goes on with
    // whatever is loaded.
    ASSERT_TRUE(NlsFile::InitializeFromFiles(Directory(), "en"));
  }
};

TEST_F(NlsFileTest, LanguageChoice) {
  const struct {
    std::vector<std::string> files;
    const char* conversion;  // lines of LangConv.ini's [Conversion]
    unsigned int userLanguage;
    const char* wanted;
    const char* language;
    const char* available;
  } cases[] = {
      {{"de", "en"}, "", 0x0409, "de_AT", "de", "de,en"},
      {{"no"}, "", 0x0409, "nb_NO", "no", "no"},
      {{"zh_TW"}, "", 0x0409, "zh_HK", "zh_TW", "zh_TW"},
      {{"he"}, "", 0x0409, "iw", "he", "he"},
      {{"zh_TW", "en"}, "", 0x0409, "zh_CN", "en", "en,zh_TW"},
      {{}, "", 0x0409, "de", "en", ""},
      {{"de", "en"}, "", 0x0409, "1031", "de", "de,en"},  // 0x0407: de_DE
      {{"de", "en"}, "", 0x0C07, "", "de", "de,en"},      // the user's locale
      {{"zh", "en"}, "zh_SG=zh\n", 0x0409, "zh_SG", "zh", "en,zh"},
      {{"de", "en"}, "1031=en\n", 0x0409, "1031", "en", "de,en"},  // conversion first
      {{"fr", "it"}, "", 0x0409, "de", "fr", "fr,it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    std::filesystem::remove_all(machine_.Host(kNls));
    // The previous case's files would still count as available languages and its texts could still
    // answer, so both the directory and the loaded state are cleared before the new files are
    // written.
    NlsFile::Reset();
    machine_.SetFacts({{"language", c.userLanguage}});
    for (const std::string& code : c.files) WriteLanguage(code);
    WriteNls("Common.nls", "[Global]\nCommon=yes\n");
    WriteNls("OEM.nls", "[Global]\nOem=yes\n");
    WriteNls("LangConv.ini", std::string("[Conversion]\n") + c.conversion);

    EXPECT_TRUE(NlsFile::InitializeFromFiles(Directory(), c.wanted));
    EXPECT_EQ(NlsFile::GetLanguage(), c.language);
    // The list is sorted whatever order the files were written in, and Common.nls, OEM.nls and
    // LangConv.ini do not appear in it although they lie in the same directory.
    EXPECT_EQ(Join(NlsFile::GetAvailableLanguages()), c.available);
    // Without the language's file only the common and OEM texts are there.
    const bool hasFile = std::string(c.available).find(c.language) != std::string::npos;
    // Only the case without language files has no match here: "en" is still reported as the
    // language, but it is not found in the empty list, so the lookup gives "#Name#".
    EXPECT_EQ(GetNlsString("Name"), hasFile ? c.language : "#Name#");
    EXPECT_EQ(GetNlsString("Common"), "yes");
    EXPECT_EQ(GetNlsString("Oem"), "yes");
  }
}

TEST_F(NlsFileTest, ConversionIsLogged) {
  WriteLanguage("zh");
  WriteNls("LangConv.ini", "[Conversion]\nzh_SG=zh\n");
  NlsFile::InitializeFromFiles(Directory(), "zh_SG");
  EXPECT_NE(Log().find("- Passed in language: zh_SG, using language zh\r\n"), std::string::npos)
      << Log();
}

TEST_F(NlsFileTest, OemWinsOverCommonWhichWinsOverTheLanguage) {
  WriteNls("de.nls", "[Global]\nA=de\nB=de\nC=de\n[Only]\nKey=de\n");
  WriteNls("Common.nls", "[Global]\nB=common\nC=common\n");
  // The section and key are in lower case here and still replace C of the other two files, because
  // names match without regard to case.
  WriteNls("OEM.nls", "[global]\nc=oem\n");
  // A file with another extension counts neither as a language nor as a source of texts: the list
  // stays "de" and A keeps its value.
  WriteNls("notes.txt", "[Global]\nA=notes\n");
  ASSERT_TRUE(NlsFile::InitializeFromFiles(Directory(), "de"));
  EXPECT_EQ(Join(NlsFile::GetAvailableLanguages()), "de");
  EXPECT_EQ(GetNlsString("A"), "de");
  EXPECT_EQ(GetNlsString("B"), "common");
  EXPECT_EQ(GetNlsString("C"), "oem");
  // Files are merged key by key, so a section that the common and OEM files lack keeps the
  // language's texts.
  EXPECT_EQ(GetNlsString("Only.Key"), "de");
}

TEST_F(NlsFileTest, LanguageTextsByReference) {
  // The files hold a backslash followed by an n, which becomes a line break when the text is
  // looked up. References inside a text are replaced in the same lookup, including those to
  // another section.
  LoadTexts(
      "[Global]\nBare=global text\nTwoLines=one\\ntwo\nRefers=<%S.Key%>\n"
      "[S]\nKey=section text\nOther=%Bare% and %S.Key%\n");
  // A reference that finds nothing comes back as it was written, between number signs, so the
  // caller sees which text is missing.
  const struct {
    const char* reference;
    const char* text;
  } cases[] = {
      {"S.Key", "section text"},
      {"s.KEY", "section text"},
      {"Bare", "global text"},  // no dot: "Global"
      {"Global.Bare", "global text"},
      {".Bare", "#.Bare#"},  // a leading dot: the key ".Bare" in "Global"
      {"S.Missing", "#S.Missing#"},
      {"Missing.Key", "#Missing.Key#"},
      {"Missing", "#Missing#"},
      {"TwoLines", "one\ntwo"},
      {"Refers", "<section text>"},
      {"S.Other", "global text and section text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(GetNlsString(c.reference), c.text);
  }
}

TEST_F(NlsFileTest, ResolveTextReplacesReferencesLeftToRight) {
  LoadTexts("[Global]\nBare=bare\nTwoLines=one\\ntwo\n[A]\nB=ab\nC=<%A.B%>\n");
  // Percent signs pair up from the left. In "100% of %A.B%" the first pair encloses " of ", which
  // is no known key and becomes "# of #"; "A.B" is then plain text and the last sign has no
  // partner, so it stays. In "50% off" the single sign stays for the same reason. A backslash and
  // n in the argument itself are kept, unlike those in a loaded text.
  const struct {
    const char* text;
    const char* resolved;
  } cases[] = {
      {"%A.B%", "ab"},
      {"x %A.B% y %A.B% z", "x ab y ab z"},
      {"%A.C%", "<ab>"},
      {"%Bare%", "bare"},
      {"%A.Missing%", "#A.Missing#"},
      {"%Missing%", "#Missing#"},
      {"%TwoLines%", "one\ntwo"},
      {"no references", "no references"},
      {"50% off", "50% off"},
      // The lone percent sign pairs with the reference's first one.
      {"100% of %A.B%", "100# of #A.B%"},
      {"%A.B%%Bare%", "abbare"},
      {"text with \\n stays", "text with \\n stays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ResolveText(c.text), c.resolved);
  }
}

TEST_F(NlsFileTest, TextsThatReferToThemselvesStayUnresolved) {
  LoadTexts(
      "[A]\nSelf=%A.Self%\nPing=ping %A.Pong%\nPong=pong %A.Ping%\n"
      "Twice=%A.Twice% %A.Twice%\nFork=%A.Left% %A.Right%\nLeft=%A.Fork%\nRight=%A.Fork%\n"
      "[Global]\nGlobalSelf=x%GlobalSelf%\n");
  EXPECT_EQ(ResolveText("%A.Self%"), "#A.Self#");
  EXPECT_EQ(GetNlsString("A.Self"), "#A.Self#");
  EXPECT_FALSE(NlsFile::IsResolved(GetNlsString("A.Self")));

  // How many rounds a loop takes before it is cut is left open. What must hold is that no percent
  // sign remains and that the text ends with the number sign of an unresolved reference.
  for (const char* text : {"%A.Ping%", "%A.Twice%", "%A.Fork%", "%GlobalSelf%"}) {
    SCOPED_TRACE(text);
    const CStdString resolved = ResolveText(text);
    EXPECT_EQ(resolved.Find('%'), -1) << resolved;
    EXPECT_EQ(resolved.back(), '#') << resolved;
  }
  const CStdString ping = ResolveText("%A.Ping%");
  // Ping contributes "ping " and the Pong inside it "pong ", five characters each, so the first
  // ten show that both were expanded before the loop was cut.
  EXPECT_EQ(ping.Left(10), "ping pong ");
}

TEST_F(NlsFileTest, DeepButFiniteReferencesResolve) {
  std::string texts = "[Global]\nL0=end\n";
  // Each level puts parentheses around the one below: L1 is "(end)", L2 "((end))", and L8 has
  // eight pairs. Nesting this deep must not be mistaken for a loop.
  for (int level = 1; level <= 8; ++level)
    texts += "L" + std::to_string(level) + "=(%L" + std::to_string(level - 1) + "%)\n";
  LoadTexts(texts);
  EXPECT_EQ(ResolveText("%L8%"), "((((((((end))))))))");
}

// A resolver of fixed answers.
class MapResolver : public Resolver {
 public:
  explicit MapResolver(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {}
  CStdString Lookup(const CStdString& key) override {
    // Counts unknown keys too, so the number tells how often the resolution really asked.
    ++lookups;
    auto it = answers_.find(key);
    // An unknown key answers "?", not a form with number signs, so any "#key#" in a result comes
    // from the resolution itself.
    return it == answers_.end() ? CStdString("?") : CStdString(it->second);
  }
  int lookups = 0;

 private:
  std::map<std::string, std::string> answers_;
};

TEST_F(NlsFileTest, ResolveTextWithAnotherResolver) {
  MapResolver resolver({{"a", "A"}, {"b", "[%a%]"}, {"loop", "%loop%"}});
  // The answer for b holds a reference of its own, which is resolved through the same resolver:
  // "[%a%]" becomes "[A]". The "?" for c is taken as an ordinary text.
  EXPECT_EQ(ResolveTextWith("%a%-%b%-%c%", resolver), "A-[A]-?");
  EXPECT_EQ(ResolveTextWith("%loop%", resolver), "#loop#");
  // The resolutions above have already counted, so the counter starts again for the next check.
  resolver.lookups = 0;
  EXPECT_EQ(ResolveTextWith("%a%%a%%a%", resolver), "AAA");
  // Three references to the same key cost one lookup, as the answer is reused within a resolution.
  EXPECT_EQ(resolver.lookups, 1);
}

// Texts that each refer to all of them multiply at every level of nesting.
TEST_F(NlsFileTest, ResolutionStopsAtItsLimitsOfReferencesAndCharacters) {
  const struct {
    const char* label;
    // Without filler the texts are almost nothing but references, so the limit of references comes
    // first. With 20000 characters in front, the text grows so fast that the limit of characters
    // is reached while lookups are still below theirs.
    size_t filler;       // characters in front of each text's references
    bool allReferences;  // the limit of references is reached, not that of characters
  } cases[] = {
      {"short texts", 0, true},
      {"long texts", 20000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = std::string(c.filler, 'x') + "%a%%b%%c%%d%";
    MapResolver resolver({{"a", text}, {"b", text}, {"c", text}, {"d", text}, {"e", "fine"}});
    const CStdString resolved = ResolveTextWith("%a%", resolver);
    if (c.allReferences)
      EXPECT_EQ(static_cast<size_t>(resolver.lookups), kMaxResolvedReferences);
    else
      EXPECT_LT(static_cast<size_t>(resolver.lookups), kMaxResolvedReferences);
    EXPECT_LT(resolved.size(), kMaxResolvedCharacters);
    // References met after the limit are rewritten as well, so no percent sign is left in a text
    // that was cut short.
    EXPECT_EQ(resolved.Find('%'), -1);
    // One line names the first reference left unresolved, which the text shows as "#key#".
    const std::vector<std::string> lines = TakeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    // Which of the four keys hits the limit is left open. Keys are one letter long, so the
    // character after the line's first percent sign is the whole key, and both the expected line
    // and the "#key#" in the text are built from it.
    const std::string key = lines[0].substr(lines[0].find('%') + 1, 1);
    EXPECT_EQ(lines[0], "ResolveTextWith: %" + key +
                            "% and later references left unresolved, the text needs more than " +
                            std::to_string(kMaxResolvedReferences) + " references or " +
                            std::to_string(kMaxResolvedCharacters) + " characters");
    EXPECT_NE(resolved.Find(("#" + key + "#").c_str()), -1);

    // The next resolution has the whole allowance again.
    resolver.lookups = 0;
    EXPECT_EQ(ResolveTextWith("%e% %e%", resolver), "fine fine");
    EXPECT_EQ(resolver.lookups, 1);
    EXPECT_TRUE(TakeLogLines().empty());
  }
}

TEST_F(NlsFileTest, ABrokenLanguageFileStopsItsResolution) {
  // Five texts that each name all five would need 5, 25, 125 and more references at successive
  // levels, so the limits have to end this resolution. Fine and Also stand outside the tangle.
  LoadTexts(
      "[Global]\nA=%A% %B% %C% %D% %E%\nB=%A% %B% %C% %D% %E%\nC=%A% %B% %C% %D% %E%\n"
      "D=%A% %B% %C% %D% %E%\nE=%A% %B% %C% %D% %E%\nFine=all %Also%\nAlso=well\n");
  // Only lines of the resolution may count towards the single line expected below, not any written
  // while loading.
  ClearLog();
  const CStdString text = ResolveText("%A%");
  EXPECT_EQ(text.Find('%'), -1);
  EXPECT_NE(text.Find("#"), -1);
  EXPECT_LT(text.size(), kMaxResolvedCharacters);
  const std::vector<std::string> lines = TakeLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("ResolveTextWith: %", 0), 0u) << lines[0];
  // What the broken text used up does not carry over: a sound text of the same file resolves in
  // full and logs nothing.
  EXPECT_EQ(GetNlsString("Fine"), "all well");
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(NlsFileTest, TextsWithManyReferencesResolveWhole) {
  std::map<std::string, std::string> answers;
  std::string text, resolved;
  for (int i = 0; i < 1000; ++i) {
    const std::string key = "k" + std::to_string(i);
    // Each key leads to a second one, so key k7 passes through "<%k7.inner%>" to "<7>". The 1000
    // keys therefore cost 2000 lookups, and a limit of references below that would cut this
    // legitimate text and fail the test.
    answers[key] = "<%" + key + ".inner%>";
    answers[key + ".inner"] = std::to_string(i);
    text += "%" + key + "% ";
    resolved += "<" + std::to_string(i) + "> ";
  }
  MapResolver resolver(answers);
  EXPECT_EQ(ResolveTextWith(text, resolver), resolved);
  EXPECT_EQ(resolver.lookups, 2000);
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(NlsFileTest, UnresolvedForm) {
  // Unresolved means that the whole text has at least two characters and both starts and ends with
  // a number sign: "##" qualifies, a single "#" does not. A text with an unresolved reference in
  // its middle, such as "a #B# c", still counts as resolved, so callers that care must look for
  // the sign themselves.
  const struct {
    const char* text;
    bool resolved;
  } cases[] = {
      {"#A.B#", false}, {"##", false}, {"#", true},    {"#x", true},
      {"x#", true},     {"", true},    {"text", true}, {"a #B# c", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NlsFile::IsResolved(c.text), c.resolved);
  }
}

TEST_F(NlsFileTest, FourDigitLanguageIdentifier) {
  EXPECT_EQ(NlsFile::GetLangCode(), "");  // before a language is loaded
  // The identifier is written as four hexadecimal digits without a prefix, whatever its form in
  // the language table: "0x07" becomes "0007" and "0x416" becomes "0416". "de_AT" is answered
  // through "de", and an unknown language gives "0000".
  const struct {
    const char* language;
    const char* id;
  } cases[] = {
      {"de", "0007"},    {"en", "0009"},    {"zh", "0804"}, {"zh_TW", "0404"},
      {"pt_BR", "0416"}, {"de_AT", "0007"}, {"xx", "0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    WriteNls(std::string(c.language) + ".nls", "[Global]\nName=x\n");
    NlsFile::LoadFile(std::string(kNls) + "\\" + c.language + ".nls", c.language);
    EXPECT_EQ(NlsFile::GetLanguage(), c.language);
    EXPECT_EQ(NlsFile::GetLangCode(), c.id);
  }
}

TEST_F(NlsFileTest, LoadFileWithALanguageStartsAfresh) {
  WriteNls("de.nls", "[Global]\nA=de\n");
  WriteNls("extra.nls", "[Global]\nB=extra\nA=extra\n");
  NlsFile::LoadFile(std::string(kNls) + "\\de.nls", "de");
  // An empty language adds to what is loaded: A is replaced, B is new, and the language stays
  // "de".
  NlsFile::LoadFile(std::string(kNls) + "\\extra.nls", "");
  EXPECT_EQ(GetNlsString("A"), "extra");
  EXPECT_EQ(GetNlsString("B"), "extra");
  EXPECT_EQ(NlsFile::GetLanguage(), "de");

  // A missing file with a language leaves no texts, and says nothing.
  NlsFile::LoadFile(std::string(kNls) + "\\fr.nls", "fr");
  // The language changes even though its file is missing, and the texts of the previous one are
  // gone.
  EXPECT_EQ(NlsFile::GetLanguage(), "fr");
  EXPECT_EQ(GetNlsString("A"), "#A#");
  EXPECT_EQ(Log(), "");
}

TEST_F(NlsFileTest, SwitchLanguageAndBack) {
  // SwitchLanguage is given no directory, so it depends on an earlier InitializeFromFiles for the
  // files and for the language that an empty argument returns to.
  EXPECT_FALSE(NlsFile::SwitchLanguage(""));  // no initial language yet
  WriteLanguage("de");
  WriteLanguage("en");
  WriteLanguage("fr");
  ASSERT_TRUE(NlsFile::InitializeFromFiles(Directory(), "en"));

  // The result tells whether the language changed, so asking for the current one gives false.
  EXPECT_FALSE(NlsFile::SwitchLanguage("en"));
  EXPECT_TRUE(NlsFile::SwitchLanguage("de"));
  EXPECT_EQ(NlsFile::GetLanguage(), "de");
  EXPECT_EQ(GetNlsString("Name"), "de");
  EXPECT_EQ(NlsFile::GetLangCode(), "0007");
  EXPECT_TRUE(NlsFile::SwitchLanguage("fr"));
  EXPECT_EQ(GetNlsString("Name"), "fr");

  // The way back leads to the language chosen at initialization, not to the one before: from "fr"
  // it goes to "en", not to "de".
  EXPECT_TRUE(NlsFile::SwitchLanguage(""));  // back to the first language
  EXPECT_EQ(NlsFile::GetLanguage(), "en");
  EXPECT_EQ(GetNlsString("Name"), "en");
  EXPECT_FALSE(NlsFile::SwitchLanguage(""));

  const std::string log = Log();
  EXPECT_NE(log.find("NlsFile::SwitchLanguage: Language changed from 'en' to 'de'.\r\n"),
            std::string::npos)
      << log;
  // The line names the language that was reached, not the empty argument that was passed.
  EXPECT_NE(log.find("NlsFile::SwitchLanguage: Language changed from 'fr' to 'en'.\r\n"),
            std::string::npos)
      << log;
}

// The demo's language files hold every text that start-up shows, and every text of the
// removal's report and of a close refused while it runs, in every language.
TEST_F(NlsFileTest, DemoLanguageFilesHoldTheStartUpAndReportTexts) {
  const std::string config = "C:\\Program Files\\Corvane\\Printer Suite\\Config";
  // The copy creates the NLS directory but not its missing parents, so Config has to exist first.
  std::filesystem::create_directories(machine_.Host(config));
  std::filesystem::copy(DEMO_DIR "/machine/drive_c/Program Files/Corvane/Printer Suite/Config/NLS",
                        machine_.Host(config) + "/NLS", std::filesystem::copy_options::recursive);
  PathObject directory;
  directory.SetDirectory(config + "\\NLS");
  const std::vector<std::string> languages = demo_testing::DemoLanguages();
  // Joined in the order of DemoLanguages, which must therefore match the sorted order in which
  // NlsFile lists its languages.
  std::string available;
  for (const std::string& language : languages)
    available += (available.empty() ? "" : ",") + language;
  for (const std::string& language : languages) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(NlsFile::InitializeFromFiles(directory, language));
    EXPECT_EQ(NlsFile::GetLanguage(), language);
    EXPECT_EQ(Join(NlsFile::GetAvailableLanguages()), available);
    for (const char* reference : {"MSG_INVALID_OS",
                                  "ERROR_TITLE",
                                  "NoMultipleInstance",
                                  "BuildTemplateErrorMessage",
                                  "InstallErrorTitle",
                                  "CancelRusure",
                                  "CancelRusureTitle",
                                  "Uninstall.NotAdmin",
                                  "Uninstall.UNINST_ERROR_TITLE",
                                  "Uninstall.CancelRusure",
                                  "Uninstall.CancelRusureTitle",
                                  "Uninstall.RemovalUnderWay",
                                  "Engine.RemovingComponent",
                                  "Engine.RemovingPrinter",
                                  "Engine.RemovingDriver",
                                  "Engine.Removed",
                                  "Engine.PartRemoved",
                                  "Engine.NothingRemoved",
                                  "Engine.RemovedParts",
                                  "Engine.FailedParts",
                                  "Engine.BusyPrinters",
                                  "Engine.DriversInUse",
                                  "Engine.KeptParts",
                                  "Engine.InPart",
                                  "Engine.More",
                                  "Engine.AtRestart",
                                  "Engine.Failed",
                                  "Components.Printers",
                                  "Components.Drivers",
                                  "Components.PrinterTools",
                                  "Components.StatusMonitor",
                                  "Components.PrintManager",
                                  "Components.SuiteFonts",
                                  "Components.QuickPrint",
                                  "Components.ScanCenter"}) {
      const CStdString text = GetNlsString(reference);
      EXPECT_TRUE(NlsFile::IsResolved(text)) << reference;
      // IsResolved only notices a text that is unresolved as a whole, so these searches catch a
      // missing reference inside a longer text and a percent sign without a partner. As a
      // consequence, none of the texts listed here may contain either sign, even as ordinary
      // punctuation.
      EXPECT_EQ(text.Find('#'), -1) << reference << ": " << text;
      EXPECT_EQ(text.Find('%'), -1) << reference << ": " << text;
    }
  }
  ASSERT_TRUE(NlsFile::InitializeFromFiles(directory, "de"));
  EXPECT_EQ(GetNlsString("ERROR_TITLE"), "Corvane Printer Suite - Fehler");
  EXPECT_EQ(GetNlsString("CompanyName"), "Corvane Imaging");  // OEM over common
  ASSERT_TRUE(NlsFile::InitializeFromFiles(directory, "de_CH"));
  EXPECT_EQ(NlsFile::GetLanguage(), "de");
  // Hebrew in its own code page (1255): the first letters of the quit question.
  ASSERT_TRUE(NlsFile::InitializeFromFiles(directory, "iw"));
  EXPECT_EQ(NlsFile::GetLanguage(), "he");
  // The code page uses one byte for each letter, so the four characters are three letters and a
  // space.
  EXPECT_EQ(GetNlsString("CancelRusure").Left(4), "\xe4\xe0\xed\x20");
}

// Each demo language says how it is written, as the program lays it out: the tests and the
// demo's scripted user take it from there.
TEST(DemoLanguageFiles, DeclareTheDirectionTheProgramLaysThemOutIn) {
  const std::vector<std::string> languages = demo_testing::DemoLanguages();
  // With an empty list the loop would check nothing and the test would pass.
  ASSERT_FALSE(languages.empty());
  for (const std::string& language : languages)
    EXPECT_EQ(demo_testing::DemoLanguageValue(language, "Language", "Direction"),
              IsRtlLanguage(language.c_str()) ? "RightToLeft" : "LeftToRight")
        << language;
}

}  // namespace

/*
 * Checks three sources of list rows on a simulated machine: rows that a DLL's function supplies,
 * computer rows kept free of duplicates, and language rows built from install.clm. The base
 * fixture lays an English language file and two libraries; the derived fixtures add computers or a
 * component list. Sources translate through the loaded language texts, so these must be in place
 * before a source is built. The window script is state shared between tests, which teardown
 * clears.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TemplateFixture.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "gui/ListSources.h"
#include "gui/WindowScript.h"

namespace {

using namespace winsim::testing;
using Rows = std::vector<CStdString>;

// The script's resolution as an extension gives it: upper case.
class UpperCaseScript : public WindowScript {
 public:
  bool ParseSection(const CStdString&) override { return false; }
  bool RunQueued(wxWindow*) override { return true; }
  // Upper case marks each text that went through the script. "%Hello%" becomes "%HELLO%" and still
  // comes out as "Hello" in the rows, so the language lookup ignores case.
  bool ResolveString(const CStdString& text, CStdString& resolved) override {
    resolved = text;
    resolved.MakeUpper();
    return true;
  }
};

class CustomListSourcesTest : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    machine_.WriteFile("C:\\Suite\\Config\\NLS\\en.nls",
                       "[Global]\nHello=Hello\nListBoxSearching=Searching ...\n"
                       "[Components]\nDriver=Printer driver\nFonts=Fonts\nTwoEntries=Tools\n");
    // Makes "en" the loaded language; the grid tests measure components against it.
    NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\en.nls", "en");
    machine_.WriteFile("C:\\Suite\\lists.dll", ReadHostFile(LIST_LIBRARY));
    machine_.WriteFile("C:\\Suite\\plain.dll", ReadHostFile(LIST_LIBRARY_PLAIN));
  }
  void TearDown() override {
    // The script is a local of the test body and is gone by now, so its pointer is cleared before
    // the base teardown runs.
    SetWindowScript(nullptr);
    TemplateFixture::TearDown();
  }
};

TEST_F(CustomListSourcesTest, LibraryRowsFromResolvedParameters) {
  UpperCaseScript script;
  SetWindowScript(&script);
  // Blanks around the entries stay; each is resolved by the script.
  DllBoxData source("C:\\Suite\\lists.dll", "ListParameters", "one| two |%Hello%");
  EXPECT_TRUE(source.IsSlow());
  // The name comes from ListBoxSearching in the [Global] section laid by SetUp.
  EXPECT_EQ(source.GetName(), "Searching ...");
  EXPECT_EQ(source.GetParameters(), (Rows{"ONE", " TWO ", "%HELLO%"}));
  source.Load();
  // The library's rows go through the language texts.
  EXPECT_EQ(source.GetItems(),
            (Rows{"row 0: ONE", "row 1:  TWO ", "row 2: Hello", "Hello|second cell"}));

  // The library was told the debug log's name once it was loaded.
  HMODULE library = LoadLibraryA("C:\\Suite\\lists.dll");
  ASSERT_NE(library, nullptr);
  auto loggedTo = reinterpret_cast<const char* (*)()>(
      reinterpret_cast<void*>(GetProcAddress(library, "LoggedTo")));
  ASSERT_NE(loggedTo, nullptr);
  // Both sides become strings so that the texts are compared, not the pointers.
  EXPECT_EQ(std::string(loggedTo()), std::string(GetDebugLog().GetFile()));
  FreeLibrary(library);
}

TEST_F(CustomListSourcesTest, WithoutAScriptParametersStayAsWritten) {
  DllBoxData source("C:\\Suite\\plain.dll", "ListParameters", "%Hello%|b");
  EXPECT_EQ(source.GetParameters(), (Rows{"%Hello%", "b"}));
  // Replaces both earlier parameters: the load gives a row 0 for "x" and no row 1. The last row
  // comes from the library whatever the parameters are.
  source.SetParameters({"x"});
  source.Load();
  EXPECT_EQ(source.GetItems(), (Rows{"row 0: x", "Hello|second cell"}));
}

// An empty parameter text gives no parameters rather than one empty one. The function was found,
// so loading drops the earlier row even though nothing replaces it.
TEST_F(CustomListSourcesTest, LibraryThatAnswersNothingLeavesNoRows) {
  DllBoxData source("C:\\Suite\\lists.dll", "ListNothing", "");
  EXPECT_TRUE(source.GetParameters().empty());
  source.AddItem("earlier row");
  source.Load();
  EXPECT_TRUE(source.GetItems().empty());
}

TEST_F(CustomListSourcesTest, MissingLibraryOrFunctionNeverFills) {
  const struct {
    const char* library;
    const char* function;
    const char* line;
    Rows parameters;
  } cases[] = {
      // A library that does not load ends the construction there.
      {"C:\\Suite\\missing.dll",
       "ListParameters",
       "DllBoxData::ctor: DLL not loaded: C:\\Suite\\missing.dll (Error code: 126)",
       {}},
      // A missing function still takes the parameters.
      {"C:\\Suite\\lists.dll",
       "NoSuchList",
       "DllBoxData::ctor: GetProcAddress failed.  Function: NoSuchList (Error code: 127)",
       {"kept"}},
  };
  for (const auto& c : cases) {
    // Earlier lines go, so that Logged can match only what this construction writes.
    ClearLog();
    DllBoxData source(c.library, c.function, "kept");
    EXPECT_TRUE(Logged(c.line)) << c.library;
    EXPECT_FALSE(source.IsLoaded());
    EXPECT_EQ(source.GetParameters(), c.parameters);
    // Without a usable function, rows added by hand survive Load, unlike in the test above, where
    // the library answers with nothing.
    source.AddItem("script row");
    source.Load();
    EXPECT_EQ(source.GetItems(), Rows{"script row"}) << c.library;
  }
}

class ComputerListTest : public CustomListSourcesTest {
 protected:
  void SetUp() override {
    CustomListSourcesTest::SetUp();
    machine_.SetFacts({{"computerName", "OFFICE-PC"}, {"ipAddress", "192.168.1.5"}});
    AddComputer(machine_, "SERVER1", {{"windows", "XP"}, {"ipAddress", "192.168.1.20"}});
    AddComputer(machine_, "2NDFLOOR", {{"windows", "XP"}, {"ipAddress", "192.168.1.30"}});
  }
};

TEST_F(ComputerListTest, DuplicatesByAddressNameOrUnresolvedName) {
  ComputerBoxData list;
  const struct {
    const char* row;
    bool added;
  } cases[] = {
      {"server1|first floor", true},
      {"192.168.1.20", false},   // the same computer by its address
      {"SERVER1|again", false},  // its name in other letters, with a suffix
      {"2ndfloor", true},        // a first label with a digit and letters is a name
      {"192.168.1.30|x", false},
      {"10.0.0.7", true},        // only digits: its own address
      {"NOWHERE", true},         // resolves to nothing
      {"nowhere|again", false},  // the same name that resolves to nothing
      {"ELSEWHERE", true},       // another name that resolves to nothing is another computer
  };
  Rows expected;
  for (const auto& c : cases) {
    list.AddItem(c.row);
    if (c.added) expected.push_back(c.row);
    // The whole list is compared after each row, so a refused row may neither be appended nor
    // replace the one already there, whose suffix stays as first written.
    EXPECT_EQ(list.GetItems(), expected) << c.row;
  }
}

// The name is the text before "|" in its original letters. It is filled even when nothing resolves
// and the address is empty, which leaves unresolved rows something to be told apart by.
TEST_F(ComputerListTest, AddressOfARow) {
  const struct {
    const char* row;
    const char* address;
    const char* name;
  } cases[] = {
      {"server1|more", "192.168.1.20", "server1"},
      {"10.1.2.3|more", "10.1.2.3", "10.1.2.3"},
      {"2ndfloor", "192.168.1.30", "2ndfloor"},
      {"nowhere", "", "nowhere"},
  };
  for (const auto& c : cases) {
    CStdString name;
    EXPECT_EQ(ComputerBoxData::AddressOf(c.row, name), c.address) << c.row;
    EXPECT_EQ(name, c.name) << c.row;
  }
}

class LanguageGridTest : public CustomListSourcesTest {
 protected:
  // Each component covers one case. A Languages entry in a component's own section overrides the
  // list above it: Fonts changes from "de" to "fr, ja", and TwoEntries from "ja" to nothing.
  void WriteComponents() {
    WriteConfig("install.clm",
                "[Components]\n"
                "Driver=de, fr\n"
                "Tools=EN,de\n"
                "Skipped=de\n"
                "Fonts=de\n"
                "TwoEntries=ja\n"
                "Missing=de\n"
                "[Driver]\nName=x\n"
                "[Tools]\nName=x\n"
                "[Skipped]\nSkipFlag=HKLM, Software\\Suite, Skip\n"
                "[Fonts]\nLanguages=fr, ja\n"
                "[TwoEntries]\nSkipFlag=HKLM,Software\\Suite\nLanguages=\n");
    // A skip flag names root, key and value. This value makes Skipped drop out; TwoEntries names
    // the same key but no value, so it stays.
    WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Suite", "Skip", "1");
  }
};

TEST_F(LanguageGridTest, ComponentsThatLackTheCurrentLanguage) {
  WriteComponents();
  std::vector<CStdString> entries;
  LanguageGridData::GetLanguageSupported(entries);
  // Skipped by its flag; Missing has no section; a flag of two entries never skips.
  EXPECT_EQ(entries, (Rows{"Driver=de, fr", "Tools=EN,de", "Fonts=fr, ja", "TwoEntries="}));
  EXPECT_TRUE(Logged("LanguageBoxData::GetLanguageSupported: Component will be skipped Skipped"));
  EXPECT_TRUE(Logged("LanguageBoxData::GetLanguageSupported: Component name Missing"));

  LanguageGridData grid;
  // A row holds the display name, the language names and the component. "Driver=de, fr" lacks "en"
  // and becomes "Printer driver;German|French;Driver". The row "Tools;;TwoEntries" belongs to
  // TwoEntries, whose display text is "Tools", and shows that an empty language list still gives a
  // row.
  grid.Load();
  // Tools offers English in another case: no row.
  EXPECT_EQ(grid.GetRows(), (Rows{"Printer driver;German|French;Driver",
                                  "Fonts;French|Japanese;Fonts", "Tools;;TwoEntries"}));
}

// WriteComponents is not called here, so install.clm does not exist; Load logs the full path it
// tried and adds no rows.
TEST_F(LanguageGridTest, MissingComponentListLeavesTheGridEmpty) {
  LanguageGridData grid;
  grid.Load();
  EXPECT_TRUE(grid.GetRows().empty());
  EXPECT_TRUE(
      Logged("LanguageBoxData::GetLanguageSupported: CLM file does not exist: File = "
             "C:\\Suite\\Config\\install.clm"));
}

}  // namespace

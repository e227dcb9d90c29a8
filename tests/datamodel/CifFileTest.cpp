/*
 * Checks how the text of a CIF file becomes values and action lines. A test writes the text to the
 * simulated machine, reads and initialises it, then queries sections by name; defines are filled
 * in on the way, and lines with a bracketed prefix are kept or dropped by the running Windows and
 * by labels. Labels exist once the component's conditions have been evaluated, so the order of
 * evaluation and query changes the result.
 */
#include <memory>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "RunningWindows.h"
#include "WindowsSetup.h"
#include "common/NlsFile.h"
#include "datamodel/CifFile.h"
#include "datamodel/ProductIni.h"

namespace {

using namespace winsim::testing;

class CifFileTest : public LanguageMachineFixture {
 protected:
  // ProductIni is used without an object, so what it holds would carry over into the next test if
  // it were not reset.
  void TearDown() override {
    ProductIni::Reset();
    LanguageMachineFixture::TearDown();
  }

  // A CIF read from the text and initialised without an install script.
  std::unique_ptr<CifFile> Load(const std::string& text) {
    machine_.WriteFile("C:\\Cfg\\test.cif", text);
    auto cif = std::make_unique<CifFile>(true);
    cif->SetFileName("C:\\Cfg\\test.cif");
    // EXPECT instead of ASSERT, since GoogleTest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(cif->Read(cif->GetFileName()));
    EXPECT_TRUE(cif->Initialize(nullptr));
    return cif;
  }

  // Joins the action lines into one text so that a table row can hold them. "<failed>" keeps a
  // false result apart from a section without lines, which gives "". With the prefix on, component
  // and section together name the section, "Comp" and "_Uninstall" giving [Comp_Uninstall]; with
  // it off, the section name stands alone.
  static std::string Actions(CifFile& cif, const char* component, const char* section,
                             bool prefix = true) {
    std::vector<CStdString> lines;
    if (!cif.GetActions(component, section, lines, prefix)) return "<failed>";
    std::string joined;
    for (const CStdString& line : lines) joined += (joined.empty() ? "" : " | ") + line;
    return joined;
  }
};

// Windows names in one tag are alternatives, while a label is a further condition: [XP,VISTA] fits
// either, [XP,MYLABEL] needs both. 2K3 acts as a label, so [2K3,XP] appears neither on 2003 nor on
// XP. On 64-bit Windows the section ending in _64 replaces the plain one, whose lines are then all
// absent.
TEST_F(CifFileTest, ActionLinesByWindowsAndLabels) {
  const std::string text =
      "[Defines]\nDIR=C:\\App\n"
      "[Comp_ExtReq]\nX,EQ,X,Must hold,MYLABEL\n"
      "[Comp_Uninstall]\n"
      "File,DELETE,$DIR$\\all.dll\n"
      "[XP,VISTA]xp or vista\n"
      "[VISTA]vista\n"
      "[XP,MYLABEL]xp and label\n"
      "[XP,OTHER]xp and other label\n"
      "[TRUE]always\n"
      "[]empty tags\n"
      "[xp]lower-case xp\n"
      "[2K3]server 2003 label\n"
      "[2K3,XP]server 2003 and xp\n"
      "[X64]64-bit\n"
      "[Comp_Uninstall_64]\n64-bit section\n";
  const struct {
    const char* windows;
    bool is64;
    const char* lines;
  } cases[] = {
      // No label yet: the conditions have not been evaluated.
      {"XP", false, "File,DELETE,C:\\App\\all.dll | xp or vista | always | empty tags"},
      {"Vista", false, "File,DELETE,C:\\App\\all.dll | xp or vista | vista | always | empty tags"},
      {"2003", false, "File,DELETE,C:\\App\\all.dll | always | empty tags | server 2003 label"},
      {"XP", true, "64-bit section"},
  };
  for (const auto& c : cases) {
    SetRunningWindows(machine_, c.windows, c.is64);
    auto cif = Load(text);
    EXPECT_EQ(Actions(*cif, "Comp", "_Uninstall"), c.lines) << c.windows << c.is64;
  }
  // Labels are those of the last evaluation of the conditions: none before it.
  SetRunningWindows(machine_, "XP");
  auto cif = Load(text);
  // The same object comes back for the same names, so the labels gathered by evaluating it here
  // are the ones GetActions sees below.
  CifExtReq* conditions = cif->getExtReq("Comp", "_ExtReq");
  ASSERT_NE(conditions, nullptr);
  EXPECT_EQ(conditions, cif->getExtReq("comp", "_extreq"));  // parsed once
  EXPECT_EQ(conditions->IsExtReqSatisfied(), 0);
  EXPECT_EQ(Actions(*cif, "Comp", "_Uninstall"),
            "File,DELETE,C:\\App\\all.dll | xp or vista | xp and label | always | empty tags");
}

// Numbers are followed from 1 upwards, so "four" is never reached because KEY#003 is missing.
TEST_F(CifFileTest, NumberedLinesEndAtTheFirstGap) {
  auto cif = Load(
      "[C_Actions]\nKEY#001=one\nKEY#002=two\nKEY#004=four\n"
      "[C_Cleanup]\nfirst\nKEY#002=second\nthird\n");
  EXPECT_EQ(Actions(*cif, "C", "_Actions"), "one | two");
  // An explicit number takes the place of a bare line's.
  EXPECT_EQ(Actions(*cif, "C", "_Cleanup"), "first | third");
}

TEST_F(CifFileTest, MissingSectionsAndBadPrefixes) {
  auto cif = Load("[C_Actions]\nfirst\n[XP missing bracket\nthird\n[Other]\nline\n");
  // Filled beforehand to show that a failure empties the list: neither "kept" nor the well-formed
  // "first" remains.
  std::vector<CStdString> lines{"kept"};
  EXPECT_FALSE(cif->GetActions("C", "_Actions", lines, true));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{"CifFile::GetActions: Incorrect Action format for action #2 ; "
                                     "Component=C, Section=_Actions, CIF=C:\\Cfg\\test.cif"});
  ClearLog();
  // A missing section is no failure. With the prefix on it passes silently; with it off, as for
  // "Nowhere" below, it also gives no lines but is logged.
  EXPECT_EQ(Actions(*cif, "C", "_Uninstall"), "");
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(Actions(*cif, "C", "Other", false), "line");
  EXPECT_EQ(Actions(*cif, "C", "Nowhere", false), "");
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "CifFile::GetActions: Invalid section Nowhere in Component C"});
  EXPECT_EQ(cif->getExtReq("C", "_ExtReq"), nullptr);
  EXPECT_EQ(cif->getCifSection("Nowhere"), nullptr);
}

// On XP, section A gives "Core,Tools": the tag [XP,2K] fits and $BASE$ becomes Core. Section B
// gives nothing, although its second key fits, because the search stops at the first key, which is
// for VISTA.
TEST_F(CifFileTest, QualifiedValues) {
  SetRunningWindows(machine_, "XP");
  auto cif = Load(
      "[Defines]\nBASE=Core\n"
      "[A]\n[XP,2K]Requires=$BASE$,Tools\nRequires=never\n"
      "[B]\n[VISTA]Requires=a\n[XP]Requires=b\n"
      "[C]\nRequires=plain\n"
      "[D]\n[MYLABEL]Requires=label\n");
  const struct {
    const char* section;
    bool found;
    const char* value;
  } cases[] = {
      {"A", true, "Core,Tools"},
      {"B", false, ""},  // the first key of that name decides
      {"C", true, "plain"},
      {"D", false, ""},  // labels do not count
  };
  for (const auto& c : cases) {
    CStdString value;
    EXPECT_EQ(cif->getCifSection(c.section)->GetQualifiedValue("requires", value), c.found)
        << c.section;
    EXPECT_EQ(value, c.value) << c.section;
  }
}

// A name runs from one dollar sign to the next, so in "$A$B$" A is replaced and "B$" stays.
// Defines may contain others: SUB needs INSTALL_DIR first. An unknown name becomes empty, and
// CURRENT_COMP is the last part of the dotted component name.
TEST_F(CifFileTest, ValuesResolveDefinesForTheComponent) {
  auto cif = Load(
      "[Defines]\nA=alpha\nSUB=$INSTALL_DIR$\\sub\n"
      "[Main]\nPair=$A$B$\nDollar=cost $5\nComp=$CURRENT_COMP$ in $SUB$\nUnknown=[$NOPE$]\n"
      "Twice=$A$-$A$\n");
  // Fetched before setComponent and still used after unload: values are resolved when asked for,
  // and unloading drops the defines but leaves the section usable.
  CifSection* main = cif->getCifSection("Main");
  cif->setComponent("Suite.Tools");
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"Pair", "alphaB$"}, {"Dollar", "cost $5"},    {"Comp", "Tools in C:\\Program Files\\sub"},
      {"Unknown", "[]"},   {"Twice", "alpha-alpha"},
  };
  for (const auto& c : cases) {
    CStdString value;
    EXPECT_TRUE(main->GetValue(c.key, value));
    EXPECT_EQ(value, c.value) << c.key;
  }
  EXPECT_EQ(cif->getInstallDir("Suite.Tools"), "C:\\Program Files");

  // Without defines the values stand as written.
  cif->unload();
  EXPECT_FALSE(cif->isLoaded());
  CStdString value;
  EXPECT_TRUE(main->GetValue("Pair", value));
  EXPECT_EQ(value, "$A$B$");
  EXPECT_EQ(cif->getInstallDir("Suite.Tools"), "");
}

TEST_F(CifFileTest, DefinesTakeTheFilesLanguage) {
  machine_.WriteFile("C:\\Cfg\\NLS\\en.nls", "[Messages]\nHello=Hello\n");
  machine_.WriteFile("C:\\Cfg\\NLS\\de.nls", "[Messages]\nHello=Hallo\n");
  PathObject nls;
  nls.SetDirectory("C:\\Cfg\\NLS");
  ASSERT_TRUE(NlsFile::InitializeFromFiles(nls, "en"));
  machine_.WriteFile("C:\\Cfg\\test.cif",
                     "[Defines]\nGREETING=%Messages.Hello%\n[Main]\nText=$GREETING$\n");
  // Load is not used here because the language has to be set between Read and Initialize, so that
  // the defines are filled from de.nls.
  CifFile cif(true);
  ASSERT_TRUE(cif.Read("C:\\Cfg\\test.cif"));
  EXPECT_EQ(cif.getLanguage(), "en");
  cif.setLanguage("");
  EXPECT_EQ(cif.getLanguage(), "en");
  cif.setLanguage("de");
  ASSERT_TRUE(cif.Initialize(nullptr));
  CStdString value;
  EXPECT_TRUE(cif.getCifSection("Main")->GetValue("Text", value));
  EXPECT_EQ(value, "Hallo");
  // The file's own language must not change the global one.
  EXPECT_EQ(NlsFile::GetLanguage(), "en");
}

}  // namespace

/*
 * Exercises CifDefine, which resolves $NAME$ references from the defines of an install
 * description, built-in values, messages of the loaded language and functions such as <ReadReg,
 * ...>. Make builds a CifDefine from pairs of name and value, and Find resolves one reference for
 * a component. Values that are the same for every component are stored at construction; those that
 * hang on the component, such as INSTALL_DIR, are evaluated at each request, with the install
 * script as their source. The product, driver and language data are static, so the fixture resets
 * the first two around each test and loads product and language again.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/NlsFile.h"
#include "common/PathObject.h"
#include "datamodel/CifDefine.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"
#include "winsim/Versions.h"

namespace {

using namespace winsim::testing;

using Lines = std::vector<std::pair<const char*, const char*>>;

class CifDefineTest : public LanguageMachineFixture {
 protected:
  void SetUp() override {
    LanguageMachineFixture::SetUp();
    // ProductIni and DriversIni keep their data in static state, so what an earlier test loaded
    // has to go before the files are read.
    ProductIni::Reset();
    DriversIni::Reset();
    // The comma in the English message is there on purpose: it must come out escaped, as commas
    // separate the arguments of a define function.
    machine_.WriteFile("C:\\Cfg\\NLS\\en.nls", "[Messages]\nHello=a, b\n");
    machine_.WriteFile("C:\\Cfg\\NLS\\de.nls", "[Messages]\nHello=Hallo\n");
    machine_.WriteFile("C:\\Cfg\\product.ini",
                       "[GENERAL]\nProductKey=CvnSuite\nOEMDisplay=Corvane Imaging\n");
    ASSERT_TRUE(ProductIni::Read("C:\\Cfg\\product.ini"));
    PathObject nls;
    nls.SetDirectory("C:\\Cfg\\NLS");
    ASSERT_TRUE(NlsFile::InitializeFromFiles(nls, "en"));
  }
  void TearDown() override {
    ProductIni::Reset();
    DriversIni::Reset();
    LanguageMachineFixture::TearDown();
  }

  static std::unique_ptr<CifDefine> Make(const Lines& lines, IniFile* script = nullptr) {
    CifDefine::DefineMap raw;
    // The pairs go into a map, so their order in a test does not matter and a repeated name keeps
    // the last value.
    for (const auto& line : lines) raw[line.first] = line.second;
    // Just the pointer to the script is handed over, so the caller's IniFile has to live as long
    // as the defines are used.
    return std::make_unique<CifDefine>(raw, script);
  }

  // The value of the reference for the component, or "<failed>".
  static std::string Find(CifDefine& defines, const char* component, const char* reference) {
    CStdString value;
    // The marker keeps a failed lookup apart from one that succeeds with an empty value.
    return defines.findDefine(component, reference, value) ? value : "<failed>";
  }
};

TEST_F(CifDefineTest, StoresDefinesAndBuiltins) {
  // The values lean on each other: SUB contains $ROOT$ and gives C:\X\Y, and Product joins two
  // built-ins from product.ini. A message that does not exist is no failure; its percent signs
  // turn into number signs.
  auto defines = Make({{"ROOT", "C:\\X"},
                       {"SUB", "$ROOT$\\Y"},
                       {"INSTALL_DIR", "C:\\Prog\\"},
                       {"WINDOWS_DIR", "C:\\Mine"},
                       {"Hello", "%Messages.Hello%"},
                       {"Greeting", "Say %Messages.Hello%!"},
                       {"Missing", "%Messages.Nothing%"},
                       {"Product", "$product_key$ by $OEM$"},
                       {"Fonts", "$SYSTEMFONTS_DIR$\\cvn.ttf"}});
  EXPECT_TRUE(defines->isInitialized());
  const struct {
    const char* reference;
    const char* value;
  } cases[] = {
      {"$ROOT$", "C:\\X"},
      {"$SUB$", "C:\\X\\Y"},
      {"$INSTALL_DIR$", "C:\\Prog"},  // one trailing backslash cut
      {"$install_dir$", "C:\\Prog"},
      {"$WINDOWS_DIR$", "C:\\WINDOWS"},  // the built-in wins
      {"$Hello$", "a\\, b"},
      {"$GREETING$", "Say a\\, b!"},
      {"$Missing$", "#Messages.Nothing#"},
      {"$Product$", "CvnSuite by Corvane Imaging"},
      {"$Fonts$", "C:\\WINDOWS\\Fonts\\cvn.ttf"},
      {"$PRODUCT_KEY$", "CvnSuite"},
      {"$OEM$", "Corvane Imaging"},
      {"$LANGUAGE$", "en"},
      {"$IS_OS_NT$", "FALSE"},
      {"$OS_ARCH$", "x86"},
  };
  // No component is given, and names are found whatever their case, as $install_dir$ and
  // $GREETING$ show.
  for (const auto& c : cases) EXPECT_EQ(Find(*defines, "", c.reference), c.value) << c.reference;
  // INSTALL_DIR is fixed now: a component changes nothing.
  EXPECT_EQ(Find(*defines, "Main.Sub", "$INSTALL_DIR$"), "C:\\Prog");
}

TEST_F(CifDefineTest, MutableDefinesPerComponent) {
  // For component Main.Sub the directory is looked up in [Sub], then [Main], then [Install]. The
  // three scripts leave these sections out one after another, so that each step of the search
  // decides once. With no script it is made from the product key below C:\Program Files.
  const char* const all =
      "[Sub]\nInstallDir=C:\\S\\\nLocal=sub value\n[Main]\nInstallDir=C:\\M\n"
      "[Install]\nInstallDir=C:\\I\\\n";
  const char* const mainOnly = "[Main]\nInstallDir=C:\\M\n[Install]\nInstallDir=C:\\I\n";
  const char* const installOnly = "[Install]\nInstallDir=C:\\I\n[Sub]\nOther=1\n";
  const struct {
    const char* script;  // the install script, null for none
    const char* component;
    const char* reference;
    const char* value;
  } cases[] = {
      {nullptr, "Main.Sub", "$INSTALL_DIR$", "C:\\Program Files\\CvnSuite"},
      {all, "Main.Sub", "$INSTALL_DIR$", "C:\\S"},
      {mainOnly, "Main.Sub", "$INSTALL_DIR$", "C:\\M"},
      {installOnly, "Main.Sub", "$INSTALL_DIR$", "C:\\I"},
      {all, "Main.Sub", "$install_dir$", "C:\\S"},
      // DATA is evaluated for the short name: only [Sub], then [Install].
      {mainOnly, "Main.Sub", "$DATA$", "C:\\I\\Data"},
      {all, "Main.Sub", "$DATA$", "C:\\S\\Data"},
      {nullptr, "Main.Sub", "$DATA$", "C:\\Program Files\\CvnSuite\\Data"},
      {nullptr, "Drivers.Printer#Second", "$CURRENT_COMP$", "Second"},
      {nullptr, "Drivers.Printer", "$CURRENT_COMP$", "Printer"},
      {nullptr, "Solo", "$CURRENT_COMP$", "Solo"},
      {nullptr, "Drivers.Printer", "$FILES$", "Printer files"},
      {nullptr, "Drivers.Printer#Second", "$FILES$", "Second files"},
      // A name nothing defines: the install script's section of the short name decides.
      {nullptr, "Main.Sub", "$Local$", ""},
      {all, "Main.Sub", "$Local$", "sub value"},
      {installOnly, "Main.Sub", "$Local$", "<failed>"},
      {installOnly, "Main.Other", "$Local$", ""},
  };
  // CURRENT_COMP is the part after the number sign if there is one, otherwise after the last dot,
  // otherwise the whole name: Drivers.Printer#Second gives Second. An unknown name such as $Local$
  // fails only if the script has the component's section but not the key; without a script or
  // without that section it is empty.
  for (const auto& c : cases) {
    // Declared before the defines, so that it is destroyed after them.
    std::unique_ptr<IniFile> script;
    if (c.script) {
      machine_.WriteFile("C:\\script.isf", c.script);
      script = std::make_unique<IniFile>("C:\\script.isf", false);
    }
    auto defines =
        Make({{"DATA", "$INSTALL_DIR$\\Data"}, {"FILES", "$CURRENT_COMP$ files"}}, script.get());
    EXPECT_TRUE(defines->isInitialized());
    // Mutable defines are never stored.
    EXPECT_EQ(defines->getResolvedDefines().count("$DATA$"), 0u);
    EXPECT_EQ(Find(*defines, c.component, c.reference), c.value)
        << c.component << " " << c.reference << " " << (c.script ? c.script : "");
  }
}

TEST_F(CifDefineTest, DefinesThatReferToThemselvesFailWithALogLine) {
  // The second case shows the order of work. C is evaluated before B: C needs B, B needs C again,
  // and the loop is noted there. Each level then logs its own failure on the way back, which makes
  // three lines. B is then evaluated in turn and gives the other three.
  const struct {
    Lines lines;
    std::vector<std::string> log;
  } cases[] = {
      {{{"A", "x$A$"}},
       {"CifDefine::getDefine: The define $A$ refers back to itself and cannot be resolved",
        "CifDefine::resolveStrDefine: String define -- x$A$ -- could not be resolved for $A$"}},
      {{{"B", "$C$"}, {"C", "[$B$]"}},
       {"CifDefine::getDefine: The define $C$ refers back to itself and cannot be resolved",
        "CifDefine::resolveStrDefine: String define -- $C$ -- could not be resolved for $C$",
        "CifDefine::resolveStrDefine: String define -- [$B$] -- could not be resolved for $B$",
        "CifDefine::getDefine: The define $B$ refers back to itself and cannot be resolved",
        "CifDefine::resolveStrDefine: String define -- [$B$] -- could not be resolved for $B$",
        "CifDefine::resolveStrDefine: String define -- $C$ -- could not be resolved for $C$"}},
      // INSTALL_DIR without a component first counts as fixed, then refers to itself.
      {{{"INSTALL_DIR", "$INSTALL_DIR$\\x"}},
       {"CifDefine::getDefine: The define $INSTALL_DIR$ refers back to itself and cannot be "
        "resolved",
        "CifDefine::resolveStrDefine: String define -- $INSTALL_DIR$\\x -- could not be resolved "
        "for $INSTALL_DIR$"}},
  };
  for (const auto& c : cases) {
    // Cleared before Make, because the failures are logged while the object is being built.
    ClearLog();
    auto defines = Make(c.lines);
    EXPECT_FALSE(defines->isInitialized());
    EXPECT_EQ(LogLines(), c.log);
    // The built-in defines are stored all the same.
    EXPECT_EQ(Find(*defines, "", "$WINDOWS_DIR$"), "C:\\WINDOWS");
    EXPECT_EQ(Find(*defines, "", "$PRODUCT_KEY$"), "CvnSuite");
  }
}

TEST_F(CifDefineTest, AFailedDefineStopsStoringTheOthers) {
  // Descending order: Z first (stored), then M (fails), then A (evaluated, not stored).
  auto defines = Make({{"Z", "last"}, {"M", "<ReadEnv>"}, {"A", "first"}});
  // <ReadEnv> lacks its argument, which makes M fail. The built-in TEMP_DIR is stored regardless.
  EXPECT_FALSE(defines->isInitialized());
  EXPECT_EQ(defines->getResolvedDefines().count("$Z$"), 1u);
  EXPECT_EQ(defines->getResolvedDefines().count("$A$"), 0u);
  EXPECT_EQ(defines->getResolvedDefines().count("$M$"), 0u);
  EXPECT_EQ(defines->getResolvedDefines().count("$TEMP_DIR$"), 1u);
}

TEST_F(CifDefineTest, DefineFunctions) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\X", "Path", "C:\\Reg");
  WriteRegistryDword(HKEY_LOCAL_MACHINE, "Software\\X", "Count", 7);
  machine_.WriteFile("C:\\a.ini", "[S]\nK=v\n");
  // B=0 and C=1 matter for <ReadIsf>: AllKeyNames leaves out a key whose value is 0, so Drivers
  // and Tools together give A|C, while AllKeys returns the values themselves, 1|0.
  machine_.WriteFile("C:\\script.isf",
                     "[Drivers]\nA=1\nB=0\n[Tools]\nC=1\n[Info]\nKey=val\n[Install]\n"
                     "InstallDir=C:\\\n");
  // The printer has two streams. Without a stream argument the default PCL6 decides and gives
  // lp6.inf; naming PS gives lpps.inf.
  machine_.WriteFile("C:\\Config\\Drivers.ini",
                     "[Corvane]\nNewPrinter0=LP\n[LP]\nStreams=PCL6,PS\nDefaultDriver=PCL6\n"
                     "PCL6Inf.2K=lp6.inf\nPS.Inf=lpps.inf\n");
  ASSERT_TRUE(DriversIni::Initialize("C:\\Config\\Drivers.ini", nullptr));
  winsim::VersionFields version;
  // The commas of the version come back as dots and the spaces stay: "1, 2, 0, 5" is read as "1.
  // 2. 0. 5".
  version.strings = {{"FileVersion", "1, 2, 0, 5"}};
  ASSERT_TRUE(winsim::WriteVersionResource("C:\\ver.dll", version));
  machine_.SetFacts({{"environment", {{"TEMP", "C:\\Tmp"}}}});
  // The files serve to create the folders; <GetLanguageDir> then picks the folder named after the
  // loaded language, en.
  for (const char* language : {"de", "en", "fr"})
    machine_.WriteFile(std::string("C:\\Langs\\") + language + "\\x.txt", "");
  IniFile script("C:\\script.isf", false);

  const std::string wrongCount = "CifDefine::getDefine: Wrong number of parms for ";
  // When a value cannot be read, the optional argument decides: StopOnFail makes the call fail
  // with a log line, SetOnFail gives the default that follows it, and without either the result is
  // empty but successful. These words are accepted in any case. A wrong number of arguments fails
  // regardless.
  const struct {
    const char* value;
    bool succeeds;
    const char* result;  // when it succeeds
    std::string log;     // the one line it logs, or empty
  } cases[] = {
      {"<ReadReg, HKLM, Software\\X, Path>", true, "C:\\Reg", ""},
      {"<ReadReg, HKLM, Software\\X, Count>", true, "7", ""},
      {"<ReadReg, HKLM, Software\\X, Missing, SetOnFail, C:\\Default>", true, "C:\\Default", ""},
      {"<ReadReg, HKLM, Software\\X, Missing, setonfail>", true, "", ""},
      {"<ReadReg, HKLM, Software\\X, Missing>", true, "", ""},
      {"<ReadReg, HKLM, Software\\X, Missing, StopOnFail>", false, "",
       "CifDefine::getDefine: <ReadReg> define function failed for(HKLM, Software\\X, Missing)"},
      {"<ReadIni, C:\\a.ini, S, K>", true, "v", ""},
      {"<ReadIni, C:\\a.ini, Nope, K>", true, "", ""},
      {"<ReadIni, C:\\a.ini, S, Missing, stoponfail>", false, "",
       "CifDefine::getDefine: <ReadIni> define function failed for (C:\\a.ini, S, Missing)"},
      {"<ReadIni, C:\\a.ini, S>", false, "", wrongCount + "<ReadIni> define function."},
      {"<ReadIsf, Drivers|Tools, AllKeyNames>", true, "A|C", ""},
      {"<ReadIsf, Missing|Tools, AllKeyNames>", true, "C", ""},
      {"<ReadIsf, Drivers|Missing, AllKeyNames>", true, "", ""},
      {"<ReadIsf, Drivers|Missing, AllKeyNames, StopOnFail>", false, "",
       "CifDefine::getDefine: <ReadIsf> define function failed for (Missing, AllKeyNames)"},
      {"<ReadIsf, Drivers, AllKeys>", true, "1|0", ""},
      {"<ReadIsf, Info|Tools, Key>", true, "", ""},
      {"<ReadIsf, Tools|Info, Key>", true, "val", ""},
      {"<ReadIsf, Info>", false, "", wrongCount + "<ReadIsf> define function."},
      {"<ReadFileVer, C:\\ver.dll>", true, "1. 2. 0. 5", ""},
      {"<ReadFileVer, C:\\a.ini>", true, "", ""},
      {"<ReadFileVer>", false, "", wrongCount + "<ReadFileVer> define function."},
      {"<ReadEnv, %TEMP%\\x>", true, "C:\\Tmp\\x", ""},
      {"<ReadEnv>", false, "", wrongCount + "<ReadFileEnv> define function."},
      {"<ExistFile, C:\\a.ini>", true, "TRUE", ""},
      {"<ExistFile, C:\\none.ini>", true, "FALSE", ""},
      {"<ExistFile, a, b>", false, "", wrongCount + "<ExistFile> define function."},
      {"<GetPrinterInfo, LP, InfFile>", true, "lp6.inf", ""},
      {"<GetPrinterInfo, LP, infFile, StopOnFail, PS>", true, "lpps.inf", ""},
      {"<GetPrinterInfo, LP, Other>", true, "", ""},
      {"<GetPrinterInfo, Missing, InfFile, StopOnFail>", false, "",
       "CifDefine::getDefine: <GetPrinterInfo> define function failed for(Missing, InfFile)"},
      {"<GetPrinterInfo, Model>", false, "", wrongCount + "<GetPrinterInfo> define function."},
      {"<ExistReg, HKLM, Software\\X>", true, "TRUE", ""},
      {"<ExistReg, HKLM, Software\\Y>", true, "FALSE", ""},
      {"<ExistReg, HKLM, Software\\X, Path>", true, "TRUE", ""},
      {"<ExistReg, HKLM, Software\\X, Nope>", true, "FALSE", ""},
      {"<ExistReg, HKLM>", false, "", wrongCount + "<ExistReg> define function."},
      {"<SetLabel, 5, GT:NUM, 3>", true, "TRUE", ""},
      {"<SetLabel, 1.10, LT:VER, 1.9>", true, "FALSE", ""},
      {"<SetLabel, a, IS, a>", true, "FALSE",
       "CifExtReq::compareValues: The statement contains an invalid comparison operator. ## "
       "a,IS,a ##"},
      {"<GetToken, a;b;c, 1, ;>", true, "b", ""},
      {"<GetToken, a;b;c, 5, ;>", true, "", ""},
      {"<GetToken, a;b;c, -1, ;>", true, "", ""},
      {"<GetToken, a b>", true, "a b", ""},
      {"<ShortName, C:\\a.ini>", true, "C:\\a.ini", ""},
      {"<ShortName, C:\\none\\x>", true, "C:\\none\\x",
       "CifDefine::getDefine: GetShortPathName failed with code 3"},
      {"<ShortName>", false, "", wrongCount + "<ShortName> define function."},
      {"<VerifyHostName, a>", false, "", wrongCount + "<VerifyHostName> define function."},
      {"<GetLanguageDir, C:\\Langs>", true, "en", ""},
      {"<GetLanguageDir, C:\\Langs, x>", false, "",
       wrongCount + "<GetLanguageDir> define function."},
      {"< Unknown, a >", true, "Unknown, a", ""},
      // An argument that depends on the component, without one.
      {"<ReadIni, $INSTALL_DIR$\\a.ini, S, K>", true, "MUTABLE_DEF", ""},
      {"<ExistFile, $CURRENT_COMP$>", true, "MUTABLE_DEF", ""},
      {"<SetLabel, 1, EQ, $CURRENT_COMP$>", true, "FALSE", ""},
      {"<ReadIni, $NOPE$none.ini, S, K>", true, "", ""},
  };
  // With several <ReadIsf> sections the last one settles success: Missing|Tools gives C, but
  // Drivers|Missing gives nothing. Likewise Key is found through Tools|Info and not through
  // Info|Tools. <SetLabel> compares versions part by part, so 1.10 is not below 1.9, and
  // <GetToken> counts from 0, with an index out of range giving an empty text.
  for (const auto& c : cases) {
    ClearLog();
    // Built after the log was cleared, so construction must not log anything either.
    auto defines = Make({}, &script);
    CStdString value = c.value;
    // The string is both input and output: it holds the function text before the call and the
    // result after it. It is compared only after success. With no component given, an argument
    // that depends on one yields the text MUTABLE_DEF.
    EXPECT_EQ(defines->getDefine("X", value, ""), c.succeeds) << c.value;
    if (c.succeeds) {
      EXPECT_EQ(value, c.result) << c.value;
    }
    EXPECT_EQ(LogLines(),
              c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log})
        << c.value;
  }

  // Evaluated again for a component, the install script names the directory.
  auto defines = Make({{"SETTING", "<ReadIni, $INSTALL_DIR$\\a.ini, S, K>"}}, &script);
  EXPECT_EQ(defines->getResolvedDefines().count("$SETTING$"), 0u);
  EXPECT_EQ(Find(*defines, "Main", "$SETTING$"), "v");
}

TEST_F(CifDefineTest, ReadIsfWithoutInstallScriptIsEmpty) {
  auto defines = Make({});
  ClearLog();
  // Without a script the function gives an empty text before its arguments matter: neither
  // StopOnFail nor a missing argument makes it fail.
  for (const char* text : {"<ReadIsf, Drivers, AllKeyNames, StopOnFail>", "<ReadIsf>"}) {
    CStdString value = text;
    EXPECT_TRUE(defines->getDefine("X", value, "")) << text;
    EXPECT_EQ(value, "") << text;
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(CifDefineTest, LanguageDirectoryFollowsTheLoadedLanguage) {
  for (const char* language : {"de", "fr"})
    machine_.WriteFile(std::string("C:\\Langs\\") + language + "\\x.txt", "");
  machine_.WriteFile("C:\\Langs\\en.txt", "");  // a file is no language directory
  // The switch has to come before Make, since DIR does not depend on a component and is evaluated
  // during construction.
  ASSERT_TRUE(NlsFile::SwitchLanguage("de"));
  auto defines = Make({{"DIR", "<GetLanguageDir, C:\\Langs>"}});
  EXPECT_EQ(Find(*defines, "", "$DIR$"), "de");
}

}  // namespace

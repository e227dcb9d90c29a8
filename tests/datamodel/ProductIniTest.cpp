/*
 * Checks how ProductIni answers questions from a product.ini, and what its Initialize does at
 * start-up to variables, language, log file and driver catalogue. Each test writes configuration
 * text to the fixture's machine, has ProductIni read it, and compares the answers with a table or
 * fixed values. ProductIni, DriversIni and NlsFile are used through static calls and keep what
 * they have read, so state is reset before each new text. Tests of single getters go through
 * UseProduct; start-up tests write the file themselves and call Initialize, which does the
 * reading.
 */
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "RunningWindows.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"

namespace {

using namespace winsim::testing;

const char kConfig[] = "C:\\Suite\\Config";
const char kProduct[] = "C:\\Suite\\Config\\product.ini";

// Supplies language texts and a driver catalogue, but no product.ini. A test that needs one writes
// it, and the test for a missing file relies on its absence.
class ProductIniTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    ResetAll();
    // Hello differs between the two languages, so its text shows which one is loaded. Name refers
    // to Product, which only Common.nls defines, so resolving it takes two steps: %Name% becomes
    // %Product%, then "Printer Suite".
    machine_.WriteFile(std::string(kConfig) + "\\NLS\\en.nls",
                       "[Global]\nHello=Hello\nName=%Product%\n");
    machine_.WriteFile(std::string(kConfig) + "\\NLS\\de.nls",
                       "[Global]\nHello=Hallo\nName=%Product%\n");
    machine_.WriteFile(std::string(kConfig) + "\\NLS\\Common.nls",
                       "[Global]\nProduct=Printer Suite\n[Arp]\nPublisher=Corvane\n");
    // A single model is enough: a model list of "LP" means the catalogue was read, an empty one
    // that it was not.
    machine_.WriteFile(std::string(kConfig) + "\\Drivers.ini", "[Printer]\n1=LP\n");
  }
  void TearDown() override {
    ResetAll();
    LoggedMachineFixture::TearDown();
  }

  // The directory is set last because ProductIni::Reset drops it and goes back to the folder
  // derived from the program's path. Files on the machine are not removed here, so a product.ini
  // written for one case is still there for the next.
  static void ResetAll() {
    ProductIni::Reset();
    DriversIni::Reset();
    NlsFile::Reset();
    PathObject config;
    config.SetDirectory(kConfig);
    ProductIni::SetConfigDirectory(config);
  }

  // Makes the text the product configuration.
  void UseProduct(const std::string& text) {
    // Values of the previous text must not answer for this one. The reset also drops loaded
    // language texts, so a test that needs them loads them after this call.
    ResetAll();
    machine_.WriteFile(kProduct, text);
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on and may
    // report further failures.
    ASSERT_TRUE(ProductIni::Read(kProduct));
  }

  static PathObject NlsDirectory() {
    PathObject directory = ProductIni::GetConfigDirectory();
    directory.AppendDirectory("NLS");
    return directory;
  }
};

// Puts "|" between items so that spaces and empty entries show: "2K", "", "XP" gives "2K||XP". A
// leading empty item leaves no trace, since the separator is added only once the text is
// non-empty.
std::string Join(const std::vector<CStdString>& items) {
  std::string joined;
  for (const CStdString& item : items) joined += (joined.empty() ? "" : "|") + item;
  return joined;
}

// An empty Platform value supports nothing, unlike a missing key. A tag can cover more than its
// name says: 2K_XP accepts 2003 but not NT4. XPSP2 accepts XP with service pack 2 and refuses
// service pack 1.
TEST_F(ProductIniTest, PlatformList) {
  const struct {
    const char* general;  // the [GENERAL] lines
    const char* windows;
    bool is64;
    int servicePack;
    bool supported;
  } cases[] = {
      {"", "98", false, 0, true},  // no Platform key: no restriction
      {"Platform=XP", "XP", false, 0, true},
      {"Platform=xp", "XP", false, 0, true},  // upper-cased before the comparison
      {"Platform=XP", "2000", false, 0, false},
      {"Platform=2K,XP", "XP", false, 0, true},
      {"Platform=2K, XP", "XP", false, 0, false},  // " XP" matches no tag
      {"Platform=2K, XP", "2000", false, 0, true},
      {"Platform=", "XP", false, 0, false},
      {"Platform=98SE", "98SE", false, 0, true},
      {"Platform=98SE", "98", false, 0, false},
      {"Platform=2K_XP", "2003", false, 0, true},
      {"Platform=2K_XP", "NT4", false, 0, false},
      {"Platform=XPSP2", "XP", false, 2, true},
      {"Platform=XPSP2", "XP", false, 1, false},
      // 64-bit XP tells the version of Server 2003.
      {"Platform=2K3X64,VISTA64", "XP", true, 0, true},
      {"Platform=XPX64", "XP", true, 0, false},
      {"Platform=2K3X64,VISTA64", "2003", false, 0, false},
      {"Platform=2K3X64,VISTA64", "Vista", true, 0, true},
      {"Platform=2K3X64,VISTA64", "Vista", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.general) + " on " + c.windows + (c.is64 ? " x64 SP" : " SP") +
                 std::to_string(c.servicePack));
    // ProductKey keeps the [GENERAL] section filled in the row without a Platform line, so that
    // row tests a missing key and not a missing section.
    UseProduct(std::string("[GENERAL]\nProductKey=Suite\n") + c.general + "\n");
    SetRunningWindows(machine_, c.windows, c.is64, c.servicePack);
    EXPECT_EQ(ProductIni::IsPlatformSupported(), c.supported);
  }
}

// The list is cut at commas and nothing else: blanks, quotes, lower case and the empty entry
// between two commas all survive, which makes five entries here.
TEST_F(ProductIniTest, PlatformEntriesAreTakenAsWritten) {
  UseProduct("[GENERAL]\nPlatform=2K, xp ,'XP',,VISTA\n");
  // The old entry must vanish: a successful call replaces the list, whereas GetVariables appends
  // to it.
  std::vector<CStdString> platforms{"stale"};
  ASSERT_TRUE(ProductIni::GetPlatforms(platforms));
  EXPECT_EQ(Join(platforms), "2K| xp |'XP'||VISTA");
  UseProduct("[GENERAL]\nProductKey=Suite\n");
  EXPECT_FALSE(ProductIni::GetPlatforms(platforms));
  // A call that answers false leaves the caller's list as it was.
  EXPECT_EQ(Join(platforms), "2K| xp |'XP'||VISTA");
}

TEST_F(ProductIniTest, DriverDirectoryPerWindows) {
  const std::string all =
      "[GENERAL]\nDriverDir9X=9x\nDriverDirX64=x64\nDriverDirNT=nt\nDriverDirXP=xp\n"
      "DriverDir2K=2k\n";
  // Without DriverDir2K, Windows 2003 gets no directory even though DriverDirXP is there: the
  // fallback runs from XP to 2000, not the other way.
  const std::string without2K = "[GENERAL]\nDriverDirX64=x64\nDriverDirXP=xp\n";
  const std::string onlyNew = "[GENERAL]\nDriverDirX64=x64\nDriverDir2K=2k\n";
  const struct {
    const std::string* product;
    int type;
    const char* directory;  // null: false
  } cases[] = {
      {&all, OSInfo::kWindows95, "9x"},
      {&all, OSInfo::kWindows98, "9x"},
      {&all, OSInfo::kWindows98SE, "9x"},
      {&all, OSInfo::kWindowsME, "9x"},
      {&all, OSInfo::k64Bit, "x64"},
      {&all, OSInfo::kWindowsNT4, "nt"},
      {&all, OSInfo::kNone, "nt"},
      {&all, OSInfo::kWindows2000, "2k"},
      {&all, OSInfo::kWindows2003, "2k"},
      {&all, OSInfo::kWindowsXP, "xp"},
      {&all, OSInfo::kWindowsVista, "2k"},
      // XP without its own directory takes 2000's; a missing key is not looked for further.
      {&onlyNew, OSInfo::kWindowsXP, "2k"},
      {&onlyNew, OSInfo::kWindows98, nullptr},
      {&onlyNew, OSInfo::kWindowsNT4, nullptr},
      {&without2K, OSInfo::kWindowsXP, "xp"},
      {&without2K, OSInfo::kWindows2003, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.product + " type " + std::to_string(c.type));
    UseProduct(*c.product);
    // The preset text proves that a failed lookup does not touch the output.
    CStdString directory = "unchanged";
    EXPECT_EQ(ProductIni::GetDriverDir(directory, OSInfo(c.type)), c.directory != nullptr);
    EXPECT_EQ(directory, c.directory ? c.directory : "unchanged");
  }

  // The running Windows: 64-bit before any NT test.
  const struct {
    const char* windows;
    bool is64;
    const char* directory;
  } running[] = {
      {"XP", false, "xp"},   {"XP", true, "x64"}, {"Vista", true, "x64"}, {"Vista", false, "2k"},
      {"2003", false, "2k"}, {"ME", false, "9x"}, {"NT4", false, "nt"},
  };
  // One read serves all rows, because only the running Windows changes between them.
  UseProduct(all);
  for (const auto& c : running) {
    SCOPED_TRACE(std::string(c.windows) + (c.is64 ? " x64" : ""));
    SetRunningWindows(machine_, c.windows, c.is64);
    CStdString directory;
    EXPECT_TRUE(ProductIni::GetCurrentDriverDir(directory));
    EXPECT_EQ(directory, c.directory);
  }

  // Here the whole [GENERAL] section is missing, not just one key; the result is the same.
  UseProduct("[Variables]\nA=1\n");
  CStdString directory = "unchanged";
  EXPECT_FALSE(ProductIni::GetDriverDir(directory, OSInfo(OSInfo::kWindowsXP)));
  EXPECT_EQ(directory, "unchanged");
}

TEST_F(ProductIniTest, GettersAnswerFalseForMissingKeys) {
  UseProduct(
      "[GENERAL]\nProductKey=CorvaneSuite\nLogName=suite.log\nOEMDisplay=Corvane Imaging\n"
      "[Custom]\nKey=Value\n");
  CStdString value;
  EXPECT_TRUE(ProductIni::GetProductKey(value));
  EXPECT_EQ(value, "CorvaneSuite");
  EXPECT_TRUE(ProductIni::GetLogName(value));
  EXPECT_EQ(value, "suite.log");
  EXPECT_TRUE(ProductIni::GetOemDisplay(value));
  EXPECT_EQ(value, "Corvane Imaging");
  // Section and key are found without regard to case: the file has [Custom] and Key.
  EXPECT_TRUE(ProductIni::GetValue("custom", "KEY", value));
  EXPECT_EQ(value, "Value");

  UseProduct("[Custom]\nKey=Value\n");
  value = "unchanged";
  EXPECT_FALSE(ProductIni::GetProductKey(value));
  EXPECT_FALSE(ProductIni::GetLogName(value));
  EXPECT_FALSE(ProductIni::GetOemDisplay(value));
  EXPECT_FALSE(ProductIni::GetValue("Custom", "Other", value));
  EXPECT_FALSE(ProductIni::GetValue("Missing", "Key", value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_FALSE(ProductIni::Read("C:\\Suite\\Config\\missing.ini"));
}

TEST_F(ProductIniTest, VariablesNeverReplaceThoseAlreadySet) {
  // Only the first "=" separates name from value, so Extra holds "a=b". Empty has no value but
  // still counts as a variable.
  UseProduct("[Variables]\nMode=ini\nExtra=a=b\nEmpty=\n");
  std::vector<CStdString> lines{"first"};
  ASSERT_TRUE(ProductIni::GetVariables(lines));
  EXPECT_EQ(Join(lines), "first|Mode=ini|Extra=a=b|Empty=");

  VariableMap variables;
  // Set in another case than the file's Mode. The map treats both as one name, so the size becomes
  // 3 (MODE, Extra, Empty) and the earlier value stays.
  variables["MODE"] = "command line";
  ASSERT_TRUE(ProductIni::ReadVariables(&variables));
  EXPECT_EQ(variables.size(), 3u);
  EXPECT_EQ(variables["mode"], "command line");
  EXPECT_EQ(variables["Extra"], "a=b");
  // Uses count because indexing would insert the missing name and hide its absence.
  EXPECT_EQ(variables.count("Empty"), 1u);
  EXPECT_FALSE(ProductIni::ReadVariables(nullptr));

  UseProduct("[GENERAL]\nProductKey=Suite\n");
  EXPECT_FALSE(ProductIni::GetVariables(lines));
  // A file without [Variables] is no failure here, although GetVariables answers false for it.
  EXPECT_TRUE(ProductIni::ReadVariables(&variables));
}

// Start-up as the application runs it: the command line's variables are set first.
TEST_F(ProductIniTest, StartUpKeepsTheCommandLineVariables) {
  machine_.WriteFile(kProduct,
                     "[GENERAL]\nProductKey=Suite\n"
                     "[Variables]\nMode=ini\nExtra=1\nCurrentLanguage=fr\n");
  // The requested language comes first: de_AT falls back to de although the user's language is
  // English (0x0409). The user's language decides only when none is requested. An unavailable fr
  // leads to en, not to the user's German (0x0407).
  const struct {
    const char* language;
    unsigned userLanguage;
    const char* loaded;
  } cases[] = {
      {"de_AT", 0x0409, "de"},
      {"", 0x0407, "de"},
      {"", 0x0409, "en"},
      {"fr", 0x0407, "en"},  // no French texts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " user " + std::to_string(c.userLanguage));
    ResetAll();
    machine_.SetFacts({{"language", c.userLanguage}});
    VariableMap variables;
    variables["mode"] = "command line";
    variables["CurrentLanguage"] = "command line";
    EXPECT_TRUE(ProductIni::Initialize(c.language, &variables, true, nullptr));
    EXPECT_EQ(NlsFile::GetLanguage(), c.loaded);
    EXPECT_EQ(variables.size(), 3u);
    EXPECT_EQ(variables["Mode"], "command line");
    EXPECT_EQ(variables["Extra"], "1");
    // CurrentLanguage is the exception to the rule that set variables stay: the loaded language
    // replaces both the command line's value and the file's "fr".
    EXPECT_EQ(variables["CurrentLanguage"], c.loaded);
  }
  // Runs without a reset after the last row, which loaded en, so "Hallo" shows that a second
  // start-up switches the language. A null variable map is accepted.
  EXPECT_TRUE(ProductIni::Initialize("de", nullptr, true, nullptr));
  EXPECT_EQ(GetNlsString("Hello"), "Hallo");
}

// An empty LogName counts as a missing one and gives install.log. A log file that is already set
// wins over the product's name.
TEST_F(ProductIniTest, StartUpChoosesTheDefaultLogFile) {
  const struct {
    const char* product;  // null: no product.ini
    const char* logBefore;
    const char* logAfter;
  } cases[] = {
      {"[GENERAL]\nLogName=suite.log\n", "", "C:\\Tmp\\Suite\\suite.log"},
      {"[GENERAL]\nProductKey=Suite\n", "", "C:\\Tmp\\Suite\\install.log"},
      {"[GENERAL]\nLogName=\n", "", "C:\\Tmp\\Suite\\install.log"},
      {nullptr, "", "C:\\Tmp\\Suite\\install.log"},
      {"[GENERAL]\nLogName=suite.log\n", "C:\\Work\\x.log", "C:\\Work\\x.log"},
  };
  machine_.SetFacts({{"tempDirectory", "C:\\Tmp\\Suite"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product ? c.product : "no product.ini");
    ResetAll();
    if (c.product) {
      machine_.WriteFile(kProduct, c.product);
    } else {
      // The earlier rows left a product.ini on the machine, so this row must delete it through its
      // host path.
      std::remove(machine_.Host(kProduct).c_str());
    }
    // Each row states the name in force beforehand; otherwise the file chosen by the previous row
    // would count as already set.
    GetDebugLog().SetFile(c.logBefore);
    EXPECT_TRUE(ProductIni::Initialize("en", nullptr, true, nullptr));
    EXPECT_EQ(GetDebugLog().GetFile(), c.logAfter);
    // The temporary directory is made when it is missing.
    EXPECT_TRUE(machine_.FileExists("C:\\Tmp\\Suite"));
  }
}

TEST_F(ProductIniTest, AMissingProductIniIsLoggedAndLeavesEveryQueryEmpty) {
  EXPECT_TRUE(ProductIni::Initialize("de", nullptr, true, nullptr));
  const std::vector<std::string> lines = LogLines();
  const std::vector<std::string> expected = {
      "InstallGuiApp::OnInit:Initialize: invalid product.ini.",
      "\t(path: C:\\Suite\\Config\\product.ini)"};
  // Looks for the two lines next to each other and in this order, anywhere in the log, so other
  // start-up messages do not disturb the test.
  EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end())
      << Log();
  EXPECT_TRUE(ProductIni::IsPlatformSupported());
  CStdString value;
  EXPECT_FALSE(ProductIni::GetProductKey(value));
  // The rest of start-up still ran.
  EXPECT_EQ(NlsFile::GetLanguage(), "de");
  std::vector<CStdString> models;
  DriversIni::GetModels(models);
  EXPECT_EQ(Join(models), "LP");
}

// With skipStatus set, the catalogue is read whatever the key says, even "0". Without it, only "1"
// among the tried values leads to a read; "yes" does not.
TEST_F(ProductIniTest, StartUpReadsTheCatalogueWhenAsked) {
  const struct {
    bool skipStatus;
    const char* useDriversIni;  // null: no key
    bool read;
  } cases[] = {
      {true, nullptr, true},   {true, "0", true},     {false, "1", true},
      {false, nullptr, false}, {false, "yes", false}, {false, "0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.skipStatus ? "skip " : "") +
                 (c.useDriversIni ? c.useDriversIni : "none"));
    ResetAll();
    machine_.WriteFile(kProduct, std::string("[GENERAL]\n") +
                                     (c.useDriversIni ? "UseDriversIni=" : "") +
                                     (c.useDriversIni ? c.useDriversIni : "") + "\n");
    VariableMap variables;
    EXPECT_TRUE(ProductIni::Initialize("en", &variables, c.skipStatus, nullptr));
    std::vector<CStdString> models;
    DriversIni::GetModels(models);
    EXPECT_EQ(Join(models), c.read ? "LP" : "");
  }
}

// Blanks at the ends are trimmed and inner ones kept. %Arp.Publisher% names a section and a key,
// while a plain name is found in [Global]. An unknown name comes back between "#" signs, and a
// single "%" stays as it is.
TEST_F(ProductIniTest, AddRemoveProgramsInformation) {
  const struct {
    const char* value;
    const char* text;
  } cases[] = {
      {" %Name% word ", "Printer Suite word"},
      {"by %Arp.Publisher%, %Hello%!", "by Corvane, Hello!"},
      {"a%Hello%b%Name%c", "aHellobPrinter Suitec"},
      {"  plain  text ", "plain  text"},
      {"%Missing%", "#Missing#"},
      {"50% off", "50% off"},
      {"", ""},
  };
  std::string section = "[ARP_INFORMATION]\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    section += "Value" + std::to_string(i) + "=" + cases[i].value + "\n";
  UseProduct(section);
  // Has to follow UseProduct, whose reset would discard the loaded texts.
  ASSERT_TRUE(NlsFile::InitializeFromFiles(NlsDirectory(), "en"));
  ProductIni::TextMap values;
  values["Value0"] = "overwritten";
  ASSERT_TRUE(ProductIni::ReadArpInformation(values));
  // Value0 was preset, so an equal count shows it was overwritten and not added twice. The size is
  // checked before the loop below, whose indexing would insert missing keys.
  EXPECT_EQ(values.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(values["value" + std::to_string(i)], cases[i].text) << cases[i].value;

  // A missing section and an empty one both answer false.
  for (const char* text : {"[GENERAL]\nProductKey=Suite\n", "[ARP_INFORMATION]\n[X]\nA=1\n"}) {
    UseProduct(text);
    ProductIni::TextMap none;
    EXPECT_FALSE(ProductIni::ReadArpInformation(none)) << text;
    EXPECT_TRUE(none.empty());
  }
}

// The comma in "80,100" does not split the value. Unlike ReadArpInformation, this call answers
// true when the section is missing and leaves the map empty.
TEST_F(ProductIniTest, SystemRequirementsAreResolved) {
  UseProduct("[SYSTEM_REQUIREMENT]\nMemory=80,100\nNote= %Name% needs %Hello% \n");
  ASSERT_TRUE(NlsFile::InitializeFromFiles(NlsDirectory(), "de"));
  ProductIni::TextMap values;
  EXPECT_TRUE(ProductIni::ReadSystemRequirements(values));
  EXPECT_EQ(values.size(), 2u);
  EXPECT_EQ(values["memory"], "80,100");
  EXPECT_EQ(values["Note"], "Printer Suite needs Hallo");
  UseProduct("[GENERAL]\nProductKey=Suite\n");
  ProductIni::TextMap none;
  EXPECT_TRUE(ProductIni::ReadSystemRequirements(none));
  EXPECT_TRUE(none.empty());
}

TEST_F(ProductIniTest, ConfigurationFolderBesideTheProgramsFolder) {
  // Drops the directory that SetUp set, so the default is what gets tested.
  ProductIni::Reset();
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string program = path;
  // Cuts off the program's file name; the expectation below cuts off its folder as well. For
  // C:\App\Programs\test.exe that gives C:\App\Config.
  program = program.substr(0, program.rfind('\\'));
  EXPECT_EQ(ProductIni::GetConfigDirectory().GetFullPath(),
            program.substr(0, program.rfind('\\')) + "\\Config");
}

}  // namespace

/*
 * Checks the named variables that texts may hold between dollar signs, on simulated machines of
 * several Windows releases and languages. Facts, registry values and product files are set first;
 * then GetSystemVariable is asked for single values and ExpandSystemVariables for whole texts,
 * including values that hold further variables or refer back to themselves. The later tests follow
 * the search for the installation media: the folder two levels above the program comes first, then
 * the registry sources, then the CD-ROM drives. Values kept for the life of a process are tested
 * in a new process, since this one may already have computed them.
 */
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/SystemVariables.h"
#include "winsim/Failures.h"

namespace {

using namespace winsim::testing;

// These keys are searched for installation media: the value Installation Sources in the first,
// DevicePath in the second, and the unnamed default value in the last two.
const char kSetupKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Setup";
const char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kOlvarKey[] = "Software\\Olvar\\PrinterFI";
const char kCorvaneKey[] = "Software\\CorvaneInkjet\\PrinterFI";

// Long texts compared without printing them whole.
::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Stops at the first difference or at the end of the shorter text. The position never exceeds
  // either length, so substr cannot throw and gives an empty piece at the end.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << "lengths " << actual.size() << " and " << expected.size() << ", from character " << at
         << " \"" << actual.substr(at, 40) << "\" instead of \"" << expected.substr(at, 40) << "\"";
}

// The day that CURRENT_DATE sees.
std::tm pinnedDay{};
// Handed to SetLocalTimeSource as a plain function, so the day it returns has to lie in a variable
// outside it.
std::tm PinnedDay() {
  return pinnedDay;
}

class SystemVariablesTest : public LanguageMachineFixture {
 protected:
  // The time source outlives a test, so it is put back here; otherwise the pinned day would leak
  // into later tests.
  void TearDown() override {
    SetLocalTimeSource(nullptr);
    LanguageMachineFixture::TearDown();
  }

  // ExpandSystemVariables of the text in a new process of the program at this path of the
  // machine (a copy of the expanding program), which starts with nothing computed yet.
  std::string ExpandInProgram(const std::string& program, const std::string& text) {
    MakeDrive(program[0]);
    // Emptied first, so that a run that writes nothing cannot pass off the result of an earlier
    // run as its own.
    machine_.WriteFile("C:\\expanded.txt", "");
    EXPECT_EQ(RunOnMachine(machine_, EXPAND_VARIABLES, program, text), 0);
    return machine_.ReadFile("C:\\expanded.txt");
  }

  // The program's language, as the language files would set it.
  void UseLanguage(const std::string& code) {
    const std::string file = "C:\\NLS\\" + code + ".nls";
    machine_.WriteFile(file, "[Global]\nName=" + code + "\n");
    NlsFile::LoadFile(file, code);
  }

  void MakeDrive(char letter) {
    // Turns the letter to lower case by its distance from 'A': 'E' is 4 further, giving drive_e.
    // The letter has to be a capital.
    const std::string folder = std::string("drive_") + static_cast<char>(letter - 'A' + 'a');
    std::filesystem::create_directories(std::filesystem::path(machine_.Root()) / folder);
  }

  // A product configuration in the directory, with these lines; its drive is made.
  void WriteProduct(const std::string& directory, const std::string& lines) {
    // The directory starts with its drive letter and has no backslash at the end; a bare "E:"
    // gives E:\install\config\product.ini.
    MakeDrive(directory[0]);
    machine_.WriteFile(directory + "\\install\\config\\product.ini", lines);
  }

  static void DeleteValue(const char* key, const char* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
    RegDeleteValueA(opened, name);
    RegCloseKey(opened);
  }
  // Needed before each registry case, because a source left over from the case before could win
  // the search.
  static void ClearSources() {
    DeleteValue(kSetupKey, "Installation Sources");
    DeleteValue(kWindowsKey, "DevicePath");
    DeleteValue(kOlvarKey, "");
    DeleteValue(kCorvaneKey, "");
  }
};

TEST_F(SystemVariablesTest, ValuesOnGermanXPRussian98EnglishNT4AndFrench64BitXP) {
  const char* const computers[] = {"German XP", "Russian 98", "English NT 4", "French XP x64"};
  const nlohmann::json facts[] = {
      {{"windows", "XP"},
       {"language", 1031},
       {"computerName", "BUERO-PC"},
       {"userName", "J\u00fcrgen"},
       {"diskFreeMB", {{"C", 4321}}},
       {"cdromDrives", "E"}},
      {{"windows", "98"}, {"language", 1049}},
      {{"windows", "NT4"}, {"language", 0x0409}, {"userName", "Bob"}},
      {{"windows", "XP"}, {"is64", true}, {"language", 0x040C}},
  };
  const char* const languages[] = {"de", "ru", "ja", "fr"};
  // CD_ROOT_DIR follows from where the test program lies, not from the machine, so all four
  // computers share one value.
  const std::string root = ProgramDirectoryUp(2);
  // The OS_ rows and HEX_LANG follow the language of Windows, LANGUAGE and CODEPAGE that of the
  // program: the third computer is an English NT 4 running the program in Japanese, hence 1252
  // beside 932. HEX_LANG is the language number in hexadecimal without padding, so 1031 gives
  // 0x407. IS_OS_NT is TRUE for NT 4 alone, not for XP.
  const struct {
    const char* name;
    std::string expected[4];  // per computer, in that order
  } cases[] = {
      {"HEX_LANG", {"0x407", "0x419", "0x409", "0x40c"}},
      {"CVN_LANG_CODE", {"2", "22", "0", "1"}},
      {"OS_LANG", {"de_DE", "ru_RU", "en_US", "fr_FR"}},
      {"OS_ISOLANG", {"de_DE", "ru_RU", "en_US", "fr_FR"}},
      {"OS_CODEPAGE", {"1252", "1251", "1252", "1252"}},
      {"LANGUAGE", {"de", "ru", "ja", "fr"}},
      {"CODEPAGE", {"1252", "1251", "932", "1252"}},
      {"IS_OS_NT", {"FALSE", "FALSE", "TRUE", "FALSE"}},
      {"OS_ARCH", {"x86", "x86", "x86", "x64"}},
      {"COMPUTER_NAME", {"buero-pc", "office-pc", "office-pc", "office-pc"}},
      {"USERNAME", {"J\xfcrgen", "Anna", "Bob", "Anna"}},
      {"SYSTEM_SPACE", {"4321", "10240", "10240", "10240"}},
      {"GUESSED_ROOT_DIR", {"E:", "", "", ""}},
      {"WINDOWS_DRIVE", {"C:", "C:", "C:", "C:"}},
      {"WINDOWS_DIR", {"C:\\WINDOWS", "C:\\WINDOWS", "C:\\WINNT", "C:\\WINDOWS"}},
      {"SYSTEM_DIR",
       {"C:\\WINDOWS\\system32", "C:\\WINDOWS\\SYSTEM", "C:\\WINNT\\system32",
        "C:\\WINDOWS\\system32"}},
      {"PROGRAMFILES_DIR",
       {"C:\\Program Files", "C:\\Program Files", "C:\\Program Files", "C:\\Program Files (x86)"}},
      {"COMMONFILES_DIR",
       {"C:\\Program Files\\Common Files", "C:\\Program Files\\Common Files",
        "C:\\Program Files\\Common Files", "C:\\Program Files (x86)\\Common Files"}},
      {"CURRENTUSER_DOCUMENTS_DIR",
       {"C:\\Documents and Settings\\J\xfcrgen\\My Documents", "C:\\My Documents",
        "C:\\WINNT\\Profiles\\Bob\\Personal", "C:\\Documents and Settings\\Anna\\My Documents"}},
      {"SYSTEMFONTS_DIR",
       {"C:\\WINDOWS\\Fonts", "C:\\WINDOWS\\Fonts", "C:\\WINNT\\Fonts", "C:\\WINDOWS\\Fonts"}},
      {"TEMP_DIR",
       {"C:\\WINDOWS\\Temp", "C:\\WINDOWS\\Temp", "C:\\WINNT\\Temp", "C:\\WINDOWS\\Temp"}},
      {"CD_ROOT_DIR", {root, root, root, root}},
      {"SENDTO_DIR",
       {"C:\\Documents and Settings\\J\xfcrgen\\SendTo", "C:\\WINDOWS\\SendTo",
        "C:\\WINNT\\Profiles\\Bob\\SendTo", "C:\\Documents and Settings\\Anna\\SendTo"}},
      {"CURRENTUSER_DESKTOP_DIR",
       {"C:\\Documents and Settings\\J\xfcrgen\\Desktop", "C:\\WINDOWS\\Desktop",
        "C:\\WINNT\\Profiles\\Bob\\Desktop", "C:\\Documents and Settings\\Anna\\Desktop"}},
      {"ALLUSERS_DESKTOP_DIR",
       {"C:\\Documents and Settings\\All Users\\Desktop", "C:\\WINDOWS\\Desktop",
        "C:\\WINNT\\Profiles\\All Users\\Desktop",
        "C:\\Documents and Settings\\All Users\\Desktop"}},
      {"DRIVER_DIR",
       {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86", "C:\\WINDOWS\\SYSTEM",
        "C:\\WINNT\\system32\\spool\\drivers\\w32x86",
        "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86"}},
      {"DRIVER_MULTI_OS_DIR",
       {"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3", "C:\\WINDOWS\\SYSTEM",
        "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2",
        "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3"}},
      // NT 4 and the 9x family keep no common application data.
      {"COMMONAPPDATA_DIR",
       {"C:\\Documents and Settings\\All Users\\Application Data", "", "",
        "C:\\Documents and Settings\\All Users\\Application Data"}},
      {"DRIVER_CAB",
       {"C:\\WINDOWS\\Driver Cache\\i386\\driver.CAB",
        "C:\\WINDOWS\\Driver Cache\\i386\\driver.CAB", "C:\\WINNT\\Driver Cache\\i386\\driver.CAB",
        "C:\\WINDOWS\\Driver Cache\\i386\\driver32.CAB"}},
  };
  // The first computer's CD-ROM drive holds the installation media.
  WriteProduct("E:", "[CoinstallerData]\nPrefix=\n");
  // The product file stays on E: throughout, but only the first computer has a CD-ROM drive E, so
  // the others guess no root.
  for (size_t computer = 0; computer < 4; ++computer) {
    SCOPED_TRACE(computers[computer]);
    // Null puts a fact back to its default, such as office-pc or Anna. Without this the German
    // names and the free space would carry over to the next computers. Windows and language need
    // no reset, as each computer sets both.
    machine_.SetFacts({{"computerName", nullptr},
                       {"userName", nullptr},
                       {"diskFreeMB", nullptr},
                       {"cdromDrives", nullptr},
                       {"is64", nullptr}});
    machine_.SetFacts(facts[computer]);
    // The detected Windows is remembered, so it has to be dropped once the facts have changed.
    OSInfo::ForgetRunning();
    UseLanguage(languages[computer]);
    for (const auto& c : cases) {
      EXPECT_EQ(GetSystemVariable(c.name), c.expected[computer]) << c.name;
      EXPECT_EQ(ExpandSystemVariables(std::string("<$") + c.name + "$>"),
                "<" + c.expected[computer] + ">")
          << c.name;
    }
  }
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(SystemVariablesTest, CurrentDateIsMonthDayAndFourDigitYear) {
  const struct {
    int year, month, day;
    const char* date;
  } cases[] = {
      {2024, 7, 3, "07032024"},
      {1999, 12, 31, "12311999"},
      {2031, 1, 9, "01092031"},
  };
  SetLocalTimeSource(PinnedDay);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    pinnedDay = std::tm{};
    // tm_year counts from 1900 and tm_mon from 0: July 2024 is stored as 124 and 6.
    pinnedDay.tm_year = c.year - 1900;
    pinnedDay.tm_mon = c.month - 1;
    pinnedDay.tm_mday = c.day;
    pinnedDay.tm_hour = 23;
    EXPECT_EQ(GetSystemVariable("current_date"), c.date);
    EXPECT_EQ(ExpandSystemVariables("Log_$CURRENT_DATE$.txt"),
              std::string("Log_") + c.date + ".txt");
  }
}

TEST_F(SystemVariablesTest, ProcessorSpeedAndMemoryAreTheMachines) {
  // Both are kept for the life of a process, so each machine gets a program of its own.
  const struct {
    int megahertz;
    int megabytes;
    const char* expanded;
  } cases[] = {
      {1733, 768, "1733 MHz, 768 MB"},
      {450, 64, "450 MHz, 64 MB"},
  };
  for (const auto& c : cases) {
    machine_.SetFacts({{"cpuMHz", c.megahertz}, {"memoryMB", c.megabytes}});
    EXPECT_EQ(ExpandInProgram("C:\\Tools\\expand.exe", "$SYSTEM_CPU$ MHz, $SYSTEM_MEMORY$ MB"),
              c.expanded);
  }
}

TEST_F(SystemVariablesTest, UnknownNamesAndFailedCallsGiveEmptyValues) {
  EXPECT_EQ(GetSystemVariable("NOT_A_VARIABLE"), "");
  EXPECT_EQ(GetSystemVariable(""), "");
  // The blank belongs to the name, which makes it an unknown one; only the case of the letters is
  // ignored.
  EXPECT_EQ(GetSystemVariable("WINDOWS_DIR "), "");
  EXPECT_EQ(GetSystemVariable("windows_dir"), "C:\\WINDOWS");

  // The computer name is asked for with room for 15 characters.
  machine_.SetFacts({{"computerName", "FIFTEEN-CHARS-X"}});
  EXPECT_EQ(GetSystemVariable("COMPUTER_NAME"), "fifteen-chars-x");
  machine_.SetFacts({{"computerName", "SIXTEEN-CHARS-XY"}});
  // Sixteen characters and the closing NUL need 17 bytes, one more than the room given, so the
  // call fails and the value is empty rather than cut short.
  EXPECT_EQ(GetSystemVariable("COMPUTER_NAME"), "");
  machine_.SetFacts({{"computerName", ""}});
  EXPECT_EQ(GetSystemVariable("COMPUTER_NAME"), "");
  machine_.SetFacts({{"computerName", "PC"}});
  winsim::FailNextCall("GetComputerNameA", ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetSystemVariable("COMPUTER_NAME"), "");
  // The provoked failure counts for one call, and the empty answer was not remembered, so asking
  // again succeeds.
  EXPECT_EQ(GetSystemVariable("COMPUTER_NAME"), "pc");

  winsim::FailNextCall("GetUserNameA", ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetSystemVariable("USERNAME"), "");
  EXPECT_EQ(GetSystemVariable("USERNAME"), "Anna");

  winsim::FailNextCall("GetDiskFreeSpaceExA", ERROR_NOT_READY);
  // A failed size gives "0", unlike the names, which come back empty.
  EXPECT_EQ(GetSystemVariable("SYSTEM_SPACE"), "0");

  // Before any language is loaded.
  EXPECT_EQ(GetSystemVariable("LANGUAGE"), "");
  EXPECT_EQ(GetSystemVariable("CODEPAGE"), "");
}

TEST_F(SystemVariablesTest, ExpansionOfPairsOfDollarSigns) {
  // Signs pair from left to right. In "a$b$c$d" the first pair encloses b, an unknown name, so
  // "ac$d" remains with a lone sign. With the user name "Jo$" the text becomes "Jo$
  // x$WINDOWS_DRIVE$"; the sign from the value now pairs with the one after " x", and the drive
  // variable loses its opening sign.
  const struct {
    const char* userName;
    const char* text;
    const char* expanded;
  } cases[] = {
      {"Anna", "$WINDOWS_DIR$\\Fonts", "C:\\WINDOWS\\Fonts"},
      {"Anna", "$windows_dir$\\Fonts", "C:\\WINDOWS\\Fonts"},
      {"Anna", "$TEMP_DIR$$SYSTEM_DIR$", "C:\\WINDOWS\\TempC:\\WINDOWS\\system32"},
      {"Anna", "Hello $USERNAME$, on $WINDOWS_DRIVE$", "Hello Anna, on C:"},
      // An unknown name goes with both of its signs; a lone sign stays.
      {"Anna", "a$NOT_A_VARIABLE$b", "ab"},
      {"Anna", "a$$b", "ab"},
      {"Anna", "costs 5$", "costs 5$"},
      {"Anna", "a$b$c$d", "ac$d"},
      {"Anna", "", ""},
      {"Anna", "no variables", "no variables"},
      // Values are expanded in turn; a single sign in a value pairs with the next one after it.
      {"$WINDOWS_DRIVE$\\home", "$USERNAME$", "C:\\home"},
      {"Jo$", "$USERNAME$ x$WINDOWS_DRIVE$", "JoWINDOWS_DRIVE$"},
  };
  for (const auto& c : cases) {
    machine_.SetFacts({{"userName", c.userName}});
    EXPECT_EQ(ExpandSystemVariables(c.text), c.expanded) << c.text;
  }
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(SystemVariablesTest, ResolvedLanguageTextsExpandTheirVariables) {
  machine_.WriteFile("C:\\NLS\\en.nls",
                     "[Global]\nFonts=$WINDOWS_DIR$\\Fonts\n[Paths]\nUser=$USERNAME$ (%Fonts%)\n");
  NlsFile::LoadFile("C:\\NLS\\en.nls", "en");
  // The percent references are followed first, User in [Paths] and then Fonts in [Global], and the
  // dollar variables they bring in are expanded along with those of the text.
  EXPECT_EQ(ResolveText("%Paths.User% on $WINDOWS_DRIVE$"), "Anna (C:\\WINDOWS\\Fonts) on C:");
}

TEST_F(SystemVariablesTest, ValuesThatReferToThemselvesStopAsTheyStand) {
  const std::string licence(60000, 'x');
  const std::string longName = std::string(500, 'b');
  // The text stops growing at this length; the next replacement is then refused.
  const size_t maxLength = 10 * kExpansionGrowth + kExpansionExtraLength;
  // $USERNAME$ is 10 characters long and each replacement adds 500, so the text measures 10 + 500k
  // after k of them. This is the first k that passes the limit: for a limit of 2000 it would be
  // 1990 / 500 + 1 = 4, giving 2010.
  const size_t growths = (maxLength - 10) / 500 + 1;
  // Stopping leaves the text as it stands at that moment and ends the whole expansion: in the
  // fourth case $WINDOWS_DIR$ stays unexpanded behind the long text. That case holds two pairs,
  // yet the first stops after the replacements of one pair, so it cannot use up the share of the
  // other.
  const struct {
    std::string userName;
    const char* computerName;
    std::string text;
    std::string result;
    const char* name;  // as logged
  } cases[] = {
      {"$USERNAME$", "PC", "User: $USERNAME$", "User: $USERNAME$", "USERNAME"},
      // Round through two variables (the computer name is lower-cased).
      {"$COMPUTER_NAME$", "$USERNAME$", "<$USERNAME$>", "<$username$>", "username"},
      // Growing in front, by as many replacements as a pair of the text may bring.
      {"a$USERNAME$", "PC", "$USERNAME$",
       std::string(kExpansionReplacementsPerPair, 'a') + "$USERNAME$", "USERNAME"},
      {"a$USERNAME$", "PC", "$USERNAME$" + licence + "$WINDOWS_DIR$",
       std::string(kExpansionReplacementsPerPair, 'a') + "$USERNAME$" + licence + "$WINDOWS_DIR$",
       "USERNAME"},
      // Growing behind, until the text is too long.
      {"$USERNAME$" + longName, "PC", "$USERNAME$", "$USERNAME$" + std::string(500 * growths, 'b'),
       "USERNAME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userName.substr(0, 20));
    machine_.SetFacts({{"userName", c.userName}, {"computerName", c.computerName}});
    // These results can run to tens of thousands of characters, too many to print whole on a
    // failure.
    EXPECT_TRUE(SameText(ExpandSystemVariables(c.text), c.result));
    EXPECT_EQ(TakeLogLines(),
              std::vector<std::string>{std::string("ExpandSystemVariables: $") + c.name +
                                       "$ refers back to itself, expansion stopped"});
  }
}

TEST_F(SystemVariablesTest, ExpansionsThatEndGiveTheirWholeResult) {
  const std::string licence(50000, 'x');
  std::string pairs, pairsExpanded, names, namesExpanded, longNames, manyPairs;
  for (int i = 0; i < 16000; ++i) {
    pairs += "ab$$";
    pairsExpanded += "ab";
  }
  for (int i = 0; i < 5000; ++i) {
    names += "$USERNAME$ ";
    namesExpanded += "Anna ";
  }
  for (int i = 0; i < 200; ++i) longNames += "$USERNAME$";
  for (int i = 0; i < 10; ++i) manyPairs += "<$USERNAME$>";
  std::string twoHundredPairs;
  for (int i = 0; i < 200; ++i) twoHundredPairs += "$$";
  // These texts need many replacements or grow large, yet end by themselves, so the limits must
  // let them pass without a log line. 8001 signs make 4000 empty pairs and leave one over; 200
  // user names of 500 characters give 100000; ten names that each bring 200 empty pairs take 10 +
  // 2000 replacements.
  const struct {
    std::string userName;
    std::string text;
    std::string expanded;
  } cases[] = {
      // Thousands of replacements, each removing an empty name.
      {"Anna", std::string(8001, '$'), "$"},
      {"Anna", pairs, pairsExpanded},
      // Text beyond the formatting limit keeps its tail.
      {"Anna", licence + "$WINDOWS_DIR$\\Fonts end", licence + "C:\\WINDOWS\\Fonts end"},
      {"Anna", names, namesExpanded},
      {std::string(500, 'n'), longNames, std::string(100000, 'n')},
      // Values that hold pairs of their own, in turn.
      {twoHundredPairs, manyPairs, "<><><><><><><><><><>"},
      {"$COMPUTER_NAME$ on $WINDOWS_DRIVE$", "[$USERNAME$]", "[office-pc on C:]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    machine_.SetFacts({{"userName", c.userName}});
    EXPECT_TRUE(SameText(ExpandSystemVariables(c.text), c.expanded));
  }
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(SystemVariablesTest, RegistrySourcesAreSearchedInOrder) {
  // With no prefix wanted, a root needs the section and an empty Prefix in it: E:\Media, F:\Outer
  // and I: qualify. Inner has the prefix CVN, G: lacks the section and H: lacks the Prefix line.
  WriteProduct("E:\\Media", "[CoinstallerData]\nPrefix=\n");
  WriteProduct("F:\\Outer", "[CoinstallerData]\nPrefix=\n");
  WriteProduct("F:\\Outer\\Inner", "[CoinstallerData]\nPrefix=CVN\n");
  WriteProduct("G:\\NoSection", "[Other]\nPrefix=\n");
  WriteProduct("H:\\NoPrefix", "[CoinstallerData]\nOther=1\n");
  WriteProduct("I:", "[CoinstallerData]\nPrefix=\n");
  // The 200 characters of LONG exceed the room for "%LONG%", which is its own 6 characters and 100
  // more.
  machine_.SetFacts({{"environment", {{"MEDIA", "F:\\Outer"}, {"LONG", std::string(200, 'x')}}}});
  const struct {
    const char* key;
    const char* value;
    DWORD type;
    std::string bytes;
  } sources[] = {
      {kSetupKey, "Installation Sources", REG_MULTI_SZ, ""},
      {kWindowsKey, "DevicePath", REG_EXPAND_SZ, ""},
      {kOlvarKey, "", REG_EXPAND_SZ, ""},
      {kCorvaneKey, "", REG_MULTI_SZ, ""},
  };
  const struct {
    int source;  // index into sources
    DWORD type;
    std::vector<std::string> entries;  // joined with ";" for a text, items of a list
    int secondSource;                  // -1: none
    std::vector<std::string> secondEntries;
    const char* root;
  } cases[] = {
      // Up from the entry to the product configuration.
      {0, REG_MULTI_SZ, {"E:\\Media\\install\\drivers\\x86"}, -1, {}, "E:\\Media"},
      // A configuration with another prefix ends that entry's walk; the next entry is tried.
      {0, REG_MULTI_SZ, {"F:\\Outer\\Inner\\drivers", "E:\\Media"}, -1, {}, "E:\\Media"},
      {0, REG_MULTI_SZ, {"F:\\Outer\\Inner\\drivers"}, -1, {}, ""},
      {0, REG_MULTI_SZ, {"G:\\NoSection", "H:\\NoPrefix", "C:\\Nothing"}, -1, {}, ""},
      {0, REG_MULTI_SZ, {"I:\\deep\\er"}, -1, {}, "I:"},
      // Texts are split at ";" (blanks after a separator go) and expanded.
      {1, REG_EXPAND_SZ, {"C:\\Nothing", " %MEDIA%\\drivers"}, -1, {}, "F:\\Outer"},
      // An expansion longer than the entry and 100 more characters leaves the entry empty.
      {1, REG_EXPAND_SZ, {"%LONG%", "E:\\Media"}, -1, {}, "E:\\Media"},
      // A plain text gives no entries.
      {1, REG_SZ, {"E:\\Media"}, -1, {}, ""},
      {2, REG_EXPAND_SZ, {"E:\\Media"}, -1, {}, "E:\\Media"},
      {3, REG_MULTI_SZ, {"F:\\Outer"}, -1, {}, "F:\\Outer"},
      // The first source that gives a root wins.
      {0, REG_MULTI_SZ, {"F:\\Outer"}, 1, {"E:\\Media"}, "F:\\Outer"},
      {3, REG_MULTI_SZ, {"F:\\Outer"}, 2, {"E:\\Media"}, "E:\\Media"},
      {0, REG_MULTI_SZ, {"C:\\Nothing"}, 3, {"F:\\Outer"}, "F:\\Outer"},
  };
  // Only later entries get a separator, so the pair for DevicePath is stored as "C:\Nothing;
  // %MEDIA%\drivers". A list is built from the entries themselves, and the joined text then goes
  // unused.
  const auto write = [&](int source, DWORD type, const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : ";") + entry;
    WriteRegistryValue(HKEY_LOCAL_MACHINE, sources[source].key, sources[source].value, type,
                       type == REG_MULTI_SZ ? RegistryMultiText(entries) : RegistryText(text));
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    ClearSources();
    write(c.source, c.type, c.entries);
    if (c.secondSource >= 0) write(c.secondSource, REG_MULTI_SZ, c.secondEntries);
    // The root is searched afresh on each call, so the changed registry shows at once, both here
    // and through the variable.
    EXPECT_EQ(GuessRootDir(), c.root);
    EXPECT_EQ(GetSystemVariable("GUESSED_ROOT_DIR"), c.root);
  }
  EXPECT_TRUE(TakeLogLines().empty());

  // A wanted prefix is compared without regard to case.
  ClearSources();
  // The walk up from Inner\x meets the CVN configuration first. Wanted, it is the answer; with an
  // empty prefix wanted it ends that entry, without climbing on to F:\Outer, and E:\Media follows.
  write(2, REG_MULTI_SZ, {"F:\\Outer\\Inner\\x", "E:\\Media"});
  EXPECT_EQ(checkSourceFromRegistry(kOlvarKey, "", "cvn"), "F:\\Outer\\Inner");
  EXPECT_EQ(checkSourceFromRegistry(kOlvarKey, "", ""), "E:\\Media");
  EXPECT_EQ(checkSourceFromRegistry(kOlvarKey, "Missing", ""), "");
  EXPECT_EQ(checkSourceFromRegistry("Software\\Missing", "", ""), "");
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(SystemVariablesTest, AFailedEnvironmentExpansionEndsTheSearchOfThatValue) {
  WriteProduct("E:\\Media", "[CoinstallerData]\nPrefix=\n");
  machine_.SetFacts({{"environment", {{"MEDIA", "E:\\Media"}}}});
  // The second entry has no variable and would lead to the media by itself, so the empty result
  // shows that one failed expansion gives up the whole value. The logged 8 is
  // ERROR_NOT_ENOUGH_MEMORY.
  WriteRegistryValue(HKEY_LOCAL_MACHINE, kOlvarKey, "", REG_EXPAND_SZ,
                     RegistryText("%MEDIA%;E:\\Media"));
  winsim::FailNextCall("ExpandEnvironmentStringsA", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(checkSourceFromRegistry(kOlvarKey, "", ""), "");
  EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"checkSourceFromRegistry: "
                                                     "ExpandEnvironmentStrings failed and "
                                                     "returned 8"});
  EXPECT_EQ(checkSourceFromRegistry(kOlvarKey, "", ""), "E:\\Media");
}

TEST_F(SystemVariablesTest, CdRomDrivesAreSearchedFromAToZ) {
  WriteProduct("D:", "[CoinstallerData]\nPrefix=\n");  // a fixed drive
  // The product files on F: and G: are empty: on a CD-ROM drive the file only has to exist, while
  // a registry entry also needs the section and its Prefix.
  WriteProduct("F:", "");
  WriteProduct("G:", "");
  const struct {
    const char* drives;
    const char* root;
  } cases[] = {
      {"", ""}, {"E", ""}, {"EG", "G:"}, {"GF", "F:"}, {"def", "D:"},
  };
  // The order of the letters in the fact does not matter, as "GF" gives F:, nor does their case. A
  // drive without the file, such as E:, is passed over, and D: counts only once it is listed as a
  // CD-ROM drive.
  for (const auto& c : cases) {
    machine_.SetFacts({{"cdromDrives", c.drives}});
    EXPECT_EQ(FindCdRomRoot(), c.root) << c.drives;
    EXPECT_EQ(GuessRootDir(), c.root) << c.drives;
  }
  // A registry source comes before the drives.
  WriteProduct("H:\\Media", "[CoinstallerData]\nPrefix=\n");
  // The drives are still "def" from the last case and D: holds media, so the registry has to win
  // over a drive that would do.
  WriteRegistryValue(HKEY_LOCAL_MACHINE, kWindowsKey, "DevicePath", REG_EXPAND_SZ,
                     RegistryText("H:\\Media"));
  EXPECT_EQ(GuessRootDir(), "H:\\Media");
}

TEST_F(SystemVariablesTest, AProgramTwoLevelsBelowADriveRootFindsTheMediaThere) {
  const std::string program = "D:\\Setup\\bin\\expand.exe";
  // A registry source and a CD-ROM drive hold media too, but the program's own comes first.
  WriteProduct("E:", "[CoinstallerData]\nPrefix=\n");
  WriteProduct("F:\\Media", "[CoinstallerData]\nPrefix=\n");
  WriteRegistryValue(HKEY_LOCAL_MACHINE, kSetupKey, "Installation Sources", REG_MULTI_SZ,
                     RegistryMultiText({"F:\\Media"}));
  machine_.SetFacts({{"cdromDrives", "E"}});
  // Two levels above D:\Setup\bin is D:, which CD_ROOT_DIR gives whether or not media lie there.
  // The guess needs the product file: without it the registry's F:\Media is taken, ahead of the
  // CD-ROM drive E:, and once D: has the file, even an empty one, D: is the guess.
  EXPECT_EQ(ExpandInProgram(program, "$CD_ROOT_DIR$|$GUESSED_ROOT_DIR$"), "D:|F:\\Media");
  WriteProduct("D:", "");
  EXPECT_EQ(ExpandInProgram(program, "$CD_ROOT_DIR$|$GUESSED_ROOT_DIR$"), "D:|D:");
}

}  // namespace

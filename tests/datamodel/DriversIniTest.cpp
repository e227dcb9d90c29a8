/*
 * Checks how printer models, streams, driver names, INF files, network levels and scanners are
 * looked up in an ini catalogue under different simulated Windows systems. Most tests write a text
 * file into the simulated machine, load it through Initialize and pick the running Windows, then
 * compare the answers with a table of cases. The catalogue and the loaded language are
 * process-wide and outlive a single case, so the fixture and the case loops reset them. Reading a
 * file adds to what is already there, which makes those resets part of the expected results. The
 * last test runs the same lookups over the demo configuration and its INF files.
 */
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "RunningWindows.h"
#include "WindowsSetup.h"
#include "common/DebugLog.h"
#include "common/InfFile.h"
#include "common/NlsFile.h"
#include "common/StringTokenizer.h"
#include "datamodel/DriversIni.h"

namespace {

using namespace winsim::testing;

// Clears the process-wide catalogue on both sides of a test, so that neither an earlier test nor a
// later one sees these models. The base fixture is set up first and torn down last, which keeps
// the simulated machine in place around both resets.
class DriversIniTest : public LanguageMachineFixture {
 protected:
  void SetUp() override {
    LanguageMachineFixture::SetUp();
    DriversIni::Reset();
  }
  void TearDown() override {
    DriversIni::Reset();
    LanguageMachineFixture::TearDown();
  }

  // Makes the text the process-wide catalogue.
  void UseCatalogue(const std::string& text) {
    machine_.WriteFile("C:\\Config\\Drivers.ini", text);
    // Initialize adds to the catalogue already held, so a test that calls this more than once must
    // call DriversIni::Reset in between. A failed assertion here returns from this helper alone,
    // and the calling test goes on.
    ASSERT_TRUE(DriversIni::Initialize("C:\\Config\\Drivers.ini", nullptr));
  }
  // Loads the German language ("0007") without any texts.
  static void LoadGerman() { NlsFile::LoadFile("C:\\none.nls", "de"); }
};

// Puts "|" before an item once the text is no longer empty: {"M1", "M2"} gives "M1|M2". Leading
// empty items therefore leave no trace, and a list holding one empty string looks like an empty
// list.
std::string Join(const std::vector<CStdString>& items) {
  std::string joined;
  for (const CStdString& item : items) joined += (joined.empty() ? "" : "|") + item;
  return joined;
}

// An aggregate without constructors, so that a case table can write {"XP", true} in place. The
// family text goes to SetRunningWindows unchanged.
struct Windows {
  const char* family;
  bool is64;
};

// Labels a failing case: {"XP", true} reads "XP x64" and {"XP", false} reads "XP".
std::string Name(const Windows& windows) {
  return std::string(windows.family) + (windows.is64 ? " x64" : "");
}

TEST_F(DriversIniTest, OsCodes) {
  const struct {
    Windows windows;
    const char* code;
  } cases[] = {
      {{"95", false}, "95"},   {{"98", false}, "95"},     {{"98SE", false}, "95"},
      {{"ME", false}, "95"},   {{"NT4", false}, "NT"},    {{"2000", false}, "2K"},
      {{"XP", false}, "2K"},   {{"2003", false}, "2K"},   {{"XP", true}, "X64"},
      {{"2003", true}, "X64"}, {{"Vista", false}, "V32"}, {{"Vista", true}, "V64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.windows));
    // Must come before OSInfo() is built, since a default OSInfo describes the Windows that is
    // running at that moment.
    SetRunningWindows(machine_, c.windows.family, c.windows.is64);
    EXPECT_EQ(DriversIni::GetOsCode(OSInfo()), c.code);
  }
  // The loop leaves 64-bit Vista running, whose code is "V64". Getting "X64" and "2K" here shows
  // that the code comes from the OSInfo passed in, and that one without flags falls back to "2K".
  EXPECT_EQ(DriversIni::GetOsCode(OSInfo(OSInfo::k64Bit)), "X64");
  EXPECT_EQ(DriversIni::GetOsCode(OSInfo(OSInfo::kNone)), "2K");
}

// Manufacturers and models come in the order of the file, not sorted by key: Z, B, A gives Acme,
// Missing, Corvane. Without a manufacturer filter the models of the listed sections are strung
// together, so Acme's A1, C1 and Corvane's C1, C2 make "A1|C1|C1|C2". A filter matches without
// regard to case, and one that is not listed gives no models.
TEST_F(DriversIniTest, ManufacturersAndModels) {
  const struct {
    const char* catalogue;
    const char* manufacturer;
    const char* manufacturers;
    const char* models;
  } cases[] = {
      // Without "Manufacturer" the one manufacturer is "Printer".
      {"[Printer]\nA=M1\nB=M2\n", "", "Printer", "M1|M2"},
      {"", "", "Printer", ""},
      // An empty "Manufacturer" has no manufacturers and no models.
      {"[Manufacturer]\n[Printer]\nA=M1\n", "", "", ""},
      // Key order, a missing manufacturer section passed over, duplicates kept.
      {"[Manufacturer]\nZ=Acme\nB=Missing\nA=Corvane\n[Corvane]\n2=C1\n1=C2\n[Acme]\nx=A1\ny=C1\n",
       "", "Acme|Missing|Corvane", "A1|C1|C1|C2"},
      {"[Manufacturer]\nZ=Acme\nA=Corvane\n[Corvane]\n2=C1\n1=C2\n[Acme]\nx=A1\n", "corVANE",
       "Acme|Corvane", "C1|C2"},
      {"[Manufacturer]\nA=Corvane\n[Corvane]\n2=C1\n", "Acme", "Corvane", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.catalogue);
    // Without this the models of the previous case would stay and mix with the new ones.
    DriversIni::Reset();
    UseCatalogue(c.catalogue);
    // The old entry shows that the list is replaced rather than appended to, even where the result
    // is empty.
    std::vector<CStdString> list{"stale"};
    DriversIni::GetManufacturers(list);
    EXPECT_EQ(Join(list), c.manufacturers);
    list = {"stale"};
    DriversIni::GetModels(list, c.manufacturer);
    EXPECT_EQ(Join(list), c.models);
  }
}

// Four spellings of a key are tried, the most specific first. With German loaded on 32-bit XP
// these are DefaultDriver.0007.2K, DefaultDriver.2K, DefaultDriver.0007 and DefaultDriver, so an
// OS form beats a language form. The first spelling present decides, whatever its value.
TEST_F(DriversIniTest, ValuesWithLanguageAndOsVariants) {
  const struct {
    const char* keys;
    bool german;
    Windows windows;
    const char* value;
  } cases[] = {
      {"DefaultDriver=PLAIN\nDefaultDriver.0007=LANG\nDefaultDriver.2K=OS\n"
       "DefaultDriver.0007.2K=BOTH\n",
       true,
       {"XP", false},
       "BOTH"},
      {"DefaultDriver=PLAIN\nDefaultDriver.0007=LANG\nDefaultDriver.2K=OS\n",
       true,
       {"XP", false},
       "OS"},
      {"DefaultDriver=PLAIN\nDefaultDriver.0007=LANG\n", true, {"XP", false}, "LANG"},
      {"DefaultDriver=PLAIN\nDefaultDriver.0007=LANG\nDefaultDriver.2K=OS\n",
       false,
       {"XP", false},
       "OS"},
      // Before a language is loaded, no language form matches.
      {"DefaultDriver=PLAIN\nDefaultDriver.0007=LANG\n", false, {"XP", false}, "PLAIN"},
      // A present form wins even when it is empty.
      {"DefaultDriver=PLAIN\nDefaultDriver.2K=\n", false, {"XP", false}, ""},
      // The form of another OS is not read.
      {"DefaultDriver=PLAIN\nDefaultDriver.X64=OS\nDefaultDriver.0007.V64=BOTH\n",
       true,
       {"XP", false},
       "PLAIN"},
      {"DefaultDriver=PLAIN\nDefaultDriver.X64=OS\nDefaultDriver.0007.V64=BOTH\n",
       true,
       {"XP", true},
       "OS"},
      {"DefaultDriver=PLAIN\nDefaultDriver.X64=OS\nDefaultDriver.0007.V64=BOTH\n",
       true,
       {"Vista", true},
       "BOTH"},
      // Keys without regard to case.
      {"defaultdriver.0007.nt=nt\n", true, {"NT4", false}, "nt"},
      {"", true, {"XP", false}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + Name(c.windows) + (c.german ? " de" : ""));
    DriversIni::Reset();
    // The language is process-wide as well. Without this reset a case with german set to false
    // would still find the ".0007" keys after a German one.
    NlsFile::Reset();
    if (c.german) LoadGerman();
    SetRunningWindows(machine_, c.windows.family, c.windows.is64);
    // The keys of a case land in section [LP]. The last case has no keys, so it covers a section
    // that exists but lacks the value, which reads as an empty string.
    UseCatalogue(std::string("[LP]\n") + c.keys);
    EXPECT_EQ(DriversIni::GetDefaultDriver("LP"), c.value);
    // The three readers have to agree on the same key. The lower-case "lp" shows that section
    // names, like keys, are found without regard to case.
    EXPECT_EQ(DriversIni::GetModelValue("lp", "DefaultDriver"), c.value);
    EXPECT_EQ(DriversIni::GetValueForOs("LP", "DefaultDriver", OSInfo()), c.value);
  }
  // A section that does not exist gives the same empty string as a missing key, so callers cannot
  // tell the two apart by the value.
  EXPECT_EQ(DriversIni::GetModelValue("Missing", "DefaultDriver"), "");
}

TEST_F(DriversIniTest, StreamsNotSupportedOnAnOs) {
  // Blanks around the stream names are dropped. A stream is refused when its NOT.Supported value
  // is "1"; the "2" for PCL5 and the "0" for PCL6 do not refuse it. The key follows the same
  // precedence as other values: in German on 2000 the form .0007.2K=0 is found before .0007=1, so
  // PCL6 stays, while on 64-bit XP only .0007=1 applies and PCL6 goes.
  UseCatalogue(
      "[LP]\nStreams= PCL6 , PS,PCL5\nPS.NOT.Supported.V64=1\nPCL5.NOT.Supported=2\n"
      "PCL6.NOT.Supported.0007=1\nPCL6.NOT.Supported.0007.2K=0\n"
      "[Refused]\nStreams=PS\nPS.NOT.Supported=1\n[NoStreams]\nDefaultDriver=PS\n");
  const struct {
    Windows windows;
    bool german;
    const char* streams;
  } cases[] = {
      {{"Vista", true}, false, "PCL6|PCL5"},
      {{"Vista", false}, false, "PCL6|PS|PCL5"},
      {{"XP", true}, false, "PCL6|PS|PCL5"},
      // The German texts refuse PCL6, except on the "2K" systems.
      {{"XP", true}, true, "PS|PCL5"},
      {{"2000", false}, true, "PCL6|PS|PCL5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.windows) + (c.german ? " de" : ""));
    NlsFile::Reset();
    if (c.german) LoadGerman();
    SetRunningWindows(machine_, c.windows.family, c.windows.is64);
    std::vector<CStdString> streams;
    EXPECT_TRUE(DriversIni::GetSupportedStreams("LP", streams));
    EXPECT_EQ(Join(streams), c.streams);
    // The list still holds the result of the call before, so this also shows that it is refilled
    // and not extended.
    EXPECT_TRUE(DriversIni::GetSupportedStreamsForOs("LP", streams, OSInfo()));
    EXPECT_EQ(Join(streams), c.streams);
  }
  std::vector<CStdString> streams{"stale"};
  // The return value tells whether the model has a Streams key, not whether a stream is left:
  // Refused has one stream, loses it and still gives true with an empty list.
  EXPECT_TRUE(DriversIni::GetSupportedStreams("Refused", streams));
  EXPECT_TRUE(streams.empty());
  // Here there is no Streams key, or no section at all, and the answer is false.
  EXPECT_FALSE(DriversIni::GetSupportedStreams("NoStreams", streams));
  EXPECT_FALSE(DriversIni::GetSupportedStreams("Missing", streams));
  EXPECT_TRUE(streams.empty());
}

// Driver names follow the OS forms too. On 64-bit XP PCL6Name.X64 wins, while 64-bit Vista has the
// code "V64", finds no such form and falls back to the plain name. An OldName key counts only with
// an OS code, so the plain OldName.PCL6Name is passed over. PSName exists for "2K" alone and gives
// an empty name elsewhere.
TEST_F(DriversIniTest, DriverNamesByBitness) {
  UseCatalogue(
      "[Printer]\n1=LP\n2=Unnamed\n"
      "[LP]\nStreams=PCL6,PS\nDefaultDriver=PS\nDefaultDriver.X64=PCL6\n"
      "PCL6Name=LP PCL6\nPCL6Name.X64=LP PCL6 (x64)\n"
      "OldName.PCL6Name.X64=LP PCL 6 (x64)\nOldName.PCL6Name=never read\n"
      "PSName.2K=LP PS\n[Unnamed]\nStreams=PCL6\n");
  const struct {
    Windows windows;
    const char* pcl6;
    const char* pcl6Old;
    const char* ps;
    const char* byDefault;
  } cases[] = {
      {{"XP", false}, "LP PCL6", "", "LP PS", "LP PS"},
      {{"XP", true}, "LP PCL6 (x64)", "LP PCL 6 (x64)", "", "LP PCL6 (x64)"},
      {{"Vista", true}, "LP PCL6", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.windows));
    SetRunningWindows(machine_, c.windows.family, c.windows.is64);
    // The functions that work on one section take an IniSection, so the test parses the file
    // itself instead of going through the process-wide catalogue.
    IniFile catalogue(CStdString("C:\\Config\\Drivers.ini"), false);
    const IniSection* lp = catalogue.FindSection("LP");
    EXPECT_EQ(DriversIni::GetStreamDriverName(lp, "PCL6"), c.pcl6);
    EXPECT_EQ(DriversIni::GetStreamOldDriverName(lp, "pcl6"), c.pcl6Old);
    EXPECT_EQ(DriversIni::GetStreamDriverName(lp, "PS"), c.ps);
    CStdString name = "stale";
    // An empty stream means the model's default one. On 64-bit Vista that is PS, which has no name
    // there: the call gives false and still overwrites "stale" with an empty text.
    EXPECT_EQ(DriversIni::GetDriverName("LP", "", name), *c.byDefault != '\0');
    EXPECT_EQ(name, c.byDefault);

    // Membership covers both names of the running Windows.
    DriversIni own("C:\\Config\\Drivers.ini");
    // Each probe is compared with the names expected in this row. An empty expected name matches
    // none of them, as the probes are not empty. On 64-bit XP this leaves "lp pcl6 (X64)" and "LP
    // PCL 6 (x64)" as known and the other two as unknown.
    for (const char* driver : {"LP PCL6", "lp pcl6 (X64)", "LP PCL 6 (x64)", "LP PS"}) {
      const bool listed = CompareTextNoCase(driver, c.pcl6) == 0 ||
                          CompareTextNoCase(driver, c.pcl6Old) == 0 ||
                          CompareTextNoCase(driver, c.ps) == 0;
      EXPECT_EQ(own.IsKnownDriver(driver), listed) << driver;
    }
    EXPECT_FALSE(own.IsKnownDriver("never read"));
  }
  CStdString name = "stale";
  // With an unknown model the output is left as it was, unlike the case above where the model
  // exists but the name is empty.
  EXPECT_FALSE(DriversIni::GetDriverName("Missing", "PCL6", name));
  EXPECT_EQ(name, "stale");
  EXPECT_FALSE(DriversIni::GetDriverName("Unnamed", "PCL6", name));
  // A null section is allowed and counts as one without names, so the result of FindSection can be
  // passed on unchecked.
  EXPECT_EQ(DriversIni::GetStreamDriverName(nullptr, "PCL6"), "");
}

// Two spellings are tried in order: the stream name with "INF", a dot and the OS code, then the
// stream name, a dot and "INF". For PCL6 on 64-bit XP, PCL6INF.X64 is absent, so PCL6.INF gives
// pcl6-any.inf. On 32-bit XP the empty XLInf.2K is present and stops the search before XL.INF.
TEST_F(DriversIniTest, InfKeySpellings) {
  UseCatalogue(
      "[LP]\nStreams=PCL6,PS,PCL5,XL\nDefaultDriver=PCL6\n"
      "PCL6Inf.2K=pcl6.inf\nPCL6.INF=pcl6-any.inf\nPCL6INF.V64=pcl6-v64.inf\n"
      "ps.inf=ps.inf\nPS.NOT.Supported.X64=1\n"
      "PCL5INF=never.inf\n"
      "XLInf.2K=\nXL.INF=xl.inf\n");
  const struct {
    Windows windows;
    const char* stream;
    const char* inf;  // empty: no INF
  } cases[] = {
      {{"XP", false}, "PCL6", "pcl6.inf"},
      {{"XP", false}, "", "pcl6.inf"},  // the default stream
      {{"XP", true}, "PCL6", "pcl6-any.inf"},
      {{"Vista", true}, "pcl6", "pcl6-v64.inf"},
      // The fallback has a dot between stream and key.
      {{"XP", false}, "PS", "ps.inf"},
      // Not offered on 64-bit XP: no INF even though one is named.
      {{"XP", true}, "PS", ""},
      // The stream name + "INF" without an OS code is not read.
      {{"XP", false}, "PCL5", ""},
      // A present OS form wins even when empty.
      {{"XP", false}, "XL", ""},
      {{"XP", true}, "XL", "xl.inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.windows) + " " + c.stream);
    SetRunningWindows(machine_, c.windows.family, c.windows.is64);
    CStdString inf;
    // The return value says whether an INF was named, so it has to be false wherever the output is
    // empty.
    EXPECT_EQ(DriversIni::GetInfFile("LP", c.stream, inf), *c.inf != '\0');
    EXPECT_EQ(inf, c.inf);
  }
  // The last case left 64-bit XP running. The checks below need the 32-bit one, so that the 64-bit
  // OSInfo passed in differs from the running system.
  SetRunningWindows(machine_, "XP");
  CStdString inf = "stale";
  EXPECT_FALSE(DriversIni::GetInfFile("Missing", "PCL6", inf));
  EXPECT_EQ(inf, "stale");
  // Another OS than the running one, and another key.
  EXPECT_TRUE(DriversIni::GetStreamInfForOs("LP", "PCL6", inf, OSInfo(OSInfo::k64Bit), "INF"));
  // The code is "X64" here, and there is no PCL6INF.X64, so the dotted fallback answers although
  // 32-bit XP with its own PCL6Inf.2K is running.
  EXPECT_EQ(inf, "pcl6-any.inf");
  IniFile catalogue(CStdString("C:\\Config\\Drivers.ini"), false);
  // Takes the OS code and the kind of key as plain text, without consulting the running Windows.
  // With "Display" no key of the section fits and the result is empty.
  EXPECT_EQ(DriversIni::GetStreamInfValue(catalogue.FindSection("LP"), "PCL6", "2K", "INF"),
            "pcl6.inf");
  EXPECT_EQ(DriversIni::GetStreamInfValue(catalogue.FindSection("LP"), "PCL6", "95", "Display"),
            "");
}

// The models are walked in catalogue order. Within a model the first stream that carries the
// driver name decides; if that stream yields no INF, the walk moves to the next model and does not
// try the model's later streams. Sections that are missing or have no Streams, such as Missing and
// Broken, are passed over.
TEST_F(DriversIniTest, DriverInfGoesOnToTheNextModelWithThatDriver) {
  const std::string text =
      "[Manufacturer]\nA=Acme\nB=Corvane\n"
      "[Acme]\n1=Broken\n2=NoInf\n3=Plain\n[Corvane]\n1=Missing\n2=LP\n"
      "[Broken]\nDefaultDriver=PCL6\n"
      "[NoInf]\nStreams=PCL6\nPCL6Name=Shared\n"
      "[Plain]\nStreams=PS,PCL6\nPSName=Shared\nPSInf.2K=plain.inf\nPS.NOT.Supported.X64=1\n"
      "PCL6Name=Shared\nPCL6Inf.X64=never.inf\n"
      "[LP]\nStreams=PCL6\nPCL6Name=Shared\nPCL6Name.X64=Shared64\nOldName.PCL6Name.X64=Old64\n"
      "PCL6Inf.X64=lp64.inf\n";
  UseCatalogue(text);
  const struct {
    Windows windows;
    const char* driver;
    bool hasInf;
  } cases[] = {
      {{"XP", false}, "shared", true},  // NoInf has none, Plain has one
      // Plain's PS is not offered on x64 and its first stream with the name decides; LP has
      // none under the name "Shared" there.
      {{"XP", true}, "Shared", false},
      {{"XP", true}, "Shared64", true},
      {{"XP", true}, "Old64", true},
      {{"XP", false}, "Old64", false},
      {{"XP", false}, "Unknown", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.windows) + " " + c.driver);
    SetRunningWindows(machine_, c.windows.family, c.windows.is64);
    EXPECT_EQ(DriversIni::HasDriverInf(c.driver), c.hasInf);
  }
  // The names are those of the running Windows, the INF that of the Windows asked about.
  SetRunningWindows(machine_, "XP");
  // Two systems are at work: on the running 32-bit XP LP's PCL6 is called "Shared", and
  // PCL6Inf.X64 then supplies lp64.inf for the 64-bit system asked about. NoInf and Plain come
  // earlier but yield nothing for X64. For NT4 no model has a fitting INF key, hence false.
  EXPECT_TRUE(DriversIni::HasDriverInfForOs("Shared", OSInfo(OSInfo::k64Bit)));
  EXPECT_FALSE(DriversIni::HasDriverInfForOs("Shared", OSInfo(OSInfo::kWindowsNT4)));

  // Another catalogue answers from its own models and INF keys alone.
  DriversIni::Reset();
  machine_.WriteFile("C:\\Other.ini", text);
  IniFile other(CStdString("C:\\Other.ini"), false);
  // The same text now sits in a separate file object while the process-wide catalogue is empty, so
  // the two opposite answers show which of them was asked.
  EXPECT_TRUE(DriversIni::HasDriverInf("Shared", &other));
  EXPECT_FALSE(DriversIni::HasDriverInf("Shared"));
}

// The first model that matches decides, by a current or old stream driver name or by its own name.
// Unlike the INF search, a match without a level ends the walk: "NoLevel" stops at Acme 400 with
// -1 and does not reach the 4 of Acme 600. A level that is present but not numeric reads as 0, so
// -1 stands for no model or no key.
TEST_F(DriversIniTest, NetworkLevelOfADriver) {
  UseCatalogue(
      "[Manufacturer]\nA=Acme\n[Acme]\n1=Acme 100\n2=Acme 200\n3=Acme 300\n4=Acme 400\n"
      "5=Acme 500\n6=Acme 600\n"
      "[Acme 100]\nStreams=PCL6\nPCL6Name=Shared\nNWLevel=3\nNWLevel.X64=5\n"
      "[Acme 200]\nStreams=PCL6,PS\nPSName=Other\nOldName.PSName.2K=Older\nNWLevel=7\n"
      "[Acme 300]\nStreams=PS\nPSName=Shared\nNWLevel=9\n"
      "[Acme 400]\nStreams=PS\nPSName=NoLevel\n"
      "[Acme 500]\nStreams=PS\nPSName=NotANumber\nNWLevel=abc\n"
      "[Acme 600]\nStreams=PS\nPSName=NoLevel\nNWLevel=4\n");
  const struct {
    Windows windows;
    const char* driver;
    int level;
  } cases[] = {
      {{"XP", false}, "shared", 3},  // the first model with that driver
      {{"XP", true}, "Shared", 5},
      {{"XP", false}, "Older", 7},
      {{"XP", true}, "Older", -1},
      // A model's own name matches even when no stream lists it.
      {{"XP", false}, "ACME 300", 9},
      // The first matching model has no level: -1, although a later one has.
      {{"XP", false}, "NoLevel", -1},
      {{"XP", false}, "NotANumber", 0},
      {{"XP", false}, "Unknown", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.windows) + " " + c.driver);
    SetRunningWindows(machine_, c.windows.family, c.windows.is64);
    EXPECT_EQ(DriversIni::GetNWLevel(c.driver, nullptr), c.level);
  }
  SetRunningWindows(machine_, "XP");
  // An object holds a catalogue of its own, so it still answers 3 after the process-wide one has
  // been emptied.
  DriversIni other("C:\\Config\\Drivers.ini");
  DriversIni::Reset();
  EXPECT_EQ(other.GetNWLevel("Shared"), 3);
  EXPECT_EQ(DriversIni::GetNWLevel("Shared", nullptr), -1);
}

TEST_F(DriversIniTest, Scanners) {
  // Blanks around a listed id are dropped and the whole id is compared without regard to case. A
  // leading part such as USB\VID_1A2B is therefore not enough. The empty entry B matches an empty
  // id.
  UseCatalogue("[Scanners]\nA=  USB\\VID_1A2B&PID_0C01  \nB=\nC=SCSI\\CorvaneScan\n");
  const struct {
    const char* id;
    bool scanner;
  } cases[] = {
      {"usb\\vid_1a2b&pid_0c01", true},
      {"SCSI\\CorvaneScan", true},
      {"USB\\VID_1A2B&PID_0C02", false},
      {"USB\\VID_1A2B", false},
      {"", true},  // the empty value
  };
  for (const auto& c : cases) EXPECT_EQ(DriversIni::IsScanner(c.id), c.scanner) << c.id;
  DriversIni::Reset();
  EXPECT_FALSE(DriversIni::IsScanner("SCSI\\CorvaneScan"));
}

TEST_F(DriversIniTest, ReadingAddsToTheCatalogue) {
  machine_.WriteFile("C:\\a.ini", "[Printer]\nA=M1\n[M1]\nNWLevel=1\n");
  machine_.WriteFile("C:\\b.ini", "[Printer]\nB=M2\n[M1]\nNWLevel=2\n");
  ASSERT_TRUE(DriversIni::Initialize("C:\\a.ini", nullptr));
  // A failed read gives false and leaves the earlier content alone, which is why M1 is still
  // listed below.
  EXPECT_FALSE(DriversIni::Initialize("C:\\missing.ini", nullptr));
  ASSERT_TRUE(DriversIni::Initialize("C:\\b.ini", nullptr));
  std::vector<CStdString> models;
  DriversIni::GetModels(models);
  EXPECT_EQ(Join(models), "M1|M2");
  // Both files set NWLevel in [M1], and the value read last is the one a lookup returns.
  EXPECT_EQ(DriversIni::GetNWLevel("M1", nullptr), 2);

  IniFile catalogue(false);
  catalogue.SetFileName("C:\\before.ini");
  // A catalogue passed in takes over the file name after a successful read only, so a failure
  // leaves C:\before.ini in place.
  EXPECT_FALSE(DriversIni::Initialize("C:\\missing.ini", &catalogue));
  EXPECT_EQ(catalogue.GetFileName(), "C:\\before.ini");
  EXPECT_TRUE(DriversIni::Initialize("C:\\a.ini", &catalogue));
  EXPECT_EQ(catalogue.GetFileName(), "C:\\a.ini");

  DriversIni object("C:\\missing.ini");
  // Constructing an object from a missing file does not fail. It has an empty catalogue, answers
  // as if nothing were known, and the failure shows up in the log.
  EXPECT_EQ(object.GetNWLevel("M1"), -1);
  EXPECT_TRUE(Logged("DriversIni::Initialize: could not read file C:\\missing.ini"));
}

TEST_F(DriversIniTest, TheDriverIndexFollowsTheCatalogueAndTheRunningWindows) {
  SetRunningWindows(machine_, "XP");
  // Asked before anything is loaded, so that an answer kept from the empty catalogue would show up
  // as a wrong result after the load.
  EXPECT_FALSE(DriversIni::IsKnownDriver("LP PCL6", nullptr));
  UseCatalogue(
      "[Printer]\n1=LP\n2=NoStreams\n3=Twin\n"
      "[LP]\nStreams=PCL6\nPCL6Name=LP PCL6\nPCL6Name.X64=LP PCL6 x64\n"
      "[Twin]\nStreams=PS,PCL6\nPSName=Twin PS\nPS.NOT.Supported.2K=1\nPSInf.2K=never.inf\n"
      "PCL6Name=Twin PS\nPCL6Inf.2K=twin.inf\n");
  // Known in another case; both the membership and the INF come through the model.
  EXPECT_TRUE(DriversIni::IsKnownDriver("lp pcl6", nullptr));
  // Known and having an INF are separate questions: LP names its driver but has no INF key at all.
  EXPECT_FALSE(DriversIni::HasDriverInf("LP PCL6"));
  // Twin's first stream with the name is not offered here, so it has no INF through its model.
  EXPECT_TRUE(DriversIni::IsKnownDriver("TWIN ps", nullptr));
  // On "2K" the PS stream that first carries "Twin PS" is refused, and PCL6Inf.2K further on does
  // not make up for it.
  EXPECT_FALSE(DriversIni::HasDriverInf("twin ps"));

  // Another Windows has other names.
  SetRunningWindows(machine_, "XP", true);
  EXPECT_TRUE(DriversIni::IsKnownDriver("LP PCL6 X64", nullptr));
  // On 64-bit XP the X64 name takes the place of the plain one, so the name known a moment ago is
  // no longer valid.
  EXPECT_FALSE(DriversIni::IsKnownDriver("LP PCL6", nullptr));
  SetRunningWindows(machine_, "XP");

  // A catalogue that grows is asked again: by a read and by a key set in a section.
  machine_.WriteFile("C:\\more.ini", "[Printer]\n4=CJ\n[CJ]\nStreams=PS\nPSName=CJ PS\n");
  ASSERT_TRUE(DriversIni::Initialize("C:\\more.ini", nullptr));
  EXPECT_TRUE(DriversIni::IsKnownDriver("cj ps", nullptr));
  EXPECT_FALSE(DriversIni::HasDriverInf("CJ PS"));
  // Changes the section directly, without another Initialize. The next question has to notice it,
  // although the same question was answered with false just before.
  DriversIni::GetCatalogue().FindSection("CJ")->SetValue("PS.INF", "cj.inf");
  EXPECT_TRUE(DriversIni::HasDriverInf("CJ PS"));
  // With the refusal gone, PS is offered again and its PSInf.2K counts, so the answer turns to
  // true through the first stream.
  DriversIni::GetCatalogue().FindSection("Twin")->RemoveValue("PS.NOT.Supported.2K");
  EXPECT_TRUE(DriversIni::HasDriverInf("twin ps"));

  // A catalogue of one's own answers from itself alone.
  IniFile more(CStdString("C:\\more.ini"), false);
  EXPECT_TRUE(DriversIni::IsKnownDriver("CJ PS", &more));
  EXPECT_FALSE(DriversIni::IsKnownDriver("LP PCL6", &more));
}

TEST_F(DriversIniTest, AFileTheCatalogueHoldsAlreadyIsReadAgainOnlyWhenItChanged) {
  machine_.WriteFile("C:\\a.ini", "[Printer]\nA=M1\n[M1]\nNWLevel=1\n");
  // Lists the duplicates as well, since a plain lookup returns one value and would hide a second
  // read of the same file. The section keeps the cursor itself, so Reset has to come before the
  // walk.
  const auto pairs = [] {
    std::vector<CStdString> lines;
    IniSection* model = DriversIni::GetCatalogue().FindSection("M1");
    CStdString key;
    CStdString value;
    for (model->Reset(); model->GetCurrentValueWithDups(key, value); model->Next())
      lines.push_back(key + "=" + value);
    return Join(lines);
  };
  ASSERT_TRUE(DriversIni::Initialize("C:\\a.ini", nullptr));
  // The same path in other letters counts as the same unchanged file: it succeeds without reading,
  // or NWLevel=1 would appear twice. The catalogue still takes over the new spelling of the name.
  ASSERT_TRUE(DriversIni::Initialize("c:\\A.INI", nullptr));
  EXPECT_EQ(pairs(), "NWLevel=1");
  EXPECT_EQ(DriversIni::GetCatalogue().GetFileName(), "c:\\A.INI");

  // A changed file is read again, and so is the same file into a changed catalogue.
  machine_.WriteFile("C:\\a.ini", "[Printer]\nA=M1\n[M1]\nNWLevel=22\n");
  // The new text has another size, so the file is read again. Its value joins the old one instead
  // of replacing it.
  ASSERT_TRUE(DriversIni::Initialize("C:\\a.ini", nullptr));
  EXPECT_EQ(pairs(), "NWLevel=1|NWLevel=22");
  // SetValue adds the 3 behind the two values already there. Because the catalogue has now
  // changed, the untouched file is read once more and puts 22 back at the end, where lookups find
  // it.
  DriversIni::GetCatalogue().SetValue("M1", "NWLevel", "3");
  ASSERT_TRUE(DriversIni::Initialize("C:\\a.ini", nullptr));
  EXPECT_EQ(pairs(), "NWLevel=1|NWLevel=22|NWLevel=3|NWLevel=22");

  // Read when first asked for, once.
  DriversIni::Reset();
  // The level asked for next triggers the read. The Initialize after it finds the file already
  // held, so 22 is listed once.
  DriversIni::InitializeOnFirstUse("C:\\a.ini");
  EXPECT_EQ(DriversIni::GetNWLevel("M1", nullptr), 22);
  ASSERT_TRUE(DriversIni::Initialize("C:\\a.ini", nullptr));
  EXPECT_EQ(pairs(), "NWLevel=22");
}

// A driver name that is also the name of a model of another manufacturer belongs to whichever of
// the two comes first: the model that carries it as a stream's driver, or the model so named.
TEST_F(DriversIniTest, ADriverNamedLikeAModelOfAnotherCarrierBelongsToTheFirstOfTheTwo) {
  // The model order is Acme 100, Acme 200, Bolt 10. For "Bolt 10" the walk meets Acme 100, which
  // carries it as a driver, before the model of that name; for "Acme 200" it meets the model first
  // and the carrier Bolt 10 last.
  UseCatalogue(
      "[Manufacturer]\nA=Acme\nB=Bolt\n[Acme]\n1=Acme 100\n2=Acme 200\n[Bolt]\n1=Bolt 10\n"
      "[Acme 100]\nStreams=PS\nPSName=Bolt 10\nNWLevel=1\n"
      "[Acme 200]\nStreams=PS\nPSName=Plain\nNWLevel=2\n"
      "[Bolt 10]\nStreams=PCL6\nPCL6Name=Acme 200\nNWLevel=3\n");
  SetRunningWindows(machine_, "XP");
  EXPECT_EQ(DriversIni::GetNWLevel("bolt 10", nullptr), 1);   // carried before it is named
  EXPECT_EQ(DriversIni::GetNWLevel("ACME 200", nullptr), 2);  // named before it is carried
  EXPECT_TRUE(DriversIni::IsKnownDriver("Acme 200", nullptr));
  // A model's own name leads to its network level but does not make it a known driver; no stream
  // carries "Acme 100".
  EXPECT_FALSE(DriversIni::IsKnownDriver("Acme 100", nullptr));
}

// A catalogue file rewritten with the same size is read again when its time is later.
TEST_F(DriversIniTest, ACatalogueRewrittenWithTheSameSizeAndALaterTimeIsReadAgain) {
  machine_.WriteFile("C:\\a.ini", "[Printer]\nA=M1\n[M1]\nNWLevel=1\n");
  ASSERT_TRUE(DriversIni::Initialize("C:\\a.ini", nullptr));
  const std::string host = machine_.Host("C:\\a.ini");
  const auto written = std::filesystem::last_write_time(host);
  machine_.WriteFile("C:\\a.ini", "[Printer]\nA=M1\n[M1]\nNWLevel=2\n");
  // The texts have equal length, so the time is the one sign of a change. It is set two seconds
  // ahead because two writes in quick succession may get the same time.
  std::filesystem::last_write_time(host, written + std::chrono::seconds(2));
  ASSERT_TRUE(DriversIni::Initialize("C:\\a.ini", nullptr));
  IniSection* model = DriversIni::GetCatalogue().FindSection("M1");
  ASSERT_NE(model, nullptr);
  std::vector<CStdString> lines;
  CStdString key;
  CStdString value;
  for (model->Reset(); model->GetCurrentValueWithDups(key, value); model->Next())
    lines.push_back(key + "=" + value);
  EXPECT_EQ(Join(lines), "NWLevel=1|NWLevel=2");
}

// The first hardware id that the INF's models section "Corvane" lists for the driver name.
CStdString HardwareId(const InfFile& inf, const CStdString& driver) {
  // The name is looked up in quotes first and then bare, as either spelling may be the key.
  const IniSection* models = inf.FindSection("Corvane");
  CStdString value;
  if (!models ||
      !(models->GetValue("\"" + driver + "\"", value) || models->GetValue(driver, value)))
    return "";
  std::vector<CStdString> items;
  StringTokenizer(value, ',', 0).Tokenize(items);
  // The id is the second item of the comma-separated value: "a, b" gives "b" with the blank
  // trimmed. A value with a single item gives an empty text, the same as a driver that is not
  // listed.
  return items.size() > 1 ? items[1].Trim() : CStdString();
}

TEST_F(DriversIniTest, DemoCatalogueMatchesTheDemoDriverFiles) {
  const std::string config = "C:\\Program Files\\Corvane\\Printer Suite\\Config";
  // The parent folders have to exist first, because the recursive copy creates no more than the
  // last folder of its target.
  std::filesystem::create_directories(machine_.Host(config));
  std::filesystem::copy(DEMO_DIR "/machine/drive_c/Program Files/Corvane/Printer Suite/Config",
                        machine_.Host(config), std::filesystem::copy_options::recursive);
  ASSERT_TRUE(DriversIni::Initialize(config + "\\Drivers.ini", nullptr));
  const struct {
    Windows windows;
    const char* rows;  // model: stream=INF driver ...
  } cases[] = {
      {{"2000", false},
       "Corvane LaserPro 5100: PCL6=cvnpcl6.inf PS=cvnps.inf; "
       "Corvane LaserPro 5200: PCL6=cvnpcl6.inf PS=cvnps.inf; "
       "Corvane ColorJet 300: PCL6=cvnpcl6.inf; "},
      {{"XP", false},
       "Corvane LaserPro 5100: PCL6=cvnpcl6.inf PS=cvnps.inf; "
       "Corvane LaserPro 5200: PCL6=cvnpcl6.inf PS=cvnps.inf; "
       "Corvane ColorJet 300: PCL6=cvnpcl6.inf; "},
      {{"Vista", false},
       "Corvane LaserPro 5100: PCL6=cvnpcl6.inf PS=cvnps.inf; "
       "Corvane LaserPro 5200: PCL6=cvnpcl6.inf PS=cvnps.inf; "
       "Corvane ColorJet 300: PCL6=cvnpcl6.inf; "},
      {{"XP", true},
       "Corvane LaserPro 5100: PCL6=cvnpcl6.inf; Corvane LaserPro 5200: PCL6=cvnpcl6.inf; "
       "Corvane ColorJet 300:; "},
      {{"Vista", true},
       "Corvane LaserPro 5100: PCL6=cvnpcl6.inf; Corvane LaserPro 5200: PCL6=cvnpcl6.inf; "
       "Corvane ColorJet 300:; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.windows));
    SetRunningWindows(machine_, c.windows.family, c.windows.is64);
    std::vector<CStdString> models;
    DriversIni::GetModels(models);
    std::string rows;
    for (const CStdString& model : models) {
      rows += model + ":";
      std::vector<CStdString> streams;
      // Gives true even where no stream is left, as for the ColorJet on the 64-bit systems; its
      // row then ends right after the colon.
      EXPECT_TRUE(DriversIni::GetSupportedStreams(model, streams));
      for (const CStdString& stream : streams) {
        CStdString inf;
        CStdString driver;
        // Ends the test on failure, since the steps below open the INF by this name and look up
        // the driver in it.
        ASSERT_TRUE(DriversIni::GetInfFile(model, stream, inf)) << model << " " << stream;
        ASSERT_TRUE(DriversIni::GetDriverName(model, stream, driver));
        rows += " " + stream + "=" + inf;
        // The INF lists the driver under that name and serves it on this Windows.
        InfFile file(config + "\\Drivers\\WIN_2000\\" + inf);
        const CStdString id = HardwareId(file, driver);
        EXPECT_NE(id, "") << driver;
        // Listing the driver is not sufficient: the INF must also have a models section for this
        // id on the Windows that is running.
        EXPECT_NE(file.GetModelsSection(id), "") << driver;
        EXPECT_TRUE(DriversIni::HasDriverInf(driver)) << driver;
      }
      rows += "; ";
    }
    // Comparing one joined text fixes the order of models and streams along with their INF names.
    EXPECT_EQ(rows, c.rows);
  }
}

}  // namespace

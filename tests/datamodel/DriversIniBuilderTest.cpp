/*
 * Checks how DriversIniBuilder turns the INF files of printer drivers into a driver catalogue.
 * Most tests write INF texts, made with MakeInf() and Text(), below C:\Drivers on the simulated
 * computer, merge them into catalogue_ with BuildFrom() and compare whole sections, which
 * Section() flattens into one sorted string. Build() adds to what the catalogue holds, so a test
 * with several cases clears it before each one unless the merge itself is being tested. Some tests
 * call the static helpers for paths and names directly. The last one builds from the demo's own
 * INF files and compares the result with the Drivers.ini shipped beside them.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "RunningWindows.h"
#include "WindowsSetup.h"
#include "common/IniFile.h"
#include "common/NlsFile.h"
#include "datamodel/DriversIni.h"
#include "datamodel/DriversIniBuilder.h"

namespace {

using namespace winsim::testing;

// GoogleTest makes a new fixture object for each test, so catalogue_ starts out empty there. The
// cases inside one test share it, as they share the simulated disk.
class DriversIniBuilderTest : public LanguageMachineFixture {
 protected:
  // Builds a fresh catalogue from the INF files of the folders below C:\Drivers.
  void BuildFrom(const std::vector<std::string>& folders,
                 const CStdString& cataloguePath = CStdString()) {
    std::vector<PathObject> directories;
    for (const std::string& folder : folders) directories.emplace_back("C:\\Drivers\\" + folder);
    // A catalogue path makes Build() take in that existing Drivers.ini before the INF files are
    // merged. catalogue_ is not cleared here; the test of continued numbers relies on that for its
    // second merge.
    DriversIniBuilder::Build(directories, cataloguePath, catalogue_);
  }
  // Writing to the same path again replaces the file, which is how the cases of a loop swap their
  // INF.
  void WriteInf(const std::string& path, const std::string& text) {
    machine_.WriteFile("C:\\Drivers\\" + path, text);
  }
  // A section's pairs as "key=value", sorted, joined with "|"; "-" when it is missing.
  std::string Section(const CStdString& name) const {
    // The name is found whatever its case: the tests ask for both "manufacturer" and
    // "Manufacturer".
    IniSection* section = catalogue_.FindSection(name);
    // A missing section gives "-", while one that exists without pairs gives an empty text. The
    // case of a model added without a stream needs that difference.
    if (!section) return "-";
    std::vector<std::string> pairs;
    CStdString key;
    CStdString value;
    // The section keeps its own reading position, so Reset() has to come first; otherwise a
    // section read before would seem to have no pairs.
    for (section->Reset(); section->GetCurrentValue(key, value); section->Next())
      pairs.push_back(key + "=" + value);
    // Expected texts must be written in this byte order. A dot sorts before the equals sign, so
    // "PCL6Name.X64=..." stands before "PCL6Name=...", and digits sort before letters, so
    // "DefaultDriver.0409.V32" stands before "DefaultDriver.V32".
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const std::string& pair : pairs) text += (text.empty() ? "" : "|") + pair;
    return text;
  }

  IniFile catalogue_{false};
};

// An INF of one stream: [Version] with QX_DRV_OS (and QX_DRV_MERGED_OS when given), the
// manufacturer line, the models sections and one information section "Info" per model
// named in `models` ("display=install"), whose install sections all use it.
struct Inf {
  std::string os;
  // Lines for below [Manufacturer]: the value names the models section, and decorations may follow
  // it after commas. Text() adds the line break at the end.
  std::string manufacturers = "Cvn=Models";
  // This holds its own section headers, so that a test can supply several models sections. It must
  // end with a line break, because Text() puts "[Install]" straight after it.
  std::string models = "[Models]\n\"LP 10 PCL6\"=Install,USB\\LP10\n";
  // Lines without a header; Text() puts "[Info]" before them.
  std::string info = "QX_DRV_TYPE=pcl6\nQX_DRV_TYPE_DISPLAYSTR=Pcl 6\n";
  // Lines without a header, too. They must end with a line break, or "[Info]" would be joined to
  // the last of them.
  std::string install = "QX_DRV_INFO=Info\n";
  std::string merged;
};

// The defaults come from a default Inf, so they are written down once, in the struct. The merged
// list is no parameter here; a test that needs it sets the field itself.
Inf MakeInf(const std::string& os, const std::string& manufacturers = Inf().manufacturers,
            const std::string& models = Inf().models, const std::string& info = Inf().info,
            const std::string& install = Inf().install) {
  Inf inf;
  inf.os = os;
  inf.manufacturers = manufacturers;
  inf.models = models;
  inf.info = info;
  inf.install = install;
  return inf;
}

std::string Text(const Inf& inf) {
  std::string text = "[Version]\nQX_DRV_OS=" + inf.os + "\n";
  // Without a list the key is left out altogether, which is not the same input as a key with
  // nothing after it.
  if (!inf.merged.empty()) text += "QX_DRV_MERGED_OS=" + inf.merged + "\n";
  return text + "[Manufacturer]\n" + inf.manufacturers + "\n" + inf.models + "[Install]\n" +
         inf.install + "[Info]\n" + inf.info;
}

TEST_F(DriversIniBuilderTest, OsCodeOfAnInfOnEachWindows) {
  // A code that stands alone is written whatever Windows runs: V64 gives PCL6Inf.V64 on 32-bit XP.
  // MERGED picks from its list by the running Windows, so "X64,2000" gives 2K on 32-bit XP and X64
  // on 64-bit XP, while "X64,V64" offers 32-bit XP nothing and the INF is ignored. Case and blanks
  // around the codes don't matter, and "XP" is no code.
  const struct {
    const char* os;
    const char* merged;
    const char* windows;
    bool is64;
    const char* key;  // the INF key written, or "" when the INF is ignored
  } cases[] = {
      {"2000", "", "XP", false, "PCL6Inf.2K"},
      {"9x", "", "XP", false, "PCL6Inf.95"},
      {"nt", "", "XP", false, "PCL6Inf.NT"},
      {"V64", "", "XP", false, "PCL6Inf.V64"},
      {"XP", "", "XP", false, ""},
      {"", "", "XP", false, ""},
      {"MERGED", "X64,2000", "XP", false, "PCL6Inf.2K"},
      {"merged", "X64 , 2000 ", "2000", false, "PCL6Inf.2K"},
      {"MERGED", "X64,2000", "XP", true, "PCL6Inf.X64"},
      {"MERGED", "2000,V32", "Vista", false, "PCL6Inf.V32"},
      {"MERGED", "V32,V64", "Vista", true, "PCL6Inf.V64"},
      {"MERGED", "X64,V64", "XP", false, ""},
      {"MERGED", "", "XP", false, "PCL6Inf.2K"},
      {"MERGED", "", "Vista", true, "PCL6Inf.X64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.os) + " [" + c.merged + "] on " + c.windows +
                 (c.is64 ? " x64" : ""));
    SetRunningWindows(machine_, c.windows, c.is64);
    Inf inf;
    inf.os = c.os;
    inf.merged = c.merged;
    WriteInf("A\\lp.inf", Text(inf));
    catalogue_.Clear();
    BuildFrom({"A"});
    // "PCL6Inf." has 8 characters, so substr(8) cuts the OS code out of the key: "PCL6Inf.2K"
    // gives "2K", and from it come PCL6Display.2K and PCL6InfPath.2K. The parts are joined in the
    // order Section() sorts them.
    const std::string expected =
        *c.key ? "DefaultDriver=PCL|PCL6Display." + std::string(c.key).substr(8) + "=PCL 6|" +
                     c.key + "=lp.inf|" + "PCL6InfPath." + std::string(c.key).substr(8) +
                     "=C:\\Drivers\\A\\lp.inf|" + "PCL6Name=LP 10 PCL6|Streams=PCL6"
               : "-";
    EXPECT_EQ(Section("LP 10"), expected);
  }
}

TEST_F(DriversIniBuilderTest, ModelKeysFromTheInfFiles) {
  // The expected texts show how keys are shared between INF files. Inf, InfPath and Display keys
  // bear the OS code. The display name is first stored as plain PCL6Name, and another INF adds
  // PCL6Name.X64 just when its name differs. The plain DefaultDriver appears where the model has a
  // single name key, and PCL6 is written there as PCL. For language 0407 the value 0 adds no
  // default key, but an install value of 0 gives PS.NOT.Supported.0407.V32=1.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, Inf>> infs;  // path below C:\Drivers, INF
    const char* model;
    const char* section;
  } cases[] = {
      {"two INF files of one model with the same display name",
       {{"A\\lp.inf", MakeInf("2000")}, {"B\\lp64.inf", MakeInf("X64")}},
       "LP 10",
       "DefaultDriver=PCL|PCL6Display.2K=PCL 6|PCL6Display.X64=PCL 6|PCL6Inf.2K=lp.inf|"
       "PCL6Inf.X64=lp64.inf|"
       "PCL6InfPath.2K=C:\\Drivers\\A\\lp.inf|PCL6InfPath.X64=C:\\Drivers\\B\\lp64.inf|"
       "PCL6Name=LP 10 PCL6|Streams=PCL6"},
      {"a display name of its own on X64",
       {{"A\\lp.inf", MakeInf("2000")},
        {"B\\lp.inf",
         MakeInf("X64", "Cvn=Models", "[Models]\n\"LP 10 PCL6 x64\"=Install,USB\\LP10\n")}},
       "LP 10",
       "PCL6Display.2K=PCL 6|PCL6Display.X64=PCL 6|PCL6Inf.2K=lp.inf|PCL6Inf.X64=lp.inf|"
       "PCL6InfPath.2K=C:\\Drivers\\A\\lp.inf|PCL6InfPath.X64=C:\\Drivers\\B\\lp.inf|"
       "PCL6Name.X64=LP 10 PCL6 x64|PCL6Name=LP 10 PCL6|Streams=PCL6"},
      {"default keys with and without a language, a stream not offered, the network level",
       {{"A\\lp.inf",
         MakeInf(
             "V32", "Cvn=Models", "[Models]\n\"LP 10 PS\"=Install,USB\\LP10\n",
             "QX_DRV_TYPE=ps\nQX_DRV_DEFAULT_0409=1\nQX_DRV_DEFAULT=2\nQX_DRV_DEFAULT_0407=0\n"
             "qx_drv_install_0407=0\nQX_DRV_INSTALL0409=0\nQX_DRV_INSTALL=1\nQX_DRV_DEFAULTX=1\n",
             "QX_DRV_INFO=Info\nQX_DRV_NETSUPPORT=3\n")}},
       "LP 10",
       "DefaultDriver.0409.V32=PS|DefaultDriver.V32=PS|DefaultDriver=PS|NWLevel=3|"
       "PS.NOT.Supported.0407.V32=1|PS.NOT.Supported.V32=1|PSDisplay.V32=PS|PSInf.V32=lp.inf|"
       "PSInfPath.V32=C:\\Drivers\\A\\lp.inf|PSName=LP 10 PS|Streams=PS"},
      {"PCL after PCL6 stays out of Streams; two named streams give no default",
       {{"A\\lp.inf", MakeInf("2000")},
        {"A\\lq.inf", MakeInf("2000", "Cvn=Models", "[Models]\n\"LP 10 PCL\"=Install,USB\\LP10\n",
                              "QX_DRV_TYPE=PCL\n")}},
       "LP 10",
       "PCL6Display.2K=PCL 6|PCL6Inf.2K=lp.inf|"
       "PCL6InfPath.2K=C:\\Drivers\\A\\lp.inf|PCL6Name=LP 10 PCL6|PCLDisplay.2K=PCL|"
       "PCLInf.2K=lq.inf|PCLInfPath.2K=C:\\Drivers\\A\\lq.inf|PCLName=LP 10 PCL|Streams=PCL6"},
      {"a stream whose name holds \"name\" in another case has one name key and is the default",
       {{"A\\lp.inf", MakeInf("2000", "Cvn=Models", "[Models]\n\"LP 10 PS\"=Install,USB\\LP10\n",
                              "QX_DRV_TYPE=rename\n")}},
       "LP 10",
       "DefaultDriver=RENAME|RENAMEDisplay.2K=RENAME|RENAMEInf.2K=lp.inf|"
       "RENAMEInfPath.2K=C:\\Drivers\\A\\lp.inf|RENAMEName=LP 10 PS|Streams=RENAME"},
      {"a model without an information section is passed over",
       {{"A\\lp.inf", MakeInf("2000", "Cvn=Models", "[Models]\n\"LP 10 PCL6\"=Install\n", "",
                              "QX_DRV_INFO=Missing\n")}},
       "LP 10",
       "-"},
      {"an information section without a stream adds the model only",
       {{"A\\lp.inf", MakeInf("2000", "Cvn=Models", "[Models]\n\"LP 10 PCL6\"=Install\n",
                              "QX_DRV_TYPE=\n", "QX_DRV_INFO=Info\nQX_DRV_NETSUPPORT=0\n")}},
       "LP 10",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of earlier cases would be read again otherwise: one case writes A\lq.inf, and the next
    // one builds from folder A as well.
    std::filesystem::remove_all(machine_.Host("C:\\Drivers"));
    std::vector<std::string> folders;
    for (const auto& [path, inf] : c.infs) {
      WriteInf(path, Text(inf));
      const std::string folder = path.substr(0, path.find('\\'));
      // Just the last folder is compared, so the INF files of one folder must stand next to each
      // other in a case. The folders are then passed in the order of the files, which decides
      // whose display name gets the plain key.
      if (folders.empty() || folders.back() != folder) folders.push_back(folder);
    }
    catalogue_.Clear();
    BuildFrom(folders);
    EXPECT_EQ(Section(c.model), c.section);
  }
}

TEST_F(DriversIniBuilderTest, DecoratedModelsSectionOfEveryManufacturer) {
  // XP (5.1) on x86: the decorations NTx86.5.1, NTx86.5, NTx86, NT.5.1, NT.5, NT.
  WriteInf("A\\lp.inf", Text(MakeInf("2000", "A=\"Cvn\",NTx86\nB=Oem (PS),NTamd64,NT.5,NTx86.5.1",
                                     "[Cvn]\nLP 10 PCL6=Install\n[Cvn.NTx86]\nLP 20 PCL6=Install\n"
                                     "[Oem (PS)]\nLP 30 PCL6=Install\n"
                                     "[Oem (PS).NT.5]\nLP 40 PCL6=Install\n"
                                     "[Oem (PS).NTx86.5.1]\nLP 50 PCL6=Install\n")));
  // Cvn offers NTx86, so [Cvn.NTx86] with LP 20 is read and not the plain section. Oem offers
  // three decorations; NTx86.5.1 comes before NT.5 in the order above, and NTamd64 is not for x86,
  // so LP 50 is taken.
  BuildFrom({"A"});
  // The list name loses its " (PS)" ending, while the models section is still looked up under the
  // full "Oem (PS)".
  EXPECT_EQ(Section("manufacturer"), "NewM1=Cvn|NewM2=Oem");
  EXPECT_EQ(Section("Cvn"), "NewPrinter0=LP 20");
  // Printer numbers run on through the manufacturers of one merge: Cvn used 0, so Oem's first
  // printer is 1.
  EXPECT_EQ(Section("Oem"), "NewPrinter1=LP 50");

  // Windows 2000 reads the plain sections.
  SetRunningWindows(machine_, "2000");
  catalogue_.Clear();
  BuildFrom({"A"});
  EXPECT_EQ(Section("Cvn"), "NewPrinter0=LP 10");
  EXPECT_EQ(Section("Oem"), "NewPrinter1=LP 30");
}

TEST_F(DriversIniBuilderTest, ManufacturerNames) {
  // A manufacturer whose models section doesn't exist is not listed, so "Other=Missing" changes
  // nothing. Quotes, blanks around the name, decorations and an ending such as " (PCL)" don't
  // reach the list. A key without a value names its own section, as "Oem=" does.
  const struct {
    const char* manufacturers;
    const char* list;
  } cases[] = {
      {"Cvn=Models", "NewM1=PRINTER"},
      {"Cvn=Models\nOther=Missing", "NewM1=PRINTER"},
      {"A=\"Cvn (PCL)\"\nB= Oem (PS) ,NTamd64", "NewM1=Cvn|NewM2=Oem"},
      {"Models=\nOem=", "NewM1=Models|NewM2=Oem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manufacturers);
    // The INF has the sections for each row at once, so the lists differ by the manufacturer lines
    // alone.
    const Inf inf = MakeInf("2000", c.manufacturers,
                            "[Models]\nLP 10 PCL6=Install\n[Oem]\nLP 20 PCL6=Install\n"
                            "[Cvn (PCL)]\nLP 30 PCL6=Install\n[Oem (PS)]\nLP 40 PCL6=Install\n");
    WriteInf("A\\lp.inf", Text(inf));
    catalogue_.Clear();
    BuildFrom({"A"});
    EXPECT_EQ(Section("manufacturer"), c.list);
  }
}

TEST_F(DriversIniBuilderTest, NumbersContinueWhereAnEarlierMergeLeftOff) {
  // PRINTER holds the numbers 0 and 2 with 1 left free, so the test sees both a gap being filled
  // and a taken number being passed over.
  machine_.WriteFile("C:\\Config\\Drivers.ini",
                     "[Manufacturer]\nNewM1=Oem\nNewM2=PRINTER\n[Oem]\nNewPrinter0=Old\n"
                     "[Old]\nStreams=PS\n"
                     "[PRINTER]\nNewPrinter0=Kept\nNewPrinter2=LP 20\n[Kept]\nStreams=PS\n");
  WriteInf("A\\lp.inf",
           Text(MakeInf("2000", "Cvn=Models",
                        "[Models]\nLP 10 PCL6=Install\nLP 20 PCL6=Install\nLP 30 PCL6=Install\n")));
  // The existing file is taken in first. LP 10 finds 0 taken and gets 1; LP 20 keeps its old entry
  // and is not listed twice; LP 30 finds 2 taken and gets 3.
  BuildFrom({"A"}, "C:\\Config\\Drivers.ini");
  const struct {
    const char* section;
    const char* pairs;
  } cases[] = {
      {"Manufacturer", "NewM1=Oem|NewM2=PRINTER"},
      {"Oem", "NewPrinter0=Old"},
      // LP 10 would have been NewPrinter0, LP 30 NewPrinter2; LP 20 is listed already.
      {"PRINTER", "NewPrinter0=Kept|NewPrinter1=LP 10|NewPrinter2=LP 20|NewPrinter3=LP 30"},
      {"Old", "Streams=PS"},
  };
  for (const auto& c : cases) EXPECT_EQ(Section(c.section), c.pairs) << c.section;

  // A second merge into the same catalogue numbers its manufacturers after the ones it holds.
  WriteInf("B\\lq.inf", Text(MakeInf("2000", "A=Cvn\nB=Oem2",
                                     "[Cvn]\nLP 50 PCL6=Install\n[Oem2]\nLP 60 PCL6=Install\n")));
  // catalogue_ is deliberately not cleared here. It holds NewM1 and NewM2, so Cvn and Oem2 become
  // NewM3 and NewM4. The printer numbers begin at 0 again for this merge and run on from Cvn to
  // Oem2.
  BuildFrom({"B"});
  EXPECT_EQ(Section("Manufacturer"), "NewM1=Oem|NewM2=PRINTER|NewM3=Cvn|NewM4=Oem2");
  EXPECT_EQ(Section("Cvn"), "NewPrinter0=LP 50");
  EXPECT_EQ(Section("Oem2"), "NewPrinter1=LP 60");
}

TEST_F(DriversIniBuilderTest, ModelsNamedLikeAListSectionAreRefused) {
  const struct {
    const char* model;
    // The part of the log message that names the model and its manufacturer, spelled as in the
    // INF.
    const char* logged;
  } cases[] = {
      {"Manufacturer", "\"Manufacturer\" of \"Cvn\""},
      {"scanners", "\"scanners\" of \"Cvn\""},
      {"oem", "\"oem\" of \"Cvn\""},        // the other manufacturer of this INF
      {"Listed", "\"Listed\" of \"Cvn\""},  // a manufacturer the catalogue lists already
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    catalogue_.Clear();
    // These entries give the catalogue a listed manufacturer and a scanner list before the merge.
    // A model section of either name would be mixed into that list, so the checks below expect
    // both to be unchanged.
    catalogue_.SetValue("Manufacturer", "NewM1", "Listed");
    catalogue_.SetValue("Listed", "NewPrinter0", "LP 1");
    catalogue_.SetValue("Scanners", "1", "USB\\SCAN");
    WriteInf("A\\lp.inf",
             Text(MakeInf("2000", "A=Cvn\nB=Oem",
                          std::string("[Cvn]\n") + c.model + " PCL6=Install\nLP 10 PCL6=Install\n" +
                              "[Oem]\nLP 20 PCL6=Install\n")));
    // The log is emptied so that a message from an earlier case can't satisfy Logged() for this
    // one.
    ClearLog();
    BuildFrom({"A"});
    EXPECT_EQ(Section("Manufacturer"), "NewM1=Listed|NewM2=Cvn|NewM3=Oem");
    EXPECT_EQ(Section("Listed"), "NewPrinter0=LP 1");
    EXPECT_EQ(Section("Scanners"), "1=USB\\SCAN");
    // The refused model still uses up its number: it stood first and would have been 0, so LP 10
    // is 1 and LP 20 is 2.
    EXPECT_EQ(Section("Cvn"), "NewPrinter1=LP 10");
    EXPECT_EQ(Section("Oem"), "NewPrinter2=LP 20");
    EXPECT_TRUE(Logged(std::string("DriversIniBuilder::addModel: model ") + c.logged +
                       " is named like a list section and is left out"))
        << Log();
  }

  // A manufacturer named like a list section would turn that list into its own.
  catalogue_.Clear();
  // catalogue_ has no Scanners section at this point, so the name is refused for itself and not
  // because such a list is already there.
  WriteInf("A\\lp.inf",
           Text(MakeInf("2000", "A=Scanners\nB=Cvn",
                        "[Scanners]\nLP 10 PCL6=Install\n[Cvn]\nLP 20 PCL6=Install\n")));
  ClearLog();
  BuildFrom({"A"});
  // The refused manufacturer takes no NewM number, since none of its models was added, but its LP
  // 10 used printer number 0. Cvn is therefore NewM1 and its LP 20 is NewPrinter1.
  EXPECT_EQ(Section("Manufacturer"), "NewM1=Cvn");
  EXPECT_EQ(Section("Cvn"), "NewPrinter1=LP 20");
  EXPECT_EQ(Section("Scanners"), "-");
  EXPECT_TRUE(
      Logged("DriversIniBuilder::addModel: model \"LP 10\" of \"Scanners\" is named like "
             "a list section and is left out"))
      << Log();
}

TEST_F(DriversIniBuilderTest, ExistingModelsFollowTheInfFilesFound) {
  // The same file name lies in three folders, so the OS code in the model's key has to decide
  // which path is stored.
  WriteInf("WIN_2000\\cvnps.inf", "");
  WriteInf("X64\\cvnps.inf", "");
  WriteInf("en\\X64\\cvnps.inf", "");
  WriteInf("X64\\cvnpcl6.inf", "");
  // Keys whose INF is not found stay in the section with their value emptied. When no PCL INF is
  // left, the PCL5, PCL6 and PCL names are emptied together; PSName follows the PS INF in the same
  // way. The path found for an existing PCL6Inf key is stored under PCLInfPath. File names match
  // without regard to case, as CVNPS.INF shows.
  const struct {
    const char* what;
    const char* model;
    const char* section;
  } cases[] = {
      {"the X64 INF's path goes to the X64 key; the PCL INF is gone with its names",
       "PSInf.X64=cvnps.inf\nPCL6Inf.2K=gone.inf\nPSName=P\nPCL6Name=P6\nPCL5Name=P5\n"
       "PCLName=P\n",
       "PCL5Name=|PCL6Inf.2K=|PCL6Name=|PCLName=|PSInf.X64=cvnps.inf|"
       "PSInfPath.X64=C:\\Drivers\\en\\X64\\cvnps.inf|PSName=P"},
      {"a 2K key takes the 2000 folder's INF; PS and PCL both found keep every name",
       "PSInf.2K=CVNPS.INF\nPCL6Inf.X64=cvnpcl6.inf\nPSName=P\nPCL6Name=P6\nPCLName=P\n",
       "PCL6Inf.X64=cvnpcl6.inf|PCL6Name=P6|PCLInfPath.X64=C:\\Drivers\\X64\\cvnpcl6.inf|"
       "PCLName=P|PSInf.2K=CVNPS.INF|PSInfPath.2K=C:\\Drivers\\WIN_2000\\cvnps.inf|PSName=P"},
      {"no PS INF: its name goes", "PCL6Inf.X64=cvnpcl6.inf\nPSName=P\nPCL6Name=P6\n",
       "PCL6Inf.X64=cvnpcl6.inf|PCL6Name=P6|PCLInfPath.X64=C:\\Drivers\\X64\\cvnpcl6.inf|"
       "PSName="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The text of the case follows "[Old]" directly, so it must be that section's pairs. Entry 2
    // names no model and entry 3 names one without a section; the merge has to get past both.
    machine_.WriteFile("C:\\Config\\Drivers.ini",
                       std::string("[Printer]\n1=Old\n2=\n3=Missing\n[Old]\n") + c.model);
    catalogue_.Clear();
    BuildFrom({"WIN_2000", "en\\X64", "X64"}, "C:\\Config\\Drivers.ini");
    EXPECT_EQ(Section("Old"), c.section);
  }
}

TEST_F(DriversIniBuilderTest, InfPathOfTheLanguageAndTheOsFolder) {
  // The language text that marks the INF folders of the user's language.
  machine_.WriteFile("C:\\NLS\\en.nls", "[Global]\nLANG=enu\n");
  NlsFile::LoadFile("C:\\NLS\\en.nls", "en");
  std::vector<PathObject> infs;
  for (const char* path :
       {"C:\\D\\X64\\a.inf", "C:\\D\\de\\WIN_2000\\a.inf", "C:\\D\\ENU\\X64\\a.inf",
        "C:\\D\\enu\\WIN_2000\\A.INF", "C:\\D\\WIN_NT.40\\a.inf", "C:\\D\\b.inf"})
    infs.emplace_back(CStdString(path));
  // For 2K both de\WIN_2000 and enu\WIN_2000 have the right OS folder, and the language decides
  // for enu. A folder without an OS match is still used if the file lies nowhere else, as with
  // b.inf. For a file that isn't in the list the path is empty.
  const struct {
    const char* file;
    const char* os;
    const char* path;
  } cases[] = {
      {"a.inf", "2K", "C:\\D\\enu\\WIN_2000\\A.INF"},
      {"A.inf", "X64", "C:\\D\\ENU\\X64\\a.inf"},
      // No folder has both: the OS folder taken last wins over the language.
      {"a.inf", "NT", "C:\\D\\WIN_NT.40\\a.inf"},
      {"b.inf", "2K", "C:\\D\\b.inf"},
      {"c.inf", "2K", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DriversIniBuilder::chooseInfPath(infs, c.file, c.os), c.path)
        << c.file << " " << c.os;
}

TEST_F(DriversIniBuilderTest, InfPathOfTheLanguageIsKept) {
  machine_.WriteFile("C:\\NLS\\en.nls", "[Global]\nLANG=enu\n");
  NlsFile::LoadFile("C:\\NLS\\en.nls", "en");
  // All three INF files have the same OS code and model, so they compete for one PCL6InfPath.2K
  // key. The user's language stands in the middle: it must replace the path from de and must not
  // be replaced by the one from fr.
  WriteInf("de\\lp.inf", Text(MakeInf("2000")));
  WriteInf("enu\\lp.inf", Text(MakeInf("2000")));
  WriteInf("fr\\lp.inf", Text(MakeInf("2000")));
  BuildFrom({"de", "enu", "fr"});
  EXPECT_EQ(catalogue_.GetValue("LP 10", "PCL6InfPath.2K"), "C:\\Drivers\\enu\\lp.inf");
}

TEST_F(DriversIniBuilderTest, TextOperations) {
  // trimQuotes takes off outer blanks and then one pair of quotes; a lone quote or one without its
  // partner stays. stripPdlSuffix cuts from the first printer language it finds to the end, so "LP
  // 10 XL (GDI)" is cut at " XL" and a closing quote goes too, but leading blanks and quotes stay.
  const struct {
    const char* text;
    const char* trimmed;
    const char* stripped;
  } cases[] = {
      {" \"LP 10 PS\" ", "LP 10 PS", " \"LP 10"},
      {"\"", "\"", "\""},
      {"\"\"", "", "\"\""},
      {"\"LP", "\"LP", "\"LP"},
      {"LP 10 PCL 6", "LP 10 PCL 6", "LP 10"},
      {"LP 10 XL (GDI)", "LP 10 XL (GDI)", "LP 10"},
      {"LP 10 (GDI)", "LP 10 (GDI)", "LP 10"},
      {" PS LP 10 PCL", "PS LP 10 PCL", " PS LP 10 PCL"},  // the first found is at the start
      {"LP 10", "LP 10", "LP 10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DriversIniBuilder::trimQuotes(c.text), c.trimmed) << c.text;
    EXPECT_EQ(DriversIniBuilder::stripPdlSuffix(c.text), c.stripped) << c.text;
  }
}

TEST_F(DriversIniBuilderTest, RecordsFoundByModelAndManufacturer) {
  std::vector<DriverModelRecord> records = {{"LP 10", "Cvn"}, {"LP 10", "Oem"}, {"LP 20", "Oem"}};
  // find() returns a pointer to the element in the vector, so the addresses are compared. The
  // vector must not grow while such a pointer is in use.
  EXPECT_EQ(DriverModelRecord::find(records, "lp 10", ""), &records[0]);
  EXPECT_EQ(DriverModelRecord::find(records, "LP 10", "OEM"), &records[1]);
  // Model and manufacturer must both match: Cvn is in the list and so is LP 20, but not together.
  EXPECT_EQ(DriverModelRecord::find(records, "LP 20", "Cvn"), nullptr);
  records[2].set("b", "1");
  records[2].set("A", "2");
  // Keys are compared without case, so this replaces the value of "b" and adds no second pair; the
  // section made below gives 3 for "B".
  records[2].set("B", "3");
  EXPECT_EQ(records[2].get("a"), "2");
  EXPECT_EQ(records[2].get("c"), "");
  // The section gets its name from the argument, not from the record, and belongs to the caller.
  std::unique_ptr<IniSection> section = records[2].toIniSection("LP 20");
  EXPECT_EQ(section->GetName(), "LP 20");
  CStdString value;
  EXPECT_TRUE(section->GetValue("a", value));
  EXPECT_EQ(value, "2");
  EXPECT_TRUE(section->GetValue("B", value));
  EXPECT_EQ(value, "3");
}

// The sections of a catalogue: each section's pairs by upper-cased key, by upper-cased name.
std::map<std::string, std::map<std::string, std::string>> Sections(const IniFile& catalogue) {
  std::map<std::string, std::map<std::string, std::string>> sections;
  for (const auto& section : catalogue.GetSections()) {
    // MakeUpper() changes the string it is called on, so it works on a copy and the section keeps
    // its own name.
    CStdString name = section->GetName();
    auto& pairs = sections[name.MakeUpper()];
    CStdString key;
    CStdString value;
    // If a key occurs twice in a section, the later value replaces the earlier one in the map.
    // Reading moves the section's own position, hence the Reset() at the start.
    for (section->Reset(); section->GetCurrentValue(key, value); section->Next())
      pairs[key.MakeUpper()] = value;
  }
  return sections;
}

TEST_F(DriversIniBuilderTest, DemoDriverFilesBuildTheDemoCatalogue) {
  const std::string config = "C:\\Program Files\\Corvane\\Printer Suite\\Config";
  std::filesystem::create_directories(machine_.Host(config));
  std::filesystem::copy(DEMO_DIR "/machine/drive_c/Program Files/Corvane/Printer Suite/Config",
                        machine_.Host(config), std::filesystem::copy_options::recursive);
  // The demo computer runs 32-bit XP; the folders hold the INF files of each Windows.
  std::vector<PathObject> directories;
  for (const char* folder : {"WIN_2000", "VISTA", "X64", "VISTA64"})
    directories.emplace_back(CStdString(config + "\\Drivers\\" + folder));
  // No catalogue path is given, although a Drivers.ini lies in the same Config folder. Nothing in
  // the result can then come from the file it is compared with.
  DriversIniBuilder::Build(directories, CStdString(), catalogue_);
  IniFile demo(CStdString(config + "\\Drivers.ini"), false);

  const auto built = Sections(catalogue_);
  auto shipped = Sections(demo);
  // Scanners are no printer models: their list is kept by hand, no INF file names them.
  shipped.erase("SCANNERS");
  // The comparison runs both ways. Each shipped section and pair must have been built with the
  // same value, and then nothing may have been built that isn't shipped. Names and keys are
  // upper-cased on both sides, so a difference in case alone doesn't count.
  for (const auto& [name, pairs] : shipped) {
    const auto found = built.find(name);
    // This must be an ASSERT_, because found is dereferenced right below.
    ASSERT_NE(found, built.end()) << "built no section " << name;
    for (const auto& [key, value] : pairs) {
      const auto builtPair = found->second.find(key);
      EXPECT_TRUE(builtPair != found->second.end() && builtPair->second == value)
          << name << ": " << key << "=" << value;
    }
    // Checking the key is enough here, as the values of shared keys were compared just above.
    for (const auto& [key, value] : found->second)
      EXPECT_TRUE(pairs.count(key)) << name << ": built " << key << "=" << value;
  }
  for (const auto& [name, pairs] : built) EXPECT_TRUE(shipped.count(name)) << "built " << name;

  std::vector<CStdString> models;
  // The built catalogue is passed in, so the list doesn't depend on a DriversIni::Initialize(),
  // which this test never calls.
  DriversIni::GetModels(models, CStdString(), &catalogue_);
  // The models are expected in this order, with both LaserPro models before the ColorJet, and so
  // not sorted by name.
  EXPECT_EQ(models, (std::vector<CStdString>{"Corvane LaserPro 5100", "Corvane LaserPro 5200",
                                             "Corvane ColorJet 300"}));
}

}  // namespace

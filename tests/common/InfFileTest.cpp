/*
 * Checks how INF paths are resolved and how a hardware identifier leads to the install section of
 * its driver. Most tests write INF text to the simulated machine, build an InfFile on it and
 * compare the section name it returns with the expected one. GetModelsSection runs the whole
 * search, from [Manufacturer] through a models section to the device line, and its answer depends
 * on the running Windows. findInstallSection is given the models section and the architecture, so
 * that last step can be tested alone. The INF and the Windows version must therefore be in place
 * before the object is built and asked.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "RunningWindows.h"
#include "WindowsSetup.h"
#include "common/InfFile.h"

namespace {

using namespace winsim::testing;

class InfFileTest : public LoggedMachineFixture {};

TEST_F(InfFileTest, PathsWithParentStepsStartAtTheProgramsDirectory) {
  // Each leading parent step climbs one level from the program's directory, so two steps give
  // ProgramDirectoryUp(2) and the rest of the path follows it.
  EXPECT_EQ(resolveInfPath("..\\..\\install\\product.ini"),
            ProgramDirectoryUp(2) + "\\install\\product.ini");
  EXPECT_EQ(resolveInfPath("..\\x.inf"), ProgramDirectoryUp(1) + "\\x.inf");
  EXPECT_EQ(resolveInfPath("../x.inf"), ProgramDirectoryUp(1) + "\\x.inf");
  // Without a leading parent step the path comes back unchanged, even when it is relative.
  EXPECT_EQ(resolveInfPath("C:\\Drivers\\x.inf"), "C:\\Drivers\\x.inf");
  EXPECT_EQ(resolveInfPath("x.inf"), "x.inf");
  EXPECT_EQ(resolveInfPath(".\\x.inf"), ".\\x.inf");
  // More steps than levels end at the drive, which is its own parent.
  std::string steps;
  // Forty steps are assumed to exceed the depth of the directory the tests run from.
  for (int i = 0; i < 40; ++i) steps += "..\\";
  // The first two characters are the drive letter and its colon, all that is left after climbing
  // past the root.
  EXPECT_EQ(resolveInfPath(steps + "x.inf"), ProgramDirectoryUp(0).substr(0, 2) + "\\x.inf");
}

TEST_F(InfFileTest, ReadsTheFileAndRemembersThePath) {
  machine_.WriteFile("C:\\Drivers\\a.inf", "[Version]\nSignature=\"$Windows NT$\"\n");
  InfFile inf("C:\\Drivers\\a.inf");
  EXPECT_EQ(inf.GetPath(), "C:\\Drivers\\a.inf");
  // The lookup ignores case, and the quotes around the value are gone.
  EXPECT_EQ(inf.GetValue("version", "signature"), "$Windows NT$");

  // A file that is not there leaves a model without sections, and the search then ends in an empty
  // string.
  InfFile missing("C:\\Drivers\\missing.inf");
  EXPECT_TRUE(missing.GetSections().empty());
  EXPECT_EQ(missing.GetModelsSection("ANY"), "");
}

// An INF whose manufacturer line carries the decorations; every models section (plain and
// each decorated one) lists the device with an install section named after it.
std::string InfWithDecorations(const std::vector<std::string>& decorations) {
  // The first field after "=" is the base name of the models sections, and the decorations follow
  // it. For {"NTx86.5"} the line is "%Cvn%=Corvane,NTx86.5" and the added section is
  // [Corvane.NTx86.5], whose device installs NTx86_5.
  std::string manufacturer = "%Cvn%=Corvane";
  std::string models = "[Corvane]\n\"LaserPro\"=Plain,USBPRINT\\CvnLP5100\n";
  for (const std::string& decoration : decorations) {
    manufacturer += "," + decoration;
    std::string install = decoration;
    // The install name thus tells which models section was chosen. The text has no install section
    // of that name, so the search returns the name as listed.
    for (char& c : install)
      if (c == '.') c = '_';
    models += "[Corvane." + decoration + "]\n\"LaserPro\"=" + install + ",USBPRINT\\CvnLP5100\n";
  }
  return "[Manufacturer]\n" + manufacturer + "\n" + models;
}

TEST_F(InfFileTest, ModelsSectionPerWindowsVersion) {
  // On XP (5.1) the most specific entry, NTx86.5.1, wins. On 2003 (5.2) that entry does not match,
  // because a version is compared for equality and not as a minimum, so NTx86 answers. NTamd64 is
  // there to be passed over in every row.
  const std::vector<std::string> full = {"NTx86.5.1", "NTx86", "NTamd64", "NT.6.0"};
  const struct {
    const char* windows;
    bool is64;
    std::vector<std::string> decorations;
    const char* install;
  } cases[] = {
      {"98", false, full, "Plain"},
      {"NT4", false, full, "Plain"},
      {"2000", false, full, "Plain"},  // decorations count from XP on
      {"XP", false, full, "NTx86_5_1"},
      {"2003", false, full, "NTx86"},
      {"Vista", false, full, "NTx86"},  // NTx86 comes before NT.6.0
      // A 32-bit program on 64-bit Windows is told x86 (XP x64 is version 5.2).
      {"XP", true, full, "NTx86"},
      {"Vista", true, full, "NTx86"},
      {"XP", false, {"NTx86.5", "NTx86"}, "NTx86_5"},
      {"XP", false, {"NT", "NT.5"}, "NT_5"},
      {"Vista", false, {"NT.6.0", "NT"}, "NT_6_0"},
      {"XP", false, {"NT.6.0"}, "Plain"},
      {"XP", false, {"ntX86.5.1"}, "ntX86_5_1"},  // without regard to case
      {"XP", true, {"NTamd64"}, "Plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.windows) + (c.is64 ? " 64-bit" : ""));
    SetRunningWindows(machine_, c.windows, c.is64);
    // Every row replaces the same file, so the InfFile has to be built anew after the write.
    machine_.WriteFile("C:\\Drivers\\cvn.inf", InfWithDecorations(c.decorations));
    InfFile inf("C:\\Drivers\\cvn.inf");
    EXPECT_EQ(inf.GetModelsSection("USBPRINT\\CvnLP5100"), c.install);
  }
}

TEST_F(InfFileTest, InstallSectionPerArchitecture) {
  const struct {
    std::vector<const char*> sections;  // decorated install sections the INF has
    const char* architecture;
    const char* install;
  } cases[] = {
      {{"NTx86", "NT"}, "x86", "LP.NTx86"},
      {{"NTx86", "NT"}, "amd64", "LP.NT"},
      {{"NTx86", "NT"}, "IA64", "LP.NT"},
      {{"NTamd64"}, "amd64", "LP.NTamd64"},
      {{"NTamd64"}, "x86", "LP"},
      {{"NTIA64", "NTamd64"}, "IA64", "LP.NTIA64"},
      {{}, "x86", "LP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.architecture);
    // The plain [LP] is present in every row, so it can answer when no decorated section fits. The
    // order tried is LP.NT plus the architecture, then LP.NT, then LP: amd64 with only NTx86 and
    // NT present gives LP.NT.
    std::string text = "[Models]\n\"LaserPro\"=LP,ID1\n[LP]\nx=1\n";
    for (const char* section : c.sections) text += std::string("[LP.") + section + "]\nx=1\n";
    machine_.WriteFile("C:\\Drivers\\cvn.inf", text);
    InfFile inf("C:\\Drivers\\cvn.inf");
    EXPECT_EQ(inf.findInstallSection("Models", "ID1", c.architecture), c.install);
  }
  // Through the whole search on 32-bit XP.
  machine_.WriteFile("C:\\Drivers\\cvn.inf",
                     "[Manufacturer]\nCvn=Models\n[Models]\n\"LaserPro\"=LP,ID1\n[LP.NTx86]\n"
                     "[LP.NT]\n");
  InfFile inf("C:\\Drivers\\cvn.inf");
  // A section header is enough: [LP.NTx86] holds no lines and is still chosen, and the missing
  // [LP] does not matter.
  EXPECT_EQ(inf.GetModelsSection("ID1"), "LP.NTx86");
}

TEST_F(InfFileTest, IdentifiersMatchByContainment) {
  // A device matches when the wanted identifier contains a listed one, not the reverse. The last
  // line lists a blank, a bare prefix and an empty quoted string; were they not skipped, "Unknown"
  // would match InstE, since any string contains the empty one.
  machine_.WriteFile(
      "C:\\Drivers\\cvn.inf",
      "[Models]\n"
      "\"LaserPro 5100\"=InstA,USBPRINT\\CorvaneLaserPro_5100A1B2,LPTENUM\\CorvaneLP5100\n"
      "\"Rooted\"=InstB,\\RootedId\n"
      "\"Twice\"=InstC,FirstId\n"
      "\"Twice\"=InstD,SecondId\n"
      "\"Empty\"=InstE, ,LPTENUM\\,\"\"\n");
  InfFile inf("C:\\Drivers\\cvn.inf");
  const struct {
    const char* wanted;
    const char* install;
  } cases[] = {
      {"CorvaneLaserPro_5100A1B2", "InstA"},  // the enumerator prefix goes
      {"USBPRINT\\CORVANELASERPRO_5100A1B2", "InstA"},
      {"usbprint\\corvanelaserpro_5100a1b2", "InstA"},
      {"WSDPRINT\\CorvaneLaserPro_5100A1B2_REV2", "InstA"},  // contains the listed one
      {"CorvaneLP5100", "InstA"},                            // the second identifier
      {"CorvaneLaserPro_5100", ""},                          // only part of the listed one
      {"X\\RootedId", "InstB"},                              // a backslash in front is kept
      {"RootedId", ""},
      {"FirstId", "InstC"},
      {"SecondId", "InstD"},  // a model listed twice matches on either line
      {"Unknown", ""},        // empty identifiers match nothing
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(inf.findInstallSection("Models", c.wanted, "x86"), c.install);
  }
  EXPECT_EQ(inf.findInstallSection("NoSuchSection", "FirstId", "x86"), "");
}

TEST_F(InfFileTest, NoManufacturerOrNoDeviceAnswersEmpty) {
  machine_.WriteFile("C:\\Drivers\\a.inf", "[Models]\n\"LaserPro\"=LP,ID1\n");
  // Without [Manufacturer] nothing leads to [Models], although the device is listed there.
  EXPECT_EQ(InfFile("C:\\Drivers\\a.inf").GetModelsSection("ID1"), "");
  // Manufacturer A names a section that does not exist, which must not stop the search before B.
  machine_.WriteFile("C:\\Drivers\\b.inf",
                     "[Manufacturer]\nA=Missing\nB=Models\n[Models]\n\"LaserPro\"=LP,ID1\n");
  InfFile b("C:\\Drivers\\b.inf");
  EXPECT_EQ(b.GetModelsSection("ID1"), "LP");  // the second manufacturer answers
  EXPECT_EQ(b.GetModelsSection("ID2"), "");
}

TEST_F(InfFileTest, DemoDriverFiles) {
  const std::string drivers = "C:\\Program Files\\Corvane\\Printer Suite\\Config\\Drivers";
  // The target's parent folders must exist first, since a recursive copy creates only the last
  // level itself.
  std::filesystem::create_directories(machine_.Host(drivers));
  std::filesystem::copy(DEMO_DIR
                        "/machine/drive_c/Program Files/Corvane/Printer Suite/Config/Drivers",
                        machine_.Host(drivers), std::filesystem::copy_options::recursive);
  // The Windows 2000 row still gets the NTx86 install section: the limit to XP and later applies
  // to decorated models sections, not to install sections.
  const struct {
    const char* windows;
    const char* inf;
    const char* hardwareId;
    const char* install;
  } cases[] = {
      {"XP", "cvnpcl6.inf", "USBPRINT\\CorvaneLaserPro_51007A3E", "LP5100_PCL6.NTx86"},
      {"XP", "cvnpcl6.inf", "WSDPRINT\\CorvaneLaserPro_51007A3E", "LP5100_PCL6.NTx86"},
      {"2000", "cvnpcl6.inf", "WSDPRINT\\CorvaneLaserPro_51007A3E", "LP5100_PCL6.NTx86"},
      {"XP", "cvnpcl6.inf", "LPTENUM\\CorvaneLaserPro_5200C41B", "LP5200_PCL6.NTx86"},
      {"Vista", "cvnpcl6.inf", "USBPRINT\\CorvaneColorJet_300E9D2", "CJ300_PCL6.NTx86"},
      {"XP", "cvnps.inf", "USBPRINT\\CorvaneLaserPro_51007A3E", "LP5100_PS.NT"},
      {"XP", "cvnps.inf", "USBPRINT\\CorvaneColorJet_300E9D2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.windows) + " " + c.hardwareId);
    SetRunningWindows(machine_, c.windows);
    // The WIN_2000 folder serves every row, so only the Windows set above and the identifier
    // change the answer for one INF.
    InfFile inf(drivers + "\\WIN_2000\\" + c.inf);
    EXPECT_EQ(inf.GetModelsSection(c.hardwareId), c.install);
  }
}

}  // namespace

#include <signal.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "DemoRun.h"
#include "MachineSnapshot.h"
#include "WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::ChangeOf;
using winsim::testing::DemoMachineFixture;
using winsim::testing::kDemoDefaultLog;
using winsim::testing::SplitLines;

class StartUpTest : public DemoMachineFixture {
 protected:
  // The one box a start-up shows when its windows cannot be loaded.
  void ExpectTheTemplateErrorBox() {
    const auto boxes = Journal("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"],
              "The uninstaller could not load its windows.\n"
              "The installation may be damaged; please reinstall Corvane Printer Suite and try "
              "again.");
    EXPECT_EQ(boxes[0]["caption"], "Corvane Printer Suite Setup");
    EXPECT_EQ(boxes[0]["type"], MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  }
};

const char kDate[] = "[A-Z][a-z]+day, [A-Z][a-z]+ [0-9]{2}, [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}";

TEST_F(StartUpTest, ScriptFileRunWritesHeaderAndFooterToTheNamedLog) {
  ASSERT_EQ(RunUninstaller({"/O:x.log", "/I:none.isf"}), 0);
  const std::vector<std::string> lines = SplitLines(ReadFile("C:\\Work\\x.log"));
  ASSERT_GE(lines.size(), 12u);
  const std::string rule(71, '-');
  EXPECT_EQ(lines[0], "*\r");
  EXPECT_EQ(lines[1], "/" + rule + "\\\r");
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(std::string("\\| ") + kDate + "\r")));
  EXPECT_EQ(lines[3], "| C:\\Program Files\\Corvane\\Printer Suite\\Uninstall\\uninstall.exe\r");
  EXPECT_EQ(lines[4], "| Version: 10.5.0\r");
  EXPECT_EQ(lines[5], "| Uninstall GUI\r");
  EXPECT_EQ(lines[6], "| Uninstaller interface. Gather uninstall info from user.\r");
  EXPECT_EQ(lines[7], "\\" + rule + "/\r");
  // The script preparation asks whether a queue named like each of the demo's two suite drivers
  // without printers holds jobs; no printer has such a name.
  const std::string noQueue = "PrinterComponent::IsQueueEmpty: OpenPrinter returned 1801\r";
  EXPECT_EQ(lines[8], noQueue);
  EXPECT_EQ(lines[9], noQueue);
  EXPECT_EQ(lines[10], "Gui bypassed by script file input.\r");
  EXPECT_TRUE(std::regex_match(
      lines.back(), std::regex(std::string("\\* Finished Uninstallation GUI : ") + kDate + "\r")))
      << lines.back();
}

TEST_F(StartUpTest, WithoutALogSwitchTheDefaultLogStartsAfterTheHeader) {
  ASSERT_EQ(RunUninstaller({"/I:none.isf"}), 0);
  // The header is written before the product configuration names the default log (its LogName
  // in the temporary directory), so it reaches no file: that log begins with the next line.
  const std::vector<std::string> lines = SplitLines(ReadFile(kDemoDefaultLog));
  ASSERT_GE(lines.size(), 4u);
  // The script preparation's questions for the two suite drivers without printers come first.
  EXPECT_EQ(lines[0], "PrinterComponent::IsQueueEmpty: OpenPrinter returned 1801\r");
  EXPECT_EQ(lines[1], "PrinterComponent::IsQueueEmpty: OpenPrinter returned 1801\r");
  EXPECT_EQ(lines[2], "Gui bypassed by script file input.\r");
  EXPECT_TRUE(std::regex_match(
      lines.back(), std::regex(std::string("\\* Finished Uninstallation GUI : ") + kDate + "\r")))
      << lines.back();
}

TEST_F(StartUpTest, AnUnusableGuiEndsStartUpWithExitCodeZero) {
  RemoveGui();
  ASSERT_EQ(RunUninstaller({"/O:gui.log"}), 0);
  const std::string log = ReadFile("C:\\Work\\gui.log");
  // The template loader names the missing file between the two lines.
  const size_t script = log.find("UninstallApp::OnInit: ScriptControl::Initialize() failed.\r\n");
  ASSERT_NE(script, std::string::npos);
  EXPECT_NE(log.find("UninstallApp::OnInit: buildTemplates() failed.\r\n", script),
            std::string::npos);
  ExpectTheTemplateErrorBox();
}

// The temporary directory laid as a link that leads nowhere, or to itself: a silent run cannot
// write its script there, nor a script-file run read one from there. Either says so, naming
// the file and the reason, on stderr and in the journal; the engine finds no script and the
// computer loses nothing.
TEST_F(StartUpTest, ARunThatCannotWriteOrReadItsScriptSaysSo) {
  const std::string kScript = "C:\\WINDOWS\\Temp\\uninstall.isf";
  const std::string kNotFound = "The system cannot find the path specified.";
  const std::string kDenied = "Access is denied.";
  const struct {
    const char* temp;      // what the temporary directory is
    const char* linkedTo;  // where its link leads, beside it
    const char* argument;  // the run's switch
    const char* use;       // what the run could not do with the script
    const char* where;     // the operation that says so
    DWORD error;
    const std::string& reason;
  } cases[] = {
      {"a dangling link", "Gone", "/S:", "write", "writeSilentScript", ERROR_PATH_NOT_FOUND,
       kNotFound},
      {"a loop of links", "Temp", "/S:", "write", "writeSilentScript", ERROR_ACCESS_DENIED,
       kDenied},
      {"a dangling link", "Gone", "/I:C:\\WINDOWS\\Temp\\uninstall.isf", "read", "parseCommandLine",
       ERROR_PATH_NOT_FOUND, kNotFound},
      {"a loop of links", "Temp", "/I:C:\\WINDOWS\\Temp\\uninstall.isf", "read", "parseCommandLine",
       ERROR_ACCESS_DENIED, kDenied},
  };
  bool first = true;
  for (const auto& c : cases) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    const std::string round = std::string(c.argument) + " with " + c.temp;
    const std::string temp = Host("C:\\WINDOWS\\Temp");
    fs::remove_all(temp);
    fs::create_directory_symlink(c.linkedTo, temp);
    std::string errors;
    const auto change = ChangeOf(
        root_, [&] { EXPECT_EQ(RunUninstallerReadingErrors({c.argument}, &errors), 0) << round; });
    EXPECT_EQ(change.gone, std::vector<std::string>{}) << round;
    EXPECT_EQ(errors, std::string("UninstallApp::") + c.where + ": cannot " + c.use +
                          " the script " + kScript + ": " + c.reason + "\n")
        << round;
    const std::vector<nlohmann::json> expected = {{{"call", "ScriptUnusable"},
                                                   {"use", c.use},
                                                   {"file", kScript},
                                                   {"error", c.error},
                                                   {"reason", c.reason}}};
    std::vector<nlohmann::json> entries = Journal("ScriptUnusable");
    for (nlohmann::json& entry : entries) entry.erase("pid");
    EXPECT_EQ(entries, expected) << round;
  }
}

// A silent run whose script cannot be written over an older one that can still be read (a
// second name of another file, which the machine lets no one write) runs nothing on that older
// choice: it says why and the computer loses nothing.
TEST_F(StartUpTest, ASilentRunThatCannotWriteItsScriptRunsNoOlderOne) {
  const std::string kScript = "C:\\WINDOWS\\Temp\\uninstall.isf";
  fs::create_directories(Host("C:\\Other"));
  std::ofstream(Host("C:\\Other") + "/old.isf", std::ios::binary)
      << "[Uninstall]\r\nPrinterTools=2\r\n";
  fs::remove(Host(kScript));
  fs::create_hard_link(Host("C:\\Other\\old.isf"), Host("C:\\WINDOWS\\Temp") + "/uninstall.isf");
  std::string errors;
  const auto change =
      ChangeOf(root_, [&] { EXPECT_EQ(RunUninstallerReadingErrors({"/S:"}, &errors), 0); });
  EXPECT_EQ(change.gone, std::vector<std::string>{});
  EXPECT_EQ(errors, "UninstallApp::writeSilentScript: cannot write the script " + kScript +
                        ": Access is denied.\n");
}

// The demo's page file broken off in its middle, as a failed copy leaves it: the choice page
// would stand blank with every printer and driver marked for removal behind it. Start-up ends
// with the damaged-template box before any page shows, the engine never runs, and the computer
// loses nothing.
TEST_F(StartUpTest, ACutShortPageFileEndsStartUpAndRemovesNothing) {
  const std::string pages = "C:\\Program Files\\Corvane\\Printer Suite\\Config\\pages.xml";
  const std::string whole = ReadFile(pages);
  ASSERT_GT(whole.size(), 1000u);
  {
    std::ofstream out(Host(pages), std::ios::binary | std::ios::trunc);
    out << whole.substr(0, whole.size() / 2);
  }
  const auto change = ChangeOf(root_, [&] { ASSERT_EQ(RunUninstaller({"/O:gui.log"}), 0); });
  EXPECT_EQ(change.gone, std::vector<std::string>{});
  const std::string log = ReadFile("C:\\Work\\gui.log");
  const size_t damaged = log.find("GuiElement::LoadTemplate: " + pages + " is damaged.\r\n");
  ASSERT_NE(damaged, std::string::npos) << log;
  EXPECT_NE(log.find("UninstallApp::OnInit: buildTemplates() failed.\r\n", damaged),
            std::string::npos);
  EXPECT_EQ(log.find("Calling engine"), std::string::npos);
  EXPECT_TRUE(Journal("ExitWindowsEx").empty());
  ExpectTheTemplateErrorBox();
}

struct DamagedTemplate {
  const char* name;
  std::string text;
};

const DamagedTemplate kDamagedTemplates[] = {
    {"Empty", ""},
    {"Binary", std::string("\x7f"
                           "ELF\x02\x01\x01\x00\xff\xfe\x00\x00<GUI>\x00",
                           18)},
    {"NoMainElement",
     "<GUI><Window ID=\"Other\"><PROPERTIES><SIZE>10,10</SIZE></PROPERTIES></Window></GUI>"},
    {"UnclosedTag", "<GUI>\n <Window ID=\"MAIN\">\n  <PROPERTIES><SIZE>540,460</SIZE>\n"},
};

class DamagedTemplateTest : public StartUpTest,
                            public ::testing::WithParamInterface<DamagedTemplate> {};

// The script loads, the window template does not give the main window: the start-up says the
// windows could not be loaded and the process ends, leaving no window nobody can close.
TEST_P(DamagedTemplateTest, StartUpShowsTheTemplateErrorAndEnds) {
  {
    std::ofstream out(Host("C:\\Program Files\\Corvane\\Printer Suite\\Config\\uninstall.xml"),
                      std::ios::binary | std::ios::trunc);
    out << GetParam().text;
  }
  const int process = StartUninstaller({"/O:gui.log"});
  ASSERT_GT(process, 0);
  int exitCode = -1;
  const bool ended = winsim::testing::WaitUntil(
      [&] { return UninstallerEnded(process, &exitCode); },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, std::chrono::seconds(60));
  if (!ended) {
    kill(process, SIGKILL);
    WaitForUninstaller(process);
  }
  ASSERT_TRUE(ended) << "the uninstaller was still running";
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(
      ReadFile("C:\\Work\\gui.log").find("UninstallApp::OnInit: buildTemplates() failed.\r\n"),
      std::string::npos);
  ExpectTheTemplateErrorBox();
}

INSTANTIATE_TEST_SUITE_P(Demo, DamagedTemplateTest, ::testing::ValuesIn(kDamagedTemplates),
                         [](const ::testing::TestParamInfo<DamagedTemplate>& each) {
                           return std::string(each.param.name);
                         });

}  // namespace

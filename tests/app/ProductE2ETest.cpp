#include <string>
#include <vector>

#include "DemoRun.h"

namespace {

using winsim::testing::DemoMachineFixture;
using winsim::testing::kDemoDefaultLog;
using winsim::testing::SplitLines;

class ProductTest : public DemoMachineFixture {
 protected:
  // The lines of a log that begin with the prefix, without their line ends.
  std::vector<std::string> LinesStartingWith(const std::string& log, const std::string& prefix) {
    std::vector<std::string> found;
    for (std::string line : SplitLines(ReadFile(log))) {
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      found.push_back(line);
    }
    return found;
  }
};

// MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL, and the same with MB_ICONINFORMATION.
const int kExclamationBox = 0x2030;
const int kInformationBox = 0x2040;

TEST_F(ProductTest, AnUnsupportedWindowsIsRefusedWithABox) {
  SetFacts({{"windows", "98"}});
  ASSERT_EQ(RunUninstaller({}), 0);
  const std::vector<nlohmann::json> boxes = Journal("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"],
            "Corvane Printer Suite cannot be uninstalled on this version of Windows.");
  EXPECT_EQ(boxes[0]["caption"], "Corvane Printer Suite - Error");
  EXPECT_EQ(boxes[0]["type"], kExclamationBox);
  // Without /O: the log is the product's LogName in the temporary directory.
  EXPECT_EQ(LinesStartingWith(kDemoDefaultLog, "UninstallApp::OnInit: "),
            std::vector<std::string>{"UninstallApp::OnInit: OS not supported. Halting GUI."});
  EXPECT_TRUE(LinesStartingWith(kDemoDefaultLog, "Engine::").empty());
}

TEST_F(ProductTest, TheRefusalSpeaksTheLanguageAskedFor) {
  const struct {
    const char* windows;
    std::vector<std::string> arguments;
    int userLanguage;
    const char* text;
    const char* caption;
  } cases[] = {
      {"NT4",
       {"/L:de_AT"},
       1033,
       "Corvane Printer Suite kann unter dieser Windows-Version nicht deinstalliert werden.",
       "Corvane Printer Suite - Fehler"},
      {"ME",
       {},
       1031,
       "Corvane Printer Suite kann unter dieser Windows-Version nicht deinstalliert werden.",
       "Corvane Printer Suite - Fehler"},
      {"95",
       {"/L:en"},
       1031,
       "Corvane Printer Suite cannot be uninstalled on this version of Windows.",
       "Corvane Printer Suite - Error"},
  };
  size_t shown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows);
    SetFacts({{"windows", c.windows}, {"language", c.userLanguage}});
    ASSERT_EQ(RunUninstaller(c.arguments), 0);
    const std::vector<nlohmann::json> boxes = Journal("MessageBox");
    ASSERT_EQ(boxes.size(), ++shown);
    EXPECT_EQ(boxes.back()["text"], c.text);
    EXPECT_EQ(boxes.back()["caption"], c.caption);
  }
}

TEST_F(ProductTest, TheEngineGetsTheLanguageThatWasLoaded) {
  const struct {
    std::vector<std::string> arguments;
    int userLanguage;
    const char* language;
  } cases[] = {
      {{"/L:de_AT", "/S:", "/O:x0.log"}, 1033, "de"},
      {{"/S:", "/O:x1.log"}, 1031, "de"},  // the user's language
      {{"/S:", "/O:x2.log"}, 3079, "de"},  // de_AT
      {{"/S:", "/O:x3.log"}, 1033, "en"},
      {{"/L:fr", "/S:", "/O:x4.log"}, 1031, "en"},  // no French texts
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.arguments[0] + " user " + std::to_string(c.userLanguage));
    SetFacts({{"language", c.userLanguage}});
    ASSERT_EQ(RunUninstaller(c.arguments), 0);
    const std::string log = "C:\\Work\\x" + std::to_string(i) + ".log";
    EXPECT_EQ(LinesStartingWith(log, "Engine::SetLanguageA: "),
              std::vector<std::string>{std::string("Engine::SetLanguageA: ") + c.language});
  }
  EXPECT_TRUE(Journal("MessageBox").empty());
}

TEST_F(ProductTest, WithoutALogSwitchTheProductsLogNameIsUsed) {
  ASSERT_EQ(RunUninstaller({"/S:"}), 0);
  EXPECT_EQ(LinesStartingWith(kDemoDefaultLog, "Gui bypassed"),
            std::vector<std::string>{"Gui bypassed by script file input."});
  EXPECT_EQ(LinesStartingWith(kDemoDefaultLog, "Engine::DoUninstallA: log "),
            std::vector<std::string>{std::string("Engine::DoUninstallA: log ") + kDemoDefaultLog});
  // The header was written before the log had a file.
  EXPECT_TRUE(LinesStartingWith(kDemoDefaultLog, "| Uninstall GUI").empty());
}

TEST_F(ProductTest, AnUnusableGuiShowsTheResolvedTexts) {
  RemoveGui();
  ASSERT_EQ(RunUninstaller({"/L:en"}), 0);
  const std::vector<nlohmann::json> boxes = Journal("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"],
            "The uninstaller could not load its windows.\nThe installation may be damaged; please "
            "reinstall Corvane Printer Suite and try again.");
  EXPECT_EQ(boxes[0]["caption"], "Corvane Printer Suite Setup");
  EXPECT_EQ(boxes[0]["type"], kInformationBox);
}

}  // namespace

// The demo machine enlarged for the benches and the long removals: the program shows its
// components by name in every language it offers.
#include <filesystem>
#include <set>
#include <string>

#include "DemoRun.h"
#include "ScaledDemo.h"

namespace {

namespace fs = std::filesystem;
using winsim::testing::DemoMachineFixture;

class ScaledDemoTest : public DemoMachineFixture {};

// Each language file the program offers (every ".nls" file but the common and the edition's
// texts) names the first and the last of the 200 components of the smallest factor in its
// [Components] section, in its own code page; none would show a missing text's
// "##Components.Bench00000##".
TEST_F(ScaledDemoTest, EveryOfferedLanguageNamesTheComponents) {
  fs::remove_all(root_);
  bench::ScaledMachine machine;
  std::string error;
  ASSERT_TRUE(bench::ScaleDemoMachine(root_, 1, &machine, &error)) << error;
  const struct {
    const char* language;
    const char* label;
  } cases[] = {
      {"en", "Bench component"},
      {"de", "Bench-Komponente"},
      {"he", "\xf8\xeb\xe9\xe1 Bench"},
  };
  const std::string folder = "C:\\Program Files\\Corvane\\Printer Suite\\Config\\NLS";
  std::set<std::string> offered;
  for (const auto& entry : fs::directory_iterator(Host(folder))) {
    const fs::path& file = entry.path();
    if (file.extension() == ".nls" && file.stem() != "Common" && file.stem() != "OEM")
      offered.insert(file.stem().string());
  }
  EXPECT_EQ(offered, (std::set<std::string>{"de", "en", "he"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string text = ReadFile(folder + "\\" + c.language + ".nls");
    const size_t section = text.find("\r\n[Components]\r\n");
    ASSERT_NE(section, std::string::npos);
    for (const char* number : {"00000", "00199"})
      EXPECT_NE(text.find(std::string("\r\nBench") + number + "=" + c.label + " " + number + "\r\n",
                          section),
                std::string::npos)
          << number;
  }
}

}  // namespace

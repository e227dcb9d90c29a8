// The leak suppressions hide the toolkit's caches, never a leak of ours: an expat parser that
// our code makes and never frees is reported with the project's file, as the stage asan of
// scripts/test.sh runs the GUI label (the slow unwinder follows the stack through expat).
#include <expat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "SanitizedChild.h"

namespace {

using winsim::testing::RunThisProgram;

const char kPlant[] = "UNINSTALLER_PLANTED_LEAK";

TEST(LeakReport, AnExpatParserOfOursThatIsNeverFreedIsReported) {
  if (std::getenv(kPlant)) {
    // The child: the parser our code made is dropped.
    XML_Parser parser = XML_ParserCreate(nullptr);
    ASSERT_NE(parser, nullptr);
    return;
  }
  const std::string project = std::string(SANITIZERS_DIR) + "/lsan.supp";
  // The same file with expat named whole, as it once was: the leak hides.
  const std::string wholeLibrary = ::testing::TempDir() + "lsan-whole-expat.supp";
  {
    std::ofstream out(wholeLibrary);
    out << std::ifstream(project).rdbuf() << "leak:libexpat.so\n";
  }
  const struct {
    std::string suppressions;
    bool reported;
  } cases[] = {{project, true}, {wholeLibrary, false}};
  for (const auto& c : cases) {
    const auto run = RunThisProgram(
        "LeakReport.AnExpatParserOfOursThatIsNeverFreedIsReported",
        {std::string(kPlant) + "=1",
         "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=10",
         "LSAN_OPTIONS=suppressions=" + c.suppressions + ":print_suppressions=0"});
    // The library's own functions have no names without its symbols: its file names them.
    const bool reported =
        run.output.find("ERROR: LeakSanitizer: detected memory leaks") != std::string::npos &&
        run.output.find("libexpat.so") != std::string::npos &&
        run.output.find("LeakReportTest.cpp") != std::string::npos;
    EXPECT_EQ(reported, c.reported) << c.suppressions << "\n" << run.output;
    EXPECT_EQ(run.exitCode == 0, !c.reported) << c.suppressions << "\n" << run.output;
  }
}

}  // namespace

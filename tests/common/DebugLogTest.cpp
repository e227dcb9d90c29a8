#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "MachineFixture.h"
#include "common/DebugLog.h"

namespace {

using winsim::testing::MachineFixture;

class DebugLogTest : public MachineFixture {
 protected:
  void TearDown() override { GetDebugLog().SetFile(""); }

  std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::stringstream text(machine_.ReadFile(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(DebugLogTest, LinesReachOnlyTheFileNamedWhenTheyEnd) {
  GetDebugLog().SetFile("");
  GetDebugLog() << "dropped" << std::endl;
  GetDebugLog().SetFile("C:\\first.log");
  GetDebugLog() << "Class::Op: one " << 42 << std::endl;
  GetDebugLog().SetFile("c:\\SECOND.log");
  GetDebugLog() << "two" << std::endl;
  EXPECT_EQ(machine_.ReadFile("C:\\first.log"), "Class::Op: one 42\r\n");
  EXPECT_EQ(machine_.ReadFile("C:\\second.log"), "two\r\n");
}

TEST_F(DebugLogTest, AnUnfinishedLineWaitsForTheLineEndOrAFlush) {
  GetDebugLog().SetFile("C:\\log.txt");
  GetDebugLog() << "partial";
  EXPECT_FALSE(machine_.FileExists("C:\\log.txt"));
  GetDebugLog() << " line" << std::flush;
  EXPECT_EQ(machine_.ReadFile("C:\\log.txt"), "partial line");
}

TEST_F(DebugLogTest, AFileThatCannotBeOpenedLosesTheLineSilently) {
  GetDebugLog().SetFile("C:\\no\\such\\folder\\log.txt");
  GetDebugLog() << "lost" << std::endl;
  EXPECT_TRUE(GetDebugLog().good());
  GetDebugLog().SetFile("C:\\log.txt");
  GetDebugLog() << "kept" << std::endl;
  EXPECT_EQ(machine_.ReadFile("C:\\log.txt"), "kept\r\n");
}

TEST_F(DebugLogTest, LinesOfConcurrentThreadsStayWhole) {
  GetDebugLog().SetFile("C:\\threads.log");
  auto writer = [](char tag) {
    for (int i = 0; i < 1000; ++i)
      GetDebugLog() << "Writer" << tag << "::Run: line " << i << " of " << tag << std::endl;
  };
  std::thread a(writer, 'A');
  std::thread b(writer, 'B');
  a.join();
  b.join();
  const std::vector<std::string> lines = Lines("C:\\threads.log");
  ASSERT_EQ(lines.size(), 2000u);
  const std::regex whole("Writer([AB])::Run: line [0-9]+ of \\1\r");
  for (const std::string& line : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

TEST_F(DebugLogTest, HeaderAndFooterHaveTheirFixedForm) {
  GetDebugLog().SetFile("C:\\run.log");
  GetDebugLog().WriteHeader("C:\\prog\\u.exe", "1.2", "Title", "What it does.");
  GetDebugLog().WriteFooter("Job");
  const std::vector<std::string> lines = Lines("C:\\run.log");
  ASSERT_EQ(lines.size(), 9u);
  const std::string rule(71, '-');
  const std::string date =
      "[A-Z][a-z]+day, [A-Z][a-z]+ [0-9]{2}, [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}";
  EXPECT_EQ(lines[0], "*\r");
  EXPECT_EQ(lines[1], "/" + rule + "\\\r");
  EXPECT_TRUE(std::regex_match(lines[2], std::regex("\\| " + date + "\r"))) << lines[2];
  EXPECT_EQ(lines[3], "| C:\\prog\\u.exe\r");
  EXPECT_EQ(lines[4], "| Version: 1.2\r");
  EXPECT_EQ(lines[5], "| Title\r");
  EXPECT_EQ(lines[6], "| What it does.\r");
  EXPECT_EQ(lines[7], "\\" + rule + "/\r");
  EXPECT_TRUE(std::regex_match(lines[8], std::regex("\\* Finished Job : " + date + "\r")))
      << lines[8];
}

TEST(SystemErrorTextTest, KeepsTheCarriageReturnAndIsEmptyForUnknownCodes) {
  EXPECT_EQ(GetSystemErrorText(2), "The system cannot find the file specified.\r");
  EXPECT_EQ(GetSystemErrorText(0x7fff0001), "");
}

}  // namespace

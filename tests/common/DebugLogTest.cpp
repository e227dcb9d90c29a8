/*
 * Checks when text written to the shared debug log reaches a file, which file it reaches, and that
 * lines of two threads do not mix; the header, the footer and the system error texts are covered
 * as well. GetDebugLog() gives the same log to all tests, so each log test names its file first,
 * and TearDown sets an empty name again. Results are read back from the simulated machine's files.
 */
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MachineFixture.h"
#include "common/DebugLog.h"

namespace {

using winsim::testing::MachineFixture;

class DebugLogTest : public MachineFixture {
 protected:
  void TearDown() override { GetDebugLog().SetFile(""); }

  // getline cuts at the line feed only, so each returned line still ends in a carriage return, as
  // the expected strings do.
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
  // The target is chosen when a line ends, so "two" goes to the new file alone. The file is read
  // back in another case, since names on the machine ignore case.
  GetDebugLog().SetFile("c:\\SECOND.log");
  GetDebugLog() << "two" << std::endl;
  EXPECT_EQ(machine_.ReadFile("C:\\first.log"), "Class::Op: one 42\r\n");
  EXPECT_EQ(machine_.ReadFile("C:\\second.log"), "two\r\n");
}

TEST_F(DebugLogTest, AnUnfinishedLineWaitsForTheLineEndOrAFlush) {
  GetDebugLog().SetFile("C:\\log.txt");
  GetDebugLog() << "partial";
  // Before the flush not even an empty file exists; the flush then writes the text without adding
  // a line end.
  EXPECT_FALSE(machine_.FileExists("C:\\log.txt"));
  GetDebugLog() << " line" << std::flush;
  EXPECT_EQ(machine_.ReadFile("C:\\log.txt"), "partial line");
}

TEST_F(DebugLogTest, AFileThatCannotBeOpenedLosesTheLineSilently) {
  GetDebugLog().SetFile("C:\\no\\such\\folder\\log.txt");
  GetDebugLog() << "lost" << std::endl;
  // A stream in a failed state would swallow all later output, so the log must stay good for
  // "kept" to be written. The lost line is not carried over into the next file.
  EXPECT_TRUE(GetDebugLog().good());
  GetDebugLog().SetFile("C:\\log.txt");
  GetDebugLog() << "kept" << std::endl;
  EXPECT_EQ(machine_.ReadFile("C:\\log.txt"), "kept\r\n");
}

// Two threads wait here for each other, as often as they meet.
class Meeting {
 public:
  // The first thread waits for the round number to change, not for arrived_ to return to 0. The
  // second may pass and arrive again before the first wakes, making arrived_ 1; round_ is then
  // still 1 against the remembered 0, so the first gets out.
  void Arrive() {
    std::unique_lock<std::mutex> lock(mutex_);
    const int round = round_;
    if (++arrived_ == 2) {
      arrived_ = 0;
      ++round_;
      met_.notify_all();
      return;
    }
    met_.wait(lock, [&] { return round_ != round; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable met_;
  int arrived_ = 0;
  int round_ = 0;
};

TEST_F(DebugLogTest, LinesOfConcurrentThreadsStayWhole) {
  GetDebugLog().SetFile("C:\\threads.log");
  constexpr int kRounds = 50;
  Meeting meeting;
  auto writer = [&meeting](char tag) {
    for (int i = 0; i < kRounds; ++i) {
      GetDebugLog() << "Writer" << tag << "::Run: line " << i;
      // Both threads are in the middle of a line now.
      meeting.Arrive();
      GetDebugLog() << " of " << tag << std::endl;
      meeting.Arrive();
    }
  };
  std::thread a(writer, 'A');
  std::thread b(writer, 'B');
  a.join();
  b.join();
  const std::vector<std::string> lines = Lines("C:\\threads.log");
  ASSERT_EQ(lines.size(), 2u * kRounds);
  // Each round gives both lines whole, in either order.
  for (int i = 0; i < kRounds; ++i) {
    const std::string round = std::to_string(i);
    std::vector<std::string> pair(lines.begin() + 2 * i, lines.begin() + 2 * i + 2);
    std::sort(pair.begin(), pair.end());
    EXPECT_EQ(pair, (std::vector<std::string>{"WriterA::Run: line " + round + " of A\r",
                                              "WriterB::Run: line " + round + " of B\r"}));
  }
}

TEST_F(DebugLogTest, HeaderAndFooterHaveTheirFixedForm) {
  GetDebugLog().SetFile("C:\\run.log");
  GetDebugLog().WriteHeader("C:\\prog\\u.exe", "1.2", "Title", "What it does.");
  GetDebugLog().WriteFooter("Job");
  const std::vector<std::string> lines = Lines("C:\\run.log");
  // Eight header lines and one for the footer.
  ASSERT_EQ(lines.size(), 9u);
  const std::string rule(71, '-');
  // The time of the run is unknown, so only its shape is matched, with English names for day and
  // month.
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
  // Windows ends its messages with "\r\n"; only the line feed is removed.
  EXPECT_EQ(GetSystemErrorText(2), "The system cannot find the file specified.\r");
  EXPECT_EQ(GetSystemErrorText(0x7fff0001), "");
}

}  // namespace

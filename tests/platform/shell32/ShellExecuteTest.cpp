/*
 * Checks that a ShellExecuteA call on the simulated machine leaves one journal entry with its
 * arguments, and that a failure queued with FailNextCall makes the next call return that code and
 * leave no entry.
 */
#include <cstdint>

#include <windows.h>

#include "MachineFixture.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"

namespace {

using winsim::testing::MachineFixture;

class ShellExecuteTest : public MachineFixture {};

TEST_F(ShellExecuteTest, AnOpenIsJournaledAndAQueuedFailureAnswersItsCode) {
  const auto open = [] {
    return reinterpret_cast<uintptr_t>(
        ShellExecuteA(nullptr, "open", "C:\\Docs\\readme.txt", "-x", "C:\\Docs", SW_SHOWNORMAL));
  };
  // Success is a value above 32; smaller values are error codes, as the 2 of ERROR_FILE_NOT_FOUND
  // below.
  EXPECT_GT(open(), 32u);
  winsim::FailNextCall("ShellExecuteA", ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(open(), static_cast<uintptr_t>(ERROR_FILE_NOT_FOUND));
  const auto opens = winsim::JournalEntries("ShellExecute");
  ASSERT_EQ(opens.size(), 1u);  // the failed one opened nothing
  EXPECT_EQ(opens[0]["operation"], "open");
  EXPECT_EQ(opens[0]["file"], "C:\\Docs\\readme.txt");
  EXPECT_EQ(opens[0]["parameters"], "-x");
  EXPECT_EQ(opens[0]["directory"], "C:\\Docs");
  EXPECT_EQ(opens[0]["showCommand"], SW_SHOWNORMAL);
}

}  // namespace

#include <gtest/gtest.h>

#include <windows.h>

#include "MachineFixture.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;

class BroadcastTest : public MachineFixture {};

TEST_F(BroadcastTest, ASettingChangeIsJournaledAndASingleWindowIsNotReached) {
  DWORD_PTR result = 99;
  EXPECT_NE(
      SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                          reinterpret_cast<LPARAM>("Environment"), SMTO_ABORTIFHUNG, 100, &result),
      0);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(SendMessageTimeoutA(reinterpret_cast<HWND>(0x1234), WM_WININICHANGE, 0, 0, SMTO_NORMAL,
                                100, &result),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  auto sent = winsim::JournalEntries("SendMessageTimeout");
  ASSERT_EQ(sent.size(), 1u);
  sent[0].erase("pid");
  EXPECT_EQ(sent[0], (nlohmann::json{{"call", "SendMessageTimeout"},
                                     {"window", "broadcast"},
                                     {"message", WM_WININICHANGE},
                                     {"wParam", 0},
                                     {"flags", SMTO_ABORTIFHUNG},
                                     {"timeout", 100},
                                     {"text", "Environment"}}));
}

}  // namespace

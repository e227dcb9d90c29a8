/*
 * Checks message broadcasts on the simulated machine, where the journal shows what was sent and
 * which windows it reached. One test sends a setting change with no program running and tries a
 * single window; the other adds a running program and sends it a registered message. Message
 * numbers belong to the machine and not to a process, which a child process confirms.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "ChildProcess.h"
#include "MachineFixture.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"

namespace {

using namespace winsim::testing;

class BroadcastTest : public MachineFixture {};

TEST_F(BroadcastTest, ASettingChangeIsJournaledAndASingleWindowIsNotReached) {
  // Starts at 99, so the 0 checked below must have been written by the call.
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
  // Only the broadcast is journaled; the refused call to a single window leaves no entry.
  ASSERT_EQ(sent.size(), 1u);
  // The process id changes from run to run, so it is dropped before the whole entry is compared.
  sent[0].erase("pid");
  EXPECT_EQ(sent[0], (nlohmann::json{{"call", "SendMessageTimeout"},
                                     {"window", "broadcast"},
                                     {"message", WM_WININICHANGE},
                                     {"wParam", 0},
                                     {"flags", SMTO_ABORTIFHUNG},
                                     {"timeout", 100},
                                     {"text", "Environment"},
                                     {"reached", nlohmann::json::array()}}));
}

TEST_F(BroadcastTest, ARegisteredMessageHasOneNumberOnTheMachineAndReachesItsPrograms) {
  std::string error;
  ASSERT_TRUE(winsim::AddRunningProgram(
      machine_.Root(),
      {{"path", "C:\\Suite\\monitor.exe"},
       {"windows", {{{"title", "Suite Monitor"}, {"visible", true}}, {{"title", "Hidden"}}}}},
      &error))
      << error;
  const UINT first = RegisterWindowMessageA("UWM_FIRST");
  const UINT second = RegisterWindowMessageA("UWM_SECOND");
  EXPECT_GE(first, 0xC000u);
  EXPECT_EQ(second, first + 1);
  // Names are compared without regard to case, so this finds the first number again.
  EXPECT_EQ(RegisterWindowMessageA("uwm_first"), first);
  // Another process of the machine gets the same number.
  ChildProcess child([] { return static_cast<int>(RegisterWindowMessageA("UWM_SECOND") & 0xFF); });
  // The child returns only the low byte of its number, so the parent's is cut the same way: 0xC001
  // would be compared as 1.
  EXPECT_EQ(child.Wait(), static_cast<int>(second & 0xFF));
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_NE(SendMessageTimeoutA(HWND_BROADCAST, second, 0, 0, SMTO_ABORTIFHUNG, 100, nullptr), 0);
  auto sent = winsim::JournalEntries("SendMessageTimeout");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["message"], second);
  EXPECT_EQ(sent[0]["name"], "UWM_SECOND");
  // The window not marked visible is reached too, in the order the program lists them.
  EXPECT_EQ(sent[0]["reached"], (nlohmann::json{"Suite Monitor", "Hidden"}));
}

}  // namespace

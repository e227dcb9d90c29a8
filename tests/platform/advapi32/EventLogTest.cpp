// The event log: a source of the local computer reports events, each a journal entry with its
// texts; a bad handle, a remote computer and a missing source name are refused as Windows does.
#include <string>

#include <windows.h>
#include <win_eventlog.h>

#include "MachineFixture.h"
#include "winsim/Journal.h"

namespace {

using winsim::testing::MachineFixture;

class EventLogTest : public MachineFixture {};

TEST_F(EventLogTest, AReportedEventIsJournaledWithItsSourceTypeAndTexts) {
  const HANDLE source = RegisterEventSourceA(nullptr, "Uninstall");
  ASSERT_NE(source, nullptr);
  LPCSTR strings[] = {"the disk is full",
                      "Gr\xFC\xDF"
                      "e"};
  EXPECT_TRUE(
      ReportEventA(source, EVENTLOG_WARNING_TYPE, 3, 1001, nullptr, 2, 0, strings, nullptr));
  EXPECT_TRUE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, 7, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(DeregisterEventSource(source));
  const auto entries = winsim::JournalEntries("ReportEvent");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["source"], "Uninstall");
  EXPECT_EQ(entries[0]["type"], EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(entries[0]["category"], 3);
  EXPECT_EQ(entries[0]["eventId"], 1001);
  EXPECT_EQ(entries[0]["strings"], nlohmann::json::array({"the disk is full", "Gr\u00FC\u00DFe"}));
  EXPECT_EQ(entries[1]["type"], EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(entries[1]["strings"], nlohmann::json::array());
}

TEST_F(EventLogTest, BadHandlesRemoteComputersAndMissingNamesAreRefused) {
  const struct {
    const char* server;
    const char* name;
  } refused[] = {{"\\\\PRINTSRV", "Uninstall"}, {nullptr, nullptr}, {nullptr, ""}};
  for (const auto& c : refused) {
    SetLastError(0);
    EXPECT_EQ(RegisterEventSourceA(c.server, c.name), nullptr) << (c.name ? c.name : "null");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  const HANDLE source = RegisterEventSourceA("", "Uninstall");
  ASSERT_NE(source, nullptr);
  // Closed with DeregisterEventSource only; a closed source reports nothing.
  EXPECT_FALSE(CloseHandle(source));
  EXPECT_TRUE(DeregisterEventSource(source));
  LPCSTR strings[] = {"late"};
  EXPECT_FALSE(ReportEventA(source, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DeregisterEventSource(source));
  EXPECT_TRUE(winsim::JournalEntries("ReportEvent").empty());
}

}  // namespace

// The event log: RegisterEventSourceA, ReportEventA and DeregisterEventSource. An event source
// of the local computer is a handle that names the source; each reported event is a journal
// entry.
#include <string>
#include <vector>

#include "windows.h"
#include "win_eventlog.h"
#include "winsim/Failures.h"
#include "winsim/Handles.h"
#include "winsim/Journal.h"
#include "winsim/Text.h"

namespace {

class EventSource : public winsim::KernelObject {
 public:
  explicit EventSource(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  // Closed with DeregisterEventSource only.
  bool ClosedByCloseHandle() const override { return false; }

 private:
  std::string name_;
};

}  // namespace

HANDLE WINAPI RegisterEventSourceA(LPCSTR lpUNCServerName, LPCSTR lpSourceName) {
  if (winsim::TakeInjectedFailure("RegisterEventSourceA")) return nullptr;
  // The event logs of other computers are not reached from this machine.
  if ((lpUNCServerName && *lpUNCServerName) || !lpSourceName || !*lpSourceName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return winsim::AddHandle(std::make_shared<EventSource>(lpSourceName));
}

BOOL WINAPI DeregisterEventSource(HANDLE hEventLog) {
  if (!winsim::LookupHandleAs<EventSource>(hEventLog) || !winsim::RemoveHandle(hEventLog)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI ReportEventA(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID,
                         PSID /*lpUserSid*/, WORD wNumStrings, DWORD /*dwDataSize*/,
                         LPCSTR* lpStrings, LPVOID /*lpRawData*/) {
  const std::shared_ptr<EventSource> source = winsim::LookupHandleAs<EventSource>(hEventLog);
  if (!source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (wNumStrings > 0 && !lpStrings) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (winsim::TakeInjectedFailure("ReportEventA")) return FALSE;
  std::vector<std::string> strings;
  for (WORD i = 0; i < wNumStrings; ++i)
    strings.push_back(winsim::Utf8FromAnsi(lpStrings[i] ? lpStrings[i] : ""));
  winsim::JournalAppend({{"call", "ReportEvent"},
                         {"source", winsim::Utf8FromAnsi(source->Name())},
                         {"type", wType},
                         {"category", wCategory},
                         {"eventId", dwEventID},
                         {"strings", strings}});
  return TRUE;
}

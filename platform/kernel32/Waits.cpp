// WaitForSingleObject, WaitForMultipleObjects and Sleep over the simulated clock.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "machine/KernelTable.h"
#include "kernel32/Waiting.h"
#include "winsim/Clock.h"
#include "winsim/Handles.h"

namespace winsim {
namespace {

constexpr std::chrono::nanoseconds kPollInterval = std::chrono::milliseconds(2);

// The current process: signalled only when it has ended, which no thread of it sees.
class CurrentProcessWaitable : public Waitable {
 public:
  SignalState Check() override { return SignalState::None; }
};

Waitable* CurrentProcessAsWaitable() {
  static CurrentProcessWaitable* process = new CurrentProcessWaitable();
  return process;
}

// Checks the objects and takes what the wait asks for, under the locks of their tables.
bool TryTake(const std::vector<Waitable*>& objects, bool all,
             const std::vector<KernelTable*>& tables, DWORD* result) {
  std::vector<std::unique_ptr<KernelTable::Guard>> guards;
  for (KernelTable* table : tables) guards.push_back(std::make_unique<KernelTable::Guard>(*table));
  if (!all) {
    for (size_t i = 0; i < objects.size(); ++i) {
      const SignalState state = objects[i]->Check();
      if (state == SignalState::None) continue;
      objects[i]->Take();
      *result = (state == SignalState::Abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) +
                static_cast<DWORD>(i);
      return true;
    }
    return false;
  }
  std::vector<SignalState> states;
  for (Waitable* object : objects) {
    states.push_back(object->Check());
    if (states.back() == SignalState::None) return false;
  }
  *result = WAIT_OBJECT_0;
  for (size_t i = 0; i < objects.size(); ++i) {
    objects[i]->Take();
    if (states[i] == SignalState::Abandoned && *result == WAIT_OBJECT_0)
      *result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
  }
  return true;
}

}  // namespace

void WakeWaiters() {
  if (std::shared_ptr<KernelTable> table = KernelTable::Current()) table->Notify();
}

DWORD WaitForObjects(const std::vector<Waitable*>& objects, bool all, DWORD milliseconds) {
  std::shared_ptr<KernelTable> current = KernelTable::Current();
  std::vector<KernelTable*> tables;
  for (Waitable* object : objects)
    if (KernelTable* table = object->Table()) tables.push_back(table);
  std::sort(tables.begin(), tables.end());
  tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
  // Changes are announced on the table of the objects, local ones on the current table.
  KernelTable* signals = tables.empty() ? current.get() : tables.front();
  if (!signals) return WAIT_FAILED;

  const uint64_t start = ClockNow();
  const uint64_t deadline = milliseconds == INFINITE ? kNever : start + milliseconds;
  for (;;) {
    const uint32_t seen = signals->Generation();
    DWORD result = WAIT_FAILED;
    if (!objects.empty() && TryTake(objects, all, tables, &result)) return result;
    const uint64_t now = ClockNow();
    if (now >= deadline) return WAIT_TIMEOUT;
    uint64_t next = deadline;
    bool polled = false;
    for (Waitable* object : objects) {
      next = std::min(next, object->SignalTime());
      polled = object->Polled() || polled;
    }
    std::chrono::nanoseconds slice(-1);
    if (next != kNever) slice = next > now ? HostDuration(next - now) : std::chrono::nanoseconds(0);
    bool capped = polled && (slice.count() < 0 || slice > kPollInterval);
    if (capped) slice = kPollInterval;
    // A manual clock's time passes only inside waits: a wait that ends at a known time takes
    // no host time for it, so long simulated waits cost tests nothing.
    if (ClockIsManual() && next != kNever) {
      slice = std::chrono::nanoseconds(0);
      capped = false;
    }
    const auto before = std::chrono::steady_clock::now();
    const bool timedOut = signals->WaitForChange(seen, slice);
    // A manual clock moves only by the time that waits let pass.
    if (ClockIsManual() && next != kNever) {
      if (timedOut && !capped) {
        ClockReach(next);
      } else {
        const uint64_t passed = SimulatedDuration(std::chrono::steady_clock::now() - before);
        ClockReach(std::min(next, now + passed));
      }
    }
  }
}

}  // namespace winsim

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
  using namespace winsim;
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // The handles' objects stay alive while the wait runs, even when another thread closes them.
  std::vector<std::shared_ptr<KernelObject>> held;
  std::vector<Waitable*> objects;
  for (DWORD i = 0; i < nCount; ++i) {
    if (lpHandles[i] == CurrentProcessPseudoHandle()) {
      objects.push_back(CurrentProcessAsWaitable());
      continue;
    }
    std::shared_ptr<KernelObject> object = LookupHandle(lpHandles[i]);
    Waitable* waitable = object ? object->AsWaitable() : nullptr;
    if (!waitable) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    held.push_back(std::move(object));
    objects.push_back(waitable);
  }
  return WaitForObjects(objects, bWaitAll != FALSE, dwMilliseconds);
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  winsim::WaitForObjects({}, false, dwMilliseconds);
}

DWORD WINAPI GetTickCount() {
  return static_cast<DWORD>(winsim::ClockNow());
}

// What WaitForSingleObject and WaitForMultipleObjects wait for, and the one wait loop behind
// them and Sleep.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/SimClock.h"
#include "windows.h"

namespace winsim {

class KernelTable;

enum class SignalState { None, Signalled, Abandoned };

class Waitable {
 public:
  virtual ~Waitable() = default;
  // The shared table whose lock Check and Take need; nullptr for objects of this process only.
  virtual KernelTable* Table() { return nullptr; }
  // Whether the object is signalled for the calling thread.
  virtual SignalState Check() = 0;
  // Takes the signal Check reported: a mutex becomes owned, an auto-reset event resets.
  virtual void Take() {}
  // The simulated time at which the object signals by itself (a simulated program ends).
  virtual uint64_t SignalTime() { return kNever; }
  // True when the state may change without anyone announcing it (a host process ends, the
  // owner of a mutex dies): the wait looks again every few milliseconds.
  virtual bool Polled() { return false; }
};

// Waits as WaitForMultipleObjects does; with no objects it only lets the time pass.
DWORD WaitForObjects(const std::vector<Waitable*>& objects, bool all, DWORD milliseconds);

// Wakes the waiting threads of every process on the machine, so that they look again.
void WakeWaiters();

}  // namespace winsim

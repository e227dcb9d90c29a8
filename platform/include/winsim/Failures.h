// Failures a test arranges: the next call of a named platform function fails with a chosen
// Windows error code. Kept in the machine's state, so a program started by the test sees them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace winsim {

// Queues a failure for the next call of the function (by its Windows name).
void FailNextCall(const std::string& function, unsigned errorCode);
// Called by the platform functions: true (with the code) when a failure was queued for them.
bool TakeFailure(std::string_view function, unsigned* errorCode);
// The same for functions that report through the last error: true, with the queued code as the
// last error, when a failure was queued.
bool TakeInjectedFailure(std::string_view function);

// A test's hook at the moments the platform acts on an entry of a folder it holds open after a
// look: between reading the folder's names and looking at each entry (a listing), and between
// looking at an entry and opening it (an open checked to be of the entry looked at). A test
// exchanges the entry there to see what the platform makes of the change. Called with the
// folder's descriptor and the entry's name; null (the default) calls nothing.
using EntryRaceHook = void (*)(int folderFd, const char* name);
void SetEntryRaceHook(EntryRaceHook hook);
// Called by the platform at those moments.
void EntryRaceMoment(int folderFd, const char* name);

// Counted calls: every call that can take an injected failure (whatever its function), in every
// process on the machine and in every copy of the platform in one (the engine library's too),
// counts in one word that the machine's processes share. One call can be interrupted by its
// number, to see what a run leaves at each of its steps.
struct CallInterruption {
  uint64_t call = 0;       // the call to interrupt, counted from 1; 0 only counts
  bool kill = false;       // the process ends there at once (SIGKILL), as if it were killed
  unsigned errorCode = 0;  // otherwise that call fails with this code
  bool trace = false;      // keeps each call's function for CountedFunctions
  // The first counted call of this function (by its Windows name), in whichever process makes
  // it, waits there until ReleaseHeldCall (at most five minutes): a test holds a run at a step.
  std::string hold;
};
// Starts counting on the machine in folder from 0 (a process already on it sees the change after
// Machine::Reset); false, with the reason in *error, when that fails.
bool CountCalls(const std::string& folder, const CallInterruption& interruption,
                std::string* error);
// Stops counting and interrupting on the machine in folder.
bool StopCountingCalls(const std::string& folder, std::string* error);
// With trace: the function of each call counted since CountCalls, by number (index 0 is call 1).
std::vector<std::string> CountedFunctions(const std::string& folder);
// The calls counted on the machine in folder since CountCalls.
uint64_t CountedCalls(const std::string& folder);
// Whether the held call has come (it waits, or waited until released).
bool CallHeld(const std::string& folder);
// Lets the held call go on; false, with the reason in *error, when that fails.
bool ReleaseHeldCall(const std::string& folder, std::string* error);

}  // namespace winsim

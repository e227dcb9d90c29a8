// The state of a machine as a whole removal sees it, to compare before and after a run or a
// restart: every item one line, kind first.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace winsim::testing {

// Files and folders of drive C: (shortcuts among them), registry keys and values, the spooler's
// printers, drivers, ports and monitors, services (a stopped one marked for deletion is gone)
// and devices of the machine in root.
std::set<std::string> MachineSnapshot(const std::string& root);
// What is in a and not in b, sorted.
std::vector<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b);

// What a change did to the machine in root: the snapshot afterwards, and the items it removed
// and made.
struct MachineChange {
  std::set<std::string> after;
  std::vector<std::string> gone;
  std::vector<std::string> added;
};
MachineChange ChangeOf(const std::string& root, const std::function<void()>& change);
// What waits for the next start of the machine this process works on: the pairs of
// PendingFileRenameOperations as they are stored, "source -> destination", or the source alone
// for a deletion.
std::vector<std::string> PendingRebootOperations();

}  // namespace winsim::testing

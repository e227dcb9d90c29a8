// The names of the simulated network, for what stands in for name services outside the program
// (a host-name library that a component file's define calls, for one).
#pragma once

#include <string>

namespace winsim {

// The name of the computer that the host names, as the network spells it: a remote computer of
// the machine, or the machine itself by its computer name, found without regard to case. False
// for a host the network does not know. Texts in the ANSI code page.
bool ResolveComputerName(const std::string& host, std::string* name);

}  // namespace winsim

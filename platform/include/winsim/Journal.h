// The machine's journal: one JSON object per line for every effect that must not reach the
// host (programs Windows would start, reboots, message boxes, shell opens ...). Tests read it
// to see what the program asked for.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace winsim {

// Appends one entry; "call" names what was asked ("MessageBox", "CreateProcess" ...).
void JournalAppend(const nlohmann::json& entry);
// Appends one entry to the journal of a machine folder, whether or not this process runs on it.
void JournalAppendTo(const std::string& machineRoot, const nlohmann::json& entry);
// Every entry so far, oldest first.
std::vector<nlohmann::json> JournalEntries();
// The entries whose "call" is the given name.
std::vector<nlohmann::json> JournalEntries(const std::string& call);

}  // namespace winsim

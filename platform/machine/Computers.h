// The computers of a machine's database: the machine itself (registry::kThisComputer, with the
// empty name) and the simulated remote computers, each with its hives, its facts and the registry
// entries those state. Every function runs inside Database::Read or Database::Write.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace winsim {

class Database;

// The computer of this name (without regard to case), made with its hives when missing.
int64_t MakeComputer(Database& db, const std::string& name);
// The id of a computer by name; -1 when there is none.
int64_t FindComputer(Database& db, const std::string& name);
// Replaces a computer's facts and writes the registry entries that state them.
void DescribeComputer(Database& db, int64_t computer, const nlohmann::json& facts);
// The facts of a computer as one object; false, with the reason, when a fact is not JSON.
bool ReadFacts(Database& db, int64_t computer, nlohmann::json* facts, std::string* reason);

}  // namespace winsim

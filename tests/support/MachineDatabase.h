// A look into a machine's database as another program would take it (the sqlite3 shell, a
// second process): its own connection, plain SQL.
#pragma once

#include <string>

namespace winsim::testing {

// Runs SQL on the database of the machine in root; the rows, columns joined by "|", one line
// each. Fails the test when the SQL fails.
std::string SqlOnMachine(const std::string& root, const std::string& sql);

}  // namespace winsim::testing

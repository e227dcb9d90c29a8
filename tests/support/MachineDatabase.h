// A look into a machine's database as another program would take it (the sqlite3 shell, a
// second process): its own connection, plain SQL.
#pragma once

#include <string>

namespace winsim::testing {

// Runs SQL on the database of the machine in root; the rows, columns joined by "|", one line
// each. Fails the test when the SQL fails.
std::string SqlOnMachine(const std::string& root, const std::string& sql);

// Where the first page of a table (its root page) starts in the machine's database file.
long TablePageOffset(const std::string& root, const std::string& table);

// Writes noise over the whole first page of a table, as a damaged disk would, after folding the
// write-ahead log into the file, so that the file alone holds the state.
void ScrambleTablePage(const std::string& root, const std::string& table);

}  // namespace winsim::testing

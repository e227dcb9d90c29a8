#include "MachineDatabase.h"

#include <sqlite3.h>

#include <cstdint>
#include <fstream>

#include <gtest/gtest.h>

#include "winsim/Machine.h"

namespace winsim::testing {

std::string SqlOnMachine(const std::string& root, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string rows;
  if (sqlite3_open_v2((root + "/" + kMachineDatabase).c_str(), &db, SQLITE_OPEN_READWRITE,
                      nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open the machine's database: " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 10000);
  char* error = nullptr;
  auto addRow = [](void* out, int count, char** values, char**) {
    std::string& text = *static_cast<std::string*>(out);
    for (int i = 0; i < count; ++i)
      text += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
    text += "\n";
    return 0;
  };
  if (sqlite3_exec(db, sql.c_str(), addRow, &rows, &error) != SQLITE_OK)
    ADD_FAILURE() << sql << ": " << (error ? error : "failed");
  sqlite3_free(error);
  sqlite3_close(db);
  return rows;
}

long TablePageOffset(const std::string& root, const std::string& table) {
  const long page = std::stol(
      SqlOnMachine(root, "SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'"));
  return (page - 1) * std::stol(SqlOnMachine(root, "PRAGMA page_size"));
}

void ScrambleTablePage(const std::string& root, const std::string& table) {
  SqlOnMachine(root, "PRAGMA wal_checkpoint(TRUNCATE)");
  const long offset = TablePageOffset(root, table);
  const long pageSize = std::stol(SqlOnMachine(root, "PRAGMA page_size"));
  std::fstream file(root + "/" + kMachineDatabase, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  uint32_t noise = 0x5EED1234;
  for (long i = 0; i < pageSize; ++i) {
    noise = noise * 1103515245u + 12345u;
    file.put(static_cast<char>(noise >> 24));
  }
}

}  // namespace winsim::testing

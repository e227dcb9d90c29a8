#include "MachineDatabase.h"

#include <sqlite3.h>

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

}  // namespace winsim::testing

#include <gtest/gtest.h>

#include "gui/script/ScriptListActions.h"

namespace {

using Rows = std::vector<CStdString>;

TEST(ScriptListActionsTest, FieldsFilledRowByRowAndSkippedWhereMissing) {
  const struct {
    const char* what;
    int firstRow, lastRow, firstColumn, lastColumn;
    Rows values;
    Rows expected;
  } cases[] = {
      {"one cell", 1, 1, 2, 2, {"X"}, {"a|b|c", "d|e|X", "g|h"}},
      {"first column", 0, 0, 0, 0, {"X"}, {"X|b|c", "d|e|f", "g|h"}},
      // Every cell; fewer values than cells leave the rest.
      {"every cell", 0, 2, 0, 2, {"1", "2", "3", "4"}, {"1|2|3", "4|e|f", "g|h"}},
      // A row without the field is skipped but uses up its value.
      {"short row", 0, 2, 2, 2, {"1", "2", "3"}, {"a|b|1", "d|e|2", "g|h"}},
  };
  for (const auto& c : cases) {
    Rows rows{"a|b|c", "d|e|f", "g|h"};
    ScriptControl::ListActions::ReplaceListFields(rows, c.firstRow, c.lastRow, c.firstColumn,
                                                  c.lastColumn, c.values);
    EXPECT_EQ(rows, c.expected) << c.what;
  }
}

}  // namespace

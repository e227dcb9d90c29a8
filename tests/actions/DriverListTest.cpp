/*
 * Checks a driver lookup over the two driver lists of an uninstall log: a driver counts as listed
 * when its count is above zero in a list the selector picks.
 */
#include "LoggedMachineFixture.h"
#include "actions/DriverList.h"
#include "datamodel/UninstallLog.h"

namespace {

using namespace winsim::testing;

TEST(DriverListTest, ADriverIsListedWithACountAboveZeroInTheListsAsked) {
  UninstallLog log(2);
  log.setQualifier("Q");
  log.setSpecialValue("DriverListNew", "New Driver", "2");
  log.setSpecialValue("DriverList", "Old Driver", "1");
  log.setSpecialValue("DriverList", "Zero Driver", "0");
  struct Case {
    const char* driver;
    int which;
    bool listed;
  };
  // Selector 1 asks DriverListNew, 0 asks DriverList, -1 asks both and 2 finds nothing; names
  // match whatever their case.
  const Case cases[] = {
      {"New Driver", 1, true},     {"New Driver", 0, false}, {"New Driver", -1, true},
      {"Old Driver", 1, false},    {"Old Driver", 0, true},  {"old driver", -1, true},
      {"Old Driver", 2, false},    {"New Driver", 2, false}, {"Zero Driver", -1, false},
      {"Other Driver", -1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsDriverListed(c.driver, log, c.which), c.listed) << c.driver << " " << c.which;
}

}  // namespace

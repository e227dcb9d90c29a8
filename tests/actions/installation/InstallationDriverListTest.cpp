// The installation's own list of drivers lies beside the running program ("Install\Config"
// below the program's folder, drive Z: of a program outside the machine). This test writes one
// there, so it is a program of its own in a folder of its own: every other test program would
// read the list while it is there.
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "HostFolder.h"
#include "MachineDatabase.h"
#include "WindowsSetup.h"
#include "../MonitorFixture.h"

namespace {

using namespace winsim::testing;
using actions_test::MonitorActionTest;

// The list names one driver in another case than the spooler.
class InstallationDriverList {
 public:
  InstallationDriverList() {
    folder_ = HostFolder::ProgramFolder() + "/Install";
    std::filesystem::create_directories(folder_ + "/Config");
    std::ofstream(folder_ + "/Config/DriverUnst.ini")
        << "[Printer]\n1=A\n2=B\n[A]\nStreams=PS\nPSName=UNST level 2\nNWLevel=2\n"
           "[B]\nStreams=PS\nPSName=Unst Level 0\nNWLevel=0\n";
  }
  ~InstallationDriverList() { std::filesystem::remove_all(folder_); }

 private:
  std::string folder_;
};

TEST_F(MonitorActionTest, TheInstallationsDriverListNamesDriversByLevel) {
  WriteDriverFiles();
  AddSpooler(machine_, nlohmann::json::parse(R"({"drivers": [
      {"name": "Unst Level 2", "driverPath": "S.DLL", "dataFile": "S.GPD", "configFile": "SUI.DLL"},
      {"name": "Unst Level 0", "driverPath": "S.DLL", "dataFile": "S.GPD", "configFile": "SUI.DLL"}
    ]})"));
  InstallationDriverList list;
  const std::string query =
      "SELECT name, json_extract(record, '$.monitor') FROM print_drivers WHERE name LIKE 'Unst%' "
      "ORDER BY name";
  ASSERT_TRUE(Run("Monitor,Associate,Other Monitor,2"));
  EXPECT_EQ(SqlOnMachine(machine_.Root(), query), "Unst Level 0|\nUnst Level 2|Other Monitor\n");
  // Level 0 is the list of no particular level.
  ASSERT_TRUE(Run("Monitor,Associate,Other Monitor,-1"));
  EXPECT_EQ(SqlOnMachine(machine_.Root(), query),
            "Unst Level 0|Other Monitor\nUnst Level 2|Other Monitor\n");
}

}  // namespace

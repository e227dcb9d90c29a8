// The spooler of the monitor-action tests: the suite's drivers and a foreign one.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ActionLine.h"
#include "MachineDatabase.h"
#include "WindowsSetup.h"
#include "common/SystemPath.h"
#include "datamodel/DriversIni.h"

namespace actions_test {

using Lines = std::vector<std::string>;

// The suite's drivers (listed in the uninstall log, one only in the driver catalogue) and a
// foreign one, each tied to a monitor or to none, with a printer on a suite driver and one on
// the foreign driver.
class MonitorActionTest : public ActionLineFixture {
 protected:
  void SetUp() override {
    ActionLineFixture::SetUp();
    winsim::testing::AddSpooler(machine_, nlohmann::json::parse(R"({
      "monitors": [{"name": "Local Port", "dll": "localspl.dll", "xcv": "local"},
                   {"name": "Suite Monitor", "dll": "suitemon.dll"},
                   {"name": "Other Monitor", "dll": "othermon.dll"}],
      "ports": [{"name": "LPT1:", "monitor": "Local Port"},
                {"name": "LPT2:", "monitor": "Local Port"}],
      "drivers": [
        {"name": "Suite Driver", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "dependentFiles": ["S.INI"]},
        {"name": "Suite Tied", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "monitor": "Suite Monitor"},
        {"name": "Suite Elsewhere", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "monitor": "Other Monitor"},
        {"name": "Suite Incomplete", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "dependentFiles": ["MISSING.DLL"]},
        {"name": "Suite Old", "version": 2, "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL"},
        {"name": "Catalogue Driver", "driverPath": "S.DLL", "dataFile": "S.GPD",
         "configFile": "SUI.DLL", "monitor": "Suite Monitor"},
        {"name": "Foreign Driver", "driverPath": "F.DLL", "dataFile": "F.GPD",
         "configFile": "FUI.DLL", "monitor": "Suite Monitor"}],
      "printers": [{"name": "Suite Printer", "driver": "Suite Driver", "port": "LPT1:"},
                   {"name": "Foreign Printer", "driver": "Foreign Driver", "port": "LPT2:"}]})"));
    for (const char* name :
         {"Suite Driver", "Suite Tied", "Suite Elsewhere", "Suite Incomplete", "Suite Old"})
      GlobalUninstallLog().setSpecialValue("DriverListNew", name, "1");
    machine_.WriteFile("C:\\Drivers.ini",
                       "[Printer]\n1=LP\n[LP]\nStreams=PS\nPSName=Catalogue Driver\n");
    DriversIni::Initialize("C:\\Drivers.ini", nullptr);
    ClearLog();
  }
  void TearDown() override {
    DriversIni::Reset();
    ActionLineFixture::TearDown();
  }

  // The files of the drivers of version 3, in their version folder.
  void WriteDriverFiles() {
    const std::string folder = SystemPath(SystemPath::kPrinterDriversOfVersion).GetDirectory();
    for (const char* file : {"S.DLL", "S.GPD", "SUI.DLL", "S.INI", "F.DLL", "F.GPD", "FUI.DLL"})
      machine_.WriteFile(folder + "\\" + file, file);
  }
  std::string DriverMonitors() {
    return winsim::testing::SqlOnMachine(
        machine_.Root(),
        "SELECT name, json_extract(record, '$.monitor') FROM print_drivers "
        "ORDER BY name");
  }
  std::string BidiPrinters() {
    return winsim::testing::SqlOnMachine(
        machine_.Root(), "SELECT name, attributes & 2048 FROM printers ORDER BY name");
  }
};

}  // namespace actions_test

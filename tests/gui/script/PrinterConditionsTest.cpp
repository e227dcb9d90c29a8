/*
 * Checks the script conditions about installed printer models, drivers, ports and share names. A
 * small driver catalogue says which models exist and which driver name belongs to each of their
 * streams, while a simulated spooler says what is installed; the conditions combine the two. The
 * first fixture loads the catalogue, and the second adds a fixed set of drivers and printers for
 * the query tests.
 */
#include <string>
#include <vector>

#include "ConditionFixture.h"
#include "WindowsSetup.h"
#include "datamodel/DriversIni.h"

namespace {

using script_testing::ConditionFixture;
using namespace winsim::testing;

// Two models of one language stream each, one of two streams and one of PostScript only, in
// this order.
const char kCatalogue[] =
    "[Manufacturer]\r\nM1=PRINTER\r\n"
    "[PRINTER]\r\nP0=Laser 5200\r\nP1=Laser 5300\r\nP2=Laser 5100\r\nP3=Jet 300\r\nP4=Dual\r\n"
    "[Laser 5200]\r\nStreams=PCL\r\nDefaultDriver=PCL\r\nPCLName=Laser 5200 PCL\r\n"
    "[Laser 5300]\r\nStreams=PCL\r\nDefaultDriver=PCL\r\nPCLName=Laser 5300 PCL\r\n"
    "[Laser 5100]\r\nStreams=PCL,PS\r\nDefaultDriver=PCL\r\nPCLName=Laser 5100 PCL\r\n"
    "PSName=Laser 5100 PS\r\n"
    "[Jet 300]\r\nStreams=PS\r\nDefaultDriver=PS\r\nPSName=Jet 300 PS\r\n"
    "[Dual]\r\nStreams=PCL,PS\r\nDefaultDriver=PCL\r\nPCLName=Dual PCL\r\nPSName=Dual PS\r\n";

// The outer braces make a list and the inner ones an object, so this is a list of one monitor. The
// ports below refer to it by name.
const nlohmann::json kMonitors = {{{"name", "Local Port"}, {"xcv", "local"}}};
const nlohmann::json kPorts = {{{"name", "LPT1:"}, {"monitor", "Local Port"}},
                               {{"name", "LPT2:"}, {"monitor", "Local Port"}},
                               {{"name", "USB001"}, {"monitor", "Local Port"}}};

class PrinterConditionsTest : public ConditionFixture {
 protected:
  void SetUp() override {
    ConditionFixture::SetUp();
    machine_.WriteFile("C:\\Suite\\Drivers.ini", kCatalogue);
    ASSERT_TRUE(DriversIni::Initialize("C:\\Suite\\Drivers.ini", nullptr));
  }
  // The catalogue is static state, so it is reset before the base fixture takes the machine down.
  void TearDown() override {
    DriversIni::Reset();
    ConditionFixture::TearDown();
  }

  // Starting from an explicit array makes an empty list of names come out as [] and not as null.
  static nlohmann::json Drivers(const std::vector<std::string>& names) {
    nlohmann::json drivers = nlohmann::json::array();
    for (const std::string& name : names) drivers.push_back({{"name", name}});
    return drivers;
  }
};

// Until one model is found, a model counts by its PCL or its PS driver; after that by its PCL
// driver only. With several, the first of more than one stream is named.
TEST_F(PrinterConditionsTest, IsModelInstalledNamesTheModelOfTheInstalledDrivers) {
  AddSpooler(machine_, {{"monitors", kMonitors}, {"ports", kPorts}, {"drivers", Drivers({})}});
  // The variable is written on a false answer too: the first step turns "before" into an empty
  // text. Laser 5200 and Laser 5300 have one stream each, so installing both answers true but
  // names no model. The last step brings in the PCL driver of Laser 5100, which has two streams
  // and is therefore named, although the driver is given in lower case.
  const struct {
    std::vector<std::string> added;
    bool expected;
    const char* model;
  } steps[] = {
      {{"Generic Text"}, false, ""},
      {{"Jet 300 PS"}, true, "Jet 300"},
      {{"Laser 5100 PS"}, true, "Laser 5100"},
      {{"Laser 5200 PCL", "Laser 5300 PCL"}, true, ""},
      {{"laser 5100 pcl"}, true, "Laser 5100"},
  };
  for (const auto& step : steps) {
    AddSpooler(machine_, {{"drivers", Drivers(step.added)}});
    variables_["Model"] = "before";
    EXPECT_EQ(Eval("IsModelInstalled(Model)"), step.expected) << step.added[0];
    EXPECT_EQ(variables_["Model"], step.model) << step.added[0];
  }
}

// One spooler state for the three query tests. Laser 5100 PCL has one printer and Jet 300 PS has
// two, listed with B before A so that sorting by name shows. Laser 5100 PS and Laser 5200 PCL have
// no printer, and Dual lacks the driver of its default PCL stream.
class PrinterQueriesTest : public PrinterConditionsTest {
 protected:
  void SetUp() override {
    PrinterConditionsTest::SetUp();
    AddSpooler(
        machine_,
        {{"monitors", kMonitors},
         {"ports", kPorts},
         {"drivers",
          Drivers({"Laser 5100 PCL", "Laser 5100 PS", "Jet 300 PS", "Laser 5200 PCL", "Dual PS"})},
         {"printers",
          {{{"name", "Office"},
            {"driver", "Laser 5100 PCL"},
            {"port", "USB001"},
            {"share", "Office"}},
           {{"name", "Jet B"}, {"driver", "Jet 300 PS"}, {"port", "LPT2:"}},
           {{"name", "Jet A"}, {"driver", "Jet 300 PS"}, {"port", "LPT1:"}, {"share", "JetShare"}},
           {{"name", "Dual printer"}, {"driver", "Dual PS"}, {"port", "LPT1:"}}}}});
  }
};

TEST_F(PrinterQueriesTest, IsAbleToSetADefaultNeedsOneDriverWithOnePrinter) {
  // Jet 300 fails because two printers use its driver, Laser 5200 because none does, and Laser
  // 5300 because its driver is not installed. A false answer leaves the variable alone.
  ExpectStored("Printer", {
                              // The default stream's driver is installed: it alone counts.
                              {"IsAbleToSetADefault(Laser 5100,Printer)", true, "Office"},
                              {"IsAbleToSetADefault(Jet 300,Printer)", false, "before"},
                              {"IsAbleToSetADefault(Laser 5200,Printer)", false, "before"},
                              {"IsAbleToSetADefault(Laser 5300,Printer)", false, "before"},
                              // Without it, the other streams' drivers.
                              {"IsAbleToSetADefault(Dual,Printer)", true, "Dual printer"},
                              {"IsAbleToSetADefault(Unknown,Printer)", false, "before"},
                          });
}

TEST_F(PrinterQueriesTest, DoesDriverExistsGivesThePortOfItsFirstPrinterByName) {
  // Jet A comes before Jet B by name, so LPT1: is stored although Jet B is listed first. An
  // installed driver without a printer still answers true but stores no port.
  ExpectStored("Port", {
                           {"DoesDriverExists(laser 5100 pcl,Port)", true, "USB001"},
                           {"DoesDriverExists(Jet 300 PS,Port)", true, "LPT1:"},
                           {"DoesDriverExists(Laser 5100 PS,Port)", true, "before"},
                           {"DoesDriverExists(Laser 9000 PCL,Port)", false, "before"},
                       });
}

// Share names are compared regardless of case. "Jet A" is free because it is only a printer's
// name; that printer is shared as JetShare.
TEST_F(PrinterQueriesTest, IsSharedNameValidWhenNoPrinterSharesTheName) {
  ExpectConditions({
      {"IsSharedNameValid(Free)", true},
      {"IsSharedNameValid(office)", false},
      {"IsSharedNameValid(JETSHARE)", false},
      {"IsSharedNameValid(Jet A)", true},
  });
}

}  // namespace

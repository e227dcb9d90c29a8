#include "engine/RemovalReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Part = RemovalReport::Part;

// What a run found, and the text its report gives.
struct ReportCase {
  const char* name;
  std::vector<Part> parts;
  std::vector<RemovalReport::Pair> busyPrinters;
  std::vector<RemovalReport::Pair> driversInUse;
  std::vector<const char*> failedComponents;
  std::vector<const char*> failedNames;
  bool restart;
  const char* text;
};

const ReportCase kCases[] = {
    {"EverythingWent",
     {{"Printers", true}, {"Drivers", true}, {"QuickPrint", true}},
     {},
     {},
     {},
     {},
     false,
     "%Engine.Removed%"},
    {"EverythingWentAndSomethingWaitsForTheRestart",
     {{"QuickPrint", true}},
     {},
     {},
     {},
     {},
     true,
     "%Engine.Removed%<br>%Engine.AtRestart%"},
    // The default choice on the demo: the busy printer stays with its driver; the printers went
    // in part, and nothing is listed as not chosen for it.
    {"ABusyPrinterStaysWithItsDriver",
     {{"Printers", true, false, true}, {"Drivers", true}, {"SuiteFonts", true}},
     {{"LaserPro 5100", "LaserPro 5100 PCL6"}},
     {},
     {},
     {},
     false,
     "%Engine.PartRemoved%"
     "<br>%Engine.RemovedParts% %Components.Printers% %Engine.InPart%, %Components.Drivers%, "
     "%Components.SuiteFonts%."
     "<br>%Engine.BusyPrinters% LaserPro 5100 (LaserPro 5100 PCL6)."},
    // A partly chosen component went in part and stays in part; one not chosen stays; a
    // component that failed, a driver a printer still uses and one the spooler kept are named.
    {"WhatStaysIsNamedWithWhy",
     {{"Printers", false, true},
      {"Drivers", true, false, true},
      {"PrinterTools", true, true},
      {"QuickPrint", false, true},
      {"SuiteFonts", false, false, true}},
     {},
     {{"ColorJet PCL6", "Reception"}},
     {"SuiteFonts"},
     {"LaserPro PS"},
     true,
     "%Engine.PartRemoved%"
     "<br>%Engine.RemovedParts% %Components.Drivers% %Engine.InPart%, %Components.PrinterTools% "
     "%Engine.InPart%."
     "<br>%Engine.FailedParts% %Components.SuiteFonts%, LaserPro PS."
     "<br>%Engine.DriversInUse% ColorJet PCL6 (Reception)."
     "<br>%Engine.KeptParts% %Components.Printers%, %Components.PrinterTools% %Engine.InPart%, "
     "%Components.QuickPrint%."
     "<br>%Engine.AtRestart%"},
    {"NothingWent",
     {{"QuickPrint", false, true}},
     {{"A & B <1>", ""}},
     {},
     {},
     {},
     false,
     "%Engine.NothingRemoved%"
     "<br>%Engine.BusyPrinters% A &amp; B &lt;1&gt;."
     "<br>%Engine.KeptParts% %Components.QuickPrint%."},
    // Everything chosen went, but a part not chosen stays: not everything is removed.
    {"APartNotChosenStays",
     {{"PrinterTools", true}, {"QuickPrint", false, true}},
     {},
     {},
     {},
     {},
     false,
     "%Engine.PartRemoved%<br>%Engine.RemovedParts% %Components.PrinterTools%."
     "<br>%Engine.KeptParts% %Components.QuickPrint%."},
};

class RemovalReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(RemovalReportTest, TheTextSaysWhatWentAndWhatStayedAndWhy) {
  const ReportCase& run = GetParam();
  RemovalReport report;
  for (const Part& part : run.parts) report.AddPart(part);
  for (const auto& printer : run.busyPrinters) report.AddBusyPrinter(printer);
  for (const auto& driver : run.driversInUse) report.AddDriverInUse(driver);
  for (const char* component : run.failedComponents) report.AddFailedComponent(component);
  for (const char* name : run.failedNames) report.AddFailedName(name);
  report.SetRestart(run.restart);
  EXPECT_EQ(report.Text(), run.text);
}

INSTANTIATE_TEST_SUITE_P(Runs, RemovalReportTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReportCase>& each) {
                           return std::string(each.param.name);
                         });

// The [Uninstall] entries become the report's parts in their order, each as the run left it:
// the spooler's two as it found them, the others from what the run did with them.
TEST(RemovalReportEntriesTest, EachEntryIsAPartAsTheRunLeftIt) {
  const struct {
    const char* name;
    std::vector<CStdString> keys;
    std::vector<Part> outcomes;
    const char* text;
  } cases[] = {
      // The uninstaller's own entry ("1" removes it) is no part of the suite's report.
      {"TheUninstallerIsNoPart",
       {"Printers", "PrinterTools", "Uninstaller"},
       {{"PrinterTools", true}},
       "%Engine.Removed%"},
      // A partly chosen component whose chosen part failed: named as failed, and as kept.
      {"APartlyChosenComponentThatFailed",
       {"PrinterTools"},
       {{"printertools", false, true, true}},
       "%Engine.NothingRemoved%<br>%Engine.FailedParts% %Components.PrinterTools%."
       "<br>%Engine.KeptParts% %Components.PrinterTools%."},
      // An entry the run did not remove from was not chosen; the scanner's removal failed.
      {"NotChosenAndAScannerThatStays",
       {"Drivers", "QuickPrint", "scanner"},
       {{"scanner", false, false, true}},
       "%Engine.PartRemoved%<br>%Engine.RemovedParts% %Components.Drivers%."
       "<br>%Engine.FailedParts% %Components.scanner%.<br>%Engine.KeptParts% "
       "%Components.QuickPrint%."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemovalReport report;
    report.AddEntries(c.keys, {"Printers", true}, {"Drivers", true}, c.outcomes);
    EXPECT_EQ(std::string(report.Text()), c.text);
  }
}

// Thousands of parts: each list is cut where the text would outgrow what the progress channel
// carries, and says that more stayed; what follows the lists is kept.
TEST(RemovalReportLimitTest, LongListsEndInAndMoreWithinTheChannelsLimit) {
  RemovalReport report;
  for (int i = 0; i < 8000; ++i) {
    const std::string key = "Part" + std::to_string(i);
    report.AddPart({key.c_str(), true, i % 2 == 0});
  }
  report.AddBusyPrinter({"LaserPro 5100", "LaserPro 5100 PCL6"});
  report.SetRestart(true);
  const std::string text = report.Text();
  EXPECT_LE(text.size(), RemovalReport::kTextLimit);
  EXPECT_EQ(text.rfind("%Engine.PartRemoved%<br>%Engine.RemovedParts% %Components.Part0% "
                       "%Engine.InPart%, %Components.Part1%, ",
                       0),
            0u)
      << text;
  const std::string ending = ", %Engine.More%.<br>%Engine.AtRestart%";
  ASSERT_GE(text.size(), ending.size());
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
  EXPECT_NE(text.find("<br>%Engine.BusyPrinters% LaserPro 5100 (LaserPro 5100 PCL6).<br>"),
            std::string::npos)
      << text;
}

}  // namespace

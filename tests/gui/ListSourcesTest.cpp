/*
 * Fills list boxes from a small driver catalogue and compares the rows they offer. DriversIni
 * holds the catalogue as shared static state, so the fixture loads it before each test and clears
 * it afterwards. PrinterBoxData builds its rows in Load from the stream rule given at
 * construction, the parameters and the selected manufacturers, so a change to these shows only
 * after the next Load. ManufacturerBoxData reads the manufacturers directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TemplateFixture.h"
#include "datamodel/DriversIni.h"
#include "gui/ControlData.h"

namespace {

using namespace winsim::testing;
using Rows = std::vector<CStdString>;

// Acme Two Lite lists its default stream last; its first stream is not offered and its second
// has no INF. Bolt Three names no default stream.
const char kCatalogue[] =
    "[Manufacturer]\nNewM1=Acme\nNewM2=Bolt\n"
    "[Acme]\nNewPrinter0=Acme One\nNewPrinter1=Acme Two Lite\n"
    "[Bolt]\nNewPrinter0=Bolt Three\n"
    "[Acme One]\nStreams=PCL6,PS\nDefaultDriver=PCL6\nPCL6Name=Acme One PCL6\n"
    "PCL6Display=PCL 6\nPCL6.Inf=one.inf\nPSName=Acme One PS\nPSDisplay=PostScript\n"
    "PS.Inf=one.inf\n"
    "[Acme Two Lite]\nStreams=PCL5,PCL6,PS\nDefaultDriver=PS\nPCL5.NOT.Supported=1\n"
    "PCL5.Inf=two.inf\nPCL5Name=Acme Two PCL5\nPCL6Name=Acme Two PCL6\nPSName=Acme Two PS\n"
    "PSDisplay=PostScript\nPS.Inf=two.inf\n"
    "[Bolt Three]\nStreams=PCL6\nPCL6Name=Bolt Three PCL6\nPCL6.Inf=three.inf\n";

// The catalogue file can be written only after the base SetUp has prepared the machine, and Reset
// comes before Initialize so that nothing of an earlier catalogue remains.
class ListSourcesTest : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    DriversIni::Reset();
    WriteConfig("Drivers.ini", kCatalogue);
    ASSERT_TRUE(DriversIni::Initialize("C:\\Suite\\Config\\Drivers.ini", nullptr));
  }
  void TearDown() override {
    DriversIni::Reset();
    TemplateFixture::TearDown();
  }
};

// With true only a model's default stream gives a row, so Bolt Three has none. With false each
// offered stream does.
TEST_F(ListSourcesTest, PrinterRowsPerStreamRule) {
  PrinterBoxData printer(true);
  printer.Load();
  EXPECT_EQ(printer.GetItems(), (Rows{"Acme One|PCL 6|PCL6|Acme One PCL6|Printer0",
                                      "Acme Two Lite|PostScript|PS|Acme Two PS|Printer0"}));

  PrinterBoxData every(false);
  every.Load();
  // The last field counts a model's offered streams from 0, not its listed ones: PS is third for
  // Acme Two Lite but gets Printer0, since the two before it are left out. A missing display name
  // leaves its field empty.
  EXPECT_EQ(every.GetItems(), (Rows{"Acme One|PCL 6|PCL6|Acme One PCL6|Printer0",
                                    "Acme One|PostScript|PS|Acme One PS|Printer1",
                                    "Acme Two Lite|PostScript|PS|Acme Two PS|Printer0",
                                    "Bolt Three||PCL6|Bolt Three PCL6|Printer0"}));
}

TEST_F(ListSourcesTest, ParametersKeepAndDropModels) {
  PrinterBoxData printer(false);
  // Only the named model stays (in any case); it goes too when its name holds the word (case
  // counts there).
  printer.SetParameters({"~Lite", "acme two lite", ""});
  printer.Load();
  EXPECT_TRUE(printer.GetItems().empty());
  printer.SetParameters({"~lite", "acme two lite"});
  printer.Load();
  EXPECT_EQ(printer.GetItems(), (Rows{"Acme Two Lite|PostScript|PS|Acme Two PS|Printer0"}));
  // New parameters replace the old ones. With no model named, all are candidates: ~One removes
  // both Acme One rows, the bare ~ removes nothing, and two rows remain.
  printer.SetParameters({"~One", "~"});
  printer.Load();
  EXPECT_EQ(printer.GetItems().size(), 2u);
}

TEST_F(ListSourcesTest, SelectedManufacturers) {
  PrinterBoxData printer(true);
  // AddItem selects a manufacturer here instead of adding a row, so the list is empty until Load.
  printer.AddItem("Bolt");
  EXPECT_TRUE(printer.GetItems().empty());
  EXPECT_EQ(printer.GetSelectedManufacturers(), Rows{"Bolt"});
  printer.AddItem("Acme");
  printer.Load();
  EXPECT_EQ(printer.GetItems().size(), 2u);

  // An empty list clears the selection, which means no restriction rather than no rows.
  printer.LoadModels({});
  EXPECT_TRUE(printer.GetSelectedManufacturers().empty());
  printer.Load();
  EXPECT_EQ(printer.GetItems().size(), 2u);  // every manufacturer again

  ManufacturerBoxData manufacturers;
  EXPECT_EQ(manufacturers.GetItems(), (Rows{"Acme", "Bolt"}));
  // The list always mirrors the catalogue, so rows set from outside have no effect.
  manufacturers.SetItems({"x"});
  EXPECT_EQ(manufacturers.GetItems(), (Rows{"Acme", "Bolt"}));
}

// Index 7 sets the general text, which then answers for states without a caption of their own,
// such as 1 and 5. State 2 keeps its own.
TEST(ButtonDataTest, CaptionsByState) {
  ButtonData button;
  button.SetCaption(0, "Next");
  button.SetCaption(2, "Pressed");
  button.SetCaption(7, "Text");
  EXPECT_EQ(button.GetText(), "Text");
  EXPECT_EQ(button.GetCaption(2), "Pressed");
  EXPECT_EQ(button.GetCaption(1), "Text");
  EXPECT_EQ(button.GetCaption(5), "Text");
}

}  // namespace

/*
 * Feeds keyword and value pairs to one ElementAttributes object and reads back what each pair
 * stored. ParseProperty returns false where the element has to fail, as for a bad POSITION or
 * IMAGE, while other bad values fall back or leave the old value and still return true. The object
 * keeps its state between calls, so the order of the pairs inside a test matters, and Reset clears
 * it for the next element. Texts, image files, screen DPI and log lines come from the simulated
 * machine that the fixture sets up.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TemplateFixture.h"
#include "common/OSInfo.h"
#include "gui/ElementAttributes.h"

namespace {

using namespace winsim::testing;

class ElementAttributesTest : public TemplateFixture {
 protected:
  // The base SetUp runs first because it prepares the simulated machine and the language texts.
  // The member itself is constructed earlier, so the Reset here gives each test its starting
  // values once the machine is ready.
  void SetUp() override {
    TemplateFixture::SetUp();
    attributes_.Reset(false);
  }
  // The system type is fixed at construction, so tests about other Windows families build their
  // own objects.
  ElementAttributes attributes_{OSInfo::kWindowsXP};
};

// Names are joined by a bar, with or without blanks, in either case, and their values are
// combined: SP_3D gives 0x300 and SP_LIVE_UPDATE 0x80, together 0x380. An unknown name adds
// nothing and is no error.
TEST_F(ElementAttributesTest, StyleKeywordSums) {
  const struct {
    const char* value;
    int style;
  } cases[] = {
      {"te_multiline | te_readonly", 0x30},
      {"TR_HAS_BUTTONS|tr_lines_at_root|TR_HIDE_ROOT", 0x809},
      {"SP_3D|SP_LIVE_UPDATE", 0x380},
      {"CAPTION|SYSTEM_MENU|MINIMIZE_BOX", 0x20000C00},
      {"BMP", 1},
      {"NOT_A_STYLE", 0},
      {"", 0},
  };
  // The same object takes every row, so this also shows that a new STYLE replaces the previous
  // one: after BMP gives 1, NOT_A_STYLE brings the result back to 0.
  for (const auto& c : cases) {
    EXPECT_TRUE(attributes_.ParseProperty("STYLE", c.value));
    EXPECT_EQ(attributes_.GetStyle(), c.style) << c.value;
  }
}

// The prefix of a name decides on which systems it counts. The value holds an XP2K and a 9X name
// for the same bit, so XP and 98 both end at 0x400000, while NT4 and the 64-bit type match neither
// prefix and stay at 0.
TEST_F(ElementAttributesTest, ExtendedStyleNamesOfTheRunningFamilyOnly) {
  const struct {
    int osType;
    int exStyle;
  } cases[] = {
      {OSInfo::kWindowsXP, 0x400000},    {OSInfo::kWindows2000, 0x400000},
      {OSInfo::kWindowsVista, 0x400000}, {OSInfo::kWindows98, 0x400000},
      {OSInfo::kWindowsNT4, 0},          {OSInfo::k64Bit, 0},
  };
  for (const auto& c : cases) {
    ElementAttributes attributes(c.osType);
    attributes.Reset(false);
    attributes.ParseProperty("EXSTYLE", "XP2K_WS_EX_LAYOUTRTL|9X_WS_EX_LAYOUTRTL");
    EXPECT_EQ(attributes.GetExStyle(), c.exStyle) << c.osType;
  }
  ElementAttributes nt4(OSInfo::kWindowsNT4);
  nt4.ParseProperty("EXSTYLE", "NT_WS_EX_RTLREADING|nt_ws_ex_right");
  EXPECT_EQ(nt4.GetExStyle(), 0x3000);
}

// A colour needs at least three numbers, and a fourth is dropped. Numbers wrap at 256, so 300
// becomes 44. Colour names are not understood: BLACK ends in the FGCOLOR fallback, which is white.
// Each button colour has its own system colour as fallback.
TEST_F(ElementAttributesTest, Colours) {
  const struct {
    const char* keyword;
    const char* value;
    int slot;
    TemplateColour colour;
  } cases[] = {
      {"BGCOLOR", "255,0", 0, TemplateColour::Rgb(0, 0, 0)},
      {"BGCOLOR", "300, 0 ,0", 0, TemplateColour::Rgb(44, 0, 0)},
      {"FGCOLOR", "BLACK", 1, TemplateColour::Rgb(255, 255, 255)},
      {"FGCOLOR", "1,2,3,4", 1, TemplateColour::Rgb(1, 2, 3)},
      {"BUTTONCOLORFOCUS", "x", 3, TemplateColour::System(13)},
      {"BUTTONCOLORFACE", "", 2, TemplateColour::System(15)},
      {"BUTTONCOLORSHADOW", "q", 4, TemplateColour::System(16)},
      {"BUTTONCOLOROUTLINE", "q", 5, TemplateColour::System(20)},
  };
  for (const auto& c : cases) {
    attributes_.ParseProperty(c.keyword, c.value);
    EXPECT_TRUE(attributes_.GetColour(c.slot) == c.colour) << c.keyword << " " << c.value;
  }
  // An element without BUTTONCOLORFOCUS keeps the 3-D dark shadow, not the fallback.
  attributes_.Reset(false);
  EXPECT_TRUE(attributes_.GetColour(3) == TemplateColour::System(21));
  attributes_.ParseProperty("BUTTONCOLORALL", "1,2,3");
  // BUTTONCOLORALL writes the four button slots 2 to 5 in one go.
  for (int slot = 2; slot <= 5; ++slot)
    EXPECT_TRUE(attributes_.GetColour(slot) == TemplateColour::Rgb(1, 2, 3));
}

TEST_F(ElementAttributesTest, PositionFailsTheElementSizeFallsBack) {
  EXPECT_TRUE(attributes_.ParseProperty("position", " 10 , 20 ,30"));
  EXPECT_EQ(attributes_.GetX(), 10);
  EXPECT_EQ(attributes_.GetY(), 20);
  // With one number the call fails and the earlier position survives, so X is still 10.
  EXPECT_FALSE(attributes_.ParseProperty("POSITION", "5"));
  EXPECT_EQ(attributes_.GetX(), 10);
  // SIZE treats the same mistake differently: it succeeds, sets both measures to -1, the default
  // size, and logs nothing. The single log line below therefore belongs to POSITION.
  EXPECT_TRUE(attributes_.ParseProperty("SIZE", "5"));
  EXPECT_EQ(attributes_.GetWidth(), -1);
  EXPECT_EQ(attributes_.GetHeight(), -1);
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "Parsing GUI elements: Position property is not defined correctly."});
}

// Values are scaled by dpi / 96 and truncated: at 120 a sash of 100 becomes 125, at 91 it becomes
// 94 (94.79 cut). The sash stays unscaled at 92, 96 and 100.
TEST_F(ElementAttributesTest, DpiScalingAndItsDeadBand) {
  const struct {
    int dpi;
    int sash;
  } cases[] = {{120, 125}, {96, 100}, {100, 100}, {92, 100}, {91, 94}, {144, 150}};
  for (const auto& c : cases) {
    // The DPI changes while attributes_ lives on, so it must not be remembered from construction.
    machine_.SetFacts({{"screenDpi", c.dpi}});
    attributes_.ParseProperty("SASH", "100");
    EXPECT_EQ(attributes_.GetSashPosition(), c.sash) << c.dpi;
  }

  // Geometry scales without a dead band; the default position and size stay.
  const struct {
    int dpi;
    int in[4];
    int out[4];
  } geometry[] = {
      {144, {10, 20, 100, 30}, {15, 30, 150, 45}},
      {144, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
      {100, {96, 0, 48, 10}, {100, 0, 50, 10}},
  };
  // At 100 dpi the geometry does move, unlike the sash: 96 becomes 100 and 48 becomes 50, while 10
  // stays 10 (10.4 cut). A -1 means default and must not be scaled, or 144 dpi would turn it into
  // another number.
  for (const auto& g : geometry) {
    machine_.SetFacts({{"screenDpi", g.dpi}});
    ControlTemplate control;
    control.SetGeometry(g.in[0], g.in[1], g.in[2], g.in[3]);
    EXPECT_EQ((std::vector<int>{control.x, control.y, control.width, control.height}),
              std::vector<int>(g.out, g.out + 4))
        << g.dpi;
  }
}

TEST_F(ElementAttributesTest, FlagsTextsAndUnknownKeywords) {
  const struct {
    const char* value;
    bool set;
  } flags[] = {{"TRUE", true}, {"true", true}, {"yes", false}, {"1", false}};
  // Only the word true, in either case, sets the flag. The other values clear it, as the row after
  // "true" shows.
  for (const auto& f : flags) {
    attributes_.ParseProperty("FORCEHTML", f.value);
    EXPECT_EQ(attributes_.GetForceHtml(), f.set) << f.value;
  }
  // Leading blanks and tabs go before the text between percent signs is looked up in the fixture's
  // en.nls, where Title stands for "Remove the suite".
  attributes_.ParseProperty("TITLE", " \t %Title%");
  EXPECT_EQ(attributes_.GetTitle(), "Remove the suite");
  attributes_.ParseProperty("CAPTIONSELECTED", "%Hello%");
  EXPECT_EQ(attributes_.GetCaption(1), "Hello");
  EXPECT_TRUE(attributes_.ParseProperty("COMMENT", "anything"));
  attributes_.ParseProperty("LISTSIZE", "7 rows");
  EXPECT_EQ(attributes_.GetListSize(), 7);
  attributes_.ParseProperty("MODE", "split_vertical");
  EXPECT_EQ(attributes_.GetMode(), 2);
  // An unknown mode keeps the one parsed before, here 2 from split_vertical.
  attributes_.ParseProperty("MODE", "sideways");
  EXPECT_EQ(attributes_.GetMode(), 2);
  EXPECT_TRUE(LogLines().empty());
}

// Names are resolved against the Image folder below the configuration folder. A file without an
// extension is accepted as an image.
TEST_F(ElementAttributesTest, ImagesAndTheirFormats) {
  machine_.WriteFile("C:\\Suite\\Config\\Image\\Logo.Bmp", "BM");
  machine_.WriteFile("C:\\Suite\\Config\\Image\\plain", "BM");
  EXPECT_TRUE(attributes_.ParseProperty("IMAGE", "Logo.Bmp"));
  EXPECT_EQ(attributes_.GetImage(), "C:\\Suite\\Config\\Image\\Logo.Bmp");
  EXPECT_EQ(attributes_.GetImageType(), 1);
  EXPECT_TRUE(attributes_.ParseProperty("IMAGE", "plain"));

  // The format is checked before the file is looked for: logo.gif does not exist either, yet the
  // log names its format. A failed IMAGE also leaves no earlier path behind.
  EXPECT_FALSE(attributes_.ParseProperty("IMAGE", "logo.gif"));
  EXPECT_FALSE(attributes_.ParseProperty("IMAGE", "missing.jpg"));
  EXPECT_EQ(attributes_.GetImage(), "");
  // A missing button image is logged and ignored.
  EXPECT_TRUE(attributes_.ParseProperty("BUTTONUPIMAGE", "up.bmp"));
  EXPECT_EQ(attributes_.GetButtonImage(0), "");
  // The file was written as Logo.Bmp and is still found, but the stored path keeps the template's
  // spelling.
  EXPECT_TRUE(attributes_.ParseProperty("BUTTONDOWNIMAGE", "logo.bmp"));
  EXPECT_EQ(attributes_.GetButtonImage(1), "C:\\Suite\\Config\\Image\\logo.bmp");
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "Parsing GUI elements: Image format not supported: GIF(Filename: logo.gif)",
                "Parsing GUI elements: Image file not found: C:\\Suite\\Config\\Image\\missing.jpg",
                "Parsing GUI elements: Image file not found: C:\\Suite\\Config\\Image\\up.bmp"}));
}

TEST_F(ElementAttributesTest, TextFileFromTheConfigurationFolder) {
  WriteConfig("intro.txt", "first\r\nsecond\r\n");
  EXPECT_TRUE(attributes_.ParseProperty("TEXTFILE", "intro.txt"));
  // Line ends become single line feeds, and the file's text lands in caption 0, the normal
  // caption.
  EXPECT_EQ(attributes_.GetCaption(0), "first\nsecond\n");
  EXPECT_FALSE(attributes_.ParseProperty("TEXTFILE", "none.txt"));
  EXPECT_TRUE(Logged("Parsing GUI elements: Text file not found:none.txt"));
}

TEST_F(ElementAttributesTest, ResetKeepsNoLibraryFunctionOrDisabledCaption) {
  attributes_.ParseProperty("FILENAME", "list.dll");
  attributes_.ParseProperty("FUNCTION", "GetRows");
  attributes_.ParseProperty("FUNCTIONPARMS", "a");
  attributes_.ParseProperty("CAPTIONDISABLED", "off");
  attributes_.ParseProperty("WILDCARD", "*.log");
  // Passing true selects the default frame style, checked at the end; the fixture passes false.
  // Without the clearing, a later element would inherit the library, function, wildcard or
  // disabled caption of an earlier one.
  attributes_.Reset(true);
  EXPECT_EQ(attributes_.GetFileName(), "");
  EXPECT_EQ(attributes_.GetFunction(), "");
  EXPECT_EQ(attributes_.GetFunctionParameters(), "");
  EXPECT_EQ(attributes_.GetCaption(4), "");
  EXPECT_EQ(attributes_.GetWildcard(), "");
  EXPECT_EQ(attributes_.GetStyle(), ElementAttributes::kDefaultFrameStyle);
}

}  // namespace

#include <string>

#include <gtest/gtest.h>

#include <windows.h>
#include <wx/colour.h>

#include "gui/MessageDialog.h"
#include "gui/TextControls.h"

namespace {

TEST(LanguageFontsTest, EncodingAndCharsetFollowTheLanguageCode) {
  const struct {
    const char* language;
    wxFontEncoding encoding;
    const char* charset;
  } cases[] = {
      {"ja", wxFONTENCODING_CP932, "Shift-JIS"},
      {"zh_hk", wxFONTENCODING_CP950, "Windows-950"},
      {"zh", wxFONTENCODING_CP936, "Windows-936"},
      {"zh_CN", wxFONTENCODING_CP936, "Windows-936"},
      {"TR", wxFONTENCODING_CP1254, "windows-1254"},
      {"ar", wxFONTENCODING_CP1256, "windows-1256"},
      {"pt_BR", wxFONTENCODING_DEFAULT, "Windows-1252"},
      {"en", wxFONTENCODING_DEFAULT, "Windows-1252"},
      {"cs", wxFONTENCODING_CP1250, "Windows-1250"},
      {"bg", wxFONTENCODING_CP1251, "Windows-1251"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFontEncoding(c.language), c.encoding) << c.language;
    EXPECT_EQ(GetHtmlCharset(c.language), c.charset) << c.language;
  }
}

TEST(LanguageFontsTest, ThePageCarriesCharsetColoursAndTheImageBeforeTheText) {
  EXPECT_EQ(
      MakeTextPage("Windows-1252", wxColour(0, 0, 0), wxColour(255, 255, 255), "a.png",
                   "<b>Hi</b>"),
      "<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-1252\">"
      "<body text=\"#000000\" bgcolor=\"#ffffff\"><img src=\"a.png\"><b>Hi</b></body></html>");
}

// Typing a digit at p: the text after, the insertion point after, or refused.
// The language files write line breaks as HTML; a plain text control shows them as lines.
// A right-to-left line in the HTML view is one piece: its blanks, not those of its tags, become
// no-break spaces.
TEST(LanguageTextsTest, LineBreaksForPlainControlsAndJoinedWordsForTheHtmlView) {
  const struct {
    const char* text;
    const char* plain;
    const char* joined;
  } cases[] = {
      {"a b<br><br>c", "a b\n\nc", "a\xa0" "b<br><br>c"},
      {"x<BR>y<br/>z<br />w", "x\ny\nz\nw", "x<BR>y<br/>z<br />w"},
      {"<a href=\"l\">two words</a>", "<a href=\"l\">two words</a>",
       "<a href=\"l\">two\xa0words</a>"},
      {"&lt; Back", "&lt; Back", "&lt;\xa0" "Back"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainLines(c.text), c.plain) << c.text;
    EXPECT_EQ(WordsTogether(c.text), c.joined) << c.text;
  }
}

TEST(EditMaskTest, DigitsFillHashPlacesAndJumpPastLiterals) {
  const struct {
    const char* mask;
    const char* text;
    int p;
    char digit;
    bool typed;
    const char* after;
    int caret;
  } cases[] = {
      {"##-##", "  -  ", 0, '4', true, "4 -  ", 1},
      {"##-##", "4 -  ", 1, '2', true, "42-  ", 3},   // past the hyphen
      {"##-##", "42-  ", 2, '1', false, "42-  ", 2},  // a literal takes no digit
      {"IPADDRESS", "   .   .   .   ", 2, '7', true, "  7.   .   .   ", 4},
      {"IPADDRESS", "300.   .   .   ", 2, '0', true, "255.   .   .   ", 4},
      // A text shorter than the mask: the place past its end is no place to write.
      {"##-##", "4", 1, '2', false, "4", 1},
      {"##-##", "", 0, '2', false, "", 0},
  };
  for (const auto& c : cases) {
    EditMask mask(c.mask);
    CStdString text = c.text;
    int caret = c.p;
    EXPECT_EQ(mask.TypeDigit(text, c.p, c.digit, caret), c.typed) << c.mask << " " << c.text;
    EXPECT_EQ(text, c.after) << c.mask << " " << c.text;
    if (c.typed) {
      EXPECT_EQ(caret, c.caret) << c.mask << " " << c.text;
    }
  }
}

TEST(EditMaskTest, IpGroupsAreRightAlignedAndAtMost255) {
  const struct {
    const char* text;
    int p;
    const char* after;
  } cases[] = {
      {"1 2.000.000.000", 1, " 12.000.000.000"},
      {"000.999.000.000", 5, "000.255.000.000"},
      {"000.000.000.7  ", 13, "000.000.000.  7"},
      {"000.000.000.255", 14, "000.000.000.255"},
      {"12", 0, "12"},  // too short for its group: unchanged
  };
  for (const auto& c : cases) {
    CStdString text = c.text;
    EditMask::FixIpGroup(text, c.p);
    EXPECT_EQ(text, c.after) << c.text;
  }
  EXPECT_TRUE(EditMask("ipaddress").IsIpMode());
  EXPECT_EQ(EditMask("#7CNXa/#").GetBlank(), "      / ");
}

TEST(MessageDialogStyleTest, ToolkitStylesMapToBoxTypes) {
  constexpr unsigned kRtl = MB_RTLREADING | MB_RIGHT;
  const struct {
    long style;
    bool owner;
    bool rtl;
    unsigned type;
  } cases[] = {
      {0x4, true, false, MB_OK},
      {0x14, true, false, MB_OKCANCEL},
      {0xA, true, false, MB_YESNO},
      {0x1A, true, false, MB_YESNOCANCEL},
      {0x8a, false, false, MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL},
      {0x101, false, false, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL},  // neither OK nor Yes/No
      {0x804, true, false, MB_OK | MB_ICONINFORMATION},
      {0x200, true, false, MB_OK | MB_ICONHAND},
      {0x40A, true, false, MB_YESNO | MB_ICONQUESTION},
      {0x300, true, false, MB_OK | MB_ICONEXCLAMATION},  // exclamation wins over the stop sign
      {0x8004, true, false, MB_OK | MB_TOPMOST},
      {0x84, true, false, MB_OK},  // no-default only counts for Yes and No
      {0x1A | 0x80, true, false, MB_YESNOCANCEL | MB_DEFBUTTON2},
      {0xA, true, true, MB_YESNO | kRtl},
      {0x8a, false, true, MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL | kRtl},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageDialog::BoxType(c.style, c.owner, c.rtl), c.type)
        << std::hex << c.style << (c.rtl ? " rtl" : "");
}

}  // namespace

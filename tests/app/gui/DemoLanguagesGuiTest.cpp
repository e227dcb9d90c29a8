#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "DemoLanguages.h"
#include "InstalledDemo.h"
#include "LanguagePictures.h"
#include "PageSteps.h"
#include "common/LanguageCodes.h"
#include "gui/BitmapList.h"
#include "gui/Windows.h"
#include "gui/WindowRegistry.h"
#include "winsim/MessageBoxes.h"

namespace {

using app_testing::Click;
using app_testing::InstalledDemoTest;
using app_testing::PageShown;
using app_testing::Settle;
using app_testing::ShowsAll;

struct LanguageCase {
  std::string name;       // the language's English name
  unsigned userLanguage;  // the machine's user language identifier
  std::string spoken;     // the language the uninstaller chooses for it
  int row;                // its row: the list shows the languages in the order of their codes
  int otherRow;           // the row the user clicks next: the one above (the last for the first)
  std::string other;      // the language of that row
  std::string otherNext;  // the Next button's caption in that language, in UTF-8
};

// The test's name tells the case.
void PrintTo(const LanguageCase& language, std::ostream* out) {
  *out << language.spoken;
}

// The Next button's caption as the language's file gives it: HTML, in the language's code page.
std::string NextCaption(const std::string& code) {
  std::string text = demo_testing::DemoLanguageValue(code, "Gui", "Next");
  for (const auto& [entity, character] :
       {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, entity.size(), character);
  const std::string codePage = "CP" + LookupLanguage(code.c_str(), kLanguageCodePage);
  const std::string caption = demo_testing::Recoded(text, codePage.c_str(), "UTF-8");
  return caption.empty() ? "not in " + codePage : caption;
}

// One case per language file of the demo.
std::vector<LanguageCase> LanguageCases() {
  const std::vector<std::string> codes = demo_testing::DemoLanguages();
  const int count = static_cast<int>(codes.size());
  std::vector<LanguageCase> cases;
  for (int row = 0; row < count; ++row) {
    const std::string& code = codes[static_cast<size_t>(row)];
    const int otherRow = (row + count - 1) % count;
    const std::string& other = codes[static_cast<size_t>(otherRow)];
    std::string name;
    for (char c : std::string(LookupLanguage(code.c_str(), kLanguageName)))
      if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    const unsigned primary = static_cast<unsigned>(
        std::strtoul(LookupLanguage(code.c_str(), kLanguageIdText).c_str(), nullptr, 16));
    cases.push_back({name.empty() ? code : name, MAKELANGID(primary, SUBLANG_DEFAULT), code, row,
                     otherRow, other, NextCaption(other)});
  }
  return cases;
}

int RowOf(const std::string& code) {
  const std::vector<std::string> codes = demo_testing::DemoLanguages();
  return static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin());
}

// The demo's pictures are 16 pixels high; the welcome page's list shows 4 rows.
constexpr int kRowHeight = 16;
constexpr int kVisibleRows = 4;

// What the list draws, one text per pixel row: '#' where it drew the text colour, '.' the
// background colour, '?' anything else.
std::vector<std::string> DrawnRows(BitmapListBox& list, int row, int width, const wxColour& text,
                                   const wxColour& background) {
  const wxSize size = list.GetClientSize();
  wxBitmap bitmap(size.x, size.y);
  {
    wxMemoryDC context(bitmap);
    list.OnDraw(context);
  }
  const wxImage drawn = bitmap.ConvertToImage();
  std::vector<std::string> rows;
  for (int y = row * kRowHeight; y < (row + 1) * kRowHeight; ++y) {
    std::string line;
    for (int x = 0; x < width; ++x) {
      const wxColour pixel(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y));
      line += pixel == text ? '#' : pixel == background ? '.' : '?';
    }
    rows.push_back(line);
  }
  return rows;
}

// The welcome page of the uninstaller installed on the demo machine, whose user speaks the
// case's language.
class DemoLanguagesTest : public InstalledDemoTest,
                          public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(DemoLanguagesTest, WelcomePageListsThePicturesWithTheSpokenLanguageChosen) {
  const LanguageCase& language = GetParam();
  if (RanInstalledCopyFor(language.userLanguage)) return;
  ASSERT_NO_FATAL_FAILURE(StartApplication());
  ASSERT_TRUE(PageShown("WelcomePage"));
  auto* list = dynamic_cast<BitmapListBox*>(WindowRegistry::GetWindowByName("Languages"));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsShownOnScreen());

  // One row per language of the demo, all in sight, each with its picture.
  const std::vector<std::string> languages = demo_testing::DemoLanguages();
  const int rows = static_cast<int>(languages.size());
  ASSERT_LE(rows, kVisibleRows);
  for (const std::string& code : languages) EXPECT_EQ(list->FindLanguage(code), RowOf(code));
  EXPECT_EQ(list->HitTest(1, rows * kRowHeight - 1), rows - 1);
  EXPECT_EQ(list->HitTest(1, rows * kRowHeight), -1);
  std::vector<std::string> pictured;
  for (const demo::LanguagePicture& picture : demo::LanguagePictures())
    pictured.push_back(picture.code);
  std::sort(pictured.begin(), pictured.end());
  EXPECT_EQ(pictured, languages);
  const int width = static_cast<int>(demo::LanguagePictures()[0].rows[0].size());
  EXPECT_EQ(list->GetSize(), wxSize(width, kVisibleRows * kRowHeight + 3));
  EXPECT_TRUE(ShowsAll("Languages"));

  // The script chose the spoken language, and the page keeps it as the list's value.
  EXPECT_EQ(list->GetSelection(), language.row);
  EXPECT_EQ(list->GetSelectedLanguage(), language.spoken);
  EXPECT_EQ(WindowRegistry::GetValue(WindowRegistry::GetId("Languages")), language.spoken);

  // Each picture drawn as its glyph; the chosen one in the selection's colours, which stand
  // out from the window's background without the focus too.
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  const wxColour unfocused = UnfocusedSelectionBackground();
  EXPECT_GE(std::abs(unfocused.Red() - window.Red()) +
                std::abs(unfocused.Green() - window.Green()) +
                std::abs(unfocused.Blue() - window.Blue()),
            60);
  for (const demo::LanguagePicture& picture : demo::LanguagePictures()) {
    const int row = list->FindLanguage(picture.code);
    ASSERT_NE(row, -1) << picture.code;
    wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    wxColour background = window;
    if (row == language.row && list->HasFocus()) {
      text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
      background = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    } else if (row == language.row) {
      background = unfocused;
    }
    EXPECT_EQ(DrawnRows(*list, row, width, text, background), picture.rows) << picture.code;
  }

  // The user clicks the other picture: the uninstaller speaks that language from then on, its
  // windows built again in it with that picture chosen.
  const int other = language.otherRow;
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetPosition(wxPoint(5, other * kRowHeight + 5));
  click.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(click);
  Settle();
  EXPECT_EQ(app().GetLanguage(), language.other);
  ASSERT_NE(app().GetMainFrame(), nullptr);
  EXPECT_TRUE(app().GetMainFrame()->IsShown());
  EXPECT_TRUE(PageShown("WelcomePage"));
  EXPECT_EQ(app_testing::ButtonLabel("Next"), language.otherNext);
  list = dynamic_cast<BitmapListBox*>(WindowRegistry::GetWindowByName("Languages"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetSelection(), other);
  EXPECT_EQ(WindowRegistry::GetValue(WindowRegistry::GetId("Languages")), language.other);

  winsim::QueueMessageBoxAnswer("yes");
  Click("Cancel");
  EXPECT_EQ(app().GetMainFrame(), nullptr);
  EXPECT_EQ(app().OnExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoLanguagesTest, ::testing::ValuesIn(LanguageCases()),
                         [](const ::testing::TestParamInfo<LanguageCase>& each) {
                           return each.param.name;
                         });

}  // namespace

namespace {

using LanguagePictureTest = app_testing::InstalledDemoTest;

// Hebrew's picture is missing: the list still offers Hebrew (under its code) and shows it as
// the language spoken, instead of choosing English in its place.
TEST_F(LanguagePictureTest, ALanguageWhosePictureIsMissingStaysInTheList) {
  if (!app_testing::ProgramLiesOnTheMachine()) {
    std::filesystem::remove(
        Host("C:\\Program Files\\Corvane\\Printer Suite\\Config\\Image\\Flags\\he.bmp"));
    RanInstalledCopyFor(0x040d);
    return;
  }
  ASSERT_NO_FATAL_FAILURE(StartApplication());
  ASSERT_TRUE(PageShown("WelcomePage"));
  auto* list = dynamic_cast<BitmapListBox*>(WindowRegistry::GetWindowByName("Languages"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(app().GetLanguage(), "he");
  EXPECT_EQ(list->FindLanguage("he"), RowOf("he"));
  EXPECT_EQ(list->GetSelection(), RowOf("he"));
  EXPECT_EQ(list->GetSelectedLanguage(), "he");
  winsim::QueueMessageBoxAnswer("yes");
  Click("Cancel");
  EXPECT_EQ(app().GetMainFrame(), nullptr);
  EXPECT_EQ(app().OnExit(), 0);
}

}  // namespace

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "InstalledDemo.h"
#include "LanguagePictures.h"
#include "PageSteps.h"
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
  const char* name;
  unsigned userLanguage;  // the machine's user language identifier
  const char* spoken;     // the language the uninstaller chooses for it
  int row;                // its row: the folder lists de.bmp, en.bmp, he.bmp
  int otherRow;           // the row the user clicks next
  const char* other;      // the language of that row
  const char* otherNext;  // the Next button's caption in that language
};

const LanguageCase kLanguageCases[] = {
    {"English", 0x0409, "en", 1, 0, "de", "Weiter >"},
    {"German", 0x0407, "de", 0, 2, "he", "\xd7\x94\xd7\x91\xd7\x90 >"},
    {"Hebrew", 0x040d, "he", 2, 1, "en", "Next >"},
};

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

  // One row per language of the demo, all in sight.
  EXPECT_EQ(list->FindLanguage("de"), 0);
  EXPECT_EQ(list->FindLanguage("en"), 1);
  EXPECT_EQ(list->FindLanguage("he"), 2);
  EXPECT_EQ(list->HitTest(1, 3 * kRowHeight - 1), 2);
  EXPECT_EQ(list->HitTest(1, 3 * kRowHeight), -1);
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

INSTANTIATE_TEST_SUITE_P(Demo, DemoLanguagesTest, ::testing::ValuesIn(kLanguageCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& each) {
                           return std::string(each.param.name);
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
  EXPECT_EQ(list->FindLanguage("he"), 2);
  EXPECT_EQ(list->GetSelection(), 2);
  EXPECT_EQ(list->GetSelectedLanguage(), "he");
  winsim::QueueMessageBoxAnswer("yes");
  Click("Cancel");
  EXPECT_EQ(app().GetMainFrame(), nullptr);
  EXPECT_EQ(app().OnExit(), 0);
}

}  // namespace

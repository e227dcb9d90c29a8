// The demo's main frame in a right-to-left language, where it stands on the screen against the
// same frame in English.
#include <dlfcn.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include <wx/app.h>

#include "DemoTemplates.h"
#include "PageSteps.h"
#include "WaitUntil.h"
#include "gui/WindowRegistry.h"
#include "gui/Windows.h"

namespace {

using app_testing::DemoTemplatesTest;
using app_testing::Settle;

// Where the toolkit really put the window, in screen pixels. Its own screen positions count from
// the right edge in a window laid out right to left, so they would hide a layout mirrored twice;
// the toolkit's drawing library answers where the widget lies. Both libraries are loaded with
// the toolkit, whose headers this program does not need.
wxPoint DrawnAt(wxWindow* window) {
  using TopLevel = void* (*)(void*);
  using Translate = int (*)(void*, void*, int, int, int*, int*);
  using GdkWindowOf = void* (*)(void*);
  using Origin = int (*)(void*, int*, int*);
  static const auto topLevel =
      reinterpret_cast<TopLevel>(dlsym(RTLD_DEFAULT, "gtk_widget_get_toplevel"));
  static const auto translate =
      reinterpret_cast<Translate>(dlsym(RTLD_DEFAULT, "gtk_widget_translate_coordinates"));
  static const auto gdkWindowOf =
      reinterpret_cast<GdkWindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto origin = reinterpret_cast<Origin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  if (!topLevel || !translate || !gdkWindowOf || !origin) return wxPoint(-1, -1);
  void* widget = window->GetHandle();
  void* top = topLevel(widget);
  int x = 0, y = 0, topX = 0, topY = 0;
  if (!translate(widget, top, 0, 0, &x, &y)) return wxPoint(-1, -1);
  origin(gdkWindowOf(top), &topX, &topY);
  return wxPoint(topX + x, topY + y);
}

// Whether the toolkit gave the window its place: its widget has the window's size (the widgets
// of a frame get their places and sizes in one pass).
bool Placed(wxWindow* window) {
  using Extent = int (*)(void*);
  static const auto width =
      reinterpret_cast<Extent>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
  static const auto height =
      reinterpret_cast<Extent>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
  return width && height && width(window->GetHandle()) == window->GetSize().x &&
         height(window->GetHandle()) == window->GetSize().y;
}

// The widget that takes the keys in the window's frame.
void* FocusWidgetOf(wxWindow* window) {
  using TopLevel = void* (*)(void*);
  using Focus = void* (*)(void*);
  static const auto topLevel =
      reinterpret_cast<TopLevel>(dlsym(RTLD_DEFAULT, "gtk_widget_get_toplevel"));
  static const auto focus = reinterpret_cast<Focus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
  return topLevel && focus ? focus(topLevel(window->GetHandle())) : nullptr;
}

// The demo's templates and script with its English texts, or the same texts as a language
// written right to left.
class DemoRightToLeftTest : public DemoTemplatesTest {
 protected:
  void SetUp() override {
    DemoTemplatesTest::SetUp();
    // An earlier test of this process may have closed its frame: this one's must show.
    app().ResetRunState();
    english_ = DemoConfigText("NLS/en.nls");
    ASSERT_NO_FATAL_FAILURE(UseTexts("en"));
    ASSERT_NO_FATAL_FAILURE(LoadDemoTemplates());
  }
  void TearDown() override {
    CloseFrame();
    DemoTemplatesTest::TearDown();
  }

  // The English texts as the language's.
  void UseTexts(const char* language) {
    WriteConfig(std::string("NLS\\") + language + ".nls", english_);
    NlsFile::LoadFile(std::string(kConfig) + "\\NLS\\" + language + ".nls", language);
  }

  // The main frame shown in the language, laid out; the windows' places on the screen against
  // the main window's left edge.
  std::map<std::string, wxRect> PlacesIn(const char* language) {
    UseTexts(language);
    app().createMainFrame();
    std::map<std::string, wxRect> places;
    if (!app().GetMainFrame()) return places;
    // The toolkit places the widgets when it lays the shown frame out.
    const std::vector<const char*> names = {"Back", "Next", "Cancel", "Languages", "Heading"};
    const bool placed = winsim::testing::WaitUntil(
        [&] {
          for (const char* name : names) {
            wxWindow* window = WindowRegistry::GetWindowByName(name);
            if (!window || !Placed(window)) return false;
          }
          return true;
        },
        [] {
          wxMilliSleep(5);
          Settle();
        });
    EXPECT_TRUE(placed) << language;
    wxWindow* main = WindowRegistry::GetWindowByName("MAIN");
    pageWidth_ = main->GetClientSize().x;
    const wxPoint left = DrawnAt(main);
    for (const char* name : names) {
      wxWindow* window = WindowRegistry::GetWindowByName(name);
      if (window) places[name] = wxRect(DrawnAt(window) - left, window->GetSize());
    }
    wxWindow* next = WindowRegistry::GetWindowByName("Next");
    firstFocusOnNext_ = next && FocusWidgetOf(main) == next->GetHandle();
    CloseFrame();
    return places;
  }

  // Closed without the exit request, so the next frame is shown as the first was.
  void CloseFrame() {
    if (FrameWindow* frame = app().GetMainFrame()) frame->Destroy();
    Settle();
    WindowRegistry::Reset();
  }

  std::string english_;
  int pageWidth_ = 0;
  bool firstFocusOnNext_ = false;
};

// Under a language written right to left every control of the frame stands mirrored against
// English on the screen: x' = page width - x - width, in the same row. Mirrored twice (by the
// factory and again by the toolkit) or not at all, they would stand where English has them.
TEST_F(DemoRightToLeftTest, TheButtonsAndTheLanguageListStandMirroredOnTheScreen) {
  const std::map<std::string, wxRect> english = PlacesIn("en");
  const int width = pageWidth_;
  const std::map<std::string, wxRect> mirrored = PlacesIn("ar");
  ASSERT_EQ(width, 540);
  ASSERT_EQ(pageWidth_, width);
  for (const char* name : {"Back", "Next", "Cancel", "Languages", "Heading"}) {
    ASSERT_TRUE(english.count(name) && mirrored.count(name)) << name;
    const wxRect& left = english.at(name);
    const wxRect& right = mirrored.at(name);
    EXPECT_NEAR(right.x, width - left.x - left.width, 2) << name;
    EXPECT_NEAR(right.y, left.y, 2) << name;
    EXPECT_EQ(right.GetSize(), left.GetSize()) << name;
  }
  // The template's places, for the reader: Next at 342 and 88 wide in English.
  EXPECT_NEAR(english.at("Next").x, 342, 2);
  EXPECT_NEAR(mirrored.at("Next").x, 540 - 342 - 88, 2);
}

// The heading is a plain text control in a right-to-left language; the first focus goes to the
// default button instead, so no insertion caret blinks in the heading.
TEST_F(DemoRightToLeftTest, TheFirstFocusIsTheDefaultButtonsNotTheHeadings) {
  PlacesIn("ar");
  EXPECT_TRUE(firstFocusOnNext_);
}

}  // namespace

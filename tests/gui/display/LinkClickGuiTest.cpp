#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>
#include <wx/app.h>
#include <wx/html/htmlcell.h>

#include "WindowFixture.h"
#include "gui/TextControls.h"
#include "gui/WindowRegistry.h"
#include "gui/Windows.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;

// A page with an HTML text whose word links to a web address.
class LinkClickGuiTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    SetWindowScript(&script_);
    ASSERT_NE(dynamic_cast<ChildWindow*>(
                  MakePage("  <StaticText ID=\"Help\"><SIZE>280,180</SIZE></StaticText>\n")),
              nullptr);
    text_ = dynamic_cast<TextWindow*>(WindowRegistry::GetWindowByName("Help"));
    ASSERT_NE(text_, nullptr);
    text_->SetText("See <a href=\"http://example.com/help\">Help</a>.", "");
    frame_->Show();
    Settle();
  }

  // The point of the window over the first cell whose link target is the given one.
  wxPoint LinkPoint(const std::string& target) {
    const wxSize size = text_->GetClientSize();
    for (int y = 1; y < size.y; y += 2)
      for (int x = 1; x < size.x; x += 2) {
        const wxHtmlCell* cell = text_->GetInternalRepresentation()->FindCellByPos(x, y);
        if (cell && cell->GetLink() && cell->GetLink()->GetHref() == target) return wxPoint(x, y);
      }
    return wxPoint(-1, -1);
  }

  // The pointer pressed and released at the point, as a user clicks; what that queued is
  // left waiting.
  void Click(const wxPoint& at) {
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent event(type);
      event.SetPosition(at);
      event.SetEventObject(text_);
      text_->GetEventHandler()->ProcessEvent(event);
    }
  }

  SectionRecorder script_;
  TextWindow* text_ = nullptr;
};

// A click on a link opens its target in the shell at once and queues the control's
// "LinkClicked" section, which runs when the page handles its events.
TEST_F(LinkClickGuiTest, AClickedLinkOpensItsTargetAndRunsTheLinkSection) {
  const wxPoint help = LinkPoint("http://example.com/help");
  ASSERT_NE(help, wxPoint(-1, -1));
  Click(help);
  EXPECT_TRUE(script_.sections.empty());
  const auto opens = winsim::JournalEntries("ShellExecute");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0]["file"], "http://example.com/help");
  EXPECT_EQ(opens[0]["operation"], "open");
  EXPECT_EQ(opens[0]["showCommand"], SW_SHOWNORMAL);
  Settle();
  EXPECT_EQ(script_.sections, std::vector<std::string>{"Page.Help.LinkClicked"});
}

}  // namespace

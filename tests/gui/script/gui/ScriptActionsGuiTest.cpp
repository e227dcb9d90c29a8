#include <string>
#include <vector>

#include <windows.h>
#include <wx/frame.h>

#include "ScriptFixture.h"
#include "ScriptTestApp.h"
#include "common/Reboot.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"

wxIMPLEMENT_APP_NO_MAIN(ScriptTestApp);

namespace {

using Lines = std::vector<std::string>;
using script_testing::ScriptFixture;

class ScriptActionsGuiTest : public ScriptFixture {
 protected:
  void TearDown() override {
    wxGetApp().exits.clear();
    RebootRequired = false;
    ScriptFixture::TearDown();
  }
};

TEST_F(ScriptActionsGuiTest, ShowMessageChoosesItsStyleByKind) {
  const struct {
    const char* kind;
    unsigned type;
  } cases[] = {
      {"Info", MB_OK | MB_TASKMODAL},
      {"cancel", MB_OK | MB_TASKMODAL},  // wxCANCEL alone shows the OK button
      {"ERROR", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL},
  };
  for (const auto& c : cases) {
    LoadScript(
        {"[S]", std::string("ShowMessage(Setup in <tools>, %Missing.Title%, ") + c.kind + ")"});
    RunSection("S");
    const auto boxes = winsim::JournalEntries("MessageBox");
    ASSERT_FALSE(boxes.empty()) << c.kind;
    EXPECT_EQ(boxes.back()["type"], c.type) << c.kind;
    // The message goes through the extension, the title through the language texts only.
    EXPECT_EQ(boxes.back()["text"], "Setup in C:\\Tools") << c.kind;
    EXPECT_EQ(boxes.back()["caption"], "#Missing.Title#") << c.kind;
  }
}

TEST_F(ScriptActionsGuiTest, ARunProgramFailureWithFiveArgumentsShowsItsMessage) {
  machine_.WriteFile("C:\\Tools\\setup.exe", "");
  winsim::FailNextCall("ShellExecuteA", ERROR_FILE_NOT_FOUND);
  LoadScript({"[S]", "RunProgram(<tools>\\setup.exe, shell, -s, %Missing.Text%, Title)"});
  RunSection("S");
  const auto boxes = winsim::JournalEntries("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["type"], MB_OK | MB_ICONHAND | MB_TASKMODAL);
  EXPECT_EQ(boxes[0]["text"], "#Missing.Text#");
  EXPECT_EQ(boxes[0]["caption"], "Title");
}

TEST_F(ScriptActionsGuiTest, ExitAppAsksTheApplicationWithThePromptFlag) {
  const struct {
    const char* line;
    std::vector<bool> exits;
    bool reboot;
  } cases[] = {
      {"ExitApp(prompt)", {true}, false},
      {"ExitApp(PROMPT, reboot)", {true}, true},
      {"ExitApp(quiet, reboot)", {false}, true},
      {"ExitApp()", {}, true},  // nothing happens: the flag stays as it was
  };
  for (const auto& c : cases) {
    LoadScript({"[S]", c.line}, &wxGetApp());
    wxGetApp().exits.clear();
    RebootRequired = true;
    RunSection("S");
    EXPECT_EQ(wxGetApp().exits, c.exits) << c.line;
    EXPECT_EQ(RebootRequired, c.reboot) << c.line;
  }
}

TEST_F(ScriptActionsGuiTest, TheMainFrameHidesAndShows) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Main");
  wxGetApp().SetTopWindow(frame);
  frame->Show();
  LoadScript({"[Hide]", "HideMainFrame()", "[Show]", "ShowMainFrame(any, thing)"}, &wxGetApp());
  RunSection("Hide");
  EXPECT_FALSE(frame->IsShown());
  RunSection("Show");
  EXPECT_TRUE(frame->IsShown());
  wxGetApp().SetTopWindow(nullptr);
  frame->Destroy();
}

}  // namespace

#include <windows.h>

#include <string>

#include "MachineFixture.h"
#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "common/Reboot.h"
#include "install/GUI/Uninstall/UninstallApp.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"
#include "winsim/Text.h"
#include "DemoLanguages.h"

namespace {

using winsim::testing::MachineFixture;
using winsim::testing::ReadHostFile;

// The text in a code page (iconv's name), as a language file holds it.
std::string InCodePage(const std::string& utf8, const char* codePage) {
  return demo_testing::Recoded(utf8, "UTF-8", codePage);
}

class ExitRequestTest : public MachineFixture {
 protected:
  void SetUp() override {
    RebootRequired = false;
    app().GetExitPrograms() = {"C:\\Tools\\first.exe -a", "C:\\Other\\second.exe"};
  }
  void TearDown() override {
    RebootRequired = false;
    app().GetExitPrograms().clear();
    app().ExitApp(true);  // no top window here: only the prompt flag goes back to its start value
    GetDebugLog().SetFile("");
  }
  static UninstallApp& app() { return wxGetApp(); }
};

TEST_F(ExitRequestTest, AnsweringNoKeepsTheProgramRunning) {
  winsim::QueueMessageBoxAnswer("no");
  EXPECT_FALSE(app().OnExitRequest());
  const auto boxes = winsim::JournalEntries("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["type"], MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL);
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
}

TEST_F(ExitRequestTest, TheFooterIsWrittenOnlyWhenTheExitGoesAhead) {
  const struct {
    bool prompt;
    const char* answer;  // scripted answer of the confirmation, when one is asked
    bool accepted;
    size_t boxes;
  } cases[] = {
      {true, "no", false, 1},
      {true, "yes", true, 1},
      {false, "", true, 0},
  };
  int run = 0;
  for (const auto& c : cases) {
    const std::string logFile = "C:\\exit" + std::to_string(++run) + ".log";
    app().GetExitPrograms().clear();
    app().ExitApp(c.prompt);
    GetDebugLog().SetFile(logFile);
    const size_t before = winsim::JournalEntries("MessageBox").size();
    if (*c.answer) winsim::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(app().OnExitRequest(), c.accepted) << run;
    EXPECT_EQ(winsim::JournalEntries("MessageBox").size() - before, c.boxes) << run;
    const std::string log = machine_.FileExists(logFile) ? machine_.ReadFile(logFile) : "";
    // The footer is the only line the exit request writes.
    EXPECT_EQ(log.rfind("* Finished Uninstallation GUI : ", 0) == 0, c.accepted) << log;
  }
}

// While a removal runs, a request to quit is refused, asked with the prompt or without: a box in
// the user's language says that the removal is under way, and neither the footer nor a queued
// program follows. Once it has ended, the request goes ahead.
TEST_F(ExitRequestTest, ARequestWhileTheRemovalRunsIsRefusedWithALineThatSaysSo) {
  const struct {
    const char* language;
    const char* codePage;
    const char* text;  // in UTF-8
    const char* caption;
    UINT mirrored;  // the box's flags of a language written right to left
  } cases[] = {
      {"en", "CP1252",
       "The removal is under way and cannot be stopped.\nThe uninstaller can be closed once it "
       "has ended.",
       "Quit Uninstall", 0},
      {"de", "CP1252",
       "Die Entfernung l\xc3\xa4uft und kann nicht angehalten werden.\nDie Deinstallation kann "
       "beendet werden, sobald sie abgeschlossen ist.",
       "Deinstallation abbrechen", 0},
      {"he", "CP1255",
       "\xd7\x94\xd7\x94\xd7\xa1\xd7\xa8\xd7\x94 \xd7\x9e\xd7\xaa\xd7\x91\xd7\xa6\xd7\xa2"
       "\xd7\xaa \xd7\x9b\xd7\xa2\xd7\xaa \xd7\x95\xd7\x9c\xd7\x90 \xd7\xa0\xd7\x99\xd7\xaa"
       "\xd7\x9f \xd7\x9c\xd7\xa2\xd7\xa6\xd7\x95\xd7\xa8 \xd7\x90\xd7\x95\xd7\xaa\xd7\x94."
       "\n\xd7\xa0\xd7\x99\xd7\xaa\xd7\x9f \xd7\x9c\xd7\xa1\xd7\x92\xd7\x95\xd7\xa8 \xd7\x90"
       "\xd7\xaa \xd7\xaa\xd7\x95\xd7\x9b\xd7\xa0\xd7\x99\xd7\xaa \xd7\x94\xd7\x94\xd7\xa1"
       "\xd7\xa8\xd7\x94 \xd7\x9c\xd7\x90\xd7\x97\xd7\xa8 \xd7\xa9\xd7\xaa\xd7\xa1\xd7\xaa"
       "\xd7\x99\xd7\x99\xd7\x9d.",
       "\xd7\x99\xd7\xa6\xd7\x99\xd7\x90\xd7\x94 \xd7\x9e\xd7\x94\xd7\x94\xd7\xa1\xd7\xa8"
       "\xd7\x94",
       MB_RIGHT | MB_RTLREADING},
  };
  EngineRunState& runs = app().GetEngineRuns();
  for (const auto& c : cases) {
    const std::string file = std::string("C:\\") + c.language + ".nls";
    machine_.WriteFile(file, ReadHostFile(std::string(DEMO_DIR) +
                                          "/machine/drive_c/Program Files/Corvane/Printer "
                                          "Suite/Config/NLS/" +
                                          c.language + ".nls"));
    NlsFile::LoadFile(file, c.language);
    // The texts reach the box in the language's code page, and the journal reads them in the
    // machine's.
    const std::string text = winsim::Utf8FromAnsi(InCodePage(c.text, c.codePage));
    const std::string caption = winsim::Utf8FromAnsi(InCodePage(c.caption, c.codePage));
    for (const bool prompt : {true, false}) {
      const std::string log =
          std::string("C:\\refused-") + c.language + (prompt ? "-prompt" : "") + ".log";
      app().ExitApp(prompt);
      GetDebugLog().SetFile(log);
      const size_t before = winsim::JournalEntries("MessageBox").size();
      runs.BeginRun();
      EXPECT_FALSE(app().OnExitRequest()) << c.language << prompt;
      runs.EndRun();
      const auto boxes = winsim::JournalEntries("MessageBox");
      ASSERT_EQ(boxes.size(), before + 1) << c.language << prompt;
      EXPECT_EQ(boxes.back()["text"], text) << c.language;
      EXPECT_EQ(boxes.back()["caption"], caption) << c.language;
      EXPECT_EQ(boxes.back()["type"], MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | c.mirrored);
      EXPECT_EQ(machine_.ReadFile(log),
                "UninstallApp::OnExitRequest: refused while the removal is under way\r\n");
      EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
    }
  }
  // The removal over, the same request goes ahead.
  app().ExitApp(false);
  EXPECT_TRUE(app().OnExitRequest());
  EXPECT_EQ(winsim::JournalEntries("CreateProcess").size(), 2u);
  NlsFile::Reset();
}

TEST_F(ExitRequestTest, QueuedProgramsStartInOrderWhenNoRebootIsDue) {
  machine_.WriteFile("C:\\Tools\\first.exe", "");
  winsim::QueueMessageBoxAnswer("yes");
  EXPECT_TRUE(app().OnExitRequest());
  const auto starts = winsim::JournalEntries("CreateProcess");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]["commandLine"], "C:\\Tools\\first.exe -a");
  EXPECT_EQ(starts[0]["directory"], "C:\\Tools");
  EXPECT_EQ(starts[1]["commandLine"], "C:\\Other\\second.exe");
  for (const auto& start : starts) {
    EXPECT_EQ(start["creationFlags"], 0x228);
    EXPECT_EQ(start["showCommand"], SW_SHOWNA);
  }
  EXPECT_TRUE(winsim::JournalEntries("ExitWindowsEx").empty());
}

TEST_F(ExitRequestTest, AProgramThatCannotStartIsSkippedAndTheNextOneStarts) {
  winsim::QueueMessageBoxAnswer("yes");
  winsim::FailNextCall("CreateProcessA", ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(app().OnExitRequest());
  const auto starts = winsim::JournalEntries("CreateProcess");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["commandLine"], "C:\\Other\\second.exe");
  // Only the confirmation was shown: the failure is not reported.
  EXPECT_EQ(winsim::JournalEntries("MessageBox").size(), 1u);
}

TEST_F(ExitRequestTest, ARequiredRebootReplacesTheQueuedPrograms) {
  winsim::QueueMessageBoxAnswer("yes");
  RebootRequired = true;
  EXPECT_TRUE(app().OnExitRequest());
  EXPECT_EQ(winsim::JournalEntries("ExitWindowsEx").size(), 1u);
  EXPECT_TRUE(winsim::JournalEntries("CreateProcess").empty());
}

}  // namespace

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include "WindowFixture.h"
#include "gui/BrowseButtons.h"
#include "gui/TextControls.h"

namespace {

using namespace winsim::testing;

// Answers each dialog with the next path and remembers how it was asked.
class ScriptedChooser : public BrowseChooser {
 public:
  CStdString ChooseFile(wxWindow* parent, const CStdString& title, const CStdString& wildcard,
                        long style) override {
    asked.push_back(std::string("file|") + title.c_str() + "|" + wildcard.c_str());
    styles.push_back(style);
    parents.push_back(parent);
    return next();
  }
  CStdString ChooseDirectory(wxWindow* parent, const CStdString& title, long style) override {
    asked.push_back(std::string("folder|") + title.c_str());
    styles.push_back(style);
    parents.push_back(parent);
    return next();
  }
  CStdString next() {
    if (answers.empty()) return CStdString();
    CStdString answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  std::vector<CStdString> answers;
  std::vector<std::string> asked;
  std::vector<long> styles;
  std::vector<wxWindow*> parents;
};

// A window whose file and folder buttons write into the edit box "Target", and a button whose
// edit box is made after it.
class BrowseButtonsGuiTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    machine_.WriteFile("C:\\Suite\\Config\\NLS\\en.nls",
                       "[Global]\nFileBrowse=Choose a file\nDirBrowse=Choose a folder\n");
    NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\en.nls", "en");
    SetBrowseChooser(&chooser_);
    SetWindowScript(&sections_);
    WriteConfig(
        "uninstall.xml",
        "<GUI>\n"
        " <Window ID=\"Page\"><PROPERTIES><SIZE>300,200</SIZE></PROPERTIES>\n"
        "  <EditBox ID=\"Target\"><CAPTION>start</CAPTION></EditBox>\n"
        "  <Button ID=\"File\" TYPE=\"FILEBROWSE\" EDITBOXID=\"target\"><WILDCARD>*.inf</WILDCARD>"
        "</Button>\n"
        "  <Button ID=\"Folder\" TYPE=\"DIRBROWSE\" EDITBOXID=\"Target\"></Button>\n"
        "  <Button ID=\"Saver\" TYPE=\"FILEBROWSE\" EDITBOXID=\"Later\"><STYLE>TE_READONLY</STYLE>"
        "</Button>\n"
        "  <EditBox ID=\"Later\"></EditBox>\n"
        " </Window>\n"
        "</GUI>\n");
    page_ = MakeRootWindow("Page");
    ASSERT_NE(page_, nullptr);
    sections_.sections.clear();
  }
  void TearDown() override {
    SetBrowseChooser(nullptr);
    WindowFixture::TearDown();
  }

  static void Click(const char* name) {
    auto* button = dynamic_cast<ExtButton*>(WindowRegistry::GetWindowByName(name));
    ASSERT_NE(button, nullptr) << name;
    button->Click();
  }
  static CStdString Value(const char* name) {
    return WindowRegistry::GetValue(WindowRegistry::GetId(name));
  }
  static wxString Shown(const char* name) {
    return static_cast<EditBox*>(WindowRegistry::GetWindowByName(name))->GetValue();
  }

  ScriptedChooser chooser_;
  SectionRecorder sections_;
  wxWindow* page_ = nullptr;
};

// The choice reaches the edit box and its value before the click's section runs; a cancelled
// dialog leaves both as they were, and the click runs all the same.
TEST_F(BrowseButtonsGuiTest, AChoiceFillsTheEditBoxBeforeTheClickRuns) {
  chooser_.answers = {"C:\\Drivers\\laser.inf", "", "D:\\Out"};
  Click("File");
  EXPECT_EQ(Shown("Target"), "C:\\Drivers\\laser.inf");
  EXPECT_EQ(Value("Target"), "C:\\Drivers\\laser.inf");
  Click("File");  // cancelled
  EXPECT_EQ(Shown("Target"), "C:\\Drivers\\laser.inf");
  Click("Folder");
  EXPECT_EQ(Shown("Target"), "D:\\Out");
  EXPECT_EQ(Value("Target"), "D:\\Out");
  // The edit box tells its change before the button's click runs.
  EXPECT_EQ(sections_.sections,
            (std::vector<std::string>{"Page.Target.EditChange", "Page.File.ButtonClick",
                                      "Page.File.ButtonClick", "Page.Target.EditChange",
                                      "Page.Folder.ButtonClick"}));
  EXPECT_EQ(chooser_.asked,
            (std::vector<std::string>{"file|Choose a file|*.inf", "file|Choose a file|*.inf",
                                      "folder|Choose a folder"}));
  EXPECT_EQ(chooser_.parents, (std::vector<wxWindow*>{page_, page_, page_}));
  // The stored defaults: open and change to the folder; a new-folder button.
  EXPECT_EQ(chooser_.styles, (std::vector<long>{wxFD_OPEN | wxFD_CHANGE_DIR,
                                                wxFD_OPEN | wxFD_CHANGE_DIR, wxDD_DEFAULT_STYLE}));
}

// The edit box is looked up when the button is made: one made later is never written.
TEST_F(BrowseButtonsGuiTest, AnEditBoxMadeAfterTheButtonIsNotWritten) {
  chooser_.answers = {"C:\\new.txt"};
  Click("Saver");
  EXPECT_EQ(Shown("Later"), "");
  EXPECT_EQ(Value("Later"), "");
  // The template's stored style (0x10, the file must exist) goes to the dialog.
  EXPECT_EQ(chooser_.styles, std::vector<long>{wxFD_FILE_MUST_EXIST});
  EXPECT_EQ(sections_.sections, std::vector<std::string>{"Page.Saver.ButtonClick"});
}

}  // namespace

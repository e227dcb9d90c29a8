#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>

#include "PrintQueues.h"
#include "WindowFixture.h"
#include "WindowsSetup.h"
#include "gui/BrowseButtons.h"
#include "gui/TextControls.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"
#include "winsim/TaskMemory.h"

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
                       "[Global]\nFileBrowse=Choose a file\nDirBrowse=Choose a folder\n"
                       "PrinterBrowse=Choose a printer\nComputerBrowse=Choose a computer\n");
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
        "  <EditBox ID=\"Printer\"><CAPTION>start</CAPTION></EditBox>\n"
        "  <Button ID=\"PickPrinter\" TYPE=\"PRINTERBROWSE\" EDITBOXID=\"Printer\"></Button>\n"
        "  <EditBox ID=\"Computer\"><CAPTION>start</CAPTION></EditBox>\n"
        "  <Button ID=\"PickComputer\" TYPE=\"COMPUTERBROWSE\" EDITBOXID=\"Computer\">"
        "</Button>\n"
        "  <Button ID=\"Orphan\" TYPE=\"COMPUTERBROWSE\" EDITBOXID=\"Missing\"></Button>\n"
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

// The shell's choosers offer the machine's shared printers and its network's computers.
class ShellBrowseGuiTest : public BrowseButtonsGuiTest {
 protected:
  void SetUp() override {
    BrowseButtonsGuiTest::SetUp();
    AddComputer(machine_, "Server1");
    AddTextPrinter(machine_, "Office Laser", "LASER");
  }
};

// A printer writes its network path, a computer its display name; a cancelled or empty choice
// writes nothing. The edit box's own change handling stores the value, before the click runs;
// the item lists the click was given are released.
TEST_F(ShellBrowseGuiTest, TheChoiceOfTheShellFillsTheEditBox) {
  const struct {
    const char* button;
    const char* answer;
    const char* box;
    const char* shown;
  } cases[] = {
      {"PickPrinter", "Office Laser", "Printer", "\\\\OFFICE-PC\\LASER"},
      {"PickComputer", "server1", "Computer", "Server1"},
      {"PickPrinter", "cancel", "Printer", "start"},
      {"PickComputer", "Nowhere", "Computer", "start"},
  };
  for (const auto& c : cases) {
    WindowRegistry::SetValue(WindowRegistry::GetId(c.box), "start");
    static_cast<EditBox*>(WindowRegistry::GetWindowByName(c.box))->ChangeValue("start");
    sections_.sections.clear();
    const size_t blocks = winsim::TaskMemoryBlocks();
    winsim::QueueMessageBoxAnswer(c.answer);
    Click(c.button);
    EXPECT_EQ(Shown(c.box), c.shown) << c.answer;
    EXPECT_EQ(Value(c.box), c.shown) << c.answer;
    std::vector<std::string> expected;
    if (std::string(c.shown) != "start")
      expected.push_back(std::string("Page.") + c.box + ".EditChange");
    expected.push_back(std::string("Page.") + c.button + ".ButtonClick");
    EXPECT_EQ(sections_.sections, expected) << c.answer;
    EXPECT_EQ(winsim::TaskMemoryBlocks(), blocks) << c.answer;
  }
}

// A button whose edit box does not exist still asks and clicks, and writes nowhere.
TEST_F(ShellBrowseGuiTest, WithoutAnEditBoxNothingIsWritten) {
  winsim::QueueMessageBoxAnswer("Server1");
  Click("Orphan");
  const std::vector<nlohmann::json> calls = winsim::JournalEntries("SHBrowseForFolder");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["chosen"], "Server1");
  EXPECT_EQ(Shown("Printer"), "start");
  EXPECT_EQ(Shown("Computer"), "start");
  EXPECT_EQ(sections_.sections, std::vector<std::string>{"Page.Orphan.ButtonClick"});
}

// The chooser is rooted at the network with the mode's flag; Vista adds the new dialog style
// without a new-folder button.
TEST_F(ShellBrowseGuiTest, TheFlagsFollowTheModeAndTheWindows) {
  const struct {
    const char* windows;
    const char* button;
    const char* title;
    unsigned flags;
  } cases[] = {
      {"XP", "PickPrinter", "Choose a printer", BIF_BROWSEFORPRINTER},
      {"XP", "PickComputer", "Choose a computer", BIF_BROWSEFORCOMPUTER},
      {"98", "PickPrinter", "Choose a printer", BIF_BROWSEFORPRINTER},
      {"Vista", "PickPrinter", "Choose a printer",
       BIF_BROWSEFORPRINTER | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON},
      {"Vista", "PickComputer", "Choose a computer",
       BIF_BROWSEFORCOMPUTER | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON},
  };
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    Click(c.button);
    const nlohmann::json call = winsim::JournalEntries("SHBrowseForFolder").back();
    EXPECT_EQ(call["flags"], c.flags) << c.windows << " " << c.button;
    EXPECT_EQ(call["title"], c.title) << c.windows << " " << c.button;
    EXPECT_EQ(call["root"], "network") << c.windows << " " << c.button;
  }
}

// Each browse button of the demo's dialogs is declared after its edit box, so it finds the box
// when it is made and writes the choice into it.
TEST_F(ShellBrowseGuiTest, TheDemoDialogsBrowseButtonsWriteIntoTheirEditBoxes) {
  const std::string config =
      std::string(DEMO_DIR) + "/machine/drive_c/Program Files/Corvane/Printer Suite/Config/";
  for (const char* name : {"uninstall.xml", "pages.xml", "dialogs.xml"})
    WriteConfig(name, ReadHostFile(config + name));
  ASSERT_TRUE(App()->BuildTemplates(PathObject(std::string(kConfig) + "\\uninstall.xml")));
  // The edit boxes and browse buttons of both dialogs, made in the order they are declared.
  for (const char* dialog : {"DriverDialog", "OptionsDialog"}) {
    const ControlTemplateList* controls = App()->GetTemplate(dialog);
    ASSERT_NE(controls, nullptr) << dialog;
    for (const ControlTemplate& control : *controls) {
      switch (control.kind) {
        case kKindEditBox:
        case kKindComputerBrowse:
        case kKindDirBrowse:
        case kKindFileBrowse:
        case kKindPrinterBrowse:
          ASSERT_NE(control.CreateWindow(parent_, App()), nullptr) << control.name.c_str();
          break;
        default:
          break;
      }
    }
  }
  const struct {
    const char* button;
    bool shell;
    const char* answer;
    const char* box;
    const char* shown;
  } cases[] = {
      {"RemoteComputer", true, "Server1", "ComputerName", "Server1"},
      {"BrowseLogFolder", false, "C:\\Logs", "LogFolder", "C:\\Logs"},
      {"BrowseLogFile", false, "C:\\Logs\\run.log", "LogFolder", "C:\\Logs\\run.log"},
      {"BrowsePrinter", true, "Office Laser", "LogPrinter", "\\\\OFFICE-PC\\LASER"},
  };
  for (const auto& c : cases) {
    if (c.shell)
      winsim::QueueMessageBoxAnswer(c.answer);
    else
      chooser_.answers = {c.answer};
    Click(c.button);
    EXPECT_EQ(Shown(c.box), c.shown) << c.button;
  }
}

// Answers the toolkit's single-choice dialogs as a person would: once a dialog runs its modal
// loop, notes what it shows, selects the next pick (-1: none) and presses OK, or Cancel without
// a pick.
class ChoicePicker : public wxModalDialogHook {
 public:
  struct Seen {
    std::string title;
    std::vector<std::string> items;
    wxWindow* owner;
    bool shown;
    bool operator==(const Seen& other) const {
      return title == other.title && items == other.items && owner == other.owner &&
             shown == other.shown;
    }
    friend void PrintTo(const Seen& box, std::ostream* out) {
      *out << box.title << " [";
      for (const std::string& item : box.items) *out << item << ";";
      *out << "] owner " << box.owner << (box.shown ? " shown" : " hidden");
    }
  };

  ChoicePicker() { Register(); }
  int Enter(wxDialog* dialog) override {
    if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog))
      choice->CallAfter([this, choice] { Answer(choice); });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

  std::vector<int> picks;
  std::vector<Seen> seen;

 private:
  void Answer(wxSingleChoiceDialog* dialog) {
    if (!dialog->IsModal()) {
      dialog->CallAfter([this, dialog] { Answer(dialog); });
      return;
    }
    wxListBox* list = nullptr;
    for (wxWindow* child : dialog->GetChildren())
      if ((list = dynamic_cast<wxListBox*>(child))) break;
    ASSERT_NE(list, nullptr);
    Seen now{dialog->GetTitle().ToStdString(), {}, dialog->GetParent(), dialog->IsShown()};
    for (const wxString& item : list->GetStrings()) now.items.push_back(item.ToStdString());
    seen.push_back(now);
    const int pick = picks.empty() ? -1 : picks.front();
    if (!picks.empty()) picks.erase(picks.begin());
    if (pick >= 0) list->SetSelection(pick);
    wxWindow* button = dialog->FindWindow(pick >= 0 ? wxID_OK : wxID_CANCEL);
    ASSERT_NE(button, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
  }
};

// With nothing queued on a machine someone sits at, the application's presenter shows the
// toolkit's dialog, owned by the button's frame, with what the shell offers; the person's pick
// fills the edit box and Cancel leaves it.
TEST_F(ShellBrowseGuiTest, APersonChoosesInTheToolkitsDialog) {
  machine_.SetFacts({{"unattended", false}});
  // The toolkit takes only a shown window as a dialog's parent.
  frame_->Show();
  ChoicePicker picker;
  picker.picks = {0, 1, -1};
  const std::vector<std::string> computers = {"OFFICE-PC", "Server1"};
  const struct {
    const char* button;
    const char* title;
    std::vector<std::string> items;
    const char* box;
    const char* shown;
    const char* answer;
  } cases[] = {
      {"PickPrinter", "Choose a printer", {"LASER"}, "Printer", "\\\\OFFICE-PC\\LASER", "LASER"},
      {"PickComputer", "Choose a computer", computers, "Computer", "Server1", "Server1"},
      {"PickComputer", "Choose a computer", computers, "Computer", "Server1", "cancel"},
  };
  for (const auto& c : cases) {
    picker.seen.clear();
    Click(c.button);
    EXPECT_EQ(picker.seen, (std::vector<ChoicePicker::Seen>{{c.title, c.items, frame_, true}}))
        << c.answer;
    EXPECT_EQ(Shown(c.box), c.shown) << c.answer;
    EXPECT_EQ(Value(c.box), c.shown) << c.answer;
    const nlohmann::json call = winsim::JournalEntries("SHBrowseForFolder").back();
    EXPECT_EQ(call["answer"], c.answer);
    EXPECT_EQ(call["answered"], "shown");
  }
}

}  // namespace

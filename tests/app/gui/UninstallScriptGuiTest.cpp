/*
 * Runs the uninstall script commands against real wxWidgets controls on a simulated Windows
 * machine and checks the fake host, the message boxes and the log. SetUp builds a frame, registers
 * its controls by name and loads a script file bound to the fixture's script object. Tests then
 * either run a whole section through ScriptControl or call one command directly; in both cases the
 * outcome is read from the shared host's runs, variables and data. Controls must be registered
 * before a command names them, and TearDown detaches the script object before the frame is
 * destroyed.
 */
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "../FakeScriptHost.h"
#include "LoggedMachineFixture.h"
#include "common/NlsFile.h"
#include "gui/ControlData.h"
#include "gui/Tree.h"
#include "gui/WindowRegistry.h"
#include "gui/script/ScriptControl.h"
#include "install/GUI/Uninstall/UninstallApp.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;
using app_testing::FakeScriptHost;
using app_testing::IniLines;
using Lines = std::vector<std::string>;
using Item = TreeModel::Item;

// The tests compare boxes and tree labels with these texts, so a change here must be repeated
// there. Each refusal uses a pair of them, a message and a caption, and the [Components] keys are
// the tree's item names: item "A" is shown as "Component A".
const char kTexts[] =
    "[Global]\nScriptNoinstalloptions=The script holds no uninstall options.\n"
    "SelectExistingScript=Choose a script\n"
    "[Script]\nScriptInvalid=The script cannot be found.\nScriptInvalidTitle=No script\n"
    "[Components]\nA=Component A\nB=Component B\n";
const char kChosen[] = "C:\\Scripts\\chosen.isf";

// A shown frame with the text control "ScriptPath" and the tree "Choices" (root "Uninstall"),
// the real engine library on the machine, and a script section that starts the uninstall.
class UninstallScriptGuiTest : public LanguageMachineFixture {
 protected:
  void SetUp() override {
    LanguageMachineFixture::SetUp();
    machine_.WriteFile("C:\\Texts\\en.nls", kTexts);
    NlsFile::LoadFile("C:\\Texts\\en.nls", "en");
    char self[4096] = "";
    // readlink writes no terminating null, so the path is built from the returned length. It
    // returns -1 on failure, which the assertion catches before that length is used.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    const std::string engine = ReadHostFile(
        (std::filesystem::path(std::string(self, length)).parent_path() / "engine.dll").string());
    // The library is read from the folder of the running test program. An empty result stops the
    // setup here instead of putting an empty engine on the machine.
    ASSERT_FALSE(engine.empty());
    machine_.WriteFile(host_.enginePath, engine);

    // The registry is reached through static calls and so outlives a single test; it is emptied
    // here and again in TearDown.
    WindowRegistry::Reset();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Main", wxDefaultPosition, wxSize(500, 400));
    // The id has to exist before the window, because the control is created with it. SetWindow
    // then ties both together, which lets a script argument such as "ScriptPath" lead to this
    // control.
    const int pathId = WindowRegistry::Register("ScriptPath");
    path_ = new wxTextCtrl(frame_, pathId, "", wxPoint(0, 0), wxSize(200, 24));
    WindowRegistry::SetWindow(pathId, path_);
    // Set before the tree is built from treeData_. The name returns as the section of the
    // top-level items, the "[Uninstall]" that the write tests expect.
    treeData_.rootName = "Uninstall";
    const int treeId = WindowRegistry::Register("Choices");
    tree_ = new Tree(frame_, treeId, wxPoint(0, 30), wxSize(300, 300),
                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT, &treeData_);
    WindowRegistry::SetWindow(treeId, tree_);
    frame_->Show();
    wxTheApp->SetTopWindow(frame_);

    // The two sections differ only in the fourth argument, which names a registered control in
    // Start and none in Lost. SetVariable is the marker: After is "yes" when the script got past
    // StartUninstall and does not exist when it stopped there.
    machine_.WriteFile("C:\\Scripts\\test.cgf",
                       "[Start]\r\nStartUninstall(Progress, Gauge, Status, ScriptPath, wait)\r\n"
                       "SetVariable(After, yes)\r\n"
                       "[Lost]\r\nStartUninstall(Progress, Gauge, Status, Nowhere, wait)\r\n"
                       "SetVariable(After, yes)\r\n");
    ASSERT_TRUE(ScriptControl::Initialize(nullptr, &script_, "C:\\Scripts\\test.cgf"));
    // Drops whatever the setup logged, so that tests can compare the complete log with an exact
    // list.
    ClearLog();
  }
  void TearDown() override {
    // ScriptControl was given the address of script_, a member that dies with the fixture, so a
    // null pointer takes its place first.
    ScriptControl::Initialize(nullptr, nullptr, "C:\\Scripts\\none.cgf");
    wxTheApp->SetTopWindow(nullptr);
    // wxWidgets deletes a top-level window only in idle time after Destroy. Settle brings that
    // about while the registry still has its entries.
    frame_->Destroy();
    Settle();
    WindowRegistry::Reset();
    LanguageMachineFixture::TearDown();
  }

  // Dispatch would block on an empty queue, so Pending is asked first. Posted events and idle work
  // follow, which covers delayed deletion as well as events a command has queued.
  static void Settle() {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  // Runs the section as the windows do; the messages shown meanwhile.
  std::vector<nlohmann::json> RunSection(const char* name) {
    // The journal keeps the boxes of earlier runs in the same test. With one box before and two
    // after, only the second is returned, which the loop over refused scripts relies on.
    const size_t before = winsim::JournalEntries("MessageBox").size();
    // Both calls are expected to return true even when a refused script cuts the section short; a
    // stop shows only in the host and in the boxes.
    EXPECT_TRUE(ScriptControl::parseSection(name));
    EXPECT_TRUE(ScriptControl::RunScript(frame_));
    const auto boxes = winsim::JournalEntries("MessageBox");
    return std::vector<nlohmann::json>(boxes.begin() + static_cast<long>(before), boxes.end());
  }
  int Run(const std::string& name, std::vector<CStdString> arguments) {
    return script_.RunCommand(name, arguments);
  }
  void ChooseScript(const std::string& path) {
    WindowRegistry::SetValue(WindowRegistry::GetId("ScriptPath"), path);
  }

  FakeScriptHost host_;
  // Members are initialised in the order of declaration, so host_ must stay above script_, which
  // is constructed from it.
  UninstallScript script_{host_};
  wxFrame* frame_ = nullptr;
  wxTextCtrl* path_ = nullptr;
  TreeControlData treeData_;
  Tree* tree_ = nullptr;
};

// The run line carries the three control names and the wait word, but not the chosen path. The
// script itself arrives through host_.data, which holds its file name and values afterwards.
TEST_F(UninstallScriptGuiTest, AValidChosenScriptIsReadAndRunWithTheWaitAsked) {
  machine_.WriteFile(kChosen, "[Version]\r\nScriptVersion=10.5.0\r\n[Printers]\r\nOffice=2\r\n");
  ChooseScript(kChosen);
  EXPECT_TRUE(RunSection("Start").empty());
  EXPECT_EQ(host_.runs, Lines{"Progress|Gauge|Status||wait|gui"});
  EXPECT_EQ(host_.data.GetFileName(), kChosen);
  EXPECT_EQ(host_.data.GetValue("Printers", "Office"), "2");
  EXPECT_EQ(host_.variables["After"], "yes");
}

TEST_F(UninstallScriptGuiTest, AMissingOrUnusableChosenScriptIsRefusedAndTheRunStops) {
  // Unlike the accepted script, this one has no [Version] section. It exists but is refused as
  // holding no options, while a missing file and an empty path are both reported as not found.
  machine_.WriteFile(kChosen, "[Printers]\r\nOffice=2\r\n");
  const struct {
    const char* path;
    const char* text;
    const char* caption;
  } cases[] = {
      {"C:\\Scripts\\gone.isf", "The script cannot be found.", "No script"},
      {"", "The script cannot be found.", "No script"},
      {kChosen, "The script holds no uninstall options.", "Choose a script"},
  };
  for (const auto& c : cases) {
    ChooseScript(c.path);
    // Takes the focus away from the text field, where the previous case left it; otherwise the
    // focus check below could pass without the refusal having moved it.
    frame_->SetFocus();
    Settle();
    const auto boxes = RunSection("Start");
    ASSERT_EQ(boxes.size(), 1u) << c.path;
    EXPECT_EQ(boxes[0]["text"], c.text) << c.path;
    EXPECT_EQ(boxes[0]["caption"], c.caption) << c.path;
    // A stop icon and OK; the shown frame owns the box.
    EXPECT_EQ(boxes[0]["type"], MB_OK | MB_ICONHAND) << c.path;
    Settle();
    EXPECT_EQ(wxWindow::FindFocus(), path_) << c.path;
    EXPECT_EQ(host_.runs, Lines{}) << c.path;
    // count is used because operator[] would create the variable it asks for.
    EXPECT_EQ(host_.variables.count("After"), 0u) << c.path;
    EXPECT_EQ(host_.data.GetFileName(), "") << c.path;
  }
  EXPECT_EQ(LogLines(), Lines{});
}

// The user sees the same box as for a missing script and the section stops as well. Only the focus
// differs: with no control to take it, a log line is written.
TEST_F(UninstallScriptGuiTest, AScriptControlThatDoesNotExistGetsNoFocusAndALogLine) {
  const auto boxes = RunSection("Lost");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "The script cannot be found.");
  EXPECT_EQ(host_.runs, Lines{});
  EXPECT_EQ(host_.variables.count("After"), 0u);
  EXPECT_EQ(LogLines(),
            Lines{"UninstallScript::StartUninstall: no control Nowhere to take the focus."});
}

TEST_F(UninstallScriptGuiTest, TheTreeIsFilledCountedAndWrittenBack) {
  // An entry in [Uninstall] becomes a top-level item, and a section named like an item lists its
  // children. A here gets the child B, found under the path "A.B".
  host_.data.SetValue("Uninstall", "A", "2");
  host_.data.SetValue("A", "B", "2");
  // The surplus argument does no harm; the command still counts as handled.
  EXPECT_EQ(Run("PopulateUninstallTree", {"Choices", "extra"}), ScriptExtension::kHandled);
  TreeModel& model = tree_->Model();
  const Item a = model.FindItem("A", false);
  ASSERT_NE(a, TreeModel::kInvalid);
  EXPECT_EQ(tree_->GetItemText(tree_->ToId(a)), "Component A");
  EXPECT_TRUE(tree_->IsExpanded(tree_->ToId(a)));

  const struct {
    const char* path;
    const char* count;
  } counts[] = {{"A", "1"}, {"A.B", "0"}, {"Z", "0"}};
  for (const auto& c : counts) {
    EXPECT_EQ(Run("TreeNodeCount", {"Choices", c.path, "N"}), ScriptExtension::kHandled);
    EXPECT_EQ(host_.variables["N"], c.count) << c.path;
  }
  // An unknown tree leaves the variable as it was, whereas an unknown item in a known tree, "Z"
  // above, sets it to "0".
  host_.variables["N"] = "kept";
  EXPECT_EQ(Run("TreeNodeCount", {"NoTree", "A", "N"}), ScriptExtension::kHandled);
  EXPECT_EQ(host_.variables["N"], "kept");

  model.CheckItem(model.FindItem("A.B", false), true, true, false);
  // Removes the values the tree was filled from, so the lines compared next can come only from the
  // tree.
  host_.data.Clear();
  EXPECT_EQ(Run("WriteTreeToScript", {"Choices"}), ScriptExtension::kHandled);
  EXPECT_EQ(IniLines(host_.data), (Lines{"[Uninstall]", "A=2", "[A]", "B=2"}));
  // A filtered section takes the items' texts.
  model.GetTreeData(model.FindItem("A.B", false))->text = "chosen";
  host_.data.Clear();
  // The filter lists section names separated by "|". [A] is in it and writes the text "chosen" for
  // B; [Uninstall] is not and keeps "2", and X matches no section.
  EXPECT_EQ(Run("WriteTreeToScript", {"Choices", "X|A"}), ScriptExtension::kHandled);
  EXPECT_EQ(IniLines(host_.data), (Lines{"[Uninstall]", "A=2", "[A]", "B=chosen"}));
}

// The prepared script marks everything installed for removal; without the tree that the user
// chose in, none of it goes: every entry is kept ("0"), the script's version stays.
TEST_F(UninstallScriptGuiTest, WritingATreeThatDoesNotExistKeepsEverythingAndSaysSo) {
  host_.data.Clear();
  host_.data.SetValue("Version", "ScriptVersion", "10.5.0");
  host_.data.SetValue("Uninstall", "Printers", "2");
  host_.data.SetValue("Uninstall", "Uninstaller", "1");
  host_.data.SetValue("Printers", "Corvane LP 5100", "2");
  host_.data.SetValue("PrinterTools", "StatusMonitor", "2");
  // A name can fail in two ways: NoTree was never registered, and ScriptPath is registered but is
  // a text field. Both calls count as handled, and the filter in the second does not narrow the
  // result.
  EXPECT_EQ(Run("WriteTreeToScript", {"NoTree"}), ScriptExtension::kHandled);
  EXPECT_EQ(Run("WriteTreeToScript", {"ScriptPath", "A"}), ScriptExtension::kHandled);
  EXPECT_EQ(
      IniLines(host_.data),
      (Lines{"[Version]", "ScriptVersion=10.5.0", "[Uninstall]", "Printers=0", "Uninstaller=0",
             "[Printers]", "Corvane LP 5100=0", "[PrinterTools]", "StatusMonitor=0"}));
  EXPECT_EQ(LogLines(), (Lines{"UninstallScript::WriteTreeToScript: no tree NoTree, nothing is "
                               "removed.",
                               "UninstallScript::WriteTreeToScript: no tree ScriptPath, "
                               "nothing is removed."}));
}

// "!Language" stands for the value of that variable, so the window is asked for "de". The call
// with two arguments is handled too, but asks for nothing.
TEST_F(UninstallScriptGuiTest, ChangeLanguageAsksTheTopWindowWithTheResolvedLanguage) {
  std::vector<std::string> asked;
  frame_->Bind(wxEventTypeTag<wxCommandEvent>(8010),
               [&](wxCommandEvent& event) { asked.push_back(event.GetString().ToStdString()); });
  host_.variables["Language"] = "de";
  EXPECT_EQ(Run("ChangeLanguage", {"!Language"}), ScriptExtension::kHandled);
  EXPECT_EQ(Run("ChangeLanguage", {"fr", "it"}), ScriptExtension::kHandled);
  // Delivers queued events before the comparison, so an unwanted second request would show up in
  // the list too.
  Settle();
  EXPECT_EQ(asked, Lines{"de"});
}

}  // namespace

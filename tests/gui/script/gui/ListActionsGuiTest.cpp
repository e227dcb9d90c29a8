#include <string>
#include <vector>

#include <wx/frame.h>

#include "ScriptFixture.h"
#include "ScriptTestApp.h"
#include "gui/ControlData.h"
#include "gui/ControlTemplate.h"
#include "gui/ListControls.h"
#include "gui/WindowRegistry.h"

namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<CStdString>;
using script_testing::ScriptFixture;

// A source that keeps its parameters and counts its loads.
class RecordingSource : public BoxData {
 public:
  void Load() override { ++loads; }
  void SetParameters(const std::vector<CStdString>& given) override { parameters = given; }
  int loads = 0;
  std::vector<CStdString> parameters;
};

// A frame with a list "Files" (two columns) and a combo box "Kinds", each on a recording source.
class ListActionsGuiTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    WindowRegistry::Reset();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Main", wxDefaultPosition, wxSize(500, 400));
    files_.AddColumn({"Name", 100});
    files_.AddColumn({"Size", 60});
    files_.SetItems({"a|1|x", "b|2|y"});
    kinds_.SetItems({"Text|t"});
    list_ = static_cast<ListBox*>(Make(kKindListBox, "Files", &files_));
    combo_ = static_cast<ComboBox*>(Make(kKindComboBox, "Kinds", &kinds_));
  }
  void TearDown() override {
    DestroyAndSettle(frame_);
    WindowRegistry::Reset();
    ScriptFixture::TearDown();
  }
  wxWindow* Make(int kind, const char* name, ControlData* data) {
    ControlTemplate element;
    element.kind = kind;
    element.name = name;
    element.data = data;
    element.SetGeometry(0, 0, 200, 100);
    return element.CreateWindow(frame_, nullptr);
  }

  wxFrame* frame_ = nullptr;
  RecordingSource files_;
  RecordingSource kinds_;
  ListBox* list_ = nullptr;
  ComboBox* combo_ = nullptr;
};

TEST_F(ListActionsGuiTest, UpdateListValueFillsCellsRowByRow) {
  ASSERT_NE(list_, nullptr);
  list_->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  LoadScript({"[S]", "UpdateListValue(Files, *, *, P|Q|R)", "UpdateListValue(Files, 1, 3, Z)",
              "UpdateListValue(Files, 0)"});
  const Lines lines = RunnerLines(RunSection("S"));
  // Every column of the list's source (two), so the third field stays; a column beyond the
  // rows' three fields changes nothing.
  EXPECT_EQ(files_.GetItems(), (Rows{"P|Q|x", "R|2|y"}));
  EXPECT_EQ(list_->GetItemText(1), "R");
  EXPECT_EQ(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
  EXPECT_EQ(lines, Lines{"ScriptControl::RunScript:UpdateListValue: Invalid parameters."});
}

// The list takes the row and shows it: reloaded from its source unless the refresh is soft.
// Blanks go from each piece only with a fourth argument "trimSpace", and a third "softRefresh"
// counts only as the last of three.
TEST_F(ListActionsGuiTest, AddValueAddsTheRowTrimmedAndRefreshedAsAsked) {
  ASSERT_NE(list_, nullptr);
  const struct {
    const char* line;
    const char* row;
    int loads;  // of the source by the reload
  } cases[] = {
      {"AddValue(Files, c d|3 4)", "c d|3 4", 1},
      {"AddValue(Files, c d|3 4, softRefresh)", "c d|3 4", 0},
      {"AddValue(Files, c d|3 4, trimSpace)", "c d|3 4", 1},
      {"AddValue(Files, c d|3 4, keep, trimSpace)", "cd|34", 1},
      {"AddValue(Files, c d|3 4, softRefresh, trimSpace)", "cd|34", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    files_.SetItems({"a|1|x"});
    const int loads = files_.loads;
    LoadScript({"[S]", c.line});
    EXPECT_TRUE(RunnerLines(RunSection("S")).empty());
    EXPECT_EQ(files_.GetItems(), (Rows{"a|1|x", c.row}));
    EXPECT_EQ(files_.loads - loads, c.loads);
    ASSERT_EQ(list_->GetItemCount(), 2);
    EXPECT_EQ(list_->GetItemText(1), CStdString(c.row).Left(CStdString(c.row).Find('|')));
  }
}

TEST_F(ListActionsGuiTest, SetBoxParametersStoresAndRefreshes) {
  ASSERT_TRUE(list_ && combo_);
  const int listLoads = files_.loads;
  const int comboLoads = kinds_.loads;
  LoadScript({"[S]", "SetBoxParameters(Files, one|<tools>, keep)"});
  RunSection("S");
  EXPECT_EQ(files_.parameters, (Rows{"one", "C:\\Tools"}));
  EXPECT_EQ(files_.loads, listLoads);

  LoadScript({"[S]", "SetBoxParameters(Files, two, softRefresh)",
              "SetBoxParameters(Kinds, three, refresh)"});
  RunSection("S");
  EXPECT_EQ(files_.parameters, Rows{"two"});
  EXPECT_EQ(files_.loads, listLoads + 1);
  EXPECT_EQ(kinds_.parameters, Rows{"three"});
  EXPECT_EQ(kinds_.loads, comboLoads + 1);
}

TEST_F(ListActionsGuiTest, MenuAndPrintFailuresAreLogged) {
  LoadScript({"[S]", "ShowMenu(Files)", "ShowMenu(Nowhere)",
              "PrintTestPage(No printer, C:\\page.bmp)", "RefreshGrid(Files)"});
  EXPECT_EQ(RunnerLines(RunSection("S")),
            (Lines{"ScriptControl::RunScript:ShowMenu: Window is invalid : Files",
                   "ScriptControl::RunScript:ShowMenu: Window is invalid : Nowhere",
                   "ScriptControl::RunScript:PrintImageTestPage: Printer not setup properly"}));
}

// "RemoveData" takes the row of the item with that text out of the list and its source and
// shows the rest without loading the source again; "ClearControl" empties list and combo box.
TEST_F(ListActionsGuiTest, RemoveDataAndClearControlEmptyTheSourceWithTheControl) {
  ASSERT_TRUE(list_ && combo_);
  files_.SetItems({"a|1|x", "b|2|y", "c|3|z"});
  list_->Reload(true, false);
  const int loads = files_.loads;
  LoadScript({"[S]", "RemoveData(Files, b)", "RemoveData(Files, missing)", "RemoveData(Files, #b)",
              "RemoveData(Kinds, Text)", "RemoveData(Files)", "ClearControl(Files, Kinds)"});
  EXPECT_EQ(RunnerLines(RunSection("S")),
            (Lines{"ScriptControl::RunScript:RemoveData: Invalid parameters.",
                   "ScriptControl::RunScript:ClearControl: Invalid parameters."}));
  EXPECT_EQ(files_.GetItems(), (Rows{"a|1|x", "c|3|z"}));
  ASSERT_EQ(list_->GetItemCount(), 2);
  EXPECT_EQ(list_->GetItemText(1), "c");
  EXPECT_EQ(files_.loads, loads);
  EXPECT_EQ(kinds_.GetItems(), Rows{"Text|t"});

  LoadScript({"[S]", "ClearControl(Files)", "ClearControl(kinds)"});
  RunSection("S");
  EXPECT_TRUE(files_.GetItems().empty());
  EXPECT_EQ(list_->GetItemCount(), 0);
  EXPECT_TRUE(kinds_.GetItems().empty());
  EXPECT_EQ(combo_->GetCount(), 0u);
}

// "SetMaxSize" limits what an edit box holds; a size that is no number above 0, or a control
// that is no edit box, changes nothing.
TEST_F(ListActionsGuiTest, SetMaxSizeLimitsTheLengthOfAnEditBox) {
  ControlData data;
  auto* edit = dynamic_cast<wxTextCtrl*>(Make(kKindEditBox, "Name", &data));
  ASSERT_NE(edit, nullptr);
  const struct {
    const char* line;
    size_t limit;  // the longest text the box takes after the action
  } cases[] = {
      {"SetMaxSize(Name, 4)", 4},    {"SetMaxSize(Name, 0)", 4},  {"SetMaxSize(Name, -3)", 4},
      {"SetMaxSize(Name, #6)", 4},  // does not resolve
      {"SetMaxSize(Name, 6, 7)", 4}, {"SetMaxSize(Files, 2)", 4}, {"SetMaxSize(name, 7)", 7},
  };
  for (const auto& c : cases) {
    LoadScript({"[S]", c.line});
    EXPECT_EQ(RunnerLines(RunSection("S")), Lines{}) << c.line;
    const wxString fits(c.limit, 'x');
    edit->ChangeValue(fits);
    EXPECT_EQ(edit->GetValue(), fits) << c.line;
    edit->ChangeValue(fits + "y");
    EXPECT_NE(edit->GetValue(), fits + "y") << c.line;
  }
  EXPECT_EQ(files_.GetItems(), (Rows{"a|1|x", "b|2|y"}));
}

}  // namespace

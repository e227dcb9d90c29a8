#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include "../TemplateFixture.h"
#include "AviFiles.h"
#include "MachineDatabase.h"
#include "PictureFiles.h"
#include "PrintQueues.h"
#include "WaitUntil.h"
#include "WindowsSetup.h"
#include "gui/AviWindow.h"
#include "winsim/Clock.h"
#include "gui/BaseApp.h"
#include "gui/BitmapList.h"
#include "gui/BoxDataWaitThread.h"
#include "gui/ControlTemplate.h"
#include "gui/ControlValues.h"
#include "gui/WindowEvents.h"
#include "gui/ListControls.h"
#include "gui/ListSources.h"
#include "gui/PrintTestPage.h"
#include "winsim/Journal.h"
#include "winsim/MessageBoxes.h"

namespace {

using namespace winsim::testing;
using namespace demo;
using Rows = std::vector<CStdString>;

// A slow source whose load waits until the test lets it finish, and counts its loads.
class GatedSource : public BoxData {
 public:
  GatedSource() {
    slow_ = true;
    name_ = "Searching";
  }
  void Load() override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++loads_;
    changed_.wait(lock, [this] { return released_; });
    items_ = {"alpha", "beta"};
    done_ = true;
    changed_.notify_all();
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // False when the load has not ended by the deadline.
  bool WaitUntilLoaded() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, winsim::testing::kWaitDeadline, [this] { return done_; });
  }
  int Loads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return loads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  bool done_ = false;
  int loads_ = 0;
};

class ListControlsGuiTest : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "lists", wxDefaultPosition, wxSize(500, 400));
    parent_ = new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    parent_->Bind(EVT_DATA_FINISHED, [this](wxCommandEvent& event) {
      posted_.push_back({kDataFinishedEventNumber, event.GetId()});
    });
    parent_->Bind(EVT_MENU_CLICK, [this](wxCommandEvent& event) {
      posted_.push_back({kMenuClickEventNumber, event.GetId()});
    });
    parent_->Bind(EVT_IMAGE_LIST_CHANGE, [this](wxCommandEvent& event) {
      posted_.push_back({kImageListChangeEventNumber, event.GetId()});
    });
  }
  void TearDown() override {
    frame_->Destroy();
    Pump();
    wxTheApp->ProcessIdle();
    TemplateFixture::TearDown();
  }

  static void Pump() {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
  }
  // Makes the root template's controls of a template file.
  std::vector<wxWindow*> Make(const std::string& xml) {
    WriteConfig("uninstall.xml", "<GUI>\n" + xml + "</GUI>\n");
    EXPECT_TRUE(Load());
    std::vector<wxWindow*> windows;
    if (const ControlTemplateList* list = Template("ROOT"))
      CreateTemplateWindows(*list, parent_, static_cast<BaseApp*>(wxTheApp), windows);
    return windows;
  }
  static std::vector<std::string> Row(wxListCtrl* list, long row) {
    std::vector<std::string> cells;
    for (int column = 0; column < list->GetColumnCount(); ++column)
      cells.push_back(list->GetItemText(row, column).ToStdString());
    return cells;
  }
  static long Selected(wxListCtrl* list) {
    return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  }

  wxFrame* frame_ = nullptr;
  wxPanel* parent_ = nullptr;
  // (event number, id) of what the controls posted to their parent.
  std::vector<std::pair<int, int>> posted_;
};

TEST_F(ListControlsGuiTest, ListFromTemplateRowsColumnsAndSelection) {
  const std::vector<wxWindow*> windows = Make(
      " <ListBox ID=\"Printers\"><SIZE>300,100</SIZE>"
      "<COLUMNS><C>Name,120</C><C>Port,80</C></COLUMNS>"
      "<DATA><D>Laser|\"LPT1:|IP\"|extra</D><D>%Hello%</D></DATA></ListBox>\n"
      " <ListBox ID=\"Plain\"><SKIPHIGHLIGHT>true</SKIPHIGHLIGHT><SIZE>200,100</SIZE>"
      "<DATA><D>one|hidden</D><D>two</D></DATA></ListBox>\n"
      " <ListBox ID=\"Single\"><SKIPHIGHLIGHT>true</SKIPHIGHLIGHT><DATA><D>only</D></DATA>"
      "</ListBox>\n");
  ASSERT_EQ(windows.size(), 3u);
  auto* list = dynamic_cast<ListBox*>(windows[0]);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetWindowStyleFlag() & (wxLC_REPORT | wxLC_SINGLE_SEL),
            wxLC_REPORT | wxLC_SINGLE_SEL);
  ASSERT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetDataColumnCount(), 2);
  EXPECT_EQ(list->GetColumnWidth(0), 120);
  // A quoted cell keeps its "|" and loses its quotes; extra cells go; a reference resolves.
  EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"Laser", "LPT1:|IP"}));
  EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"Hello", ""}));
  EXPECT_EQ(Selected(list), 0);
  EXPECT_EQ(WindowRegistry::GetValue(list->GetId()), "Laser");
  EXPECT_EQ(list->GetLoadedItemCount(), 2);
  EXPECT_EQ(GetControlItemCount("Printers"), 2);

  // No columns: one untitled column as wide as the list, first cells only; two rows with the
  // skip flag select nothing and publish nothing, one row is selected all the same.
  auto* plain = dynamic_cast<ListBox*>(windows[1]);
  ASSERT_NE(plain, nullptr);
  // The toolkit's columns; the list's own count is its source's, none here.
  ASSERT_EQ(plain->GetColumnCount(), 1);
  EXPECT_EQ(plain->GetDataColumnCount(), 0);
  EXPECT_EQ(plain->GetColumnWidth(0), plain->GetClientSize().GetWidth());
  EXPECT_EQ(Row(plain, 0), std::vector<std::string>{"one"});
  EXPECT_EQ(Selected(plain), -1);
  EXPECT_EQ(WindowRegistry::GetValue(plain->GetId()), "");
  auto* single = dynamic_cast<ListBox*>(windows[2]);
  EXPECT_EQ(Selected(single), 0);
  EXPECT_EQ(WindowRegistry::GetValue(single->GetId()), "only");
}

TEST_F(ListControlsGuiTest, ScriptRowsAddRemoveClearAndSetValue) {
  const std::vector<wxWindow*> windows = Make(
      " <ListBox ID=\"Names\" TYPE=\"SCRIPT\"><DATA><D>ignored</D></DATA></ListBox>\n"
      " <ComboBox ID=\"Choice\"><DATA><D>First|1</D><D>Second|2</D></DATA></ComboBox>\n");
  auto* list = dynamic_cast<ListBox*>(windows[0]);
  auto* combo = dynamic_cast<ComboBox*>(windows[1]);
  ASSERT_TRUE(list && combo);
  EXPECT_EQ(list->GetItemCount(), 0);
  // The combo box shows what comes before "|" and starts on its first row.
  EXPECT_EQ(combo->GetCount(), 2u);
  EXPECT_EQ(combo->GetString(1), "Second");
  EXPECT_EQ(combo->GetSelection(), 0);
  EXPECT_EQ(WindowRegistry::GetValue(combo->GetId()), "First");

  AddControlValue("Names", "a|1", false);
  AddControlValue("Names", "b|2", false);
  AddControlValue("Names", "c|3", true);
  AddControlValue("Choice", "Third|3", false);
  EXPECT_EQ(list->GetSource()->GetItems(), (Rows{"a|1", "b|2", "c|3"}));
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(combo->GetString(2), "Third");

  SetControlValue("Names", "c");
  EXPECT_EQ(Selected(list), 2);
  EXPECT_EQ(WindowRegistry::GetValue(list->GetId()), "c");
  SetControlValue("Choice", "Second");
  EXPECT_EQ(combo->GetSelection(), 1);
  EXPECT_EQ(WindowRegistry::GetValue(combo->GetId()), "Second");

  RemoveListItem("Names", "b", true);
  EXPECT_EQ(list->GetSource()->GetItems(), (Rows{"a|1", "c|3"}));
  EXPECT_EQ(list->GetItemText(1), "c");
  ClearControlItems("Names");
  ClearControlItems("Choice");
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_TRUE(list->GetSource()->GetItems().empty());
  EXPECT_EQ(GetControlItemCount("Choice"), 0);
}

// The combo box's style keywords: without STYLE a sorted box the user cannot type in.
TEST_F(ListControlsGuiTest, ComboBoxStyleKeywordsChooseSortingAndTyping) {
  const struct {
    const char* style;  // the STYLE property, or none
    bool editable;
    const char* first;  // of the rows "Beta", "Alpha", "Gamma"
    bool simple;
  } cases[] = {
      {nullptr, false, "Alpha", false},     {"cb_readonly | CB_SORT", false, "Alpha", false},
      {"CB_DROPDOWN", true, "Beta", false}, {"CB_DROPDOWN|CB_SORT", true, "Alpha", false},
      {"CB_SIMPLE", true, "Beta", true},
  };
  for (const auto& c : cases) {
    const std::string style = c.style ? std::string("<STYLE>") + c.style + "</STYLE>" : "";
    const std::vector<wxWindow*> windows =
        Make(" <ComboBox ID=\"Choice\">" + style +
             "<DATA><D>Beta|b</D><D>Alpha|a</D><D>Gamma|g</D></DATA></ComboBox>\n");
    ASSERT_EQ(windows.size(), 1u);
    auto* combo = dynamic_cast<ComboBox*>(windows[0]);
    ASSERT_NE(combo, nullptr) << style;
    EXPECT_EQ(combo->IsEditable(), c.editable) << style;
    EXPECT_EQ(combo->GetString(0), c.first) << style;
    EXPECT_EQ(combo->HasFlag(wxCB_SIMPLE), c.simple) << style;
    combo->Destroy();
  }
}

TEST_F(ListControlsGuiTest, CheckImagesToggleByIconClickAndSpace) {
  machine_.WriteFile("C:\\Suite\\on.bmp", PictureFile(12, 16, *wxBLACK));
  machine_.WriteFile("C:\\Suite\\off.bmp", PictureFile(12, 16, wxColour(200, 200, 200)));
  const std::vector<wxWindow*> windows = Make(
      " <ListBox ID=\"Parts\"><SIZE>200,100</SIZE><ItemImages><I>On,C:\\Suite\\on.bmp</I>"
      "<I>Off,C:\\Suite\\off.bmp</I><I>Unknown,C:\\Suite\\on.bmp</I></ItemImages>"
      "<DATA><D>one</D><D>two</D></DATA></ListBox>\n");
  auto* list = dynamic_cast<ListBox*>(windows[0]);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->GetImageList(wxIMAGE_LIST_SMALL), nullptr);
  EXPECT_EQ(list->GetImageList(wxIMAGE_LIST_SMALL)->GetImageCount(), 4);
  EXPECT_FALSE(list->IsItemChecked(0));
  EXPECT_TRUE(list->IsItemEnabled(0));

  // Space toggles the selected row.
  wxKeyEvent space(wxEVT_CHAR);
  space.m_keyCode = WXK_SPACE;
  space.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(space);
  EXPECT_TRUE(list->IsItemChecked(0));
  list->GetEventHandler()->ProcessEvent(space);
  EXPECT_FALSE(list->IsItemChecked(0));

  // Only image 1 counts as checked: a checked row that is disabled (image 3) does not; a
  // disabled row stays disabled when its check changes.
  list->SetItemCheckState(1, true, false);
  EXPECT_FALSE(list->IsItemChecked(1));
  EXPECT_FALSE(list->IsItemEnabled(1));
  list->SetItemChecked(1, false);
  EXPECT_FALSE(list->IsItemEnabled(1));
  list->SetItemCheckState(1, true, true);
  EXPECT_TRUE(list->IsItemChecked(1));
  EXPECT_TRUE(list->IsItemEnabled(1));
}

TEST_F(ListControlsGuiTest, SlowSourceLoadsInTheBackgroundAndIgnoresAReloadMeanwhile) {
  GatedSource source;
  auto* list = new ListBox(parent_, 123, &source, wxDefaultPosition, wxSize(200, 100), 0);
  // The placeholder column while the source loads elsewhere.
  EXPECT_TRUE(list->IsLoading());
  EXPECT_EQ(list->GetColumnCount(), 1);
  wxListItem column;
  column.SetMask(wxLIST_MASK_TEXT);
  list->GetColumn(0, column);
  EXPECT_EQ(column.GetText(), "Searching");
  EXPECT_EQ(list->GetLoadedItemCount(), 0);

  source.Release();
  ASSERT_TRUE(source.WaitUntilLoaded()) << "the loader never finished Load";
  // The loader has ended but its end is not handled yet: no second loader.
  list->Reload(false, false);
  list->Reload(true, true);
  EXPECT_EQ(source.Loads(), 1);
  ASSERT_TRUE(WaitUntil([&] { return !list->IsLoading(); },
                        [] {
                          Pump();
                          wxMilliSleep(1);
                        }))
      << "the list never handled its loader's end";
  Pump();
  EXPECT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(1), "beta");
  EXPECT_EQ(posted_, (std::vector<std::pair<int, int>>{{kDataFinishedEventNumber, 123}}));

  // A soft reload fills at once from the rows the source holds, without a thread.
  list->Reload(true, false);
  EXPECT_FALSE(list->IsLoading());
  EXPECT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(source.Loads(), 1);
}

TEST_F(ListControlsGuiTest, DestroyingAListWaitsForItsLoader) {
  GatedSource source;
  auto* list = new ListBox(parent_, wxID_ANY, &source, wxDefaultPosition, wxSize(200, 100), 0);
  ASSERT_TRUE(list->IsLoading());
  source.Release();
  delete list;
  // The loader's finished event went with the list.
  Pump();
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(source.GetItems(), (Rows{"alpha", "beta"}));
}

TEST_F(ListControlsGuiTest, MenuItemsSeparatorsAndChoice) {
  const std::vector<wxWindow*> windows = Make(
      " <MENU ID=\"Actions\"><DATA><D>print|Print</D><D>|</D><D>remove|Remove</D></DATA></MENU>\n");
  auto* menu = dynamic_cast<DropdownMenu*>(windows[0]);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->IsEnabled());
  wxMenu& items = menu->GetMenu();
  ASSERT_EQ(items.GetMenuItemCount(), 3u);
  EXPECT_TRUE(items.FindItemByPosition(1)->IsSeparator());
  EXPECT_EQ(items.FindItemByPosition(0)->GetId(), 400);
  EXPECT_EQ(items.FindItemByPosition(2)->GetId(), 401);
  EXPECT_EQ(items.FindItemByPosition(2)->GetItemLabelText(), "Remove");

  wxCommandEvent choice(wxEVT_MENU, 401);
  menu->GetEventHandler()->ProcessEvent(choice);
  EXPECT_EQ(WindowRegistry::GetValue(menu->GetId()), "remove");
  Pump();
  EXPECT_EQ(posted_, (std::vector<std::pair<int, int>>{{kMenuClickEventNumber, menu->GetId()}}));
}

TEST_F(ListControlsGuiTest, GridCellsPlainAndChoice) {
  const std::vector<wxWindow*> windows = Make(
      " <Grid ID=\"Table\"><SIZE>300,120</SIZE>"
      "<COLUMNS><C>Item,100</C><C>Choice,120</C><C>Note,60</C></COLUMNS></Grid>\n");
  auto* grid = dynamic_cast<GridControl*>(windows[0]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetNumberCols(), 3);
  EXPECT_EQ(grid->GetColLabelValue(1), "Choice");
  EXPECT_EQ(grid->GetColSize(1), 120);
  EXPECT_EQ(grid->GetRowLabelSize(), 0);
  EXPECT_FALSE(grid->FillFromData());

  AddControlValue("Table", "Driver;en|de|fr", false);
  AddControlValue("Table", "a;b;c;extra", false);
  ASSERT_EQ(grid->GetNumberRows(), 2);
  EXPECT_EQ(GetControlItemCount("Table"), 2);
  EXPECT_TRUE(grid->IsReadOnly(0, 0));
  EXPECT_FALSE(grid->IsReadOnly(0, 1));
  EXPECT_EQ(grid->GetCellValue(0, 1), "en");
  EXPECT_EQ(grid->GetRowSize(0), 20);
  wxGridCellEditor* editor = grid->GetCellEditor(0, 1);
  EXPECT_NE(dynamic_cast<FastComboEditor*>(editor), nullptr);
  editor->DecRef();
  // A row with fewer cells leaves the rest empty and editable as text.
  EXPECT_FALSE(grid->IsReadOnly(0, 2));
  EXPECT_EQ(grid->GetRowText(0), "Driver;en;");
  EXPECT_EQ(grid->GetRowText(1), "a;b;c");
  EXPECT_EQ(grid->GetRowCells(1), (Rows{"a", "b", "c"}));

  grid->SetCellValue(0, 1, "fr");
  EXPECT_EQ(grid->GetCellText(0, 1), "fr");
  // Rows come again from the grid's data, which holds none.
  EXPECT_TRUE(grid->ReloadRows());
  EXPECT_EQ(grid->GetNumberRows(), 0);
}

TEST_F(ListControlsGuiTest, SplitterSwapsPanesUnderRightToLeftLanguages) {
  for (const char* language : {"en", "he"}) {
    machine_.WriteFile(std::string("C:\\Suite\\Config\\NLS\\") + language + ".nls",
                       "[Global]\nHello=x\n");
    NlsFile::LoadFile(std::string("C:\\Suite\\Config\\NLS\\") + language + ".nls", language);
    const bool mirrored = std::string(language) == "he";
    auto* splitter = new SplitterWindow(parent_, wxID_ANY, wxDefaultPosition, wxSize(300, 200), 0,
                                        "splitterWindow");
    splitter->SetSplitMode(wxSPLIT_VERTICAL);
    auto* a = new wxPanel(splitter);
    auto* b = new wxPanel(splitter);
    ASSERT_TRUE(splitter->SplitVertically(a, b, 100));
    EXPECT_EQ(splitter->IsMirrored(), mirrored);
    EXPECT_EQ(splitter->GetWindow1(), mirrored ? b : a) << language;
    EXPECT_EQ(splitter->GetFirstPane(false), a) << language;
    EXPECT_EQ(splitter->GetSecondPane(), b) << language;
    splitter->Destroy();
  }
}

// A grid of TYPE "LangMismatch" lists at once the components that lack the current language:
// label, the languages offered as a choice, key; any other TYPE starts empty.
TEST_F(ListControlsGuiTest, LanguageMismatchGridShowsTheComponentsWithoutTheCurrentLanguage) {
  machine_.WriteFile("C:\\Suite\\Config\\NLS\\en.nls",
                     "[Components]\nDriver=Printer driver\nFonts=Fonts\n");
  NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\en.nls", "en");
  WriteConfig("install.clm",
              "[Components]\nDriver=de\nTools=en\nFonts=x\n"
              "[Driver]\nLanguages=de, fr\n[Tools]\nLanguages=EN\n[Fonts]\nLanguages=ja\n");
  const char* columns = "<COLUMNS><C>Part,100</C><C>Languages,100</C><C>Key,60</C></COLUMNS>";
  for (const char* type : {"LangMismatch", "langmismatch"}) {
    const std::vector<wxWindow*> windows =
        Make(std::string(" <Grid ID=\"Missing\" TYPE=\"") + type + "\">" + columns + "</Grid>\n");
    auto* grid = dynamic_cast<GridControl*>(windows.at(0));
    ASSERT_NE(grid, nullptr) << type;
    ASSERT_EQ(grid->GetNumberRows(), 2) << type;
    EXPECT_EQ(grid->GetCellValue(0, 0), "Printer driver") << type;
    EXPECT_EQ(grid->GetCellValue(0, 1), "German") << type;
    EXPECT_EQ(grid->GetRowText(0), "Printer driver;German;Driver") << type;
    EXPECT_EQ(grid->GetRowText(1), "Fonts;Japanese;Fonts") << type;
    grid->Destroy();
  }
  const std::vector<wxWindow*> plain =
      Make(std::string(" <Grid ID=\"Missing\" TYPE=\"Other\">") + columns + "</Grid>\n");
  auto* grid = dynamic_cast<GridControl*>(plain.at(0));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetNumberRows(), 0);
}

TEST_F(ListControlsGuiTest, ComputerListRefusesTheLocalMachineWithAMessage) {
  machine_.SetFacts({{"computerName", "OFFICE-PC"}, {"ipAddress", "192.168.1.5"}});
  machine_.WriteFile("C:\\Suite\\Config\\NLS\\en.nls",
                     "[Global]\nAddRemoteError=This is your own computer.\n"
                     "AddRemoteErrorTitle=Remote computers\n");
  NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\en.nls", "en");
  ComputerBoxData list;
  for (const char* local : {"office-pc", "192.168.1.5", "OFFICE-PC|here"}) {
    winsim::QueueMessageBoxAnswer("ok");
    list.AddItem(local);
  }
  EXPECT_TRUE(list.GetItems().empty());
  const std::vector<nlohmann::json> boxes = winsim::JournalEntries("MessageBox");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0]["text"], "This is your own computer.");
  EXPECT_EQ(boxes[0]["caption"], "Remote computers");
}

class BitmapListGuiTest : public ListControlsGuiTest {
 protected:
  // Pictures of these sizes for the languages, in order.
  ImageListData* Pictures(const std::vector<std::pair<std::string, wxSize>>& languages,
                          int visibleRows) {
    data_.visibleRows = visibleRows;
    data_.bitmaps = std::make_unique<LangBitmapList>();
    for (const auto& language : languages) {
      machine_.WriteFile("C:\\Suite\\Flags\\" + language.first + ".bmp",
                         PictureFile(language.second.x, language.second.y, *wxBLACK));
      data_.languages.push_back(language.first);
    }
    EXPECT_TRUE(data_.bitmaps->Load("C:\\Suite\\Flags\\", data_.languages));
    return &data_;
  }
  void Key(wxWindow* window, int code) {
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = code;
    window->GetEventHandler()->ProcessEvent(key);
    Pump();
  }

  ImageListData data_;
};

TEST_F(BitmapListGuiTest, SizeFromTheLargestPictureAndKeys) {
  ImageListData* data = Pictures({{"de", {100, 20}}, {"pt_br", {120, 24}}, {"en", {90, 20}}}, 5);
  auto* box = new BitmapListBox(parent_, 321, data, wxDefaultPosition, 0, "bitmapListBox");
  EXPECT_EQ(box->GetSize(), wxSize(120, 123));
  EXPECT_EQ(box->FindLanguage("PT_br"), 1);
  EXPECT_EQ(box->GetSelection(), -1);

  Key(box, WXK_DOWN);  // from no selection to the first row
  EXPECT_EQ(box->GetSelection(), 0);
  EXPECT_EQ(box->GetSelectedLanguage(), "de");
  EXPECT_EQ(posted_, (std::vector<std::pair<int, int>>{{kImageListChangeEventNumber, 321}}));
  Key(box, WXK_UP);  // nothing above the first row
  Key(box, WXK_DOWN);
  Key(box, WXK_DOWN);
  Key(box, WXK_DOWN);  // nothing below the last row
  EXPECT_EQ(box->GetSelection(), 2);
  EXPECT_EQ(posted_.size(), 3u);

  // A row of the pictures, and beside the widest picture nothing.
  EXPECT_EQ(box->HitTest(10, 30), 1);
  EXPECT_EQ(box->HitTest(125, 30), -1);
  EXPECT_EQ(box->HitTest(10, 100), -1);
  box->SetSelection(2);  // the selected row: no event
  EXPECT_EQ(posted_.size(), 3u);
}

TEST_F(BitmapListGuiTest, WithoutPicturesNothingIsSelected) {
  ImageListData empty;
  empty.bitmaps = std::make_unique<LangBitmapList>();
  auto* box = new BitmapListBox(parent_, wxID_ANY, &empty, wxDefaultPosition, 0, "bitmapListBox");
  Key(box, WXK_DOWN);
  EXPECT_EQ(box->GetSelection(), -1);
  EXPECT_EQ(box->GetSelectedLanguage(), "");
  EXPECT_TRUE(posted_.empty());
}

// A missing file, or one that is no BMP picture whatever its name, keeps its language in the
// list under a stand-in picture (its code); the languages after it load as well.
TEST_F(BitmapListGuiTest, ALanguageWithoutItsPictureStaysUnderItsCode) {
  machine_.WriteFile("C:\\Suite\\Flags\\de.bmp", PictureFile(10, 8, *wxBLACK));
  machine_.WriteFile("C:\\Suite\\Flags\\nl.bmp", PictureFile(11, 8, *wxBLACK, wxBITMAP_TYPE_PNG));
  machine_.WriteFile("C:\\Suite\\Flags\\fr.bmp", PictureFile(12, 9, *wxBLACK));
  const wxImage standIn = StandInPicture("it");
  ASSERT_TRUE(standIn.IsOk());
  EXPECT_EQ(standIn.GetHeight(), 16);
  // Black text on white, nothing between: the list draws black pixels only.
  int black = 0;
  for (int y = 0; y < standIn.GetHeight(); ++y)
    for (int x = 0; x < standIn.GetWidth(); ++x) {
      ASSERT_TRUE(standIn.GetGreen(x, y) == 0 || standIn.GetGreen(x, y) == 255);
      black += standIn.GetGreen(x, y) == 0;
    }
  EXPECT_GT(black, 0);
  for (const std::vector<CStdString>& names :
       {std::vector<CStdString>{"de", "it", "fr"}, std::vector<CStdString>{"de", "nl", "fr"}}) {
    LangBitmapList pictures;
    EXPECT_FALSE(pictures.Load("C:\\Suite\\Flags", names)) << names[1];
    ASSERT_EQ(pictures.GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pictures.GetLanguage(i), names[i]);
    EXPECT_EQ(pictures.GetMaxWidth(), std::max(12, StandInPicture(names[1]).GetWidth()));
    EXPECT_EQ(pictures.GetMaxHeight(), 16);
  }
}

TEST_F(BitmapListGuiTest, SetValueChoosesTheLanguageElseEnglishElseTheFirst) {
  ImageListData* data = Pictures({{"de", {10, 8}}, {"en", {10, 8}}, {"fr", {10, 8}}}, 3);
  ControlTemplate element;
  element.kind = kKindImageListBox;
  element.name = "Languages";
  element.data = data;
  auto* box = dynamic_cast<BitmapListBox*>(element.CreateWindow(parent_, nullptr));
  ASSERT_NE(box, nullptr);
  SetControlValue("Languages", "FR");
  EXPECT_EQ(box->GetSelection(), 2);
  SetControlValue("Languages", "ja");
  EXPECT_EQ(box->GetSelection(), 1);
}

TEST_F(ListControlsGuiTest, TestPagePrintsAsAJobOfThePrinter) {
  AddTextPrinter(machine_, "Office Laser");
  machine_.WriteFile("C:\\Suite\\page.bmp", PictureFile(300, 100, *wxBLACK));
  EXPECT_EQ(PrintImageTestPage("Office Laser", "C:\\Suite\\page.bmp"), kPrintDone);
  EXPECT_EQ(PrintImageTestPage("Nowhere", "C:\\Suite\\page.bmp"), kPrintPrinterError);

  std::vector<BYTE> buffer;
  const std::vector<JOB_INFO_1A> jobs = PrinterJobs("Office Laser", &buffer);
  ASSERT_EQ(jobs.size(), 1u);
  const JOB_INFO_1A* job = &jobs[0];
  EXPECT_STREQ(job->pDocument, "Office Laser");
  EXPECT_EQ(job->TotalPages, 1u);
  EXPECT_EQ(job->Status, 0u);
  // The whole page went, as a picture file: Letter (a machine speaks en_US unless told) at 150
  // dots per inch is 1,269 by 1,647 pixels, rows of 3,808 bytes (3,807 padded) after 54 bytes.
  EXPECT_EQ(SqlOnMachine(machine_.Root(), "SELECT record ->> 'size' FROM print_jobs"), "6271830\n");
}

TEST_F(ListControlsGuiTest, TestPageCentresThePictureWithItsBorder) {
  machine_.WriteFile("C:\\Suite\\page.bmp", PictureFile(300, 100, *wxBLACK));
  PrintTestPage page("Office Laser", "C:\\Suite\\page.bmp");
  EXPECT_TRUE(page.HasPage(1));
  EXPECT_FALSE(page.HasPage(2));
  // 400 by 200 pixels of graphic at scale 2 on 800 by 800: the picture from (100, 300).
  const wxImage printed = RenderTestPage(page, 800, 800);
  EXPECT_EQ(printed.GetRed(99, 400), 255);
  EXPECT_EQ(printed.GetRed(101, 301), 0);
  EXPECT_EQ(printed.GetRed(698, 498), 0);
  EXPECT_EQ(printed.GetRed(701, 400), 255);

  PrintTestPage missing("Office Laser", "C:\\Suite\\none.bmp");
  const wxImage blank = RenderTestPage(missing, 100, 100);
  EXPECT_EQ(blank.GetRed(50, 50), 255);
}

TEST_F(ListControlsGuiTest, AnimationLoopsAndStartsAgainWhenShown) {
  winsim::SetManualClock(true);
  AviClipSpec spec;
  for (uint8_t n = 0; n < 3; ++n) spec.frames.push_back(PlainFrame({n, n, n, n}, 2, 2));
  machine_.WriteFile("C:\\Clips\\search.avi", MakeAviClip(spec));
  const std::vector<wxWindow*> windows = Make(
      " <AviWindow ID=\"Searching\"><FILENAME>C:\\Clips\\search.avi</FILENAME>"
      "<SIZE>2,2</SIZE></AviWindow>\n"
      " <AviWindow ID=\"Broken\"><FILENAME>C:\\Clips\\none.avi</FILENAME></AviWindow>\n");
  auto* animation = dynamic_cast<AviWindow*>(windows[0]);
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->GetShownFrame(), 0);
  winsim::AdvanceClock(150);
  EXPECT_EQ(animation->GetShownFrame(), 1);
  winsim::AdvanceClock(200);
  EXPECT_EQ(animation->GetShownFrame(), 0);  // looped
  winsim::AdvanceClock(100);

  // Hidden, it stands; shown again, it plays from the first frame.
  animation->Show(false);
  EXPECT_EQ(animation->GetShownFrame(), 1);
  winsim::AdvanceClock(100);
  EXPECT_EQ(animation->GetShownFrame(), 1);
  animation->Show(true);
  EXPECT_EQ(animation->GetShownFrame(), 0);
  winsim::AdvanceClock(100);
  EXPECT_EQ(animation->GetShownFrame(), 1);

  // A file that does not open shows nothing.
  auto* broken = dynamic_cast<AviWindow*>(windows[1]);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->GetShownFrame(), -1);
  winsim::ResetClock();
}

}  // namespace

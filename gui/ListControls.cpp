/*
 * Implements the list-like controls of a window: grid, checkable list, combo box, drop-down menu
 * and splitter. CreateListControl picks the class for a kind and translates its style; the
 * controls then read rows and columns from their data record, which they do not own and which must
 * outlive them. A user's choice goes into WindowRegistry under the control's id, and the handlers
 * set up by BindListControlEvents run the matching script event on the window. A list box with a
 * slow source loads on a thread and fills itself when EVT_DATA_FINISHED arrives.
 * SetListControlValue works the other way, selecting the row for a given value.
 */
#include "ListControls.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "AviWindow.h"
#include "BitmapList.h"
#include "BoxDataWaitThread.h"
#include "ControlData.h"
#include "ControlTemplate.h"
#include "SplitterPanes.h"
#include "GuiElement.h"
#include "StyleTranslation.h"
#include "WindowEvents.h"
#include "WindowRegistry.h"
#include "WindowScript.h"
#include "Windows.h"
#include "common/StringTokenizer.h"

// Uses a fixed event number instead of one drawn at run time. DropdownMenu posts this event to its
// parent after an entry was chosen.
const wxEventTypeTag<wxCommandEvent> EVT_MENU_CLICK(kMenuClickEventNumber);

namespace {

constexpr int kGridColumnLabelHeight = 25;
constexpr int kChoiceRowHeight = 20;
constexpr int kCheckImageWidth = 12;
constexpr int kCheckImageHeight = 16;
constexpr int kCheckImageCount = 4;
// Image index of a row: its check state.
constexpr int kImageOff = 0;
constexpr int kImageOn = 1;
// The disabled pictures follow the enabled ones in the same order, so adding 2 disables a state:
// checked is 1, checked and disabled is 3. SetItemCheckState and IsItemEnabled depend on this
// order.
constexpr int kImageDisableOff = 2;
constexpr int kImageDisableOn = 3;
// Default stored styles of the kinds.
constexpr int kComboBoxStyle = 0x18;
constexpr int kListBoxStyle = 0x2020;
// Unlike the other defaults, this one applies to each grid: CreateListControl does not look at the
// template's style for it.
constexpr int kGridStyle = 0x2040000;
constexpr int kAviWindowStyle = 0x80000;
// The value has its top bit set and does not fit a positive int, hence the cast.
constexpr int kBitmapListStyle = static_cast<int>(0x88000000);

std::vector<CStdString> Split(const CStdString& text, char separator, uint32_t flags) {
  std::vector<CStdString> tokens;
  StringTokenizer(text, separator, flags).Tokenize(tokens);
  return tokens;
}

// Back from the toolkit through the ANSI code page, as ToWxString went.
CStdString FromWx(const wxString& text) {
  return WideToCStdString(text.wc_str());
}

// Queues the event, so the parent handles it after the current handler has returned. It carries
// the control's id, by which the window finds the control again; wxQueueEvent takes ownership of
// the event object.
void PostToParent(wxWindow* control, const wxEventType type) {
  if (wxWindow* parent = control->GetParent())
    wxQueueEvent(parent, new wxCommandEvent(type, control->GetId()));
}

}  // namespace

// Grid

wxIMPLEMENT_DYNAMIC_CLASS(GridControl, wxGrid);

GridControl::GridControl(wxWindow* parent, int id, ControlData* data, const wxPoint& position,
                         const wxSize& size, long style, const wxString& name)
    : wxGrid(parent, id, position, size, style, name), data_(dynamic_cast<GridData*>(data)) {
  SetGridLineColour(*wxBLACK);
  // A pen width of zero removes the frame around the current cell, here and for read-only cells
  // below.
  SetCellHighlightPenWidth(0);
  SetCellHighlightROPenWidth(0);
  // Selected cells look unselected.
  SetSelectionBackground(GetDefaultCellBackgroundColour());
  SetSelectionForeground(GetDefaultCellTextColour());
  DisableDragGridSize();
  SetMargins(-1, 0);
  SetRowLabelSize(0);
  SetColLabelSize(kGridColumnLabelHeight);
  Bind(wxEVT_GRID_CELL_LEFT_CLICK, &GridControl::OnCellLeftClick, this);
}

// Creates the table, which a wxGrid allows once; a second call returns false. Later changes of the
// rows go through ReloadRows.
bool GridControl::FillFromData() {
  if (!data_) return false;
  const std::vector<BoxColumn>& columns = data_->GetColumns();
  if (GetTable()) return false;
  // Starts without rows, since AddRow appends them, but with the final number of columns.
  CreateGrid(0, static_cast<int>(columns.size()), wxGridSelectCells);
  SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  for (size_t i = 0; i < columns.size(); ++i) {
    SetColLabelValue(static_cast<int>(i), columns[i].title.ToWxString());
    SetColSize(static_cast<int>(i), columns[i].width);
  }
  for (const CStdString& row : data_->GetRows()) AddRow(row);
  return true;
}

// Takes one row as text: "a;b|c;d" gives a fixed cell "a", a choice between "b" and "c" that shows
// "b", and a fixed cell "d".
bool GridControl::AddRow(const CStdString& rowText) {
  const std::vector<CStdString> cells = Split(rowText, ';', 0);
  if (!GetTable() || !AppendRows(1)) return true;
  const int row = GetNumberRows() - 1;
  // Surplus cells are dropped, and columns without a cell stay empty.
  const int count = std::min(static_cast<int>(cells.size()), GetNumberCols());
  for (int column = 0; column < count; ++column) {
    const CStdString& cell = cells[static_cast<size_t>(column)];
    if (cell.Find('|') < 0) {
      SetCellValue(row, column, cell.ToWxString());
      // Plain cells are locked one by one, which leaves the choice cells as the editable ones.
      SetReadOnly(row, column, true);
      continue;
    }
    const std::vector<CStdString> choices = Split(cell, '|', 0);
    std::vector<wxString> texts;
    for (const CStdString& choice : choices) texts.push_back(choice.ToWxString());
    // The grid takes over the renderer and the editor. Each choice cell gets an editor of its own,
    // because the editor holds that cell's choices and click position.
    SetCellRenderer(row, column, new GridCellChoiceRenderer);
    SetCellEditor(row, column, new FastComboEditor(texts.size(), texts.data()));
    SetRowSize(row, kChoiceRowHeight);
    SetCellValue(row, column, texts.empty() ? wxString() : texts.front());
  }
  return true;
}

// Replaces the rows and keeps the columns. It also returns true when the grid has no table yet and
// nothing was done.
bool GridControl::ReloadRows() {
  if (!GetTable()) return true;
  ClearGrid();
  if (GetNumberRows() > 0) DeleteRows(0, GetNumberRows());
  if (data_)
    for (const CStdString& row : data_->GetRows()) AddRow(row);
  return true;
}

CStdString GridControl::GetCellText(int row, int column) {
  // An open editor's text first goes into the grid.
  SaveEditControlValue();
  return FromWx(GetCellValue(row, column));
}

// Joins the cells the way AddRow split them, but a choice cell gives just its current text:
// "a;b|c;d" comes back as "a;b;d" while "b" is chosen.
CStdString GridControl::GetRowText(int row) {
  CStdString text;
  for (int column = 0; column < GetNumberCols(); ++column) {
    if (column > 0) text += ";";
    text += GetCellText(row, column);
  }
  return text;
}

// Goes through the joined text, so a cell whose text contained ';' would come back as two. AddRow
// cannot create such a cell, as it splits there itself.
std::vector<CStdString> GridControl::GetRowCells(int row) {
  return Split(GetRowText(row), ';', 0);
}

void GridControl::OnCellLeftClick(wxGridEvent& event) {
  // The toolkit opens the editor of the current cell at a second click: arm it, so that this
  // one click opens it.
  m_waitForSlowClick = true;
  SetGridCursor(event.GetRow(), event.GetCol());
  if (wxGridCellEditor* editor = GetCellEditor(event.GetRow(), event.GetCol())) {
    // FastComboEditor stores the address of its clickPoint as client data; editors without client
    // data are passed over. An editor used here with client data of another type would break this
    // cast.
    if (auto* point = static_cast<wxPoint*>(editor->GetClientData()))
      *point = GetGridWindow()->ClientToScreen(event.GetPosition());
    // GetCellEditor returned the editor with an added reference, which has to be given back or the
    // editor is never freed.
    editor->DecRef();
  }
  // Lets the grid's own click handling run, which then opens the editor armed above.
  event.Skip();
}

// Paints the cell like a closed combo box, with its text on the left and a raised arrow button on
// the right. The base class call paints the background first.
void GridCellChoiceRenderer::Draw(wxGrid& grid, wxGridCellAttr& attributes, wxDC& context,
                                  const wxRect& rectangle, int row, int column, bool selected) {
  wxGridCellRenderer::Draw(grid, attributes, context, rectangle, row, column, selected);
  SetTextColoursAndFont(grid, attributes, context, selected);
  // Side length of the square button. In a cell of 80 by 20 it is 18, the text area is 60 wide
  // before the margin, and the button starts 60 pixels from the left edge.
  const int g = std::max(0, std::min(rectangle.width, rectangle.height) - 2);
  wxRect text = rectangle;
  text.width -= g + 2;
  text.Deflate(1);
  int horizontal = 0;
  int vertical = 0;
  attributes.GetAlignment(&horizontal, &vertical);
  grid.DrawTextRectangle(context, grid.GetCellValue(row, column), text, horizontal, vertical);
  // Below four pixels there is no room for the bevel and the arrow, so just the text is drawn.
  if (g < 4) return;

  const int x = rectangle.x;
  const int y = rectangle.y;
  const int bx = x + rectangle.width - g - 2;
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour buttonText = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  context.SetBrush(wxBrush(face));
  context.SetPen(wxPen(face));
  context.DrawRectangle(bx, y + 1, g, g);
  // The bevel goes from outside to inside: dark right and bottom edges, shadow lines within them,
  // then highlights at the top and left.
  context.SetPen(wxPen(buttonText));
  context.DrawLine(bx, y + g, bx + g - 1, y + g);
  context.DrawLine(bx + g - 1, y + g, bx + g - 1, y);
  context.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  context.DrawLine(bx + 1, y + g - 1, bx + g - 2, y + g - 1);
  context.DrawLine(bx + g - 2, y + g - 1, bx + g - 2, y + 1);
  context.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  context.DrawLine(bx + g - 3, y + 2, bx + 1, y + 2);
  context.DrawLine(bx + 1, y + 2, bx + 1, y + g - 1);
  // Centres an arrow 7 pixels wide. With a side of 18 its left corner lies 5 pixels into the
  // button, and the tip is 3 pixels below the arrow's upper edge.
  const int ax = bx + (g - 7) / 2;
  const int ay = y + (g - 4) / 2 + 1;
  const wxPoint arrow[] = {{ax, ay}, {ax + 6, ay}, {ax + 3, ay + 3}};
  context.SetBrush(wxBrush(buttonText));
  context.SetPen(wxPen(buttonText));
  context.DrawPolygon(3, arrow);
}

// The false argument forbids texts outside the choices. The choices are kept a second time because
// Clone needs them.
FastComboEditor::FastComboEditor(size_t count, const wxString choices[])
    : wxGridCellChoiceEditor(static_cast<int>(count), choices, false), choices_(count, choices) {
  // Gives the grid's click handler access to clickPoint. It is untyped client data, so the base
  // class does not delete it.
  SetClientData(&clickPoint);
}

// The base class has to place and show the combo box before its list can drop down. A stored click
// position makes the list open at once, sparing the user another click.
void FastComboEditor::BeginEdit(int row, int column, wxGrid* grid) {
  wxGridCellChoiceEditor::BeginEdit(row, column, grid);
  Combo()->SetWindowStyleFlag(Combo()->GetWindowStyleFlag() & ~wxTAB_TRAVERSAL);
  if (clickPoint.x >= 0 && clickPoint.y >= 0) Combo()->Popup();
}

// The copy points its client data at its own clickPoint through the constructor. With no choices a
// null pointer is passed, since element 0 would not exist.
wxGridCellEditor* FastComboEditor::Clone() const {
  return new FastComboEditor(choices_.size(), choices_.empty() ? nullptr : &choices_[0]);
}

// List

ListBox::ListBox(wxWindow* parent, int id, ControlData* data, const wxPoint& position,
                 const wxSize& size, long style)
    : wxListCtrl(parent, id, position, size, style | wxLC_REPORT | wxLC_SINGLE_SEL),
      source_(dynamic_cast<BoxData*>(data)),
      images_(kCheckImageWidth, kCheckImageHeight, true, 1) {
  // The second press of a quick pair arrives as a double click. Without the double-click bindings,
  // two fast clicks on a check picture would toggle it once.
  Bind(wxEVT_LEFT_DOWN, &ListBox::OnMouseClick, this);
  Bind(wxEVT_LEFT_DCLICK, &ListBox::OnMouseClick, this);
  Bind(wxEVT_RIGHT_DOWN, &ListBox::OnMouseClick, this);
  Bind(wxEVT_RIGHT_DCLICK, &ListBox::OnMouseClick, this);
  Bind(EVT_DATA_FINISHED, &ListBox::OnDataFinished, this);
  Bind(wxEVT_CHAR, &ListBox::OnChar, this);
  Reload(false, false);
}

ListBox::~ListBox() {
  // A running loader holds pointers to this list and its source, so it is finished before the list
  // goes away.
  if (thread_) thread_->Finish();
}

// A soft reload fills the list again and reloads the source just when loadAgain is set. A hard one
// loads a quick source at once but hands a slow one to a thread, and loadAgain plays no part in
// it.
void ListBox::Reload(bool soft, bool loadAgain) {
  // A loader whose end is not handled yet still owns the source: a second one would race it.
  if (thread_) return;
  if (soft) {
    if (source_ && loadAgain) source_->Load();
    Fill();
    return;
  }
  if (!source_) return;
  if (!source_->IsSlow()) {
    source_->Load();
    Fill();
    return;
  }
  // Stands in while the loader works: the source's name is the sole heading until Fill replaces
  // the columns.
  InsertColumn(0, source_->GetName().ToWxString(), wxLIST_FORMAT_LEFT, GetClientSize().GetWidth());
  thread_ = std::make_unique<BoxDataWaitThread>(source_, this);
  // A loader that did not start is dropped at once, since a thread_ left behind would make each
  // later Reload return early.
  if (!thread_->Start()) thread_.reset();
}

void ListBox::OnDataFinished(wxCommandEvent& /*event*/) {
  // The loader is finished and released before the source is read. Clearing thread_ also lets
  // Reload work again.
  if (thread_) {
    thread_->Finish();
    thread_.reset();
  }
  Fill();
  // The event that arrived here is not skipped, so the window hears of the end through this one,
  // when the rows are already in the list.
  PostToParent(this, EVT_DATA_FINISHED);
}

// Builds columns and rows anew from the source without loading it. A source without columns gets
// one untitled column as wide as the list.
void ListBox::Fill() {
  DeleteAllItems();
  DeleteAllColumns();
  // Has to come before the rows, which refer to their check picture by index.
  setupImages();
  int columns = 1;
  if (source_ && !source_->GetColumns().empty()) {
    const std::vector<BoxColumn>& list = source_->GetColumns();
    for (size_t i = 0; i < list.size(); ++i)
      InsertColumn(static_cast<long>(i), list[i].title.ToWxString(), wxLIST_FORMAT_LEFT,
                   list[i].width);
    columns = static_cast<int>(list.size());
  } else {
    InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, GetClientSize().GetWidth());
  }
  const std::vector<CStdString> rows = source_ ? source_->GetItems() : std::vector<CStdString>();
  for (size_t j = 0; j < rows.size(); ++j) {
    StringTokenizer cells(rows[j], '|', StringTokenizer::kStripQuotes);
    // Runs over the columns, not the cells: missing cells become empty and surplus ones are
    // ignored.
    for (int k = 0; k < columns; ++k) {
      CStdString cell;
      if (!cells.NextToken(cell)) cell.clear();
      const wxString text = ResolveScriptString(cell).ToWxString();
      // The first column creates the row, so it must come before SetItem fills the others. New
      // rows start out unchecked and enabled.
      if (k == 0)
        InsertItem(static_cast<long>(j), text, kImageOff);
      else
        SetItem(static_cast<long>(j), k, text);
    }
  }
  // The flag suppresses the first selection just when there is a choice to make; a single row is
  // selected regardless.
  const bool skipHighlight = source_ && source_->GetFlag() && GetItemCount() > 1;
  if (GetItemCount() > 0 && !skipHighlight) {
    SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    WindowRegistry::SetValue(GetId(), FromWx(GetItemText(0)));
  }
  loaded_ = true;
}

void ListBox::setupImages() {
  if (!source_ || source_->GetImages().empty()) {
    SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    return;
  }
  CStdString files[kCheckImageCount];
  const struct {
    const char* key;
    int index;
  } kKeys[] = {{"On", kImageOn},
               {"Off", kImageOff},
               {"DisableOn", kImageDisableOn},
               {"DisableOff", kImageDisableOff}};
  // Keys are compared without regard to case and unknown ones are ignored. When a key appears
  // twice, the later file name is used.
  for (const BoxItemImage& image : source_->GetImages())
    for (const auto& key : kKeys)
      if (image.key.EqualsNoCase(key.key)) files[key.index] = image.fileName;
  // Fill may run more than once. Without this the new pictures would land behind the old ones, and
  // indexes 0 to 3 would still show the old set.
  images_.RemoveAll();
  for (const CStdString& file : files) {
    std::unique_ptr<wxImage> picture = LoadPicture(file);
    // A picture that cannot be read leaves its state blank, so the others keep their index.
    wxBitmap bitmap = picture ? wxBitmap(*picture) : wxBitmap(kCheckImageWidth, kCheckImageHeight);
    if (!picture) {
      wxMemoryDC blank(bitmap);
      blank.SetBackground(*wxWHITE_BRUSH);
      blank.Clear();
    }
    // White is the mask colour, so white areas of a picture show the list behind it and a blank
    // picture is not visible at all.
    images_.Add(bitmap, *wxWHITE);
  }
  // The list control does not take ownership here; images_ is a member and serves again at the
  // next Fill.
  SetImageList(&images_, wxIMAGE_LIST_SMALL);
}

// Returns -1 for a row that cannot be read, which is none of the check pictures.
int ListBox::imageOf(int row) const {
  wxListItem item;
  item.SetId(row);
  item.SetMask(wxLIST_MASK_IMAGE);
  if (!GetItem(item)) return -1;
  return item.GetImage();
}

// Gives 0 until the first Fill, so a list still waiting for a slow source counts as empty.
int ListBox::GetLoadedItemCount() const {
  return loaded_ ? GetItemCount() : 0;
}

// Counts the source's columns. A source without any gives 0 although Fill shows one untitled
// column.
int ListBox::GetDataColumnCount() const {
  return loaded_ && source_ ? static_cast<int>(source_->GetColumns().size()) : 0;
}

bool ListBox::IsItemChecked(int row) const {
  return imageOf(row) == kImageOn;
}

bool ListBox::IsItemEnabled(int row) const {
  return imageOf(row) < kImageDisableOff;
}

// Reads the enabled state back from the row's picture, so that checking a row does not enable it.
void ListBox::SetItemChecked(int row, bool check) {
  SetItemCheckState(row, check, IsItemEnabled(row));
}

void ListBox::SetItemCheckState(int row, bool check, bool enabled) {
  // Both states are stored in the one image index: unchecked and disabled is 0 + 2 = 2.
  SetItemImage(row, (check ? kImageOn : kImageOff) + (enabled ? 0 : kImageDisableOff));
}

void ListBox::toggle(int row) {
  if (IsItemEnabled(row)) SetItemChecked(row, !IsItemChecked(row));
}

void ListBox::OnMouseClick(wxMouseEvent& event) {
  int flags = 0;
  const long row = HitTest(event.GetPosition(), flags);
  if (row == wxNOT_FOUND) return;  // a click beside the rows keeps the selection
  // A click on the check picture toggles the row and ends here. As the event is not skipped, the
  // selection stays where it was.
  if (flags == wxLIST_HITTEST_ONITEMICON) {
    toggle(static_cast<int>(row));
    return;
  }
  event.Skip();
}

// The space bar toggles the selected row. Other keys, and a space without a selection, go on to
// the control's normal handling.
void ListBox::OnChar(wxKeyEvent& event) {
  const long selected = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (event.GetKeyCode() != WXK_SPACE || selected == -1) {
    event.Skip();
    return;
  }
  toggle(static_cast<int>(selected));
}

// Combo box

ComboBox::ComboBox(wxWindow* parent, int id, ControlData* data, const wxPoint& position,
                   const wxSize& size, long style)
    : wxComboBox(parent, id, wxString(), position, size, 0, nullptr, style, wxDefaultValidator,
                 "ComboBox"),
      source_(dynamic_cast<BoxData*>(data)) {
  Refill();
}

// Loads the source again and shows the part of each row before the first '|', so "a|b" appears as
// "a".
void ComboBox::Refill() {
  Clear();
  if (!source_) return;
  source_->Load();
  const std::vector<CStdString> rows = source_->GetItems();
  for (const CStdString& row : rows) {
    const int bar = row.Find('|');
    Append((bar >= 0 ? row.Left(bar) : row).ToWxString());
  }
  if (rows.empty()) return;
  SetSelection(0);
  // SetSelection sends no event, so the registry is told here. An empty list returns earlier and
  // leaves the registered value as it was.
  WindowRegistry::SetValue(GetId(), FromWx(GetString(0)));
}

// Menu

DropdownMenu::DropdownMenu(wxWindow* parent, int id, ControlData* data, const wxPoint& position,
                           const wxSize& size, long style)
    : wxWindow(parent, id, position, size, style, "Window"),
      popupPosition_(position),
      source_(dynamic_cast<BoxData*>(data)) {
  // The window itself takes no input; it serves as the owner of the popup menu.
  Enable(false);
  if (!source_) return;
  source_->Load();
  int itemId = kFirstItemId;
  for (const CStdString& row : source_->GetItems()) {
    const std::vector<CStdString> fields = Split(row, '|', StringTokenizer::kStripQuotes);
    // A row reads "value|label": "open|Open file" shows "Open file" and yields "open". An empty
    // value makes a separator even when a label follows.
    const CStdString value = fields.empty() ? CStdString() : fields[0];
    const CStdString label = fields.size() < 2 ? CStdString() : fields[1];
    if (value.empty()) {
      menu_.AppendSeparator();
      continue;
    }
    menu_.Append(itemId, label.ToWxString());
    values_[itemId] = value;
    Bind(wxEVT_MENU, &DropdownMenu::OnMenuSelected, this, itemId);
    // Separators return to the loop earlier, so they use up no id and the entries are numbered
    // without gaps.
    ++itemId;
  }
}

// An id that belongs to no entry gives an empty text.
CStdString DropdownMenu::GetItemValue(int itemId) const {
  const auto found = values_.find(itemId);
  return found == values_.end() ? CStdString() : found->second;
}

void DropdownMenu::ShowMenu() {
  PopupMenu(&menu_, popupPosition_);
}

void DropdownMenu::OnMenuSelected(wxCommandEvent& event) {
  // The value is stored before the event is posted, so the window's handler finds it ready. The
  // posted event carries the control's id, not the entry's.
  WindowRegistry::SetValue(GetId(), GetItemValue(event.GetId()));
  PostToParent(this, EVT_MENU_CLICK);
}

// Splitter

SplitterWindow::SplitterWindow(wxWindow* parent, int id, const wxPoint& position,
                               const wxSize& size, long style, const wxString& name)
    : wxSplitterWindow(parent, id, position, size, style, name) {}

SplitterWindow::~SplitterWindow() {
  WindowRegistry::Unregister(GetId());
  // The panes are unregistered while their ids can still be read, then deleted here. A deleted
  // window leaves its parent's child list, so the base class does not delete it again.
  for (wxWindow* pane : {GetFirstPane(false), GetSecondPane()}) {
    if (!pane) continue;
    WindowRegistry::Unregister(pane->GetId());
    delete pane;
  }
}

bool SplitterWindow::IsMirrored() const {
  return IsSplitterMirrored(this);
}

// In a mirrored layout the panes change sides, so the first one stands on the right. The sash
// position is passed on unchanged.
bool SplitterWindow::SplitVertically(wxWindow* first, wxWindow* second, int sashPosition) {
  if (IsMirrored()) return wxSplitterWindow::SplitVertically(second, first, sashPosition);
  return wxSplitterWindow::SplitVertically(first, second, sashPosition);
}

bool SplitterWindow::AcceptsFocus() const {
  return ContainerAcceptsFocus(this);
}

wxWindow* SplitterWindow::GetFirstPane(bool fallback) {
  return GetSplitterFirstPane(this, fallback);
}

wxWindow* SplitterWindow::GetSecondPane() {
  return GetSplitterSecondPane(this);
}

// The window's script events of the list controls.

void BindListControlEvents(ChildWindow* window) {
  window->Bind(wxEVT_LIST_ITEM_SELECTED, [window](wxListEvent& event) {
    // A control that is not registered has no script value, so its event is left to other
    // handlers.
    if (!WindowRegistry::IsRegistered(event.GetId())) return event.Skip();
    CStdString value;
    if (auto* list = dynamic_cast<wxListCtrl*>(WindowRegistry::GetWindow(event.GetId()))) {
      // Collects the first column of each selected row, one per line. ListBox allows a single
      // selection, but the loop also serves lists that allow several.
      for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
           row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (!value.empty()) value += "\n";
        value += FromWx(list->GetItemText(row));
      }
    }
    // Stored before the script event runs, so that the script reads the new value.
    WindowRegistry::SetValue(event.GetId(), value);
    window->RunEvent(event.GetId(), "ListboxChange");
  });
  window->Bind(wxEVT_COMBOBOX, [window](wxCommandEvent& event) {
    if (!WindowRegistry::IsRegistered(event.GetId())) return event.Skip();
    WindowRegistry::SetValue(event.GetId(), FromWx(event.GetString()));
    window->RunEvent(event.GetId(), "ComboboxChange");
  });
  window->Bind(EVT_MENU_CLICK, [window](wxCommandEvent& event) {
    // The value was already stored by DropdownMenu. The event was queued, so the check makes sure
    // that the id still belongs to a menu.
    if (!dynamic_cast<DropdownMenu*>(WindowRegistry::GetWindow(event.GetId()))) return;
    window->RunEvent(event.GetId(), "MenuClick");
  });
  window->Bind(EVT_IMAGE_LIST_CHANGE, [window](wxCommandEvent& event) {
    auto* pictures = dynamic_cast<BitmapListBox*>(WindowRegistry::GetWindow(event.GetId()));
    if (!pictures) return;
    WindowRegistry::SetValue(event.GetId(), pictures->GetSelectedLanguage());
    window->RunEvent(event.GetId(), "ImageListChange");
  });
  window->Bind(EVT_DATA_FINISHED, [window](wxCommandEvent& event) {
    // This event is queued as well, and the list may be gone by the time it arrives.
    if (!WindowRegistry::GetWindow(event.GetId())) return;
    window->RunEvent(event.GetId(), "DataFinished");
  });
}

// The toolkit parent owns the new control. Null means that the kind is not handled here or that a
// splitter came without its data.
wxWindow* CreateListControl(int kind, wxWindow* parent, int id, ControlData* data,
                            const wxPoint& position, const wxSize& size, int style) {
  // A style of -1 means that the template gives none, and the default of the kind is translated
  // instead.
  const auto styleOr = [style](StyleTarget target, int fallback) {
    return TranslateStyle(target, style == -1 ? fallback : style);
  };
  switch (kind) {
    case kKindComboBox:
      return new ComboBox(parent, id, data, position, size,
                          styleOr(StyleTarget::kControl, kComboBoxStyle));
    case kKindListBox:
      return new ListBox(parent, id, data, position, size,
                         styleOr(StyleTarget::kControl, kListBoxStyle));
    case kKindMenu:
      return new DropdownMenu(parent, id, data, position, size, styleOr(StyleTarget::kControl, 0));
    case kKindGrid: {
      auto* grid = new GridControl(parent, id, data, position, size,
                                   TranslateStyle(StyleTarget::kControl, kGridStyle), "panel");
      // The constructor creates no table, so without this call the grid would have neither columns
      // nor rows.
      grid->FillFromData();
      return grid;
    }
    case kKindAviWindow:
      return new AviWindow(parent, data, position, size,
                           styleOr(StyleTarget::kControl, kAviWindowStyle));
    case kKindImageListBox:
      return new BitmapListBox(parent, id, data, position,
                               styleOr(StyleTarget::kControl, kBitmapListStyle), "bitmapListBox");
    case kKindSplitter: {
      const auto* splitterData = dynamic_cast<const SplitterData*>(data);
      if (!splitterData) return nullptr;
      const long splitterStyle = styleOr(StyleTarget::kSplitter, 0);
      auto* splitter =
          new SplitterWindow(parent, id, position, size, splitterStyle, "splitterWindow");
      // Other values are not passed on, and the splitter keeps the toolkit's own mode.
      if (splitterData->mode == wxSPLIT_VERTICAL || splitterData->mode == wxSPLIT_HORIZONTAL)
        splitter->SetSplitMode(splitterData->mode);
      int sash = splitterData->sashPosition;
      // The stored position counts from the side of the first pane, which is the right one when
      // mirrored: 200 in a width of 600 becomes 400. Zero and negative positions are passed on as
      // they are.
      if (splitter->IsMirrored() && sash > 0) sash = size.GetWidth() - sash;
      splitter->SetSashPosition(sash);
      if (splitterStyle & wxSP_NOSASH) splitter->SetSashInvisible(true);
      return splitter;
    }
    default:
      return nullptr;
  }
}

// Returns false, with nothing changed, when the window is none of the list controls handled here.
bool SetListControlValue(wxWindow* window, int id, const CStdString& value) {
  if (auto* pictures = dynamic_cast<BitmapListBox*>(window)) {
    // The language asked for, else English, else the first one.
    int row = pictures->FindLanguage(value);
    if (row == -1) row = pictures->FindLanguage("en");
    pictures->SetSelection(row == -1 ? 0 : row);
    // Returns before the registry is written; the other kinds store their value at the end.
    return true;
  }
  if (auto* combo = dynamic_cast<wxComboBox*>(window)) {
    // A text that is not among the entries changes no selection, but the registry below still
    // takes the value. The same holds for a list without a matching row.
    combo->SetStringSelection(value.ToWxString());
  } else if (auto* list = dynamic_cast<wxListCtrl*>(window)) {
    const long row = list->FindItem(-1, value.ToWxString());
    if (row != wxNOT_FOUND) {
      list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      // A selected row may lie outside the visible part, so it is scrolled into view.
      list->EnsureVisible(row);
    }
  } else {
    return false;
  }
  WindowRegistry::SetValue(id, value);
  return true;
}

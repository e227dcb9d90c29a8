// The controls that show the rows of a list data source: grid, list, combo box and drop-down
// menu, and the splitter that holds two panes. Each publishes its value in the window registry
// and tells its window about changes by the framework's command events.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/splitter.h>

#include "common/StdString.h"

class BoxData;
class BoxDataWaitThread;
class ChildWindow;
class ControlData;
class GridData;

// The framework's menu choice (stored number 7040), posted to the menu's window.
extern const wxEventTypeTag<wxCommandEvent> EVT_MENU_CLICK;

// A grid of cells separated by ";" in each row; a cell holding "|" offers those choices.
class GridControl : public wxGrid {
 public:
  GridControl(wxWindow* parent, int id, ControlData* data, const wxPoint& position,
              const wxSize& size, long style, const wxString& name);

  // Columns and rows of the grid data; false when the grid was made already.
  virtual bool FillFromData();
  virtual bool AddRow(const CStdString& row);
  virtual bool ReloadRows();
  virtual std::vector<CStdString> GetRowCells(int row);
  virtual CStdString GetRowText(int row);
  virtual CStdString GetCellText(int row, int column);

  GridData* GetGridData() const { return data_; }

 private:
  void OnCellLeftClick(wxGridEvent& event);

  GridData* data_;
  wxDECLARE_DYNAMIC_CLASS_NO_COPY(GridControl);
  GridControl() : data_(nullptr) {}
};

// A choice cell: its text and a drop-down button drawn at the right.
class GridCellChoiceRenderer : public wxGridCellStringRenderer {
 public:
  void Draw(wxGrid& grid, wxGridCellAttr& attributes, wxDC& context, const wxRect& rectangle,
            int row, int column, bool selected) override;
  wxGridCellRenderer* Clone() const override { return new GridCellChoiceRenderer; }
};

// The choice editor that drops its list down at once where the cell was clicked.
class FastComboEditor : public wxGridCellChoiceEditor {
 public:
  FastComboEditor(size_t count, const wxString choices[]);

  // The toolkit's choice editor, without tab stop, dropped down when a click opened it. Its end
  // stores the combo box's text into the cell when it differs (the toolkit's choice editor).
  void BeginEdit(int row, int column, wxGrid* grid) override;
  wxGridCellEditor* Clone() const override;

  // Screen point of the click that opens the editor; -1, -1 when none. The editor's client
  // data points here, so the grid finds it without knowing the class.
  wxPoint clickPoint{-1, -1};

 private:
  wxArrayString choices_;
};

// Rows of "|"-separated cells with optional check images; a slow source loads on a worker
// thread while the list shows the source's placeholder.
class ListBox : public wxListCtrl {
 public:
  ListBox(wxWindow* parent, int id, ControlData* data, const wxPoint& position, const wxSize& size,
          long style);
  // Waits for a load that still runs: the thread posts to this control.
  ~ListBox() override;

  void Reload(bool soft, bool loadAgain);
  int GetLoadedItemCount() const;
  // The columns of the data source, 0 until the first fill (the toolkit's GetColumnCount
  // counts the shown columns and must stay its own).
  int GetDataColumnCount() const;
  // A row's check image; the toolkit's IsItemChecked(long), of its own check boxes, stays
  // visible beside it rather than hidden.
  using wxListCtrl::IsItemChecked;
  bool IsItemChecked(int row) const;
  bool IsItemEnabled(int row) const;
  void SetItemChecked(int row, bool check);
  void SetItemCheckState(int row, bool check, bool enabled);

  BoxData* GetSource() const { return source_; }
  bool IsLoading() const { return thread_ != nullptr; }

 private:
  void Fill();
  void setupImages();
  int imageOf(int row) const;
  void toggle(int row);
  void OnMouseClick(wxMouseEvent& event);
  void OnDataFinished(wxCommandEvent& event);
  void OnChar(wxKeyEvent& event);

  BoxData* source_;
  std::unique_ptr<BoxDataWaitThread> thread_;
  bool loaded_ = false;
  wxImageList images_;
};

// Shows the text before the first "|" of each row.
class ComboBox : public wxComboBox {
 public:
  ComboBox(wxWindow* parent, int id, ControlData* data, const wxPoint& position, const wxSize& size,
           long style);

  void Refill();
  BoxData* GetSource() const { return source_; }

 private:
  BoxData* source_;
};

// A pop-up menu of "value|label" rows; an empty value makes a separator.
class DropdownMenu : public wxWindow {
 public:
  static constexpr int kFirstItemId = 400;

  DropdownMenu(wxWindow* parent, int id, ControlData* data, const wxPoint& position,
               const wxSize& size, long style);

  virtual void OnMenuSelected(wxCommandEvent& event);
  virtual void ShowMenu();

  wxMenu& GetMenu() { return menu_; }
  CStdString GetItemValue(int itemId) const;

 private:
  wxMenu menu_;
  wxPoint popupPosition_;
  BoxData* source_;
  std::map<int, CStdString> values_;
};

// Two panes; a vertical split under a right-to-left language shows them swapped.
class SplitterWindow : public wxSplitterWindow {
 public:
  SplitterWindow(wxWindow* parent, int id, const wxPoint& position, const wxSize& size, long style,
                 const wxString& name);
  ~SplitterWindow() override;

  bool SplitVertically(wxWindow* first, wxWindow* second, int sashPosition = 0) override;
  bool AcceptsFocus() const override;
  // The pane the user sees first (left or top); with fallback, the only pane of an unsplit
  // mirrored splitter.
  virtual wxWindow* GetFirstPane(bool fallback);
  virtual wxWindow* GetSecondPane();
  bool IsMirrored() const;
};

// The factory's part for the list kinds (combo box, list, menu, grid, language pictures,
// splitter) and the animation: null for any
// other kind, and for a splitter without splitter data. style -1 is the kind's default.
wxWindow* CreateListControl(int kind, wxWindow* parent, int id, ControlData* data,
                            const wxPoint& position, const wxSize& size, int style);

// The script's "SetValue" on a combo box or list control (selects the row of that text and
// stores the value) or the language pictures (the language, else English, else the first);
// false for any other window.
bool SetListControlValue(wxWindow* window, int id, const CStdString& value);

// Turns the list controls' events into the window's script events.
void BindListControlEvents(ChildWindow* window);

// The language chooser: one picture per language (a bitmap file named by its language code),
// drawn as a one-colour glyph, and the scrolling list control that shows them and reports the
// chosen language.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "common/StdString.h"

class ControlData;
class wxDC;

// The background of the chosen row while the list has no focus: the 3-D light colour, unless
// the toolkit's theme makes that hardly differ from the window's background (on GTK it is
// almost white), when the button shadow colour takes its place so the choice stays in sight.
wxColour UnfocusedSelectionBackground();

// The picture of a language whose own cannot be read: its code in capitals, black on white.
wxImage StandInPicture(const CStdString& code);

// The pictures of the languages, in load order.
class LangBitmapList {
 public:
  // Loads "<directory>/<name>.bmp" for each name in order; a name whose picture cannot be read
  // gets its stand-in (StandInPicture) and the loading goes on. False when one could not be read.
  bool Load(const CStdString& directory, const std::vector<CStdString>& names);
  // Pixels whose green part is 0 take the text colour, the rest the background.
  void DrawItem(int index, wxDC& context, int x, int y, bool selected, bool focused) const;
  // Index of the name equal to it without regard to case; -1 when none.
  int FindLanguage(const CStdString& name) const;
  CStdString GetLanguage(int index) const;

  int GetCount() const { return static_cast<int>(images_.size()); }
  // -1 before anything was loaded.
  int GetMaxWidth() const { return maxWidth_; }
  int GetMaxHeight() const { return maxHeight_; }

 private:
  std::vector<CStdString> names_;
  std::vector<wxImage> images_;
  int maxWidth_ = -1;
  int maxHeight_ = -1;
};

// The framework's event of a new selection (stored number 7020) and of Enter or a double click
// (6009, handled by nobody), posted to the parent.
extern const wxEventTypeTag<wxCommandEvent> EVT_IMAGE_LIST_CHANGE;
extern const wxEventTypeTag<wxCommandEvent> EVT_IMAGE_LIST_ACTIVATE;

class BitmapListBox : public wxScrolledWindow {
 public:
  // data: the element's ImageListData; any other data gives a list without rows at the
  // toolkit's default size.
  BitmapListBox(wxWindow* parent, int id, ControlData* data, const wxPoint& position, long style,
                const wxString& name);

  // A row outside the list selects nothing.
  void SetSelection(int row);
  int GetSelection() const { return selection_; }
  CStdString GetSelectedLanguage() const;
  int FindLanguage(const CStdString& name) const;
  // The row at a client position; -1 when none.
  int HitTest(int x, int y) const;
  void EnsureVisible(int row);

  void OnDraw(wxDC& context) override;

 private:
  int rowCount() const;
  int rowHeight() const;
  void OnChar(wxKeyEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void post(const wxEventType& type);

  int selection_ = -1;
  const LangBitmapList* bitmaps_ = nullptr;
  DECLARE_DYNAMIC_CLASS(BitmapListBox)
  BitmapListBox() = default;
};

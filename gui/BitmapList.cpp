#include "BitmapList.h"

#include <cstdlib>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "ControlData.h"
#include "GuiElement.h"
#include "WindowEvents.h"

const wxEventTypeTag<wxCommandEvent> EVT_IMAGE_LIST_CHANGE(kImageListChangeEventNumber);
const wxEventTypeTag<wxCommandEvent> EVT_IMAGE_LIST_ACTIVATE(kImageListActivateEventNumber);

bool LangBitmapList::Load(const CStdString& directory, const std::vector<CStdString>& names) {
  names_.clear();
  images_.clear();
  maxWidth_ = -1;
  maxHeight_ = -1;
  CStdString folder = directory;
  folder.TrimRight("\\/");
  bool allRead = true;
  for (const CStdString& name : names) {
    std::unique_ptr<wxImage> image = LoadPicture(folder + "/" + name + ".bmp", wxBITMAP_TYPE_BMP);
    if (!image) {
      // A language without its picture stays choosable: its code stands in.
      image = std::make_unique<wxImage>(StandInPicture(name));
      allRead = false;
    }
    maxWidth_ = std::max(maxWidth_, image->GetWidth());
    maxHeight_ = std::max(maxHeight_, image->GetHeight());
    images_.push_back(*image);
    names_.push_back(name);
  }
  return allRead;
}

wxImage StandInPicture(const CStdString& code) {
  constexpr int kHeight = 16;
  constexpr int kMargin = 2;
  CStdString text = code;
  text.MakeUpper();
  wxMemoryDC context;
  context.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
  const wxSize extent = context.GetTextExtent(text.ToWxString());
  wxBitmap bitmap(extent.x + 2 * kMargin, kHeight);
  context.SelectObject(bitmap);
  context.SetBackground(*wxWHITE_BRUSH);
  context.Clear();
  context.SetTextForeground(*wxBLACK);
  context.DrawText(text.ToWxString(), kMargin, (kHeight - extent.y) / 2);
  context.SelectObject(wxNullBitmap);
  // The list draws a picture's black pixels only: the text's smoothed edges become black or
  // white.
  wxImage image = bitmap.ConvertToImage();
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      const unsigned char level = image.GetGreen(x, y) < 128 ? 0 : 255;
      image.SetRGB(x, y, level, level, level);
    }
  return image;
}

wxColour UnfocusedSelectionBackground() {
  // Less than this summed difference of the three parts is hard to tell from the window.
  constexpr int kVisibleDifference = 60;
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
  const int difference = std::abs(window.Red() - light.Red()) +
                         std::abs(window.Green() - light.Green()) +
                         std::abs(window.Blue() - light.Blue());
  return difference >= kVisibleDifference ? light
                                          : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
}

void LangBitmapList::DrawItem(int index, wxDC& context, int x, int y, bool selected,
                              bool focused) const {
  if (index < 0 || index >= GetCount()) return;
  const wxImage& image = images_[static_cast<size_t>(index)];
  wxSystemColour text = wxSYS_COLOUR_WINDOWTEXT;
  wxSystemColour background = wxSYS_COLOUR_WINDOW;
  if (selected && focused) {
    text = wxSYS_COLOUR_HIGHLIGHTTEXT;
    background = wxSYS_COLOUR_HIGHLIGHT;
  }
  const wxColour textColour = wxSystemSettings::GetColour(text);
  const wxColour backgroundColour = selected && !focused ? UnfocusedSelectionBackground()
                                                         : wxSystemSettings::GetColour(background);
  // The glyph in the two colours, drawn in one piece.
  wxImage glyph(image.GetWidth(), image.GetHeight());
  for (int row = 0; row < image.GetHeight(); ++row) {
    for (int column = 0; column < image.GetWidth(); ++column) {
      const wxColour& colour = image.GetGreen(column, row) == 0 ? textColour : backgroundColour;
      glyph.SetRGB(column, row, colour.Red(), colour.Green(), colour.Blue());
    }
  }
  context.DrawBitmap(wxBitmap(glyph), x, y, false);
  context.SetBrush(wxNullBrush);
  context.SetPen(wxNullPen);
}

int LangBitmapList::FindLanguage(const CStdString& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i].EqualsNoCase(name.c_str())) return static_cast<int>(i);
  return -1;
}

CStdString LangBitmapList::GetLanguage(int index) const {
  if (index < 0 || index >= GetCount()) return CStdString();
  return names_[static_cast<size_t>(index)];
}

IMPLEMENT_DYNAMIC_CLASS(BitmapListBox, wxScrolledWindow)

BitmapListBox::BitmapListBox(wxWindow* parent, int id, ControlData* data, const wxPoint& position,
                             long style, const wxString& name) {
  const auto* listData = dynamic_cast<const ImageListData*>(data);
  bitmaps_ = listData ? listData->bitmaps.get() : nullptr;
  // A list without pictures has no rows and no size of its own.
  if (bitmaps_ && bitmaps_->GetCount() == 0) bitmaps_ = nullptr;
  wxSize size = wxDefaultSize;
  if (bitmaps_)
    size = wxSize(bitmaps_->GetMaxWidth(), listData->visibleRows * bitmaps_->GetMaxHeight() + 3);
  Create(parent, id, position, size, style, name);
  if (bitmaps_) SetScrollbars(0, rowHeight(), 0, rowCount());
  SetBackgroundColour(*wxWHITE);
  Bind(wxEVT_CHAR, &BitmapListBox::OnChar, this);
  Bind(wxEVT_LEFT_DOWN, &BitmapListBox::OnLeftDown, this);
  Bind(wxEVT_MOTION, &BitmapListBox::OnMotion, this);
  Bind(wxEVT_LEFT_DCLICK, &BitmapListBox::OnLeftDClick, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    Refresh(false);
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    Refresh(false);
    event.Skip();
  });
}

int BitmapListBox::rowCount() const {
  return bitmaps_ ? bitmaps_->GetCount() : 0;
}

int BitmapListBox::rowHeight() const {
  return bitmaps_ ? bitmaps_->GetMaxHeight() : 1;
}

void BitmapListBox::post(const wxEventType& type) {
  if (wxWindow* parent = GetParent()) wxQueueEvent(parent, new wxCommandEvent(type, GetId()));
}

void BitmapListBox::OnDraw(wxDC& context) {
  const bool focused = HasFocus();
  for (int row = 0; row < rowCount(); ++row)
    bitmaps_->DrawItem(row, context, 0, row * rowHeight(), row == selection_, focused);
}

void BitmapListBox::SetSelection(int row) {
  if (row == selection_ || row < 0 || row >= rowCount()) return;
  selection_ = row;
  EnsureVisible(row);
  Refresh(false);
  post(EVT_IMAGE_LIST_CHANGE);
}

CStdString BitmapListBox::GetSelectedLanguage() const {
  return bitmaps_ ? bitmaps_->GetLanguage(selection_) : CStdString();
}

int BitmapListBox::FindLanguage(const CStdString& name) const {
  return bitmaps_ ? bitmaps_->FindLanguage(name) : -1;
}

void BitmapListBox::EnsureVisible(int row) {
  if (!bitmaps_) return;
  const int first = GetViewStart().y;
  const int visible = GetClientSize().GetHeight() / rowHeight();
  if (row >= first && row <= first + visible) return;
  Scroll(-1, row > first + visible ? row - visible : row);
}

int BitmapListBox::HitTest(int x, int y) const {
  if (!bitmaps_) return -1;
  int unscrolledX = 0;
  int unscrolledY = 0;
  CalcUnscrolledPosition(x, y, &unscrolledX, &unscrolledY);
  if (unscrolledX < 0 || unscrolledX >= bitmaps_->GetMaxWidth() || unscrolledY < 0) return -1;
  const int row = unscrolledY / rowHeight();
  return row < rowCount() ? row : -1;
}

void BitmapListBox::OnChar(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
      post(EVT_IMAGE_LIST_ACTIVATE);
      break;
    case WXK_UP:
      if (selection_ > 0) SetSelection(selection_ - 1);
      break;
    case WXK_DOWN:
      SetSelection(selection_ + 1);
      break;
    default:
      event.Skip();
      break;
  }
}

void BitmapListBox::OnLeftDown(wxMouseEvent& event) {
  const int row = HitTest(event.GetX(), event.GetY());
  if (row != -1) SetSelection(row);
}

void BitmapListBox::OnMotion(wxMouseEvent& event) {
  if (!event.LeftIsDown()) {
    event.Skip();
    return;
  }
  OnLeftDown(event);
}

void BitmapListBox::OnLeftDClick(wxMouseEvent& /*event*/) {
  post(EVT_IMAGE_LIST_ACTIVATE);
}

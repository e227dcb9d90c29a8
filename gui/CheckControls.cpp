#include "CheckControls.h"

#include <cstdlib>
#include <memory>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "ControlData.h"
#include "GuiElement.h"
#include "TextControls.h"
#include "WindowEvents.h"
#include "WindowRegistry.h"
#include "WindowStyle.h"
#include "common/DebugLog.h"
#include "common/LanguageCodes.h"
#include "common/NlsFile.h"

namespace {

// Stored style bit of a radio button that starts a group.
constexpr long kGroupStart = 0x4;
// The label's HTML view: no scroll bars.
// A label is part of its control: a drag or a double click on it selects none of its text.
constexpr long kLabelStyle = wxHW_SCROLLBAR_NEVER | wxHW_NO_SELECTION;

// The box side: the character height of the default GUI font, measured once.
int BoxSize() {
  static int size = [] {
    wxMemoryDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return dc.GetCharHeight();
  }();
  return size;
}

// Hands the label's left-button events to the control that owns it; the label fills its place
// without the page's margins. The second press of a double click comes as a double click alone;
// it is a press, as a Windows button takes it.
void RedirectClicks(TextWindow* label, wxWindow* owner) {
  label->SetBorders(0);
  const auto forward = [owner](wxMouseEvent& event) {
    wxMouseEvent copy(event);
    if (event.GetEventType() == wxEVT_LEFT_DCLICK) copy.SetEventType(wxEVT_LEFT_DOWN);
    copy.SetEventObject(owner);
    copy.SetId(owner->GetId());
    owner->GetEventHandler()->ProcessEvent(copy);
  };
  label->Bind(wxEVT_LEFT_DOWN, forward);
  label->Bind(wxEVT_LEFT_DCLICK, forward);
  label->Bind(wxEVT_LEFT_UP, forward);
}

// Whether a leave event took the pointer out of the control, not just onto its label.
bool LeftControl(const wxWindow* control, const wxMouseEvent& event) {
  return !control->GetClientRect().Contains(event.GetPosition());
}

// The colour of a button's dotted focus frame: the template's focus colour, unless it would not
// show on the face (a template may give all four colours one value); then black or white,
// whichever stands out.
wxColour FocusFrameColour(const wxColour& face, const wxColour& focus) {
  const auto brightness = [](const wxColour& colour) {
    return (colour.Red() * 299 + colour.Green() * 587 + colour.Blue() * 114) / 1000;
  };
  constexpr int kVisibleDifference = 64;
  const int faceBrightness = brightness(face);
  if (std::abs(brightness(focus) - faceBrightness) >= kVisibleDifference) return focus;
  return faceBrightness >= 128 ? *wxBLACK : *wxWHITE;
}

}  // namespace

CheckControl::CheckControl(wxWindow* parent, wxWindowID id, const CStdString& label,
                           const wxPoint& position, const wxSize& size, long style,
                           const char* name)
    : wxControl(parent, id, position, size, style | wxBORDER_NONE, wxDefaultValidator, name),
      labelText_(label) {
  boxSize_ = BoxSize();
  const wxSize client = GetClientSize();
  // Beside the box in either direction: a control of a right-to-left language is mirrored by
  // the toolkit, its box and its label's place with it.
  label_ = new TextWindow(this, wxID_ANY, wxPoint(boxSize_ + 6, 1),
                          wxSize(client.GetWidth() - boxSize_ - 10, client.GetHeight() - 3),
                          kLabelStyle);
  RedirectClicks(label_, this);
  SetLabelCaption(label);
  Bind(wxEVT_PAINT, &CheckControl::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { OnLeftDown(event); });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) { OnLeftDown(event); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { OnKeyDown(event); });
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) { OnKeyUp(event); });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    pressed_ = inside_ = false;
    Refresh();
  });
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
    if (pressed_) {
      inside_ = true;
      drawnDown_ = false;
      Refresh();
    }
    event.Skip();
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
    if (pressed_ && LeftControl(this, event)) {
      inside_ = false;
      drawnDown_ = false;
      Refresh();
    }
    event.Skip();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    Refresh();
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    releaseCapture();
    Refresh();
    event.Skip();
  });
}

void CheckControl::SetLabelCaption(const CStdString& text) {
  labelText_ = text;
  label_->SetText(text, "");
  label_->Show();
}

bool CheckControl::Enable(bool enable) {
  label_->Enable(enable);
  const bool changed = wxControl::Enable(enable);
  Refresh();
  return changed;
}

wxSize CheckControl::DoGetBestSize() const {
  if (labelText_.IsEmpty()) return wxSize(boxSize_, boxSize_);
  int width = 0;
  int height = 0;
  GetTextExtent(ShownText(labelText_), &width, &height);
  return wxSize(width + GetCharWidth() + boxSize_, std::max(height, boxSize_));
}

void CheckControl::postEvent(int eventNumber) {
  wxWindow* parent = GetParent();
  if (!parent) return;
  auto* event = new wxCommandEvent(wxEventType(eventNumber), GetId());
  event->SetEventObject(this);
  event->SetInt(value_ ? 1 : 0);
  wxQueueEvent(parent, event);
}

void CheckControl::releaseCapture() {
  if (HasCapture()) ReleaseMouse();
  pressed_ = false;
  drawnDown_ = false;
}

void CheckControl::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : face));
  dc.Clear();
  const int b = boxSize_;
  const wxColour inner = !IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVEBORDER)
                         : drawnDown_ ? wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT)
                                      : *wxWHITE;
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
  dc.SetBrush(wxBrush(inner));
  const bool marked = value_ || (pressed_ && inside_);
  const wxColour mark =
      IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT) : wxColour(128, 128, 128);
  if (round_) {
    const int r = b / 2 - 1;
    const int c = r + 5;
    dc.DrawEllipse(4, 4, 2 * r, 2 * r);
    if (marked) {
      dc.SetBrush(wxBrush(mark));
      dc.SetPen(wxPen(mark));
      dc.DrawEllipse(c - r / 2, c - r / 2, 2 * (r / 2), 2 * (r / 2));
    }
    return;
  }
  dc.DrawRectangle(1, 3, b, b - 1);
  dc.DrawRectangle(3, 5, b - 4, b - 4);
  if (marked) {
    dc.SetPen(wxPen(mark, 2));
    dc.DrawLine(4, b / 2 + 3, 7, b / 2 + 6);
    dc.DrawLine(7, b / 2 + 6, b - 3, 6);
  }
}

CheckBox::CheckBox(wxWindow* parent, wxWindowID id, const CStdString& label,
                   const wxPoint& position, const wxSize& size, long style)
    : CheckControl(parent, id, label, position, size, style, "check") {
  // Only "true" counts, in this letter case.
  const bool initial = WindowRegistry::GetValue(id) == "true";
  if (initial != value_) {
    value_ = initial;
    Refresh();
  }
  NotifyParent();
}

void CheckBox::NotifyParent() {
  postEvent(kCheckboxCheckEventNumber);
}

void CheckBox::SetValue(bool value) {
  if (value == value_) return;
  value_ = value;
  pressed_ = inside_ = false;
  Refresh();
  NotifyParent();
}

void CheckBox::OnLeftDown(wxMouseEvent&) {
  if (!HasCapture()) CaptureMouse();
  SetFocus();
  SetValue(!value_);
  pressed_ = inside_ = drawnDown_ = true;
  Refresh();
}

void CheckBox::OnLeftUp(wxMouseEvent&) {
  drawnDown_ = false;
  const bool notify = pressed_ && inside_;
  releaseCapture();
  Refresh();
  if (notify) NotifyParent();
}

void CheckBox::OnKeyDown(wxKeyEvent& event) {
  if (event.AltDown() || event.GetKeyCode() != WXK_SPACE) return event.Skip();
  SetValue(!value_);
  pressed_ = false;
  inside_ = true;
  drawnDown_ = false;
  Refresh();
}

void CheckBox::OnKeyUp(wxKeyEvent& event) {
  if (event.AltDown() || event.GetKeyCode() != WXK_SPACE) return event.Skip();
  pressed_ = inside_ = drawnDown_ = false;
  Refresh();
  NotifyParent();
}

RadioButton::RadioButton(wxWindow* parent, wxWindowID id, const CStdString& label,
                         const wxPoint& position, const wxSize& size, long style)
    : CheckControl(parent, id, label, position, size, style & ~kGroupStart, "radioButton"),
      groupStart_((style & kGroupStart) != 0) {
  round_ = true;
  value_ = groupStart_;
  WindowRegistry::SetValue(id, value_ ? "true" : "false");
}

void RadioButton::NotifyParent() {
  postEvent(kRadioSelectEventNumber);
  Refresh();
}

void RadioButton::SetValue(bool value) {
  value_ = value;
  wxWindow* parent = GetParent();
  if (value && parent) {
    const wxWindowList& siblings = parent->GetChildren();
    auto self = siblings.Find(this);
    if (!groupStart_) {
      // Back to the group's start, which is cleared too.
      for (auto at = self->GetPrevious(); at; at = at->GetPrevious()) {
        auto* button = dynamic_cast<RadioButton*>(at->GetData());
        if (!button) break;
        if (button->value_) {
          button->value_ = false;
          button->Refresh();
        }
        if (button->groupStart_) break;
      }
    }
    for (auto at = self->GetNext(); at; at = at->GetNext()) {
      auto* button = dynamic_cast<RadioButton*>(at->GetData());
      if (!button || button->groupStart_) break;
      if (button->value_) {
        button->value_ = false;
        button->Refresh();
      }
    }
  }
  Refresh();
}

std::vector<int> RadioGroupIds(int id) {
  const auto radioAt = [](int at) {
    return dynamic_cast<RadioButton*>(WindowRegistry::GetWindow(at));
  };
  int first = id;
  while (radioAt(first) && !radioAt(first)->IsGroupStart() && radioAt(first - 1)) --first;
  std::vector<int> group;
  for (int at = first; radioAt(at) && (at == first || !radioAt(at)->IsGroupStart()); ++at)
    group.push_back(at);
  return group;
}

void RadioButton::OnLeftDown(wxMouseEvent&) {
  if (!HasCapture()) CaptureMouse();
  pressed_ = inside_ = drawnDown_ = true;
  Refresh();
}

void RadioButton::OnLeftUp(wxMouseEvent&) {
  drawnDown_ = false;
  const bool select = pressed_ && inside_;
  if (select) {
    SetValue(true);
    SetFocus();
  }
  releaseCapture();
  Refresh();
  if (select) NotifyParent();
}

void RadioButton::OnKeyDown(wxKeyEvent& event) {
  if (event.AltDown() || event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_TAB)
    return event.Skip();
  if (event.GetKeyCode() != WXK_SPACE) return;
  pressed_ = inside_ = drawnDown_ = true;
  Refresh();
}

void RadioButton::OnKeyUp(wxKeyEvent& event) {
  if (event.AltDown()) return event.Skip();
  if (event.GetKeyCode() != WXK_SPACE) return;
  SetValue(true);
  pressed_ = inside_ = drawnDown_ = false;
  Refresh();
  NotifyParent();
}

namespace {
ButtonData& defaultButtonData() {
  static ButtonData data;
  return data;
}
}  // namespace

ExtButton::ExtButton(wxWindow* parent, wxWindowID id, ButtonData* data, const wxPoint& position,
                     const wxSize& size, long style)
    : wxControl(parent, id, position, size, style | wxBORDER_NONE, wxDefaultValidator, "control"),
      data_(data ? data : &defaultButtonData()) {
  const wxSize client = GetClientSize();
  if (data_->simpleFormat)
    label_ = new TextWindow(this, wxID_ANY, wxPoint(4, 4),
                            wxSize(client.GetWidth() - 10, client.GetHeight() - 10), kLabelStyle);
  else
    label_ = new TextWindow(this, wxID_ANY, wxPoint(0, 0),
                            wxSize(client.GetWidth() - 1, client.GetHeight() - 1), kLabelStyle);
  RedirectClicks(label_, this);
  // The label's page takes its owner's colour: the face.
  if (data_->simpleFormat) SetBackgroundColour(ToWxColour(data_->colours[0]));
  if (data_->defaultButton) {
    WindowRegistry::AddButton(this);
    registered_ = true;
  }
  loadPictures();
  showState();
  label_->Show();
  Bind(wxEVT_PAINT, &ExtButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &ExtButton::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &ExtButton::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &ExtButton::OnLeftUp, this);
  Bind(wxEVT_KEY_DOWN, &ExtButton::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &ExtButton::OnKeyUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    pressed_ = inside_ = false;
    showState();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    focused_ = true;
    showState();
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    focused_ = false;
    if (HasCapture()) ReleaseMouse();
    pressed_ = false;
    showState();
    event.Skip();
  });
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
    if (pressed_) {
      inside_ = true;
      showState();
    } else if (data_->mouseOverFocus) {
      SetFocus();
    }
    event.Skip();
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
    if (pressed_ && LeftControl(this, event)) {
      inside_ = false;
      showState();
    }
    event.Skip();
  });
}

ExtButton::~ExtButton() {
  if (registered_) WindowRegistry::RemoveButton(this);
}

int ExtButton::StateIndex() const {
  if (!IsEnabled()) return 4;
  return (focused_ ? 1 : 0) + (pressed_ && inside_ ? 2 : 0);
}

void ExtButton::loadPictures() {
  // The template's order is up, down, disabled, focus; the disabled and focused states take
  // each other's file.
  const int fromImage[4] = {kNormalPicture, kPressedPicture, kFocusedPicture, kDisabledPicture};
  for (int image = 0; image < 4; ++image) {
    const CStdString& path = data_->images[image];
    if (path.IsEmpty()) continue;
    std::unique_ptr<wxImage> picture = LoadPicture(path, wxBITMAP_TYPE_BMP);
    if (picture)
      pictures_[fromImage[image]] = wxBitmap(*picture);
    else
      GetDebugLog() << "ExtButton::ExtButton: cannot load the picture " << path << std::endl;
  }
}

int ExtButton::PictureIndex() const {
  // A page of its own, or only the focus dot, shows no picture.
  if (!data_->simpleFormat || data_->focusDotOnly) return kNoPicture;
  const auto loaded = [this](int picture) { return pictures_[picture].IsOk(); };
  if (pressed_ && inside_ && loaded(kPressedPicture)) return kPressedPicture;
  if (!IsEnabled() && loaded(kDisabledPicture)) return kDisabledPicture;
  if (focused_ && loaded(kFocusedPicture)) return kFocusedPicture;
  if (loaded(kNormalPicture)) return kNormalPicture;
  return kNoPicture;
}

const wxBitmap& ExtButton::GetPicture(int index) const {
  static const wxBitmap none;
  return index >= 0 && index < 4 ? pictures_[index] : none;
}

void ExtButton::showState() {
  const CStdString caption = ResolveText(data_->GetCaption(StateIndex()));
  if (!data_->simpleFormat) {
    label_->SetPage(ShownText(caption));
    return;
  }
  label_->SetText(caption, "");
  // Showing the page drops the label's picture, so the picture follows the caption.
  label_->SetBackgroundColour(ToWxColour(data_->colours[0]));
  label_->SetBackgroundImage(GetPicture(PictureIndex()));
  if (!data_->focusDotOnly) {
    const int offset = pressed_ && inside_ ? 5 : 4;
    label_->Move(offset, offset);
  }
  label_->Refresh();
  Refresh();
}

void ExtButton::Click() {
  wxWindow* parent = GetParent();
  if (!parent) return;
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetInt(1);
  event.SetEventObject(this);
  parent->GetEventHandler()->ProcessEvent(event);
}

void ExtButton::SetLabelFonts(const CStdString& normalFace, const CStdString& fixedFace) {
  label_->SetFonts(normalFace.ToWxString(), fixedFace.ToWxString());
  showState();
}

void ExtButton::SetDefaultLook(bool look) {
  if (look == defaultLook_) return;
  defaultLook_ = look;
  Refresh();
}

bool ExtButton::Show(bool show) {
  wxWindow* before = WindowRegistry::GetDefaultButton();
  const bool hadFocus = !show && HasFocus();
  const bool changed = wxControl::Show(show);
  wxWindow* after = WindowRegistry::GetDefaultButton();
  // The focus never stays on a hidden button or nowhere: the button Enter presses takes it (the
  // finish button in Next's place).
  if (wxWindow* focus = wxWindow::FindFocus();
      after && after->IsShown() && after->IsEnabled() &&
      (hadFocus || (show && after == this && (!focus || !focus->IsShownOnScreen()))))
    after->SetFocus();
  if (!((show && after == this) || (!show && before == this))) return changed;
  // A focused button of the new default's window keeps the look the focus gave it.
  auto* focused = dynamic_cast<ExtButton*>(wxWindow::FindFocus());
  if (focused && after && focused->GetParent() == after->GetParent()) return changed;
  SetDefaultLook(show);
  if (!show) {
    if (auto* next = dynamic_cast<ExtButton*>(after)) next->SetDefaultLook(true);
  } else if (auto* previous = dynamic_cast<ExtButton*>(before); previous && previous != this) {
    previous->SetDefaultLook(false);
  }
  return changed;
}

bool ExtButton::Enable(bool enable) {
  label_->Enable(enable);
  const bool changed = wxControl::Enable(enable);
  showState();
  return changed;
}

void ExtButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // Without the simple format the label's page is the whole look.
  if (!data_->simpleFormat) return;
  const wxSize size = GetClientSize();
  const int w = size.GetWidth();
  const int h = size.GetHeight();
  const wxColour face = ToWxColour(data_->colours[0]);
  const wxColour focus = ToWxColour(data_->colours[1]);
  const wxColour shadow = ToWxColour(data_->colours[2]);
  const wxColour outline = ToWxColour(data_->colours[3]);
  dc.SetPen(wxPen(face));
  dc.SetBrush(wxBrush(face));
  dc.DrawRectangle(0, 0, w, h);
  const auto line = [&dc](const wxColour& colour, int x1, int y1, int x2, int y2) {
    dc.SetPen(wxPen(colour));
    dc.DrawLine(x1, y1, x2, y2);
  };
  if (!data_->focusDotOnly) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (pressed_ && inside_) {
      dc.SetPen(wxPen(focus));
      dc.DrawRectangle(0, 0, w, h);
      dc.SetPen(wxPen(shadow));
      dc.DrawRectangle(1, 1, w - 2, h - 2);
    } else if (!focused_ && !defaultLook_) {
      line(outline, 0, 0, w - 1, 0);
      line(outline, 0, 0, 0, h - 1);
      line(shadow, 1, h - 2, w - 1, h - 2);
      line(shadow, w - 2, 1, w - 2, h - 1);
      line(focus, 0, h - 1, w, h - 1);
      line(focus, w - 1, 0, w - 1, h);
    } else {
      dc.SetPen(wxPen(focus));
      dc.DrawRectangle(0, 0, w, h);
      line(outline, 1, 1, w - 2, 1);
      line(outline, 1, 1, 1, h - 2);
      line(shadow, 2, h - 3, w - 2, h - 3);
      line(shadow, w - 3, 2, w - 3, h - 2);
      line(focus, 1, h - 2, w - 1, h - 2);
      line(focus, w - 2, 1, w - 2, h - 1);
    }
  }
  if (focused_) {
    dc.SetPen(wxPen(FocusFrameColour(face, focus), 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(3, 3, w - 7, h - 7);
  }
}

void ExtButton::OnLeftDown(wxMouseEvent&) {
  if (!HasCapture()) CaptureMouse();
  SetFocus();
  pressed_ = inside_ = true;
  showState();
}

void ExtButton::OnLeftUp(wxMouseEvent&) {
  const bool click = pressed_ && inside_;
  if (HasCapture()) ReleaseMouse();
  pressed_ = false;
  showState();
  if (click) Click();
}

void ExtButton::OnKeyDown(wxKeyEvent& event) {
  if (event.AltDown()) return event.Skip();
  if (event.GetKeyCode() == WXK_RETURN) {
    Click();
  } else if (event.GetKeyCode() == WXK_SPACE) {
    pressed_ = inside_ = true;
    showState();
  } else {
    // Tab and the other keys go on to the toolkit, which moves the focus.
    event.Skip();
  }
}

void ExtButton::OnKeyUp(wxKeyEvent& event) {
  if (event.AltDown()) return event.Skip();
  if (event.GetKeyCode() != WXK_SPACE) return;
  // Only a space that went down on this button clicks it: one pressed on another control
  // before the focus came here presses nothing.
  const bool click = pressed_ && inside_;
  pressed_ = inside_ = false;
  showState();
  if (click) Click();
}

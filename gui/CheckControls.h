// The buttons the GUI draws itself: the push button with its state captions and colours, the
// check box and the radio button, each with an HTML label.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/control.h>

#include "common/StdString.h"

class ButtonData;
class TextWindow;

// The check box and the radio button: a box or ring before an HTML label.
class CheckControl : public wxControl {
 public:
  bool GetValue() const { return value_; }
  // Shows the text in the label window.
  void SetLabelCaption(const CStdString& text);
  const CStdString& GetLabelCaption() const { return labelText_; }
  // The HTML window that shows the label.
  TextWindow* GetLabelWindow() const { return label_; }
  bool Enable(bool enable = true) override;
  // Posts the control's event (CheckboxCheck or RadioSelect) to the parent.
  virtual void NotifyParent() = 0;
  virtual void SetValue(bool value) = 0;

 protected:
  CheckControl(wxWindow* parent, wxWindowID id, const CStdString& label, const wxPoint& position,
               const wxSize& size, long style, const char* name);
  wxSize DoGetBestSize() const override;
  void postEvent(int eventNumber);

  virtual void OnLeftDown(wxMouseEvent& event) = 0;
  virtual void OnLeftUp(wxMouseEvent& event) = 0;
  virtual void OnKeyDown(wxKeyEvent& event) = 0;
  virtual void OnKeyUp(wxKeyEvent& event) = 0;
  void OnPaint(wxPaintEvent& event);
  void releaseCapture();

  TextWindow* label_ = nullptr;
  CStdString labelText_;
  int boxSize_ = 0;
  bool value_ = false;
  bool pressed_ = false;
  bool inside_ = false;
  bool drawnDown_ = false;
  bool round_ = false;
};

class CheckBox : public CheckControl {
 public:
  CheckBox(wxWindow* parent, wxWindowID id, const CStdString& label, const wxPoint& position,
           const wxSize& size, long style);
  void NotifyParent() override;
  void SetValue(bool value) override;

 private:
  void OnLeftDown(wxMouseEvent& event) override;
  void OnLeftUp(wxMouseEvent& event) override;
  void OnKeyDown(wxKeyEvent& event) override;
  void OnKeyUp(wxKeyEvent& event) override;
};

class RadioButton : public CheckControl {
 public:
  RadioButton(wxWindow* parent, wxWindowID id, const CStdString& label, const wxPoint& position,
              const wxSize& size, long style);
  void NotifyParent() override;
  // Setting it clears the other buttons of its group among the parent's children.
  void SetValue(bool value) override;
  bool IsGroupStart() const { return groupStart_; }

 private:
  void OnLeftDown(wxMouseEvent& event) override;
  void OnLeftUp(wxMouseEvent& event) override;
  void OnKeyDown(wxKeyEvent& event) override;
  void OnKeyUp(wxKeyEvent& event) override;

  bool groupStart_;
};

// The registry ids of the radio group of a button, in order: back from its id while the windows
// are radio buttons, to the first that starts a group, then forward to the next group start.
std::vector<int> RadioGroupIds(int id);

class ExtButton : public wxControl {
 public:
  ExtButton(wxWindow* parent, wxWindowID id, ButtonData* data, const wxPoint& position,
            const wxSize& size, long style);
  ~ExtButton() override;

  // Has the parent handle a button click of this id at once.
  virtual void Click();
  void SetDefaultLook(bool look);
  // The label's two HTML faces; the caption is shown again in them.
  void SetLabelFonts(const CStdString& normalFace, const CStdString& fixedFace);
  bool GetDefaultLook() const { return defaultLook_; }
  // The inner window that shows the caption.
  TextWindow* GetLabelWindow() const { return label_; }
  bool Show(bool show = true) override;
  bool Enable(bool enable = true) override;
  // The caption of the state: 4 disabled, else 1 focused plus 2 pressed inside.
  int StateIndex() const;

  // The state pictures. The template names two of them crossed: the disabled state shows
  // BUTTONFOCUSIMAGE and the focused state BUTTONDISABLEDIMAGE.
  enum Picture {
    kNoPicture = -1,
    kNormalPicture,
    kPressedPicture,
    kDisabledPicture,
    kFocusedPicture
  };
  // The picture behind the label in the current state: pressed inside, the pressed one; else
  // the disabled one when disabled, the focused one when focused, else the normal one; a
  // missing picture falls through to the next that applies.
  int PictureIndex() const;
  // An empty bitmap for kNoPicture or a picture that did not load.
  const wxBitmap& GetPicture(int index) const;

 private:
  void loadPictures();
  // Shows the caption of the state (in the label's page, or as the page itself without the
  // simple format), the picture behind it and where it lies, and repaints the frame.
  void showState();
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);

  ButtonData* data_;
  TextWindow* label_ = nullptr;
  wxBitmap pictures_[4];
  bool pressed_ = false;
  bool inside_ = false;
  // Follows the focus events, so the state is known before the toolkit settles the focus.
  bool focused_ = false;
  bool defaultLook_ = false;
  bool registered_ = false;
};

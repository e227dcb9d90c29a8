// The windows in which the templates come to life: the main frame, the scrolled panel that turns
// control events into script sections, and the modal dialog that shows a window template.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/weakref.h>

#include "common/StdString.h"

class BaseApp;
class ControlData;
struct ControlTemplate;
class wxBitmap;
class wxGUIEventLoop;
class wxTreeEvent;

class FrameWindow : public wxFrame {
 public:
  // The content is the element's window inside a scrolled container; the frame is centred.
  FrameWindow(BaseApp* application, const ControlTemplate& element, const CStdString& title,
              const wxPoint& position, const wxSize& size, long style);

  wxWindow* GetContent() const { return content_; }

 private:
  void OnCloseWindow(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);

  BaseApp* application_;
  wxWindow* content_ = nullptr;
};

// A container takes the focus when it is shown and enabled and one of its children takes it.
bool ContainerAcceptsFocus(const wxWindow* window);

class ChildWindow : public wxScrolledWindow {
 public:
  ChildWindow(wxWindow* parent, ControlData* data, BaseApp* application, const wxPoint& position,
              const wxSize& size, long style);
  ~ChildWindow() override;

  // Runs the window's ".EnableControls" section before it is shown.
  bool Show(bool show = true) override;
  bool AcceptsFocus() const override;

  // Parses and runs "<window>.<control>.<event>", then, while still shown, the window's
  // ".EnableControls" section.
  void RunEvent(int id, const CStdString& event);

  const CStdString& GetWindowName() const { return windowName_; }

 private:
  void runSection(const CStdString& section);
  void OnPaint(wxPaintEvent& event);
  void OnButton(wxCommandEvent& event);
  void OnTextUpdated(wxCommandEvent& event);
  void OnCheckboxCheck(wxCommandEvent& event);
  void OnRadioSelect(wxCommandEvent& event);
  void OnLinkClicked(wxCommandEvent& event);
  // "TreeChanging", then "TreeChange" with the selected item's path stored first.
  void OnTreeSelectionChanged(wxTreeEvent& event);
  void OnTreeChecked(wxCommandEvent& event);
  // The default button's look, and "OnFocus" once per change of the focused control.
  void OnFocus(wxFocusEvent& event);

  CStdString windowName_;
  std::unique_ptr<wxBitmap> background_;
  std::vector<wxWindow*> children_;
};

class PopupWindow : public wxDialog {
 public:
  // The content: the window registered under the name (borrowed), else the element of that name
  // in the template "ROOT" made inside the dialog (owned); with neither it stays unbuilt.
  PopupWindow(wxWindow* parent, const CStdString& name, BaseApp* application);
  ~PopupWindow() override;

  // Modal only when built; 0 at once otherwise. After RequestEnd it returns that code at once.
  // Kept open until its end, it is shown until RequestEnd in a loop of its own.
  int ShowModal() override;
  // Main thread: ends the modal loop, or, when it has not started yet, the next one as soon as
  // it is asked for, so that a worker that ends first does not leave it running.
  void RequestEnd(int code);
  // From now on only RequestEnd ends it: Escape and a close request (the window manager's close
  // box or Alt+F4), here or on the window behind, call refuse instead, one at a time, after the
  // event that asked. Shown, it takes no input grab of its own, so that the window manager's
  // requests to the window behind still arrive; the controls of that window show disabled
  // meanwhile, as an owner's do behind its modal window.
  void KeepOpenUntilEnd(std::function<void()> refuse);
  // Main thread: the refusal of a close asked for while it is kept open.
  void RefuseClose();
  bool IsKeptOpen() const { return keptOpen_; }
  void InitDialog() override;
  bool IsBuilt() const { return built_; }

 private:
  // The parent's controls, disabled while this window is up, and enabled again.
  void disableBehind(wxWindow* window);
  void enableBehind();
  // Shown until RequestEnd, in an event loop of its own.
  int runUntilEnd();
  void onCharHook(wxKeyEvent& event);

  CStdString name_;
  wxWindow* content_ = nullptr;
  bool ownsContent_ = false;
  bool built_ = false;
  bool endRequested_ = false;
  bool keptOpen_ = false;
  // A refusal is posted or shown: the end waits for it to be answered.
  bool refusing_ = false;
  std::function<void()> refuse_;
  wxGUIEventLoop* loop_ = nullptr;
  int endCode_ = 0;
  int registryId_ = -1;
  wxPoint contentPosition_;
  wxWindow* contentParent_ = nullptr;
  // The controls behind that this window disabled, in that order.
  std::vector<wxWeakRef<wxWindow>> disabledBehind_;
};

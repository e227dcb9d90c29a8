#include "Windows.h"

#include <cstdio>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/image.h>

#include "BaseApp.h"
#include "CheckControls.h"
#include "ControlData.h"
#include "ControlTemplate.h"
#include "ListControls.h"
#include "StyleTranslation.h"
#include "TextControls.h"
#include "Tree.h"
#include "WindowEvents.h"
#include "WindowRegistry.h"
#include "WindowScript.h"
#include "WindowStyle.h"
#include "common/LanguageCodes.h"
#include "common/NlsFile.h"

namespace {

WindowScript*& windowScript() {
  static WindowScript* script = nullptr;
  return script;
}

// The container of the main frame: both scroll bars and tab traversal, as stored.
constexpr int kContainerStyle = static_cast<int>(0xc0080000);
// The templates' name of a wizard's Cancel button.
const char* const kCancelButton = "Cancel";
// wxCAPTION and wxSYSTEM_MENU, as stored.
constexpr int kPopupStyle = 0x20000800;

WindowData& defaultWindowData() {
  static WindowData data;
  return data;
}

bool isDescendantOf(const wxWindow* window, const wxWindow* ancestor) {
  for (const wxWindow* at = window; at; at = at->GetParent())
    if (at == ancestor) return true;
  return false;
}

// The window's own dialog that is kept open until its end and shows now.
PopupWindow* shownKeptOpen(const wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    auto* popup = dynamic_cast<PopupWindow*>(child);
    if (popup && popup->IsKeptOpen() && popup->IsShown()) return popup;
  }
  return nullptr;
}

// The button of the templates under that name inside the window (another window, a dialog, may
// have one of the same name).
ExtButton* findButton(const wxWindow* window, const CStdString& name) {
  for (wxWindow* child : window->GetChildren()) {
    auto* button = dynamic_cast<ExtButton*>(child);
    if (button && WindowRegistry::IsRegistered(button->GetId()) &&
        WindowRegistry::GetName(button->GetId()).CompareNoCase(name.c_str()) == 0)
      return button;
    if (ExtButton* found = findButton(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

void SetWindowScript(WindowScript* script) {
  windowScript() = script;
}

WindowScript* GetWindowScript() {
  return windowScript();
}

CStdString ResolveScriptString(const CStdString& text) {
  CStdString resolved;
  WindowScript* script = GetWindowScript();
  return script && script->ResolveString(text, resolved) ? resolved : text;
}

FrameWindow::FrameWindow(BaseApp* application, const ControlTemplate& element,
                         const CStdString& title, const wxPoint& position, const wxSize& size,
                         long style)
    : wxFrame(nullptr, wxID_ANY, ShownText(title), position, size, style, "frame"),
      application_(application) {
  Centre(wxBOTH);
  if (IsRtlLanguage(NlsFile::GetLanguage())) ApplyRtlLayout(this);
  // Bound before the content is made: its start-up sections may already ask to quit, and
  // that request too must go through the exit request.
  Bind(wxEVT_CLOSE_WINDOW, &FrameWindow::OnCloseWindow, this);
  Bind(wxEVT_CHAR_HOOK, &FrameWindow::OnCharHook, this);
  // Behind the window that only its end closes the frame passes its activation on to it, as an
  // owner does to its modal window: the keys (Escape, Alt+F4) go to that window.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive()) return;
    if (PopupWindow* popup = shownKeptOpen(this)) popup->Raise();
  });
  // The frame's menu command 1 closes it with force; the exit request still decides.
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { Close(true); }, 1);
  auto* container = new ChildWindow(this, nullptr, application, wxPoint(0, 0), wxDefaultSize,
                                    TranslateStyle(StyleTarget::kControl, kContainerStyle));
  KeepOwnLayout(container);
  content_ = element.CreateWindow(container, application);
}

void FrameWindow::OnCloseWindow(wxCloseEvent& event) {
  // The window in front that only its end closes answers for the frame too.
  if (PopupWindow* popup = shownKeptOpen(this)) {
    popup->RefuseClose();
    if (event.CanVeto()) event.Veto();
    return;
  }
  // Refused even when forced: the exit request has the last word.
  if (application_ && !application_->OnExitRequest()) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  Destroy();
}

void FrameWindow::OnCharHook(wxKeyEvent& event) {
  // Escape in a wizard is its Cancel, wherever the focus is: the button named "Cancel" of this
  // frame, while a person could press it.
  if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) return event.Skip();
  if (PopupWindow* popup = shownKeptOpen(this)) return popup->RefuseClose();
  ExtButton* cancel = findButton(this, kCancelButton);
  if (!cancel || !cancel->IsShownOnScreen() || !cancel->IsEnabled()) return event.Skip();
  cancel->Click();
}

ChildWindow::ChildWindow(wxWindow* parent, ControlData* data, BaseApp* application,
                         const wxPoint& position, const wxSize& size, long style) {
  auto* windowData = dynamic_cast<WindowData*>(data);
  if (!windowData) windowData = &defaultWindowData();
  wxSize initialSize = size;
  if (windowData->backgroundImage && windowData->backgroundImage->IsOk()) {
    background_ = std::make_unique<wxBitmap>(*windowData->backgroundImage);
    if (size == wxDefaultSize)
      initialSize = wxSize(background_->GetWidth(), background_->GetHeight());
  }
  Create(parent, wxID_ANY, position, initialSize, style, "panel");
  SetSize(initialSize);
  SetScrollRate(10, 10);
  SetForegroundColour(ToWxColour(windowData->foreground));
  SetBackgroundColour(ToWxColour(windowData->background));
  windowName_ = windowData->windowName;
  SetName(windowName_.ToWxString());
  SetLabel(ShownText(windowData->GetText()));

  Bind(wxEVT_PAINT, &ChildWindow::OnPaint, this);
  Bind(wxEVT_BUTTON, &ChildWindow::OnButton, this);
  Bind(wxEVT_TEXT, &ChildWindow::OnTextUpdated, this);
  Bind(EVT_CHECKBOX_CHECK, &ChildWindow::OnCheckboxCheck, this);
  Bind(EVT_RADIO_SELECT, &ChildWindow::OnRadioSelect, this);
  Bind(EVT_LINK_CLICKED, &ChildWindow::OnLinkClicked, this);
  Bind(wxEVT_TREE_SEL_CHANGED, &ChildWindow::OnTreeSelectionChanged, this);
  Bind(EVT_TREE_CHECKED, &ChildWindow::OnTreeChecked, this);
  Bind(wxEVT_SET_FOCUS, &ChildWindow::OnFocus, this);
  BindListControlEvents(this);

  if (application) {
    if (const ControlTemplateList* controls = application->GetTemplate(windowName_))
      CreateTemplateWindows(*controls, this, application, children_);
  }
  if (WindowScript* script = GetWindowScript(); script && !windowName_.IsEmpty()) {
    script->ParseSection(windowName_ + ".Init");
    script->ParseSection(windowName_ + ".EnableControls");
    script->RunQueued(this);
  }
}

ChildWindow::~ChildWindow() {
  // A child that a script moved away (into a splitter of this template, say) belongs to its new
  // parent, which deletes it: deleting it here too would delete it twice. Decide for every child
  // before deleting any, since deleting one deletes what it holds.
  std::vector<wxWindow*> owned;
  for (wxWindow* child : children_) {
    if (!child) continue;
    if (isDescendantOf(child, this)) WindowRegistry::Unregister(child->GetId());
    if (child->GetParent() == this) owned.push_back(child);
  }
  for (wxWindow* child : owned) delete child;
  if (WindowRegistry::IsRegistered(GetId())) WindowRegistry::Unregister(GetId());
}

void ChildWindow::runSection(const CStdString& section) {
  WindowScript* script = GetWindowScript();
  if (!script) return;
  script->ParseSection(section);
  script->RunQueued(this);
}

bool ChildWindow::Show(bool show) {
  if (show && !windowName_.IsEmpty()) runSection(windowName_ + ".EnableControls");
  return wxScrolledWindow::Show(show);
}

bool ContainerAcceptsFocus(const wxWindow* window) {
  if (!window->IsShown() || !window->IsEnabled()) return false;
  for (const wxWindow* child : window->GetChildren())
    if (child->AcceptsFocus()) return true;
  return false;
}

bool ChildWindow::AcceptsFocus() const {
  return ContainerAcceptsFocus(this);
}

void ChildWindow::RunEvent(int id, const CStdString& event) {
  runSection(windowName_ + "." + WindowRegistry::GetName(id) + "." + event);
  if (IsShown() && !windowName_.IsEmpty()) runSection(windowName_ + ".EnableControls");
}

void ChildWindow::OnPaint(wxPaintEvent& event) {
  if (!background_) {
    event.Skip();
    return;
  }
  wxPaintDC dc(this);
  dc.DrawBitmap(*background_, 0, 0);
}

void ChildWindow::OnButton(wxCommandEvent& event) {
  // Only controls of the templates; the toolkit's own ids pass on.
  if (!WindowRegistry::IsRegistered(event.GetId())) return event.Skip();
  RunEvent(event.GetId(), "ButtonClick");
}

void ChildWindow::OnTextUpdated(wxCommandEvent& event) {
  if (!WindowRegistry::IsRegistered(event.GetId())) return event.Skip();
  auto* box = dynamic_cast<EditBox*>(WindowRegistry::GetWindow(event.GetId()));
  if (box) {
    CStdString value = box->GetMaskedValue();
    if (box->IsIpMode()) {
      int parts[4] = {0, 0, 0, 0};
      std::sscanf(value.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
      value.Format("%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    }
    WindowRegistry::SetValue(event.GetId(), value);
  }
  RunEvent(event.GetId(), "EditChange");
}

void ChildWindow::OnCheckboxCheck(wxCommandEvent& event) {
  WindowRegistry::SetValue(event.GetId(), event.GetInt() ? "true" : "false");
  RunEvent(event.GetId(), "CheckboxCheck");
}

void ChildWindow::OnRadioSelect(wxCommandEvent& event) {
  for (int member : RadioGroupIds(event.GetId())) {
    auto* button = static_cast<RadioButton*>(WindowRegistry::GetWindow(member));
    WindowRegistry::SetValue(member, button->GetValue() ? "true" : "false");
  }
  RunEvent(event.GetId(), "RadioSelect");
}

void ChildWindow::OnFocus(wxFocusEvent& event) {
  // The panel's own focus goes on to the toolkit, which hands it to a child; a control's focus,
  // handed up by its focus handler, stops here.
  if (event.GetEventObject() == this) event.Skip();
  const int id = event.GetId();
  wxWindow* focused = WindowRegistry::GetWindow(id);
  if (!focused) return;
  if (auto* button = dynamic_cast<ExtButton*>(WindowRegistry::GetDefaultButton())) {
    // A focused button of the default button's window shows itself as the one Enter presses.
    auto* focusedButton = dynamic_cast<ExtButton*>(focused);
    button->SetDefaultLook(!(focusedButton && focusedButton->GetParent() == button->GetParent()));
  }
  if (WindowRegistry::TakeFocus(id)) RunEvent(id, "OnFocus");
}

void ChildWindow::OnLinkClicked(wxCommandEvent& event) {
  if (!WindowRegistry::GetWindow(event.GetId())) return;
  RunEvent(event.GetId(), "LinkClicked");
}

void ChildWindow::OnTreeSelectionChanged(wxTreeEvent& event) {
  const int id = event.GetId();
  auto* tree = WindowRegistry::IsRegistered(id) ? dynamic_cast<Tree*>(WindowRegistry::GetWindow(id))
                                                : nullptr;
  if (!tree) return event.Skip();
  const TreeData* data = tree->Model().GetTreeData(tree->ToItem(event.GetItem()));
  if (!data) return;
  // The tree's value is the path of its selected item; the same item again is no change.
  const CStdString stored = WindowRegistry::GetValue(id);
  if (data->path.CompareNoCase(stored.c_str()) == 0) return;
  const CStdString path = data->path;
  if (stored.empty()) WindowRegistry::SetValue(id, path);
  RunEvent(id, "TreeChanging");
  WindowRegistry::SetValue(id, path);
  RunEvent(id, "TreeChange");
}

void ChildWindow::OnTreeChecked(wxCommandEvent& event) {
  if (!dynamic_cast<Tree*>(WindowRegistry::GetWindow(event.GetId()))) return;
  RunEvent(event.GetId(), "TreeChecked");
}

PopupWindow::PopupWindow(wxWindow* parent, const CStdString& name, BaseApp* application)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               TranslateStyle(StyleTarget::kDialog, kPopupStyle), "dialog"),
      name_(name) {
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (!keptOpen_) return event.Skip();
    if (event.CanVeto()) event.Veto();
    RefuseClose();
  });
  Bind(wxEVT_CHAR_HOOK, &PopupWindow::onCharHook, this);
  content_ = WindowRegistry::GetWindowByName(name);
  if (!content_ && application) {
    if (const ControlTemplate* element = application->GetTemplateElement("ROOT", name)) {
      content_ = element->CreateWindow(this, application);
      ownsContent_ = content_ != nullptr;
    }
  }
  if (!content_) return;
  if (IsRtlLanguage(NlsFile::GetLanguage())) ApplyRtlLayout(this);
  SetTitle(content_->GetLabel());
  SetClientSize(content_->GetSize());
  Centre(wxBOTH);
  registryId_ = WindowRegistry::Register(name + "Popup");
  SetId(registryId_);
  WindowRegistry::SetWindow(registryId_, this);
  built_ = true;
  if (content_->GetWindowStyleFlag() > 0) SetWindowStyleFlag(content_->GetWindowStyleFlag());
}

PopupWindow::~PopupWindow() {
  enableBehind();
  if (content_ && ownsContent_) {
    WindowRegistry::Unregister(content_->GetId());
    delete content_;
  } else if (content_ && contentParent_) {
    content_->Reparent(contentParent_);
    content_->Move(contentPosition_);
  }
  if (registryId_ != -1) WindowRegistry::Unregister(registryId_);
}

void PopupWindow::InitDialog() {
  if (content_) {
    contentPosition_ = content_->GetPosition();
    contentParent_ = content_->GetParent();
    content_->Move(0, 0);
    content_->Reparent(this);
  }
  // After the content has left the parent, so that it keeps its own look.
  if (keptOpen_ && GetParent()) disableBehind(GetParent());
  wxDialog::InitDialog();
}

void PopupWindow::disableBehind(wxWindow* window) {
  // Each control by itself: the toolkit's own disabling of a panel leaves a control that draws
  // itself unaware.
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    if (child->IsThisEnabled() && child->Enable(false)) disabledBehind_.emplace_back(child);
    disableBehind(child);
  }
}

int PopupWindow::ShowModal() {
  if (!built_) return 0;
  if (endRequested_) {
    endRequested_ = false;
    return endCode_;
  }
  if (keptOpen_) return runUntilEnd();
  const int code = wxDialog::ShowModal();
  enableBehind();
  return code;
}

int PopupWindow::runUntilEnd() {
  // The toolkit's modal loop grabs the input, and the window manager's close requests to the
  // frame behind are then dropped without a word: the frame's controls are disabled instead.
  Show();
  // The keys go to it, as to a modal window, also when none of its controls takes them.
  Raise();
  if (content_) content_->SetFocus();
  wxGUIEventLoop loop;
  loop_ = &loop;
  loop.Run();
  loop_ = nullptr;
  endRequested_ = false;
  Hide();
  enableBehind();
  return endCode_;
}

void PopupWindow::onCharHook(wxKeyEvent& event) {
  if (!keptOpen_ || event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers())
    return event.Skip();
  RefuseClose();
}

void PopupWindow::RefuseClose() {
  if (refusing_ || !refuse_) return;
  refusing_ = true;
  // Not inside the toolkit's handler of the request; a window destroyed meanwhile drops it.
  CallAfter([this] {
    refuse_();
    refusing_ = false;
    if (endRequested_ && loop_) RequestEnd(endCode_);
  });
}

void PopupWindow::enableBehind() {
  for (auto behind = disabledBehind_.rbegin(); behind != disabledBehind_.rend(); ++behind)
    if (*behind) (*behind)->Enable();
  disabledBehind_.clear();
}

void PopupWindow::KeepOpenUntilEnd(std::function<void()> refuse) {
  keptOpen_ = true;
  refuse_ = std::move(refuse);
  SetEscapeId(wxID_NONE);
}

void PopupWindow::RequestEnd(int code) {
  if (IsModal()) {
    EndModal(code);
    return;
  }
  endCode_ = code;
  // An open refusal is answered first: its box stands on this window.
  if (loop_ && !refusing_) {
    endRequested_ = false;
    loop_->ScheduleExit(code);
    return;
  }
  endRequested_ = true;
}

const wxEventTypeTag<wxCommandEvent> EVT_TREE_CHECKED(kTreeCheckedEventNumber);
const wxEventTypeTag<wxCommandEvent> EVT_LINK_CLICKED(kLinkClickedEventNumber);
const wxEventTypeTag<wxCommandEvent> EVT_RADIO_SELECT(kRadioSelectEventNumber);
const wxEventTypeTag<wxCommandEvent> EVT_CHECKBOX_CHECK(kCheckboxCheckEventNumber);

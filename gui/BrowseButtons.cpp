#include "BrowseButtons.h"

#include <string>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include <windows.h>

#include "ControlData.h"
#include "StyleTranslation.h"
#include "TextControls.h"
#include "WindowRegistry.h"

namespace {

// A path the toolkit chose, in the machine's ANSI code page.
CStdString AnsiPath(const wxString& path) {
  const std::wstring wide = path.ToStdWstring();
  if (wide.empty()) return CStdString();
  std::string text(wide.size() * 2 + 1, '\0');
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         &text[0], static_cast<int>(text.size()), nullptr, nullptr);
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return CStdString(text.c_str());
}

class ToolkitChooser : public BrowseChooser {
 public:
  CStdString ChooseFile(wxWindow* parent, const CStdString& title, const CStdString& wildcard,
                        long style) override {
    wxFileDialog dialog(parent, title.ToWxString(), wxString(), wxString(), wildcard.ToWxString(),
                        style);
    return dialog.ShowModal() == wxID_OK ? AnsiPath(dialog.GetPath()) : CStdString();
  }
  CStdString ChooseDirectory(wxWindow* parent, const CStdString& title, long style) override {
    wxDirDialog dialog(parent, title.ToWxString(), wxString(), style, wxDefaultPosition,
                       wxDefaultSize, "wxDirCtrl");
    return dialog.ShowModal() == wxID_OK ? AnsiPath(dialog.GetPath()) : CStdString();
  }
};

BrowseChooser*& setChooser() {
  static BrowseChooser* chooser = nullptr;
  return chooser;
}

}  // namespace

void SetBrowseChooser(BrowseChooser* chooser) {
  setChooser() = chooser;
}

BrowseButton::BrowseButton(wxWindow* parent, wxWindowID id, BrowseButtonData* data,
                           const wxPoint& position, const wxSize& size, const CStdString& title,
                           long dialogStyle)
    : ExtButton(parent, id, data, position, size, 0),
      title_(title),
      dialogStyle_(dialogStyle),
      wildcard_(data ? data->wildcard : CStdString("*.*")) {
  if (data) target_ = dynamic_cast<EditBox*>(WindowRegistry::GetWindowByName(data->editBoxId));
}

BrowseChooser& BrowseButton::chooser() {
  static ToolkitChooser toolkit;
  BrowseChooser* chosen = setChooser();
  return chosen ? *chosen : toolkit;
}

void BrowseButton::takeChoice(const CStdString& path) {
  if (!target_ || path.IsEmpty()) return;
  lastPath_ = path;
  target_->SetValue(path.ToWxString());
  WindowRegistry::SetValue(target_->GetId(), path);
}

FileBrowse::FileBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data,
                       const wxPoint& position, const wxSize& size, const CStdString& title,
                       int dialogStyle)
    : BrowseButton(parent, id, data, position, size, title,
                   TranslateStyle(StyleTarget::kFileDialog, dialogStyle)) {}

void FileBrowse::Click() {
  takeChoice(chooser().ChooseFile(GetParent(), title_, wildcard_, dialogStyle_));
  ExtButton::Click();
}

DirBrowse::DirBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data,
                     const wxPoint& position, const wxSize& size, const CStdString& title,
                     int dialogStyle)
    : BrowseButton(parent, id, data, position, size, title,
                   TranslateStyle(StyleTarget::kDirDialog, dialogStyle)) {}

void DirBrowse::Click() {
  takeChoice(chooser().ChooseDirectory(GetParent(), title_, dialogStyle_));
  ExtButton::Click();
}

#include "BrowseButtons.h"

#include <string>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include <windows.h>

#include "ControlData.h"
#include "StyleTranslation.h"
#include "TextControls.h"
#include "WindowRegistry.h"
#include "common/DebugLog.h"
#include "common/OSInfo.h"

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
                           long dialogStyle, bool storesValue)
    : ExtButton(parent, id, data, position, size, wxBORDER_NONE),
      title_(title),
      dialogStyle_(dialogStyle),
      wildcard_(data ? data->wildcard : CStdString("*.*")),
      storesValue_(storesValue) {
  if (data) target_ = dynamic_cast<EditBox*>(WindowRegistry::GetWindowByName(data->editBoxId));
}

BrowseChooser& BrowseButton::chooser() {
  static ToolkitChooser toolkit;
  BrowseChooser* chosen = setChooser();
  return chosen ? *chosen : toolkit;
}

void BrowseButton::Click() {
  const CStdString choice = Choose();
  // Setting the text raises the box's change, which runs before this click's own event.
  if (target_ && !choice.IsEmpty()) {
    lastPath_ = choice;
    target_->SetValue(choice.ToWxString());
    if (storesValue_) WindowRegistry::SetValue(target_->GetId(), choice);
  }
  ExtButton::Click();
}

FileBrowse::FileBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data,
                       const wxPoint& position, const wxSize& size, const CStdString& title,
                       int dialogStyle)
    : BrowseButton(parent, id, data, position, size, title,
                   TranslateStyle(StyleTarget::kFileDialog, dialogStyle), true) {}

CStdString FileBrowse::Choose() {
  return chooser().ChooseFile(GetParent(), title_, wildcard_, dialogStyle_);
}

DirBrowse::DirBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data,
                     const wxPoint& position, const wxSize& size, const CStdString& title,
                     int dialogStyle)
    : BrowseButton(parent, id, data, position, size, title,
                   TranslateStyle(StyleTarget::kDirDialog, dialogStyle), true) {}

CStdString DirBrowse::Choose() {
  return chooser().ChooseDirectory(GetParent(), title_, dialogStyle_);
}

SHBrowse::SHBrowse(wxWindow* parent, wxWindowID id, BrowseButtonData* data, const wxPoint& position,
                   const wxSize& size, const CStdString& title, int mode)
    : BrowseButton(parent, id, data, position, size, title, 0, false),
      parent_(parent),
      mode_(mode) {}

CStdString SHBrowse::Choose() {
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator))) {
    GetDebugLog() << "SHBrowse::Click: the shell gives no allocator." << std::endl;
    return CStdString();
  }
  const HWND owner = parent_ ? reinterpret_cast<HWND>(parent_->GetHandle()) : nullptr;
  LPITEMIDLIST root = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(owner, CSIDL_NETWORK, &root))) root = nullptr;

  char displayName[MAX_PATH] = "";
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.pidlRoot = root;
  info.pszDisplayName = displayName;
  info.lpszTitle = title_.c_str();
  info.ulFlags = mode_ == kPrinterMode ? BIF_BROWSEFORPRINTER : BIF_BROWSEFORCOMPUTER;
  if (OSInfo().IsVista()) info.ulFlags |= BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;

  CoInitialize(nullptr);
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  CoUninitialize();

  CStdString choice;
  if (chosen) {
    char path[MAX_PATH] = "";
    if (mode_ != kPrinterMode)
      choice = displayName;
    else if (SHGetPathFromIDListA(chosen, path))
      choice = path;
  }
  allocator->Free(chosen);
  allocator->Free(root);
  allocator->Release();
  return choice;
}

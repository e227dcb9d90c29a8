#include "FolderBrowserDialog.h"

#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include <windows.h>
#include <winsim/FolderBrowser.h>

#include "common/MainThreadQueue.h"
#include "common/StdString.h"

namespace {

wxWindow* FindWindowOfHandle(wxWindow* window, HWND handle) {
  if (reinterpret_cast<HWND>(window->GetHandle()) == handle) return window;
  for (wxWindow* child : window->GetChildren())
    if (wxWindow* found = FindWindowOfHandle(child, handle)) return found;
  return nullptr;
}

// The top-level window holding the owner's handle, as Windows makes a child's top-level
// ancestor the owner of a dialog; null when the handle is none of the program's windows.
wxWindow* OwnerOfHandle(HWND owner) {
  if (!owner) return nullptr;
  for (wxWindow* top : wxTopLevelWindows)
    if (wxWindow* found = FindWindowOfHandle(top, owner)) return wxGetTopLevelParent(found);
  return nullptr;
}

int PresentWithToolkit(HWND owner, const std::string& title,
                       const std::vector<std::string>& items) {
  // Only the main thread may show a window; another thread waits for its answer, or cancels
  // once the main thread has stopped taking work.
  if (!wxThread::IsMain())
    return GetMainThreadQueue().Ask([=] { return PresentWithToolkit(owner, title, items); }, -1);
  wxArrayString names;
  for (const std::string& item : items) names.Add(CStdString(item).ToWxString());
  const wxString text = CStdString(title).ToWxString();
  wxSingleChoiceDialog dialog(OwnerOfHandle(owner), text, text, names);
  if (dialog.ShowModal() != wxID_OK) return -1;
  return dialog.GetSelection();
}

}  // namespace

void InstallFolderBrowserPresenter() {
  winsim::SetFolderBrowserPresenter(PresentWithToolkit);
}

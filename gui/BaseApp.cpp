#include "BaseApp.h"

#include <wx/toplevel.h>

#include "MessageDialog.h"
#include "MessagePump.h"
#include "common/NlsFile.h"

BaseApp::BaseApp() {
  InstallMessageBoxPresenter();
  InstallMessagePump();
}

BaseApp::~BaseApp() = default;

void BaseApp::ExitApp(bool prompt) {
  exitPrompt_ = prompt;
  wxWindow* top = GetTopWindow();
  if (top) top->Close(false);
}

bool BaseApp::OnExitRequest() {
  if (!exitPrompt_) return true;
  MessageDialog box(nullptr, ResolveText("%CancelRusure%"), ResolveText("%CancelRusureTitle%"),
                    0x8a);
  return box.ShowModal() != wxID_NO;
}

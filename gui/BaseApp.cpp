#include "BaseApp.h"

#include <wx/toplevel.h>

#include "ControlData.h"
#include "FolderBrowserDialog.h"
#include "GuiElement.h"
#include "MessageDialog.h"
#include "MessagePump.h"
#include "common/MainThreadQueue.h"
#include "common/NlsFile.h"
#include "winsim/FolderBrowser.h"
#include "winsim/MessageBoxes.h"
#include "winsim/MessagePump.h"

BaseApp::BaseApp() {
  InstallMessageBoxPresenter();
  InstallFolderBrowserPresenter();
  InstallMessagePump();
  // Work of other threads runs in the event loop, in the order it came.
  GetMainThreadQueue().Open();
  GetMainThreadQueue().SetWakeUp([this] { CallAfter([] { GetMainThreadQueue().RunPending(); }); });
}

BaseApp::~BaseApp() {
  GetMainThreadQueue().SetWakeUp(nullptr);
}

bool BaseApp::InitializeWithoutWindows(int& count, wxChar** values) {
  winsim::SetMessageBoxPresenter(nullptr);
  winsim::SetFolderBrowserPresenter(nullptr);
  winsim::SetMessagePump(nullptr, nullptr);
  // The console application's part only: the toolkit's own start would open the display.
  return wxAppConsole::Initialize(count, values);
}

void BaseApp::CleanUpWithoutWindows() {
  wxAppConsole::CleanUp();
}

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

bool BaseApp::BuildTemplates(const PathObject& path) {
  std::vector<std::unique_ptr<ControlData>> records;
  const bool loaded = LoadTemplateFile(path, templates_, records);
  addControlData(records);
  return loaded;
}

const ControlTemplateList* BaseApp::GetTemplate(const CStdString& name) const {
  CStdString key = name;
  key.MakeUpper();
  auto found = templates_.find(key);
  return found == templates_.end() ? nullptr : &found->second;
}

const ControlTemplate* BaseApp::GetTemplateElement(const CStdString& templateName,
                                                   const CStdString& elementName) const {
  const ControlTemplateList* list = GetTemplate(templateName);
  return list ? FindControlTemplate(*list, elementName) : nullptr;
}

void BaseApp::addControlData(std::vector<std::unique_ptr<ControlData>>& records) {
  for (auto& record : records) controlData_.push_back(std::move(record));
  records.clear();
}

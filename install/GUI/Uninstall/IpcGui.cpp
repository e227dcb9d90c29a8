#include "IpcGui.h"

#include <algorithm>

#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "UninstallApp.h"
#include "common/DebugLog.h"
#include "common/MainThreadQueue.h"
#include "common/NlsFile.h"
#include "gui/MessageDialog.h"
#include "gui/TextControls.h"
#include "gui/WindowRegistry.h"

namespace {

// An information icon with an OK button.
constexpr long kMessageStyle = 0x800;

wxGauge* FindGauge(const CStdString& name) {
  return dynamic_cast<wxGauge*>(WindowRegistry::GetWindowByName(name));
}

}  // namespace

ProgressTargets::ProgressTargets(const CStdString& gauge, const CStdString& status,
                                 const CStdString& secondGauge)
    : gauge_(gauge), status_(status), secondGauge_(secondGauge) {}

void ProgressTargets::SetRange(int value) {
  wxGauge* gauge = FindGauge(gauge_);
  if (!gauge) return;
  // The bar keeps its position within the new range; steps go on from the position last set.
  const int range = static_cast<uint16_t>(value);
  gauge->SetValue(std::min(gauge->GetValue(), range));
  gauge->SetRange(range);
}

void ProgressTargets::ResetSecondGauge(int value) {
  wxGauge* gauge = FindGauge(secondGauge_);
  if (!gauge) return;
  gauge->SetValue(0);
  gauge->SetRange(static_cast<uint16_t>(value));
  setPosition(secondGauge_, 0);
}

void ProgressTargets::Step(int value) {
  for (const CStdString& name : {gauge_, secondGauge_}) {
    wxGauge* gauge = FindGauge(name);
    if (!gauge) continue;
    const auto last = positions_.find(WindowRegistry::GetId(name));
    setPosition(name, (last == positions_.end() ? gauge->GetValue() : last->second) + value);
  }
}

void ProgressTargets::setPosition(const CStdString& name, int position) {
  wxGauge* gauge = FindGauge(name);
  if (!gauge) return;
  positions_[WindowRegistry::GetId(name)] = position;
  gauge->SetValue(std::clamp(position, 0, gauge->GetRange()));
}

void ProgressTargets::SetStatus(const CStdString& text) {
  const int id = WindowRegistry::GetId(status_);
  wxWindow* window = WindowRegistry::GetWindow(id);
  const CStdString shown = ResolveText(text);
  if (auto* page = dynamic_cast<TextWindow*>(window)) {
    page->SetText(shown, "");
  } else if (auto* edit = dynamic_cast<wxTextCtrl*>(window)) {
    edit->SetValue(ShownText(PlainLines(shown)));
  } else {
    return;
  }
  // The control's value is the text it shows, so the script can say it again: the engine's
  // last text is the finish page's.
  WindowRegistry::SetValue(id, shown);
}

IpcGui::IpcGui(const CStdString& gauge, const CStdString& status, const CStdString& secondGauge,
               bool quiet)
    : targets_(std::make_shared<ProgressTargets>(gauge, status, secondGauge)), quiet_(quiet) {}

IpcGui::~IpcGui() {
  // The listener calls HandleRequest: it ends while this object is whole.
  Close();
}

bool IpcGui::SendRequest(int /*type*/, const CStdString& /*text*/, int /*value*/) {
  return false;
}

bool IpcGui::HandleRequest(const IpcRequest& request) {
  MainThreadQueue& queue = GetMainThreadQueue();
  std::shared_ptr<ProgressTargets> targets = targets_;
  const int value = request.value;
  switch (request.type) {
    case kIpcGaugeRange:
      queue.Post([targets, value] { targets->SetRange(value); });
      break;
    case kIpcSecondGaugeReset:
      queue.Post([targets, value] { targets->ResetSecondGauge(value); });
      break;
    case kIpcStep:
      queue.Post([targets, value] { targets->Step(value); });
      break;
    case kIpcStatusText:
      queue.Post([targets, text = request.text] { targets->SetStatus(text); });
      break;
    case kIpcMessage: {
      const size_t newline = request.text.find('\n');
      const bool titled = newline != CStdString::npos;
      const CStdString title = titled ? CStdString(request.text.substr(0, newline)) : CStdString();
      const CStdString message =
          titled ? CStdString(request.text.substr(newline + 1)) : request.text;
      if (quiet_) {
        GetDebugLog() << title << ":" << message << std::endl;
        break;
      }
      auto* box = new MessageBoxThread(title, message);
      if (box->Run() != wxTHREAD_NO_ERROR) {
        GetDebugLog() << "IpcGui::HandleRequest: cannot show the message " << message << std::endl;
        delete box;
      }
      break;
    }
    case kIpcExitProgram:
      queue.Post([text = request.text] { wxGetApp().GetExitPrograms().push_back(text); });
      break;
    default:
      break;
  }
  return true;
}

MessageBoxThread::MessageBoxThread(const CStdString& title, const CStdString& message)
    : wxThread(wxTHREAD_DETACHED), title_(title), message_(message) {}

wxThread::ExitCode MessageBoxThread::Entry() {
  MessageDialog::Show(message_, title_, kMessageStyle, false);
  return nullptr;
}

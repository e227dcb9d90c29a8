#include "BoxDataWaitThread.h"

#include <wx/cursor.h>
#include <wx/window.h>

#include "ControlData.h"

wxDEFINE_EVENT(EVT_DATA_FINISHED, wxCommandEvent);

BoxDataWaitThread::BoxDataWaitThread(BoxData* source, wxWindow* control)
    : wxThread(wxTHREAD_JOINABLE), source_(source), control_(control) {}

bool BoxDataWaitThread::Start() {
  if (control_) control_->SetCursor(wxCursor(wxCURSOR_WAIT));
  if (Run() == wxTHREAD_NO_ERROR) {
    started_ = true;
    return true;
  }
  if (control_) control_->SetCursor(wxNullCursor);
  return false;
}

void BoxDataWaitThread::Finish() {
  // A joinable thread is waited for once, even when it has already ended.
  if (started_) Wait();
  started_ = false;
  if (control_) control_->SetCursor(wxNullCursor);
}

wxThread::ExitCode BoxDataWaitThread::Entry() {
  if (source_) source_->Load();
  // Queued, not processed: the control handles it on the main thread.
  if (control_) wxQueueEvent(control_, new wxCommandEvent(EVT_DATA_FINISHED, 0));
  return nullptr;
}

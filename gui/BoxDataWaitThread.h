// Loads a slow list data source on a worker thread and tells the list control by the event
// DataFinished. The control's cursor is a window's state, so it is changed on the main thread
// only: busy when the load starts, normal again when the control handles DataFinished.
#pragma once

#include <wx/event.h>
#include <wx/thread.h>

class BoxData;
class wxWindow;

// The framework's event of a finished load (stored number 7000), posted with id 0.
constexpr int kDataFinishedEventNumber = 7000;
wxDECLARE_EVENT(EVT_DATA_FINISHED, wxCommandEvent);

class BoxDataWaitThread : public wxThread {
 public:
  // control may be null: the source is loaded and nobody is told.
  BoxDataWaitThread(BoxData* source, wxWindow* control);

  // Main thread: shows the busy cursor on the control and starts the load; false when the
  // thread cannot start (the cursor is then normal again).
  bool Start();
  // Main thread, when DataFinished has arrived (or the control goes): waits for the end of the
  // load and gives the control its normal cursor.
  void Finish();

 protected:
  ExitCode Entry() override;

 private:
  BoxData* source_;
  wxWindow* control_;
  bool started_ = false;
};

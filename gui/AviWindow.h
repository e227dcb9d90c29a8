// The window of an AviWindow element: plays its clip in a loop while it is shown, from the first
// frame each time it is shown again.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <windows.h>

#include "common/StdString.h"

class ControlData;

class AviWindow : public wxWindow {
 public:
  // data: the element's AviData (its file and colours); with other data the window plays
  // nothing.
  AviWindow(wxWindow* parent, ControlData* data, const wxPoint& position, const wxSize& size,
            long style);
  ~AviWindow() override;

  // Showing plays from the first frame; hiding stops.
  bool Show(bool show = true) override;
  void Play();
  // Holds the frame shown now.
  void Stop();

  // The frame shown now; -1 when the clip shows nothing.
  int GetShownFrame() const;

 private:
  void OnPaint(wxPaintEvent& event);

  HWND animation_ = nullptr;
  CStdString fileName_;
  // Repaints while the clip plays; the frame comes from the animation window at paint time.
  wxTimer repaint_;
};

// Stops every animation inside the window (the window itself included): what they showed has
// ended.
void StopAnimations(wxWindow* window);

#include "AviWindow.h"

#include <vector>

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <winsim/Animation.h>

#include "ControlData.h"
#include "WindowStyle.h"

namespace {

// WS_CHILD, WS_VISIBLE, MCIWNDF_NOPLAYBAR, MCIWNDF_NOMENU, MCIWNDF_NOERRORDLG, MCIWNDF_NOOPEN.
constexpr DWORD kAnimationStyle = 0x5000C00A;
constexpr int kRepaintMilliseconds = 40;

}  // namespace

AviWindow::AviWindow(wxWindow* parent, ControlData* data, const wxPoint& position,
                     const wxSize& size, long style)
    : repaint_(this) {
  const auto* clip = dynamic_cast<const AviData*>(data);
  if (clip) fileName_ = clip->fileName;
  Create(parent, wxID_ANY, position, size, style, "panel");
  if (clip) {
    SetForegroundColour(ToWxColour(clip->foreground));
    SetBackgroundColour(ToWxColour(clip->background));
  }
  Bind(wxEVT_PAINT, &AviWindow::OnPaint, this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Refresh(false); });
  Play();
}

AviWindow::~AviWindow() {
  repaint_.Stop();
  if (!animation_) return;
  Stop();
  MCIWndDestroy(animation_);
}

void AviWindow::Stop() {
  if (const UINT device = animation_ ? MCIWndGetDeviceID(animation_) : 0)
    mciSendCommandA(device, MCI_STOP, 0, 0);
  repaint_.Stop();
}

void AviWindow::Play() {
  if (animation_)
    MCIWndHome(animation_);
  else
    animation_ =
        MCIWndCreateA(reinterpret_cast<HWND>(this), nullptr, kAnimationStyle, fileName_.c_str());
  const UINT device = animation_ ? MCIWndGetDeviceID(animation_) : 0;
  if (!device) return;  // nothing to show, and nothing said
  MCI_PLAY_PARMS parameters{};
  mciSendCommandA(device, MCI_PLAY, MCI_DGV_PLAY_REPEAT, reinterpret_cast<DWORD_PTR>(&parameters));
  repaint_.Start(kRepaintMilliseconds);
  Refresh(false);
}

bool AviWindow::Show(bool show) {
  const bool changed = wxWindow::Show(show);
  if (show)
    Play();
  else
    Stop();
  return changed;
}

int AviWindow::GetShownFrame() const {
  return animation_ ? winsim::AnimationFrameNumber(animation_) : -1;
}

void AviWindow::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC context(this);
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  if (!animation_ || !winsim::AnimationFrame(animation_, &width, &height, &pixels)) return;
  wxImage frame(width, height);
  unsigned char* rgb = frame.GetData();
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i] = static_cast<unsigned char>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(pixels[i]);
  }
  context.DrawBitmap(wxBitmap(frame), 0, 0, false);
}

void StopAnimations(wxWindow* window) {
  if (!window) return;
  if (auto* animation = dynamic_cast<AviWindow*>(window)) animation->Stop();
  for (wxWindow* child : window->GetChildren()) StopAnimations(child);
}

// The animation window and its MCI device. A window keeps its clip, whether it plays, and where
// it started; the frame it shows is computed from the machine's clock when asked, so nothing
// runs in the background and a test's manual clock decides what is shown.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "win_mci.h"
#include "wincrt.h"
#include "windows.h"
#include "winsim/Animation.h"
#include "winsim/Clock.h"

namespace winsim {
namespace {

// One clip frame per 1/15 s when the header names no rate.
constexpr uint32_t kDefaultMicroSecondsPerFrame = 66667;

// While playing, startFrame is the frame that was shown at startClock; while stopped, it is the
// frame shown now. FrameNow works from these fields alone, so a command that changes them has to
// take the current frame first. startClock holds milliseconds from ClockNow.
struct AnimationWindow {
  std::shared_ptr<const AviClip> clip;  // null: its file did not open
  // Stays 0 for a window without a clip, since real ids start at 1.
  MCIDEVICEID device = 0;
  bool playing = false;
  bool repeat = false;
  uint64_t startClock = 0;
  int startFrame = 0;
};

// The one mutex guards both maps and both counters. A device is listed only for a window whose
// clip opened.
struct Animations {
  std::mutex mutex;
  std::map<HWND, AnimationWindow> windows;
  std::map<MCIDEVICEID, HWND> devices;
  // Handles are just numbers counted up from here, so a window can be reached only by looking it
  // up in the map.
  uintptr_t nextWindow = 0xA71000;
  MCIDEVICEID nextDevice = 1;
};

Animations& State() {
  static Animations animations;
  return animations;
}

// Gives null for a null path, a file that does not open and a clip that ReadAviClip refuses; its
// reason is dropped, and callers see only a window without a device.
std::shared_ptr<const AviClip> OpenClip(LPCSTR path) {
  if (!path) return nullptr;
  // Binary mode matters: text mode on Windows would change line ends and could stop early inside
  // the picture data.
  FILE* file = fopen(path, "rb");
  if (!file) return nullptr;
  std::string bytes;
  char buffer[16384];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, read);
  fclose(file);
  auto clip = std::make_shared<AviClip>();
  std::string reason;
  if (!ReadAviClip(bytes, clip.get(), &reason)) return nullptr;
  return clip;
}

// The caller holds the lock and has checked that the clip is not null. The clip has at least one
// frame, because ReadAviClip refuses one without, so the modulo never divides by zero.
int FrameNow(const AnimationWindow& window) {
  const int count = static_cast<int>(window.clip->frames.size());
  if (!window.playing) return window.startFrame;
  const uint32_t perFrame = window.clip->microSecondsPerFrame ? window.clip->microSecondsPerFrame
                                                              : kDefaultMicroSecondsPerFrame;
  // Milliseconds become microseconds before the division, which rounds down. At 66667 per frame,
  // 1000 ms give 1000000 / 66667 = 14 frames. From start frame 3 that is 17; a clip of 10 frames
  // then shows frame 7 when repeating and holds frame 9 otherwise.
  const uint64_t elapsed = (ClockNow() - window.startClock) * 1000 / perFrame;
  const uint64_t frame = window.startFrame + elapsed;
  if (window.repeat) return static_cast<int>(frame % static_cast<uint64_t>(count));
  return frame >= static_cast<uint64_t>(count) ? count - 1 : static_cast<int>(frame);
}

// The window of a device with a clip; null when there is none.
AnimationWindow* DeviceWindow(Animations& state, MCIDEVICEID device) {
  const auto found = state.devices.find(device);
  if (found == state.devices.end()) return nullptr;
  // The [] would add an entry for an unknown handle, but a device is entered and erased together
  // with its window, so the handle is there.
  AnimationWindow& window = state.windows[found->second];
  return window.clip ? &window : nullptr;
}

}  // namespace

// Copies the current picture out under the lock, top row first, each pixel as 0x00RRGGBB. On false
// the outputs are left untouched.
bool AnimationFrame(HWND window, int* width, int* height, std::vector<uint32_t>* pixels) {
  Animations& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto found = state.windows.find(window);
  if (found == state.windows.end() || !found->second.clip) return false;
  const AviClip& clip = *found->second.clip;
  *width = clip.width;
  *height = clip.height;
  *pixels = clip.frames[static_cast<size_t>(FrameNow(found->second))];
  return true;
}

// Frames count from 0; -1 stands for an unknown window or one without a clip.
int AnimationFrameNumber(HWND window) {
  Animations& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto found = state.windows.find(window);
  if (found == state.windows.end() || !found->second.clip) return -1;
  return FrameNow(found->second);
}

}  // namespace winsim

using namespace winsim;

// A clip that does not open still gives a window and a valid handle. Such a window has device 0,
// and commands sent to that id answer MCIERR_INVALID_DEVICE_ID.
HWND WINAPI MCIWndCreateA(HWND hwndParent, HINSTANCE /*hInstance*/, DWORD /*dwStyle*/,
                          LPCSTR szFile) {
  if (!hwndParent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Read before taking the lock: the file functions may take locks of their own.
  std::shared_ptr<const AviClip> clip = OpenClip(szFile);
  Animations& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  HWND handle = reinterpret_cast<HWND>(state.nextWindow++);
  AnimationWindow& window = state.windows[handle];
  window.clip = std::move(clip);
  if (window.clip) {
    window.device = state.nextDevice++;
    state.devices[window.device] = handle;
  }
  return handle;
}

// The 0 covers both an unknown window and one without a clip.
UINT WINAPI MCIWndGetDeviceID(HWND hwnd) {
  Animations& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto found = state.windows.find(hwnd);
  return found == state.windows.end() ? 0 : found->second.device;
}

// Takes the lock twice in turn, never nested: std::mutex is not recursive, so the id lookup must
// have returned before the command is sent. If the window is destroyed in between, the command
// finds no device.
LONG WINAPI MCIWndHome(HWND hwnd) {
  const UINT device = MCIWndGetDeviceID(hwnd);
  if (!device) return MCIERR_INVALID_DEVICE_ID;
  return static_cast<LONG>(mciSendCommandA(device, MCI_SEEK, MCI_SEEK_TO_START, 0));
}

LONG WINAPI MCIWndDestroy(HWND hwnd) {
  Animations& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto found = state.windows.find(hwnd);
  if (found == state.windows.end()) return MCIERR_INVALID_DEVICE_ID;
  // Must come before the window is erased, which ends the life of the iterator. For device 0 it
  // erases nothing.
  state.devices.erase(found->second.device);
  state.windows.erase(found);
  return 0;
}

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand,
                                DWORD_PTR dwParam) {
  Animations& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  AnimationWindow* window = DeviceWindow(state, IDDevice);
  if (!window) return MCIERR_INVALID_DEVICE_ID;
  switch (uMsg) {
    case MCI_PLAY: {
      if (fdwCommand & (MCI_FROM | MCI_TO)) return MCIERR_UNSUPPORTED_FUNCTION;
      // Read before the clock and flags change, because FrameNow needs the old ones. A play sent
      // during a play thus goes on from the frame shown instead of jumping back.
      window->startFrame = FrameNow(*window);
      window->startClock = ClockNow();
      window->playing = true;
      window->repeat = (fdwCommand & MCI_DGV_PLAY_REPEAT) != 0;
      return 0;
    }
    case MCI_STOP:
      // Freezes the frame shown; with playing cleared first, FrameNow would return the frame where
      // the play began.
      window->startFrame = FrameNow(*window);
      window->playing = false;
      return 0;
    case MCI_SEEK:
      if (!(fdwCommand & MCI_SEEK_TO_START)) return MCIERR_MISSING_PARAMETER;
      // A seek ends the play, as with MCI.
      window->startFrame = 0;
      window->playing = false;
      return 0;
    // Length and position are both in frames, so the position reaches at most length - 1.
    case MCI_STATUS: {
      auto* status = reinterpret_cast<MCI_STATUS_PARMS*>(dwParam);
      if (!status || !(fdwCommand & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
      switch (status->dwItem) {
        case MCI_STATUS_LENGTH:
          status->dwReturn = window->clip->frames.size();
          return 0;
        case MCI_STATUS_POSITION:
          status->dwReturn = static_cast<DWORD_PTR>(FrameNow(*window));
          return 0;
        case MCI_STATUS_MODE:
          status->dwReturn = window->playing ? MCI_MODE_PLAY : MCI_MODE_STOP;
          return 0;
        default:
          return MCIERR_UNSUPPORTED_FUNCTION;
      }
    }
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}

// The animation window (MCIWnd) and its MCI device, of the simulated Windows: a window that
// plays a silent AVI clip (uncompressed or RLE-8 frames). Timing follows the machine's clock.
// The platform has no window messages, so the MCIWnd operations that Windows writes as
// messages to the window are functions of the same names here.
#pragma once

#include "win_types.h"

typedef DWORD MCIERROR;
typedef UINT MCIDEVICEID;

// Window styles of MCIWndCreate.
#define MCIWNDF_NOAUTOSIZEWINDOW 0x0001
#define MCIWNDF_NOPLAYBAR 0x0002
#define MCIWNDF_NOMENU 0x0008
#define MCIWNDF_NOERRORDLG 0x4000
#define MCIWNDF_NOOPEN 0x8000

// Commands and flags.
#define MCI_PLAY 0x0806
#define MCI_SEEK 0x0807
#define MCI_STOP 0x0808
#define MCI_STATUS 0x0814
#define MCI_NOTIFY 0x00000001
#define MCI_WAIT 0x00000002
#define MCI_FROM 0x00000004
#define MCI_TO 0x00000008
#define MCI_SEEK_TO_START 0x00000100
#define MCI_STATUS_ITEM 0x00000100
#define MCI_STATUS_LENGTH 0x00000001
#define MCI_STATUS_POSITION 0x00000002
#define MCI_STATUS_MODE 0x00000004
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526
#define MCI_DGV_PLAY_REPEAT 0x00010000

#define MCIERR_INVALID_DEVICE_ID 257
#define MCIERR_UNRECOGNIZED_COMMAND 261
#define MCIERR_MISSING_PARAMETER 273
#define MCIERR_UNSUPPORTED_FUNCTION 274

typedef struct tagMCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
} MCI_GENERIC_PARMS, *LPMCI_GENERIC_PARMS;

typedef struct tagMCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
} MCI_PLAY_PARMS, *LPMCI_PLAY_PARMS;

typedef struct tagMCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
} MCI_STATUS_PARMS, *LPMCI_STATUS_PARMS;

// An animation window for the file; a file that does not open makes a window that shows nothing
// (and, with MCIWNDF_NOERRORDLG, says nothing). Null only without a parent.
HWND WINAPI MCIWndCreateA(HWND hwndParent, HINSTANCE hInstance, DWORD dwStyle, LPCSTR szFile);
// The window's device; 0 when its file did not open.
UINT WINAPI MCIWndGetDeviceID(HWND hwnd);
// Back to the first frame (MCI_SEEK to the start).
LONG WINAPI MCIWndHome(HWND hwnd);
// Closes the window and its device (WM_CLOSE).
LONG WINAPI MCIWndDestroy(HWND hwnd);

// MCI_PLAY (from the current frame; MCI_DGV_PLAY_REPEAT loops), MCI_STOP, MCI_SEEK
// (MCI_SEEK_TO_START) and MCI_STATUS (length in frames, position, mode) of an animation device.
MCIERROR WINAPI mciSendCommandA(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand,
                                DWORD_PTR dwParam);

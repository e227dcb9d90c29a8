// A display of a test's own and a person's hands on it: a private Xvfb server, so that tests run
// side by side never share a pointer or a keyboard focus, and xdotool, which presses keys and
// moves and clicks the pointer through the server's test extension (XTEST) as a user does. The
// toolkit handles those events as it handles a person's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace winsim::testing {

// The pixels of a window, three bytes (red, green, blue) each, row by row.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  // The colour at (x, y) as 0xRRGGBB; -1 outside the picture.
  long At(int x, int y) const;
};

class XSession {
 public:
  // Starts the server and points DISPLAY at it for this process and the programs it starts;
  // with a window manager (openbox, its own settings: Alt+F4 closes the focused window), which
  // frames the windows with a title bar and a close box.
  explicit XSession(bool withWindowManager = false);
  // Ends the server and gives DISPLAY its value before.
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Whether the server started and lets a client in (DISPLAY names it), and the window manager
  // asked for runs.
  bool Started() const { return server_ > 0 && (!withWindowManager_ || windowManager_ > 0); }
  // What the servers started for the session wrote: why a start or a client failed.
  std::string ServerMessages() const;

  // The visible windows of the process, in the server's order; empty when it has none.
  static std::vector<std::string> Windows(pid_t processId);
  // The window's title.
  static std::string Title(const std::string& window);
  // A click of the left button at (x, y) of the window.
  static bool Click(const std::string& window, int x, int y);
  // A click on the close box the window manager drew in the window's title bar.
  static bool ClickCloseBox(const std::string& window);
  // The request to close that a close box sends (WM_DELETE_WINDOW), sent to the window without
  // a window manager.
  static bool RequestClose(const std::string& window);
  // The pointer to (x, y) of the screen.
  static bool MovePointer(int x, int y);
  // A key (xdotool's name: "Tab", "shift+Tab", "space", "Escape", "Down") pressed and released
  // for the window with the focus.
  static bool Key(const std::string& key);
  // The window as the server shows it, or nothing when it cannot be taken.
  static std::optional<WindowPicture> Picture(const std::string& window);
  // Writes the window as a PNG file.
  static bool SavePicture(const std::string& window, const std::string& file);
  // The left button pressed at (fromX, fromY) of the window, moved to (toX, toY) and released:
  // how a person selects a text.
  static bool Drag(const std::string& window, int fromX, int fromY, int toX, int toY);
  // The text a person selected last (the server's PRIMARY selection) as UTF-8, lines ending in
  // "\n"; nothing when no program holds a selection or its owner does not answer in time.
  static std::optional<std::string> SelectedText();

 private:
  pid_t server_ = -1;
  bool withWindowManager_ = false;
  pid_t windowManager_ = -1;
  // The file the servers' messages go to.
  std::string log_;
  std::optional<std::string> displayBefore_;
};

}  // namespace winsim::testing

#include "XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "WaitUntil.h"

extern char** environ;

namespace winsim::testing {

namespace {

// Every helper program gets a bound, so that one that hangs (a picture of a window that goes
// while it is taken) ends instead of holding the test.
constexpr char kBound[] = "10";
// The server's start, far beyond what it takes.
constexpr int kServerStartMilliseconds = 30000;
// Servers started before the session gives up.
constexpr int kServerStarts = 3;
// The owner of a selection hands it over far sooner.
constexpr std::chrono::seconds kSelectionWait(10);

// Runs the program under the bound and gives what it wrote; nothing when it failed.
std::optional<std::string> Output(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"/usr/bin/timeout", kBound});
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  }
  close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

bool Run(const std::vector<std::string>& arguments) {
  return Output(arguments).has_value();
}

// Ends a helper program (the server, the window manager) and waits for it.
void EndHelper(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Starts a program that ends with this process however it ends and keeps none of its output
// streams but its messages, which go to the log file and tell why a start failed; its process,
// or -1.
pid_t StartHelper(const std::string& log, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_RDWR);
    const int messages = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(null, 0);
    dup2(null, 1);
    dup2(messages >= 0 ? messages : null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Starts a server that writes its output to the log file; its process once it takes connections
// (its display number in number), else -1 with the server ended.
pid_t StartServer(const std::string& log, std::string* number) {
  // The server writes its display number to the pipe once it takes connections.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  fcntl(ready[0], F_SETFD, FD_CLOEXEC);
  // Without auto-repeat (-r): a key helper held up between press and release on a loaded
  // machine would otherwise type the key again and again (Tab on round the whole frame).
  // Without a reset when the last client leaves (-noreset): the server hangs up on a client that
  // connects during the reset, so a program started just as the test's own connection closed
  // would find no display.
  const pid_t pid =
      StartHelper(log, {"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                        "1024x768x24", "-r", "-noreset", "-nolisten", "tcp"});
  close(ready[1]);
  number->clear();
  if (pid > 0) {
    pollfd wait = {ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, kServerStartMilliseconds) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
      *number += c;
  }
  close(ready[0]);
  if (pid > 0 && number->empty()) {
    EndHelper(pid);
    return -1;
  }
  return pid;
}

// Whether a window manager names itself on the root window of the display DISPLAY names.
bool NamesAWindowManager() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  const bool named =
      XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &items, &after, &value) == Success &&
      items == 1;
  if (value) XFree(value);
  XCloseDisplay(display);
  return named;
}

// Starts the window manager on the display DISPLAY names; its process once it manages the
// screen (it names itself on the root window), else -1 with it ended.
pid_t StartWindowManager(const std::string& log) {
  const pid_t pid = StartHelper(log, {"/usr/bin/openbox", "--sm-disable"});
  if (pid < 0) return -1;
  const bool managing = WaitUntil(
      NamesAWindowManager, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
  if (managing) return pid;
  EndHelper(pid);
  return -1;
}

// A window that goes while the tree is walked fails the request that names it; the walk skips it
// instead of ending the process, as Xlib's own handler would.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

// Adds the visible windows at and below window that the process owns, in the server's order.
void AddWindowsOf(Display* display, Window window, Atom pidAtom, unsigned long processId,
                  std::vector<std::string>* windows) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* value = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &left, &value) == Success &&
      value) {
    if (format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(value) == processId)
      windows->push_back(std::to_string(window));
    XFree(value);
  }
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int childCount = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &childCount)) return;
  for (unsigned int i = 0; i < childCount; ++i)
    AddWindowsOf(display, children[i], pidAtom, processId, windows);
  if (children) XFree(children);
}

}  // namespace

long WindowPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return (static_cast<long>(rgb[at]) << 16) | (rgb[at + 1] << 8) | rgb[at + 2];
}

XSession::XSession(bool withWindowManager) : withWindowManager_(withWindowManager) {
  if (const char* display = std::getenv("DISPLAY")) displayBefore_ = display;
  char log[] = "/tmp/xsession-XXXXXX";
  const int logFd = mkstemp(log);
  if (logFd >= 0) {
    close(logFd);
    log_ = log;
  }
  // A server that took its display but does not let a client in is ended and another started.
  for (int attempt = 0; attempt < kServerStarts; ++attempt) {
    std::string number;
    const pid_t pid = StartServer(log_.empty() ? "/dev/null" : log_, &number);
    if (pid <= 0) continue;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    if (Run({"/usr/bin/xdotool", "getdisplaygeometry"})) {
      server_ = pid;
      break;
    }
    EndHelper(pid);
  }
  if (server_ > 0 && withWindowManager)
    windowManager_ = StartWindowManager(log_.empty() ? "/dev/null" : log_);
}

std::string XSession::ServerMessages() const {
  std::ifstream file(log_);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

XSession::~XSession() {
  if (windowManager_ > 0) EndHelper(windowManager_);
  if (server_ > 0) EndHelper(server_);
  if (!log_.empty()) unlink(log_.c_str());
  if (displayBefore_)
    setenv("DISPLAY", displayBefore_->c_str(), 1);
  else
    unsetenv("DISPLAY");
}

std::vector<std::string> XSession::Windows(pid_t processId) {
  std::vector<std::string> windows;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return windows;
  const auto previous = XSetErrorHandler(IgnoreError);
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  AddWindowsOf(display, DefaultRootWindow(display), pidAtom, static_cast<unsigned long>(processId),
               &windows);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return windows;
}

std::string XSession::Title(const std::string& window) {
  std::string title = Output({"/usr/bin/xdotool", "getwindowname", window}).value_or("");
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

bool XSession::Click(const std::string& window, int x, int y) {
  return Run({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(x),
              std::to_string(y), "click", "1"});
}

bool XSession::ClickCloseBox(const std::string& window) {
  // The window manager's theme draws the box at the title bar's right end, centred 11 pixels
  // left of the window's right edge and 10 above its top. The window's place on the screen is
  // asked of the server: xdotool's adds the frame's offset twice for a framed window.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const auto previous = XSetErrorHandler(IgnoreError);
  const Window id = std::stoul(window);
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  Window child = 0;
  const bool placed =
      XGetWindowAttributes(display, id, &attributes) != 0 &&
      XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  if (!placed) return false;
  return Run({"/usr/bin/xdotool", "mousemove", std::to_string(x + attributes.width - 11),
              std::to_string(y - 10), "click", "1"});
}

bool XSession::RequestClose(const std::string& window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = std::stoul(window);
  request.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  request.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, request.xclient.window, False, NoEventMask, &request);
  XCloseDisplay(display);
  return sent != 0;
}

bool XSession::MovePointer(int x, int y) {
  return Run({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

bool XSession::Key(const std::string& key) {
  return Run({"/usr/bin/xdotool", "key", key});
}

std::optional<WindowPicture> XSession::Picture(const std::string& window) {
  const auto ppm =
      Output({"/usr/bin/import", "-silent", "-window", window, "-depth", "8", "ppm:-"});
  if (!ppm) return std::nullopt;
  // P6, width, height, the largest value (255), one blank, then the pixels.
  std::istringstream in(*ppm);
  std::string magic;
  WindowPicture picture;
  int largest = 0;
  in >> magic >> picture.width >> picture.height >> largest;
  in.get();
  if (magic != "P6" || largest != 255 || picture.width <= 0 || picture.height <= 0)
    return std::nullopt;
  const size_t size = static_cast<size_t>(picture.width) * picture.height * 3;
  const size_t start = static_cast<size_t>(in.tellg());
  if (ppm->size() < start + size) return std::nullopt;
  picture.rgb.assign(ppm->begin() + start, ppm->begin() + start + size);
  return picture;
}

bool XSession::SavePicture(const std::string& window, const std::string& file) {
  return Run({"/usr/bin/import", "-silent", "-window", window, "png:" + file});
}

bool XSession::Drag(const std::string& window, int fromX, int fromY, int toX, int toY) {
  std::vector<std::string> steps = {"/usr/bin/xdotool"};
  const auto moveTo = [&](int x, int y) {
    steps.insert(steps.end(), {"mousemove", "--window", window, std::to_string(x),
                               std::to_string(y), "sleep", "0.2"});
  };
  moveTo(fromX, fromY);
  steps.insert(steps.end(), {"mousedown", "1"});
  // The toolkit selects as the pointer moves: one move half way, one to the end.
  moveTo((fromX + toX) / 2, (fromY + toY) / 2);
  moveTo(toX, toY);
  steps.insert(steps.end(), {"mouseup", "1"});
  return Run(steps);
}

std::optional<std::string> XSession::SelectedText() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  // The owner writes the text into a property of a window of ours and says so.
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom property = XInternAtom(display, "XSESSION_SELECTION", False);
  XConvertSelection(display, XA_PRIMARY, utf8, property, window, CurrentTime);
  XFlush(display);
  std::optional<std::string> text;
  const auto deadline = std::chrono::steady_clock::now() + kSelectionWait;
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    XEvent event;
    if (!XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, 50);
      continue;
    }
    answered = true;
    if (event.xselection.property == None) break;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &items, &left, &data) == Success &&
        data && format == 8)
      text = std::string(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return text;
}

}  // namespace winsim::testing

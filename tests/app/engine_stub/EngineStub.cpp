// A stand-in for the engine library whose uninstall lasts until the test ends it, so that a
// test can act while an engine thread is inside DoUninstallA. It asks for a reboot.
#include <condition_variable>
#include <mutex>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_inRun = false;
bool g_ended = false;

}  // namespace

STUB_EXPORT bool DoUninstallA(const char* /*script*/, const char* /*defines*/,
                              const char* /*log*/) {
  std::unique_lock<std::mutex> lock(g_mutex);
  g_inRun = true;
  g_changed.notify_all();
  g_changed.wait(lock, [] { return g_ended; });
  g_ended = false;
  g_inRun = false;
  return true;
}

STUB_EXPORT bool GetRebootAlert() {
  return true;
}

// For the test: returns once a run is inside DoUninstallA.
STUB_EXPORT void StubWaitForRun() {
  std::unique_lock<std::mutex> lock(g_mutex);
  g_changed.wait(lock, [] { return g_inRun; });
}

// For the test: lets the run that is inside DoUninstallA return.
STUB_EXPORT void StubEndRun() {
  {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_ended = true;
  }
  g_changed.notify_all();
}

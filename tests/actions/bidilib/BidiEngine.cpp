// A stand-in for the suite's bidirectional-communication engine library: copied onto the test
// machine and loaded there. The test sets the outcome of the uninstall and reads the calls.
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_outcome = 0;
std::string g_calls;
constexpr int kHandle = 42;
}  // namespace

EXPORT int DqmRegisterApp(int application) {
  g_calls += "Register(" + std::to_string(application) + ");";
  return kHandle;
}

EXPORT int DqmUninstallLCS(int handle, int first, int second) {
  g_calls += "Uninstall(" + std::to_string(handle) + "," + std::to_string(first) + "," +
             std::to_string(second) + ");";
  return g_outcome;
}

EXPORT int DqmUnregisterApp(int handle) {
  g_calls += "Unregister(" + std::to_string(handle) + ");";
  return 0;
}

EXPORT void SetOutcome(int outcome) {
  g_outcome = outcome;
}

EXPORT const char* Calls() {
  return g_calls.c_str();
}

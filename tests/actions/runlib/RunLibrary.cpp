// A library whose exports the library-function action calls: copied onto the test machine and
// loaded there. It keeps what it was handed, for LastCall.
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_logFile = "(none)";
std::string g_argument;
std::string g_lastCall;
}  // namespace

EXPORT int SetupDebugLog(const char* file) {
  g_logFile = file;
  return 1;
}

EXPORT int Succeed(const char* argument) {
  g_argument = argument;
  return 7;
}

EXPORT int Refuse(const char* argument) {
  g_argument = argument;
  return 0;
}

// "<log file>|<argument>" of the calls so far.
EXPORT const char* LastCall() {
  g_lastCall = g_logFile + "|" + g_argument;
  return g_lastCall.c_str();
}

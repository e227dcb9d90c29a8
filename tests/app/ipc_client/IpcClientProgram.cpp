// A client of the progress channel in a process of its own, as the engine library is when it
// runs elsewhere. Each argument is one request, "TYPE,VALUE,TEXT" ("\n" in TEXT is a line
// break), or "exits=N": N exit-program requests "program0.exe" ... in order.
// Exit code 0 when every request was answered, 2 without a server, 3 when one went unanswered.
#include <cstdlib>
#include <string>

#include "common/system/IpcHandler.h"

namespace {

CStdString Unescape(std::string text) {
  for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  IpcClient client;
  if (!client.Initialize(true)) return 2;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("exits=", 0) == 0) {
      const long count = std::strtol(argument.c_str() + 6, nullptr, 10);
      for (long n = 0; n < count; ++n)
        if (!client.SendRequest(kIpcExitProgram, "program" + std::to_string(n) + ".exe", 0))
          return 3;
      continue;
    }
    const size_t first = argument.find(',');
    const size_t second = argument.find(',', first + 1);
    if (first == std::string::npos || second == std::string::npos) return 1;
    const int type = std::atoi(argument.substr(0, first).c_str());
    const int value = std::atoi(argument.substr(first + 1, second - first - 1).c_str());
    if (!client.SendRequest(type, Unescape(argument.substr(second + 1)), value)) return 3;
  }
  return 0;
}

// The toolkit's entry: creates the application object and runs it. The process always ends with
// the application's exit code, which is 0 also when start-up ends early.
#include <cstdlib>

#include <windows.h>

#include "UninstallApp.h"

int main(int argc, char** argv) {
  // The first argument is the program's Windows path, as Windows passes it.
  std::vector<CStdString> arguments;
  char path[MAX_PATH * 4] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  arguments.emplace_back(path);
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  UninstallApp::SetArguments(std::move(arguments));

  // The windows draw nothing with OpenGL: without this the toolkit loads and starts the
  // system's OpenGL libraries when it opens the display, a good part of its start-up time and
  // memory. Whoever sets the variable otherwise keeps that.
  setenv("GDK_GL", "disable", 0);

  const int result = wxEntry(argc, argv);
  return UninstallApp::StartUpRefused() ? UninstallApp::ExitCode() : result;
}

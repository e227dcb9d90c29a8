// A small program that the process tests copy into a machine and start with CreateProcessA. It
// writes the arguments it received and the machine it was given to "child-out.txt" in its
// current directory (as the platform sees it), then exits with the code of an argument "exit=N",
// or waits forever when an argument is "wait". With an argument "probe" it also writes what the
// platform shows it: its current directory and the error of a look at drive Z:. An argument
// "batch=PATH" starts that batch file, hidden, before the program exits; "delete=PATH" deletes
// that file and writes "deleted=" with the error (0 when it went).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>
#include <wincrt.h>

int main(int argc, char** argv) {
  int exitCode = 0;
  bool wait = false;
  std::FILE* out = fopen("child-out.txt", "wb");
  if (!out) return 99;
  for (int i = 1; i < argc; ++i) {
    std::fprintf(out, "%s\n", argv[i]);
    if (std::strncmp(argv[i], "exit=", 5) == 0) exitCode = std::atoi(argv[i] + 5);
    if (std::strcmp(argv[i], "wait") == 0) wait = true;
    if (std::strncmp(argv[i], "batch=", 6) == 0) {
      char commandLine[MAX_PATH + 2] = "";
      std::snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[i] + 6);
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        exitCode = 98;
    }
    if (std::strncmp(argv[i], "delete=", 7) == 0) {
      const DWORD error = DeleteFileA(argv[i] + 7) ? 0 : GetLastError();
      std::fprintf(out, "deleted=%lu\n", static_cast<unsigned long>(error));
    }
    if (std::strcmp(argv[i], "probe") == 0) {
      char current[MAX_PATH] = "";
      GetCurrentDirectoryA(sizeof current, current);
      const DWORD z = GetFileAttributesA("Z:\\") == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
      std::fprintf(out, "current=%s\nz=%lu\n", current, static_cast<unsigned long>(z));
    }
  }
  const char* root = std::getenv("WINSIM_ROOT");
  std::fprintf(out, "root=%s\n", root ? root : "");
  std::fclose(out);
  while (wait) pause();
  return exitCode;
}

// make_demo_machine FOLDER [--unattended]: lays a fresh copy of the demo machine into FOLDER,
// with the built uninstaller and engine library installed, and prints the installed program's
// host path. With --unattended message boxes take their default button, for runs that nobody
// watches.
#include <iostream>
#include <string>

#include "DemoMachine.h"

int main(int argc, char** argv) {
  const bool unattended = argc == 3 && std::string(argv[2]) == "--unattended";
  if (argc != 2 && !unattended) {
    std::cerr << "usage: make_demo_machine FOLDER [--unattended]\n";
    return 2;
  }
  std::string error;
  const std::string program =
      demo::InstallDemoMachine(DEMO_DIR, argv[1], UNINSTALL_EXE, ENGINE_DLL, &error);
  if (program.empty()) {
    std::cerr << "make_demo_machine: " << error << "\n";
    return 1;
  }
  if (unattended && !demo::MakeUnattended(argv[1], &error)) {
    std::cerr << "make_demo_machine: " << error << "\n";
    return 1;
  }
  std::cout << program << "\n";
  return 0;
}

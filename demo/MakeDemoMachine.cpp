// make_demo_machine FOLDER: lays a fresh copy of the demo machine into FOLDER, with the built
// uninstaller and engine library installed, and prints the installed program's host path.
#include <iostream>

#include "DemoMachine.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_demo_machine FOLDER\n";
    return 2;
  }
  std::string error;
  const std::string program =
      demo::InstallDemoMachine(DEMO_DIR, argv[1], UNINSTALL_EXE, ENGINE_DLL, &error);
  if (program.empty()) {
    std::cerr << "make_demo_machine: " << error << "\n";
    return 1;
  }
  std::cout << program << "\n";
  return 0;
}

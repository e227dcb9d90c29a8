// scale_demo_machine FOLDER FACTOR: lays a fresh, unattended copy of the demo machine into
// FOLDER, enlarged by FACTOR (see ScaledDemo.h), and prints the installed program's host path.
#include <cstdlib>
#include <iostream>
#include <string>

#include "ScaledDemo.h"

int main(int argc, char** argv) {
  const int factor = argc == 3 ? std::atoi(argv[2]) : 0;
  if (factor < 1) {
    std::cerr << "usage: scale_demo_machine FOLDER FACTOR\n";
    return 2;
  }
  bench::ScaledMachine machine;
  std::string error;
  if (!bench::ScaleDemoMachine(argv[1], factor, &machine, &error)) {
    std::cerr << "scale_demo_machine: " << error << "\n";
    return 1;
  }
  std::cout << machine.program << "\n";
  return 0;
}

// scale_demo_machine FOLDER FACTOR [onefolder]: lays a fresh, unattended copy of the demo machine
// into FOLDER, enlarged by FACTOR (see ScaledDemo.h; with onefolder, by one folder of logged files
// alone), and prints the installed program's host path.
#include <cstdlib>
#include <iostream>
#include <string>

#include "ScaledDemo.h"

int main(int argc, char** argv) {
  const int factor = argc == 3 || argc == 4 ? std::atoi(argv[2]) : 0;
  const bool oneFolder = argc == 4 && std::string(argv[3]) == "onefolder";
  if (factor < 1 || (argc == 4 && !oneFolder)) {
    std::cerr << "usage: scale_demo_machine FOLDER FACTOR [onefolder]\n";
    return 2;
  }
  bench::ScaledMachine machine;
  std::string error;
  if (!bench::ScaleDemoMachine(argv[1], factor, &machine, &error,
                               oneFolder ? bench::Layout::kOneFolder : bench::Layout::kSuite)) {
    std::cerr << "scale_demo_machine: " << error << "\n";
    return 1;
  }
  std::cout << machine.program << "\n";
  return 0;
}

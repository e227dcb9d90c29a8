// Registry files (.reg) as the demo builder and the tests' machine builders import them into a
// machine's database: the input is applied to the fuzz machine's registry, all or nothing.
#include "FuzzMachine.h"
#include "winsim/Machine.h"

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  winsim::ImportRegistryFile(fuzz::Machine().Root(),
                             std::string(reinterpret_cast<const char*>(data), size), &error);
  return 0;
}

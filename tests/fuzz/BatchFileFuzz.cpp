// Batch files as the platform carries out their deletions when the program that started them
// exits: the input is the batch file; what its lines name is deleted on the fuzz machine.
#include <string>

#include "FuzzMachine.h"
#include "winsim/Processes.h"

namespace {

const char kInput[] = "C:\\Fuzz\\cvntemp.bat";

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  winsim::RunBatchFileDeletions(fuzz::WriteInput(kInput, data, size));
  return 0;
}

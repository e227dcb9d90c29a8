// System variables: a text with "$NAME$" pairs expanded, and the text taken as one name.
#include "FuzzMachine.h"
#include "common/SystemVariables.h"

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString text = fuzz::Text(data, size);
  ExpandSystemVariables(text);
  GetSystemVariable(text);
  return 0;
}

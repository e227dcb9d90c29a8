// Text references: the input is a text resolved against the demo's English texts, and a
// reference looked up.
#include "FuzzMachine.h"
#include "common/NlsFile.h"

void fuzz::PrepareTarget() {
  fuzz::LoadDemoLanguage();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString text = fuzz::Text(data, size);
  ResolveText(text);
  GetNlsString(text);
  return 0;
}

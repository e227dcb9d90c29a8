// The uninstaller's command line: each line of the input is one argument. A language it names
// then chooses the language files, as at start-up.
#include "FuzzMachine.h"
#include "common/NlsFile.h"
#include "install/GUI/Uninstall/CommandLine.h"

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const UninstallCommandLine line = ParseUninstallCommandLine(
      fuzz::Lines(data, size), "C:\\Program Files\\Corvane\\Printer Suite\\Uninstall", "C:\\Temp");
  if (!line.language.IsEmpty())
    NlsFile::InitializeFromFiles(fuzz::DemoLanguageFolder(), line.language);
  return 0;
}

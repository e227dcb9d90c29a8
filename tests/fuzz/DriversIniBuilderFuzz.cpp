// The printer-driver catalogue builder: the input is a driver INF, merged with the demo's INF
// files of Windows 2000, and also the existing catalogue that the merge starts from, whose model
// sections then follow the INF files found.
#include "FuzzMachine.h"
#include "common/IniFile.h"
#include "datamodel/DriversIniBuilder.h"

namespace {

const char kFolder[] = "C:\\Fuzz\\Drivers";
const char kInput[] = "C:\\Fuzz\\Drivers\\input.inf";

PathObject Directory(const CStdString& path) {
  PathObject directory;
  directory.SetDirectory(path);
  return directory;
}

}  // namespace

// The INF paths of the user's language are told by a language text.
void fuzz::PrepareTarget() {
  fuzz::LoadDemoLanguage();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  IniFile catalogue(false);
  DriversIniBuilder::Build(
      {Directory(kFolder), Directory(CStdString(fuzz::kConfigFolder) + "\\Drivers\\WIN_2000")},
      path, catalogue);
  return 0;
}

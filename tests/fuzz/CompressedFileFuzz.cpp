// Compressed files (SZDD and MSZIP cabinets): the compression type, the name the file expands
// to and the expansion itself, which must land in the destination's folder whatever name the
// file stored.
#include <cstdlib>
#include <filesystem>

#include "FuzzMachine.h"
#include "common/system/Uncompress.h"

namespace {

const char kInput[] = "C:\\Fuzz\\input.dl_";
const char kOutput[] = "C:\\Fuzz\\Out";

}  // namespace

void fuzz::PrepareTarget() {
  Machine().WriteFile(std::string(kOutput) + "\\placeholder", "");
  Machine().WriteFile("C:\\WINDOWS\\Temp\\placeholder", "");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  Uncompress::GetCompressionType(PathObject(path));
  char name[MAX_PATH];
  Uncompress::GetUncompressedName(path, name);
  PathObject finalPath;
  if (Uncompress::UncompressFile(
          PathObject(path), PathObject(CStdString(kOutput) + "\\placeholder"), finalPath, false)) {
    if (finalPath.GetDirectory() != kOutput) abort();
    if (finalPath.GetFileName().CompareNoCase("placeholder") != 0)
      DeleteFileA(finalPath.GetFullPath().c_str());
  }
  return 0;
}

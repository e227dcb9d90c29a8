// Zip archives: listing and extraction under a destination, where every listed entry must lie.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

#include "FuzzMachine.h"
#include "common/system/Zip.h"

namespace {

const char kInput[] = "C:\\Fuzz\\input.zip";
const char kDestination[] = "C:\\Fuzz\\Unzipped\\";

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  std::vector<CStdString> list;
  ZipExtractAndListFiles(path, PathObject(CStdString(kDestination)), list);
  for (const CStdString& name : list) {
    char full[MAX_PATH * 2];
    const DWORD length =
        GetFullPathNameA((kDestination + name).c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) continue;
    // "." names the destination itself, which has no trailing backslash.
    if (CStdString(full).CompareNoCase(
            std::string(kDestination, sizeof kDestination - 2).c_str()) == 0)
      continue;
    if (CStdString(full)
            .Left(static_cast<int>(sizeof kDestination - 1))
            .CompareNoCase(kDestination) != 0)
      abort();
  }
  std::error_code ignored;
  std::filesystem::remove_all(fuzz::Machine().Host(kDestination), ignored);
  return 0;
}

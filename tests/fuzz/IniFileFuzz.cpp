// The INI model over any file, in both modes: reading, the two walks, lookups and writing the
// model back; the quick read of one value; and the line edit of one value, which a read finds.
#include <windows.h>

#include <cstdlib>

#include "FuzzMachine.h"
#include "common/IniFile.h"

namespace {

const char kInput[] = "C:\\Fuzz\\input.ini";
const char kWritten[] = "C:\\Fuzz\\written.ini";
const char kEdited[] = "C:\\Fuzz\\edited.ini";

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  CStdString firstSection;
  CStdString firstKey;
  for (bool duplicates : {false, true}) {
    IniFile ini(path, duplicates);
    for (const auto& section : ini.GetSections()) {
      CStdString key;
      CStdString value;
      for (section->Reset(); section->GetCurrentValue(key, value); section->Next()) {
        // A section's name finds that section, and each key of the walk finds its value.
        if (ini.GetValue(section->GetName(), key) != value) abort();
        if (firstKey.IsEmpty()) {
          firstSection = section->GetName();
          firstKey = key;
        }
      }
      for (section->Reset(); section->GetCurrentValueWithDups(key, value); section->Next()) {
      }
    }
    ini.Write(kWritten);
  }
  CStdString value;
  QuickReadIniString(path, firstSection, firstKey, value);
  const CStdString section = firstSection.IsEmpty() ? CStdString("Fuzz") : firstSection;
  const CStdString key = firstKey.IsEmpty() ? CStdString("Key") : firstKey;
  if (CopyFileA(path.c_str(), kEdited, FALSE) && SetIniFileValue(kEdited, section, key, " v=1 ") &&
      IniFile(CStdString(kEdited), false).GetValue(section, key) != " v=1 ")
    abort();
  return 0;
}

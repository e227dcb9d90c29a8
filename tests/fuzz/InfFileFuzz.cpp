// Driver INF files: the install section of each hardware identifier the file lists (and of one
// it does not) in each of its sections, the device's section on the running Windows, and the
// path resolution with the first line taken as a path.
#include "FuzzMachine.h"
#include "common/InfFile.h"
#include "common/StringTokenizer.h"

namespace {

const char kInput[] = "C:\\Fuzz\\input.inf";
// Enough identifiers and sections for a small file.
constexpr size_t kMaxIdentifiers = 8;
constexpr size_t kMaxSections = 16;

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  InfFile inf(path);
  std::vector<CStdString> identifiers = {"USBPRINT\\UNLISTED_DEVICE"};
  std::vector<CStdString> sections;
  for (const auto& section : inf.GetSections()) {
    if (sections.size() < kMaxSections) sections.push_back(section->GetName());
    CStdString key;
    CStdString value;
    for (section->Reset(); section->GetCurrentValueWithDups(key, value); section->Next()) {
      std::vector<CStdString> items;
      StringTokenizer(value, ',').Tokenize(items);
      for (size_t i = 1; i < items.size() && identifiers.size() < kMaxIdentifiers; ++i)
        identifiers.push_back(items[i]);
    }
  }
  for (const CStdString& identifier : identifiers)
    for (const CStdString& section : sections) inf.findInstallSection(section, identifier, "x86");
  // The running Windows is read from the registry for each device: one listed, one not.
  inf.GetModelsSection(identifiers.front());
  inf.GetModelsSection(identifiers.back());

  const std::vector<CStdString> lines = fuzz::Lines(data, size);
  if (!lines.empty()) resolveInfPath(lines.front());
  return 0;
}

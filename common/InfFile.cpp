#include "common/InfFile.h"

#include <vector>

#include <windows.h>

#include "common/OSInfo.h"
#include "common/PathObject.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"

namespace {

// The architecture word of INF decorations. A 32-bit program is told x86 on 64-bit Windows too.
CStdString ArchitectureWord() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  if (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64) return "IA64";
  if (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64) return "amd64";
  return "x86";
}

}  // namespace

std::vector<CStdString> SplitInfValue(const CStdString& value) {
  std::vector<CStdString> items;
  StringTokenizer(value, ',', StringTokenizer::kStripQuotes | StringTokenizer::kTrimFirst)
      .Tokenize(items);
  return items;
}

std::vector<CStdString> ModelsSectionDecorations(const OSInfo& os) {
  if (!os.IsXPOrLater()) return {};
  const CStdString architecture = ArchitectureWord();
  const int major = os.GetMajorVersion();
  const int minor = os.GetMinorVersion();
  std::vector<CStdString> decorations(6);
  decorations[0].Format("NT%s.%d.%d", architecture.c_str(), major, minor);
  decorations[1].Format("NT%s.%d", architecture.c_str(), major);
  decorations[2].Format("NT%s", architecture.c_str());
  decorations[3].Format("NT.%d.%d", major, minor);
  decorations[4].Format("NT.%d", major);
  decorations[5] = "NT";
  return decorations;
}

CStdString DecoratedModelsSection(const std::vector<CStdString>& items,
                                  const std::vector<CStdString>& decorations) {
  if (items.empty()) return CStdString();
  for (const CStdString& decoration : decorations)
    for (size_t i = 1; i < items.size(); ++i)
      if (decoration.CompareNoCase(items[i].c_str()) == 0) return items[0] + "." + decoration;
  return items[0];
}

CStdString resolveInfPath(const CStdString& path) {
  if (path.Left(2) != "..") return path;
  PathObject base = SystemPath(SystemPath::kProgramDirectory);  // the program's directory
  CStdString rest = path;
  while (rest.Left(2) == "..") {
    rest = rest.Mid(3);
    base = base.GetParent();
  }
  return WithTrailingBackslash(base.GetFullPath()) + rest;
}

InfFile::InfFile(const CStdString& path) : IniFile(resolveInfPath(path), false) {
  path_ = GetFileName();
}

InfFile::~InfFile() = default;

CStdString InfFile::GetModelsSection(const CStdString& hardwareId) {
  return findDeviceSection(hardwareId);
}

CStdString InfFile::findDeviceSection(const CStdString& hardwareId) {
  const CStdString architecture = ArchitectureWord();
  const std::vector<CStdString> decorations = ModelsSectionDecorations(OSInfo::Running());
  IniSection* manufacturers = FindSection("Manufacturer");
  if (!manufacturers) return CStdString();
  // The first manufacturer that has the device decides.
  CStdString section;
  manufacturers->ForEachPair([&](std::string_view, std::string_view value) {
    if (!section.IsEmpty()) return;
    const std::vector<CStdString> items = SplitInfValue(CStdString(value));
    if (items.empty()) return;
    section =
        findInstallSection(DecoratedModelsSection(items, decorations), hardwareId, architecture);
  });
  return section;
}

CStdString InfFile::findInstallSection(const CStdString& modelsSection,
                                       const CStdString& hardwareId,
                                       const CStdString& architecture) {
  CStdString wanted = hardwareId;
  wanted.MakeUpper();
  const CStdString decorations[] = {"NT" + architecture, "NT"};
  IniSection* models = FindSection(modelsSection);
  if (!models) return CStdString();
  CStdString key;
  CStdString value;
  for (models->Reset(); models->GetCurrentValueWithDups(key, value); models->Next()) {
    const std::vector<CStdString> items = SplitInfValue(value);
    bool matches = false;
    for (size_t i = 1; i < items.size() && !matches; ++i) {
      CStdString listed = items[i];
      const int slash = listed.ReverseFind('\\');
      if (slash > 0) listed = listed.Mid(slash + 1);
      // An empty identifier is part of every text and would claim every device.
      if (listed.IsEmpty()) continue;
      listed.MakeUpper();
      matches = listed.CompareNoCase(wanted.c_str()) == 0 || wanted.Find(listed.c_str()) >= 0;
    }
    if (!matches) continue;
    for (const CStdString& decoration : decorations) {
      const CStdString decorated = items[0] + "." + decoration;
      if (FindSection(decorated)) return decorated;
    }
    return items[0];
  }
  return CStdString();
}

/*
 * Holds one INI model for the whole process, fills it at start-up and answers configuration
 * queries from it. Initialize depends on its order: product.ini comes first, because the log name,
 * the drivers switch and the script variables are taken from it. A value getter called before a
 * successful read finds no section and reports false. Sections used as lists are copied out as
 * pairs, and the callers then resolve or translate the copies. The folder comes from
 * ConfigDirectory, so another folder has to be set before Initialize to affect what it loads.
 */
#include "datamodel/ProductIni.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/ConfigDirectory.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/IniFile.h"
#include "common/NlsFile.h"
#include "common/SystemPath.h"
#include "datamodel/ComponentInfo.h"
#include "datamodel/DriversIni.h"
#include "datamodel/DriversIniBuilder.h"

namespace {

const char kGeneral[] = "GENERAL";

// Built on the first call and shared by the functions below, so files read one after another
// gather in the same model until Reset clears it.
IniFile& Product() {
  static IniFile product(false);
  return product;
}

PathObject InConfigDirectory(const CStdString& fileName) {
  PathObject path = ProductIni::GetConfigDirectory();
  path.SetFileName(fileName);
  return path;
}

// The key and value pairs of a section in key order; none when it is missing.
std::vector<std::pair<CStdString, CStdString>> SectionPairs(const char* name) {
  // The views handed to the callback are copied into strings, so the result does not depend on the
  // section staying unchanged.
  std::vector<std::pair<CStdString, CStdString>> pairs;
  IniSection* section = Product().FindSection(name);
  if (!section) return pairs;
  section->ForEachPair([&](std::string_view key, std::string_view value) {
    pairs.emplace_back(CStdString(key), CStdString(value));
  });
  return pairs;
}

// Each "%reference%" replaced by its language text; the text around and between them stays.
CStdString ReplaceReferences(const CStdString& value) {
  // At the top of each round first is the index of an opening percent sign and result holds the
  // finished text before it. For "A%X.Y%B" first is 1 and second is 5, so the reference is the 3
  // characters from index 2, "X.Y", and the tail from index 6 is "B".
  int first = value.Find('%');
  if (first < 0) return value;
  CStdString result = value.Left(first);
  for (;;) {
    // A percent sign without a partner starts no reference: the rest is kept with the sign, so
    // "50%" stays "50%".
    const int second = value.Find('%', first + 1);
    if (second < 0) {
      result += value.Mid(first);
      break;
    }
    result += GetNlsString(value.Mid(first + 1, second - first - 1));
    first = value.Find('%', second + 1);
    if (first < 0) {
      result += value.Mid(second + 1);
      break;
    }
    result += value.Mid(second + 1, first - second - 1);
  }
  return result;
}

// The driver directories of the install source for 98, NT 4, 2000 and 64-bit Windows.
std::vector<PathObject> SourceDriverDirectories() {
  std::vector<PathObject> directories;
  const PathObject root = SystemPath(SystemPath::kSourceRoot);
  for (int type : {OSInfo::kWindows98, OSInfo::kWindowsNT4, OSInfo::kWindows2000, OSInfo::k64Bit}) {
    // Declared inside the loop, so a key missing for one Windows leaves an empty text instead of
    // the folder found for the Windows before it.
    CStdString directory;
    ProductIni::GetDriverDir(directory, OSInfo(type));
    PathObject path = root;
    path.AppendDirectory(ResolveText(directory));
    directories.push_back(path);
  }
  return directories;
}

}  // namespace

namespace ProductIni {

bool Initialize(const CStdString& language, VariableMap* variables, bool skipStatus,
                ComponentInfoMap* components) {
  const PathObject temp = SystemPath(SystemPath::kTempDirectory);
  FileOp::DirExists(temp, true);

  const PathObject file = InConfigDirectory("product.ini");
  // A failed read does not end start-up. Without a [GENERAL] section the log name falls back to
  // its default, and the driver catalogue is built from the install source unless skipStatus is
  // set.
  if (!Read(file.GetFullPath())) {
    GetDebugLog() << "InstallGuiApp::OnInit:Initialize: invalid product.ini." << std::endl;
    GetDebugLog() << "\t(path: " << file.GetFullPath() << ")" << std::endl;
  }

  // The command line may have named the log file already.
  if (GetDebugLog().GetFile().IsEmpty()) {
    CStdString logName;
    // An empty name would make the temporary directory itself the log file.
    if (!GetLogName(logName) || logName.IsEmpty()) logName = "install.log";
    PathObject log = temp;
    log.SetFileName(logName);
    GetDebugLog().SetFile(log.GetFullPath());
  }

  InitializeLanguage(language, variables);

  CStdString useDriversIni;
  GetValue(kGeneral, "UseDriversIni", useDriversIni);
  // The setting is compared as text: "1" selects the catalogue file, while "01", "yes" or a
  // missing key does not.
  InitializeDriversIni(skipStatus || useDriversIni.CompareNoCase("1") == 0);

  // After the command line's and the language's variables, which therefore win.
  if (variables) ReadVariables(variables);
  if (!skipStatus) SetSystemRequirementVariables(components, variables);
  return true;
}

bool Read(const CStdString& path) {
  return Product().Read(path);
}

bool GetValue(const CStdString& section, const CStdString& key, CStdString& value) {
  const IniSection* found = Product().FindSection(section);
  return found && found->GetValue(key, value);
}

bool GetProductKey(CStdString& value) {
  return GetValue(kGeneral, "ProductKey", value);
}

bool GetLogName(CStdString& value) {
  return GetValue(kGeneral, "LogName", value);
}

bool GetOemDisplay(CStdString& value) {
  return GetValue(kGeneral, "OEMDisplay", value);
}

bool GetPlatforms(std::vector<CStdString>& platforms) {
  CStdString list;
  if (!GetValue(kGeneral, "Platform", list)) return false;
  platforms.clear();
  int start = 0;
  // For "98,NT4,2000" the commas at 2 and 6 give "98" and "NT4", and the text from index 7 is
  // added after the loop. An empty list therefore still gives one entry, an empty one.
  for (int comma = list.Find(','); comma >= 0; comma = list.Find(',', start)) {
    platforms.push_back(list.Mid(start, comma - start));
    start = comma + 1;
  }
  platforms.push_back(list.Mid(start));
  return true;
}

bool IsPlatformSupported() {
  std::vector<CStdString> platforms;
  if (!GetPlatforms(platforms)) return true;
  std::vector<CStdString> tags;
  OSInfo::Running().GetOSTags(tags);
  for (CStdString& platform : platforms) {
    platform.MakeUpper();
    if (std::find(tags.begin(), tags.end(), platform) != tags.end()) return true;
  }
  return false;
}

bool GetDriverDir(CStdString& directory, const OSInfo& os) {
  const IniSection* general = Product().FindSection(kGeneral);
  if (!general) return false;
  // The order of the tests decides: 64-bit is asked before the version, so a 64-bit XP takes
  // DriverDirX64 and does not reach the XP key.
  if (os.Is9x()) return general->GetValue("DriverDir9X", directory);
  if (os.Is64Bit()) return general->GetValue("DriverDirX64", directory);
  if (!os.Is2000OrLater()) return general->GetValue("DriverDirNT", directory);
  if (os.GetType() == OSInfo::kWindowsXP && general->GetValue("DriverDirXP", directory))
    return true;
  return general->GetValue("DriverDir2K", directory);
}

bool GetCurrentDriverDir(CStdString& directory) {
  return GetDriverDir(directory, OSInfo::Running());
}

bool GetVariables(std::vector<CStdString>& variables) {
  // Asked separately because SectionPairs returns nothing for a missing and for an empty section
  // alike; an empty one still answers true here.
  if (!Product().FindSection("Variables")) return false;
  for (const auto& pair : SectionPairs("Variables"))
    variables.push_back(pair.first + "=" + pair.second);
  return true;
}

bool ReadVariables(VariableMap* variables) {
  if (!variables) return false;
  std::vector<CStdString> entries;
  GetVariables(entries);
  for (const CStdString& entry : entries) {
    // Split at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c".
    const int equals = entry.Find('=');
    if (equals < 0) continue;
    // Keep emplace here: assigning through the index operator would overwrite variables that were
    // set earlier.
    variables->emplace(entry.Left(equals), entry.Mid(equals + 1));
  }
  return true;
}

bool ReadArpInformation(TextMap& values) {
  const auto pairs = SectionPairs("ARP_INFORMATION");
  if (pairs.empty()) return false;
  for (const auto& pair : pairs) {
    CStdString value = pair.second;
    // Trimmed on a copy and before the references are replaced, so blanks at the ends of a
    // language text survive.
    values[pair.first] = ReplaceReferences(value.Trim());
  }
  return true;
}

bool ReadSystemRequirements(TextMap& values) {
  for (const auto& pair : SectionPairs("SYSTEM_REQUIREMENT"))
    values[pair.first] = ResolveText(pair.second);
  return true;
}

bool InitializeLanguage(const CStdString& language, VariableMap* variables) {
  // The C runtime's locale is left alone: nothing here depends on it, and the host's locale is
  // not the simulated user's.
  PathObject directory = GetConfigDirectory();
  directory.AppendDirectory("NLS");
  NlsFile::InitializeFromFiles(directory, language);
  // Assigned, not emplaced, so it replaces a CurrentLanguage the caller may have put in the map.
  if (variables) (*variables)["CurrentLanguage"] = NlsFile::GetLanguage();
  return true;
}

bool InitializeDriversIni(bool readCatalogue) {
  if (readCatalogue) {
    DriversIni::Initialize(InConfigDirectory("Drivers.ini").GetFullPath(), nullptr);
  } else {
    DriversIniBuilder::Build(SourceDriverDirectories(), CStdString(), DriversIni::GetCatalogue());
  }
  return true;
}

void SetSystemRequirementVariables(ComponentInfoMap* components, VariableMap* variables) {
  // Owns a map made just for this call when the caller brings none; product below then points into
  // it and must not outlive the function.
  std::unique_ptr<ComponentInfoMap> made;
  if (!components) {
    made = std::make_unique<ComponentInfoMap>();
    components = made.get();
  }
  components->SetComponentInfos();
  // The product needs an administrator unless every component says it does not.
  bool adminRights = true;
  for (const auto& entry : *components)
    if (entry.first.CompareNoCase("PRODUCT") != 0)
      adminRights = adminRights && entry.second->getAdminRights();
  auto* product = dynamic_cast<ProductStatus*>(components->find("PRODUCT"));
  if (!product) return;
  // Both calls stand before the test for variables, so the product entry is updated even when no
  // variables are wanted.
  product->setAdminRights(adminRights);
  product->getStatus();
  if (!variables) return;
  const struct {
    const char* requirement;
    const char* variable;
  } kRequirements[] = {
      {"ProcessorSpeed", "SYSREQ_CPU"}, {"Memory", "SYSREQ_MEMORY"}, {"DiskSpace", "SYSREQ_SPACE"}};
  // Each row ends up as three variables, for example "SYSREQ_CPU" with the recommended value,
  // "SYSREQ_CPUMIN" with the minimum and "SYSREQ_CPUACCEPT" with the accepted one.
  for (const auto& row : kRequirements)
    (*variables)[row.variable] = product->getRecommendedValue(row.requirement);
  for (const auto& row : kRequirements)
    (*variables)[CStdString(row.variable) + "MIN"] = product->getMinimumValue(row.requirement);
  for (const auto& row : kRequirements)
    (*variables)[CStdString(row.variable) + "ACCEPT"] = product->getAcceptValue(row.requirement);
}

PathObject GetConfigDirectory() {
  return ConfigDirectory::Get();
}

void SetConfigDirectory(const PathObject& directory) {
  ConfigDirectory::Set(directory);
}

// Clears the INI model and the folder setting only; language texts, driver catalogue and debug-log
// file set up by Initialize are not touched here.
void Reset() {
  Product().Clear();
  ConfigDirectory::Set(PathObject());
}

}  // namespace ProductIni

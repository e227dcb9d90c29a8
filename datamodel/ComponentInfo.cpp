/*
 * Builds the component list from install.map and decides which components can be offered.
 * ComponentInfoMap turns dotted names into entries linked from parent to child, then fills parents
 * before children. A component reads its CIF file for disk space, platform and conditions, and
 * takes its languages and base directory from other files. ProductStatus instead compares the
 * computer's measures with the product's requirements. SetComponentInfos has to run before
 * availability or status is asked for.
 */
#include "ComponentInfo.h"

#include <cstdlib>
#include <utility>

#include "CifFile.h"
#include "GlobalUninstallLog.h"
#include "UninstallLog.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/IniFile.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/system/SystemControl.h"

namespace {

const char kComponentsSection[] = "Components";

PathObject InConfigDirectory(const CStdString& fileName) {
  PathObject path = ProductIni::GetConfigDirectory();
  path.SetFileName(fileName);
  return path;
}

// "SUITE.DB.CLIENT" gives "CLIENT"; a name without a dot is returned whole.
CStdString LastDottedPart(const CStdString& name) {
  const int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Mid(dot + 1);
}

CStdString Upper(CStdString text) {
  text.MakeUpper();
  return text;
}

std::vector<CStdString> Split(const CStdString& text, uint32_t flags) {
  std::vector<CStdString> parts;
  StringTokenizer(text, ',', flags).Tokenize(parts);
  return parts;
}

// The requirement's numbers: minimum, accept (when there are three) and recommended.
struct Requirement {
  unsigned long minimum = 0;
  unsigned long accept = 0;
  unsigned long recommended = 0;
  bool hasAccept = false;
};

Requirement ParseRequirement(const CStdString& value) {
  Requirement requirement;
  const std::vector<CStdString> parts = Split(value, 0);
  // The numbers are hexadecimal: "200,400" means a minimum of 512 and a recommended value of 1024.
  const auto hex = [](const CStdString& text) { return std::strtoul(text.c_str(), nullptr, 16); };
  // A value with fewer than two numbers sets no limits, so all of them stay 0.
  if (parts.size() < 2) return requirement;
  // The first number is the minimum and the last the recommended value, however many there are.
  // The accept value counts only when there are exactly three.
  requirement.minimum = hex(parts.front());
  requirement.recommended = hex(parts.back());
  if (parts.size() == 3) {
    requirement.accept = hex(parts[1]);
    requirement.hasAccept = true;
  }
  return requirement;
}

}  // namespace

CStdString ComponentValue(const CifSection& section, const char* key) {
  CStdString value;
  section.GetValue(key, value);
  return value;
}

bool SourceLocationExists(const CStdString& sourceLocation) {
  // A component that names no source location is not held back by this test.
  if (sourceLocation.IsEmpty()) return true;
  PathObject directory;
  directory.SetDirectory(sourceLocation);
  return FileOp::DirExists(directory, false);
}

CStdString ComponentInfo::getShortName() const {
  return LastDottedPart(name_);
}

void ComponentInfo::getSubComponents(std::vector<CStdString>& names) const {
  names.insert(names.end(), subComponents_.begin(), subComponents_.end());
}

void ComponentInfo::addSubComponent(const CStdString& name) {
  // Several dotted names can run through the same parent and child, so the same link arrives more
  // than once.
  for (const CStdString& present : subComponents_)
    if (present.CompareNoCase(name.c_str()) == 0) return;
  subComponents_.push_back(name);
}

void ComponentInfo::SetComponentInfo() {
  // DRIVERS has no CIF file. It is available when the driver directory exists, looked up two
  // levels above the program directory.
  if (name_.CompareNoCase("DRIVERS") == 0) {
    CStdString directory;
    ProductIni::GetCurrentDriverDir(directory);
    PathObject path = SystemPath(SystemPath::kProgramDirectory).GetParent().GetParent();
    path.AppendDirectory(ResolveText(directory));
    available_ = FileOp::DirExists(path, false);
    return;
  }
  PathObject cifPath = InConfigDirectory(cifFile_);
  // An entry without a CIF file name is not stopped here, as happens for a parent that appears
  // only inside longer dotted names.
  if (!cifFile_.IsEmpty() && !FileOp::Exists(cifPath)) {
    GetDebugLog() << "ComponentInfo::SetComponentInfo: CIF file < " << cifPath.GetFullPath()
                  << " > does not exist for <" << name_ << "> component." << std::endl;
    return;
  }
  // The result is not used: languages and base directory are read even for a component that turned
  // out unavailable.
  readCompStatus(cifPath);
  readLangSupported();
  readBaseDir();
}

// Runs the tests in order and sets available_ only after the last one, so an early return leaves
// it as it was. Disk space is read before the platform and condition tests and is therefore known
// even when one of those fails.
bool ComponentInfo::readCompStatus(const PathObject& cifPath) {
  CifFile cif(true);
  cif.Read(cifPath.GetFullPath());
  // Must come before values are read, because their $NAME$ references are resolved through the
  // defines built here.
  cif.Initialize(nullptr);
  const CStdString section = getShortName();
  CifSection* main = cif.getCifSection(section);
  if (!main) {
    GetDebugLog() << "ComponentInfo::readCompStatus: Could not find main section for component "
                  << name_ << ", CIF=" << cifFile_ << std::endl;
    return false;
  }
  const auto value = [main](const char* key) { return ComponentValue(*main, key); };

  const CStdString source = value("SourceLocation");
  if (!SourceLocationExists(source)) {
    GetDebugLog() << "ComponentInfo::readCompStatus: Could not find SOURCE_LOCATION = " << source
                  << " for component " << name_ << ", CIF=" << cifFile_ << std::endl;
    return false;
  }

  const CStdString adminRights = value("AdminRights");
  if (!adminRights.IsEmpty()) adminRights_ = adminRights.CompareNoCase("true") != 0;

  const CStdString diskSpace = value("DiskSpace");
  if (!diskSpace.IsEmpty()) {
    // "100,250" gives 100 and 250; without a comma only the first figure is set. Unlike the system
    // requirements, these numbers are decimal.
    const int comma = diskSpace.ReverseFind(',');
    const CStdString first = comma < 0 ? diskSpace : diskSpace.Left(comma);
    diskSpace_ = static_cast<unsigned>(std::strtoul(first.c_str(), nullptr, 10));
    if (comma >= 0)
      diskSpace2_ =
          static_cast<unsigned>(std::strtoul(diskSpace.Mid(comma + 1).c_str(), nullptr, 10));
  }

  if (!RunsOnThisWindows(Split(value("Platform"), StringTokenizer::kTrimFirst))) {
    message_ = GetNlsString("MSG_INVALID_OS");
    return false;
  }

  if (CifExtReq* conditions = cif.getExtReq(section, "_ExtReq")) {
    // The form is checked first, since the evaluation relies on guards being followed by an Error
    // statement.
    if (!conditions->isValid()) {
      GetDebugLog() << "ComponentInfo::readCompStatus: External requirements invalid for component "
                    << name_ << std::endl;
      return false;
    }
    const int satisfied = conditions->IsExtReqSatisfied();
    if (satisfied != 0) {
      // The condition's own message is passed on only for error type "true". For -1 the reason
      // goes to the log alone and message_ is left alone.
      if (satisfied == -2) conditions->getErrorMessage(message_);
      GetDebugLog()
          << "ComponentInfo::readCompStatus: External requirements not satisfied for component "
          << name_ << std::endl;
      return false;
    }
  }
  available_ = true;
  return true;
}

void ComponentInfo::readLangSupported() {
  const PathObject clm = InConfigDirectory("install.clm");
  if (!FileOp::Exists(clm)) {
    GetDebugLog() << "ComponentInfo::readLangSupported: CLM file does not exist: File = "
                  << clm.GetFullPath() << std::endl;
    return;
  }
  IniFile languages(false);
  languages.Read(clm.GetFullPath());
  // The value is a comma-separated list stored under the component's short name.
  languages_ = Split(languages.GetValue(kComponentsSection, getShortName()), 0);
}

void ComponentInfo::readBaseDir() {
  UninstallLog& log = GlobalUninstallLog();
  // Loaded once for every entry, with nothing written back.
  if (!log.isLoaded()) {
    CStdString productKey;
    ProductIni::GetProductKey(productKey);
    log.setQualifier(productKey);
    log.Load(true, false);
  }
  const CStdString component = Upper(getShortName());
  // The base directory is set only for a component the log lists as installed; otherwise it keeps
  // its value.
  if (log.isInstalled(component, true)) baseDir_ = log.getSpecialValue(component, "BaseDir");
}

SystemMeasures SystemMeasures::OfThisComputer() {
  SystemMeasures measures;
  // Asked anew: the machine a check runs on may have changed since the last one.
  measures.memoryMB = QueryPhysicalMemoryMB();
  measures.processorMHz = QueryProcessorSpeedMHz();
  measures.diskFreeMB = GetDiskFreeSpaceMB(
      WithTrailingBackslash(SystemPath(SystemPath::kWindowsDrive).GetFullPath()));
  return measures;
}

// The requirements are read once, here; checkRequirements can then judge them against the measures
// it is given.
ProductStatus::ProductStatus(const CStdString& name) : ComponentInfo(name) {
  ProductIni::ReadSystemRequirements(requirements_);
}

void ProductStatus::SetComponentInfo() {
  checkRequirements(SystemMeasures::OfThisComputer());
}

// Puts a requirement's name in at most one list. With "100,180,200" the limits are 256, 384 and
// 512: a measure of 200 fails, 300 is accepted, 400 gives a warning and 512 is listed nowhere. One
// failure is enough to make the product unavailable.
void ProductStatus::checkRequirements(const SystemMeasures& measures) {
  available_ = true;
  for (const auto& entry : requirements_) {
    const CStdString& name = entry.first;
    long measured;
    if (name.CompareNoCase("Memory") == 0)
      measured = measures.memoryMB;
    else if (name.CompareNoCase("ProcessorSpeed") == 0)
      measured = measures.processorMHz;
    else if (name.CompareNoCase("DiskSpace") == 0)
      measured = measures.diskFreeMB;
    else
      continue;
    const Requirement requirement = ParseRequirement(entry.second);
    const auto below = [measured](unsigned long limit) {
      // A negative measure is below any limit, even 0. It has to be tested before the cast, which
      // would turn -1 into a huge number that passes.
      return measured < 0 || static_cast<unsigned long>(measured) < limit;
    };
    if (below(requirement.minimum)) {
      failed_.push_back(name);
      available_ = false;
    } else if (requirement.hasAccept && below(requirement.accept)) {
      accepted_.push_back(name);
    } else if (below(requirement.recommended)) {
      warnings_.push_back(name);
    }
  }
}

// The worst finding wins: missing administrator rights, then a failed minimum, then an accepted
// value, then a warning. With Memory accepted and DiskSpace below its recommended value the result
// is kAccepted. The lists must have been filled by checkRequirements first.
int ProductStatus::getStatus() {
  if (adminRights_ && !IsUserAdmin()) {
    failed_.push_back("AdminRights");
    status_ = kFailed;
  } else if (!available_) {
    status_ = kFailed;
  } else if (!accepted_.empty()) {
    status_ = kAccepted;
  } else if (!warnings_.empty()) {
    status_ = kWarning;
  } else {
    status_ = kPassed;
  }
  return status_;
}

CStdString ProductStatus::getMinimumValue(const CStdString& requirement) const {
  const auto found = requirements_.find(requirement);
  // The comma test tells a requirement without limits, which gives an empty text, from one whose
  // minimum is 0.
  if (found == requirements_.end() || found->second.Find(',') < 0) return CStdString();
  // The text is decimal although the stored number is hexadecimal: "200,400" gives "512".
  return std::to_string(ParseRequirement(found->second).minimum);
}

CStdString ProductStatus::getAcceptValue(const CStdString& requirement) const {
  const auto found = requirements_.find(requirement);
  if (found == requirements_.end()) return CStdString();
  const Requirement parsed = ParseRequirement(found->second);
  // Empty unless the requirement has exactly three numbers, so a caller can tell a missing accept
  // value from 0.
  return parsed.hasAccept ? CStdString(std::to_string(parsed.accept)) : CStdString();
}

CStdString ProductStatus::getRecommendedValue(const CStdString& requirement) const {
  const auto found = requirements_.find(requirement);
  if (found == requirements_.end() || found->second.Find(',') < 0) return CStdString();
  return std::to_string(ParseRequirement(found->second).recommended);
}

ComponentInfoMap::ComponentInfoMap() {
  // The result is not used: without a usable install.map the map starts empty, and
  // SetComponentInfos still adds PRODUCT and DRIVERS.
  CreatingMap();
}

bool ComponentInfoMap::CreatingMap() {
  const PathObject mapFile = InConfigDirectory("install.map");
  if (!FileOp::Exists(mapFile)) {
    GetDebugLog() << "ComponentInfoMap::CreatingMap: Map file does not exist: File = "
                  << mapFile.GetFullPath() << std::endl;
    return false;
  }
  IniFile list(false);
  list.Read(mapFile.GetFullPath());
  IniSection* section = list.FindSection(kComponentsSection);
  if (!section || section->IsEmpty()) {
    GetDebugLog() << "ComponentInfoMap::CreatingMap: Missing 'Components' section in map file : "
                     "File = "
                  << mapFile.GetFullPath() << std::endl;
    return false;
  }
  section->ForEachPair([&](std::string_view key, std::string_view value) {
    // A name with an empty value creates no entry and no links.
    if (value.empty()) return;
    const CStdString name = Upper(CStdString(key));
    addComponent(name);
    std::vector<CStdString> dotted;
    StringTokenizer(name, '.', StringTokenizer::kTrimFirst).Tokenize(dotted);
    if (dotted.empty()) return;
    // For "SUITE.DB.CLIENT" this links SUITE to DB and DB to CLIENT. The value then goes to CLIENT
    // alone, so SUITE and DB need lines of their own to get a CIF file.
    for (size_t i = 0; i + 1 < dotted.size(); ++i)
      if (ComponentInfo* parent = find(dotted[i])) parent->addSubComponent(dotted[i + 1]);
    if (ComponentInfo* last = find(dotted.back())) last->setCifFile(CStdString(value));
  });
  return true;
}

void ComponentInfoMap::addComponent(const CStdString& name) {
  const int dot = name.ReverseFind('.');
  // Parents are added first: "SUITE.DB.CLIENT" creates SUITE, then DB, then CLIENT.
  if (dot >= 0) addComponent(name.Left(dot));
  const CStdString key = Upper(LastDottedPart(name));
  // The key is only the last part, so "A.X" and "B.X" share one entry. It keeps the name it was
  // first added with, while a later line still replaces its CIF file.
  if (count(key) == 0) emplace(key, std::make_unique<ComponentInfo>(name));
}

ComponentInfo* ComponentInfoMap::find(const CStdString& shortName) const {
  // This method hides the map's own find, hence the qualified call. Keys are stored in upper case,
  // so the name is raised to match; an unknown name gives null.
  const auto found = std::map<CStdString, std::unique_ptr<ComponentInfo>>::find(Upper(shortName));
  return found == end() ? nullptr : found->second.get();
}

namespace {
constexpr int kUnvisited = 0;
constexpr int kVisiting = 1;
constexpr int kVisited = 2;
}  // namespace

// PRODUCT and DRIVERS are put in place first, replacing entries of those names, so that the loop
// below fills them like the others.
void ComponentInfoMap::SetComponentInfos() {
  (*this)["PRODUCT"] = std::make_unique<ProductStatus>("PRODUCT");
  (*this)["DRIVERS"] = std::make_unique<ComponentInfo>("DRIVERS");
  std::map<CStdString, int> states;
  // An entry may already have been filled as the parent of an earlier one; fill then returns at
  // once.
  for (const auto& entry : *this) fill(entry.first, states);
}

void ComponentInfoMap::fill(const CStdString& key, std::map<CStdString, int>& states) {
  if (states[key] != kUnvisited) return;
  // Marked before the recursion, so that a loop of names comes back to a state other than
  // kUnvisited and ends.
  states[key] = kVisiting;
  // A component is offered only when everything above it is: its parents are decided first,
  // whatever the order of their names.
  bool parentsAvailable = true;
  std::vector<CStdString> children;
  // Entries know only their children, so the parents are found by searching the child lists of the
  // whole map. An entry listed under itself is ignored.
  for (const auto& entry : *this) {
    children.clear();
    entry.second->getSubComponents(children);
    bool isParent = false;
    for (const CStdString& child : children)
      isParent = isParent || child.CompareNoCase(key.c_str()) == 0;
    if (!isParent || entry.first == key) continue;
    // The recursion settles the parent, and through it the parent's own parents, before its
    // availability is read below.
    fill(entry.first, states);
    // A parent still being decided lies on a loop of names; it does not hold this one back.
    if (states[entry.first] == kVisited && !entry.second->isAvailable()) parentsAvailable = false;
  }
  // With an unavailable parent the component is not examined at all: its CIF file stays unread and
  // its fields keep their initial values. This passes down the tree, so if SUITE is unavailable,
  // both DB and CLIENT below it are left out.
  if (parentsAvailable) at(key)->SetComponentInfo();
  states[key] = kVisited;
}

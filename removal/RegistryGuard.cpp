#include "removal/RegistryGuard.h"

#include <vector>

#include "common/DebugLog.h"

namespace {

using Levels = std::vector<CStdString>;

// Where a root name leads: a hive of the machine (HKLM, and HKCR and HKCC inside it), the
// current user's hive, or the folder of every user's hive.
enum class Hive { kUnknown, kMachine, kUser, kUsers };

struct ParsedKey {
  Hive hive = Hive::kUnknown;
  CStdString root;     // the canonical root: "hklm", "hkcu", "hku"
  size_t written = 0;  // how many levels the key as written has
  Levels levels;       // the levels below the canonical root
};

// The text as the registry reads it (up to a NUL), without its surrounding blanks, folded.
CStdString Folded(const CStdString& text) {
  CStdString folded(text.c_str());
  folded.Trim();
  folded.MakeLower();
  return folded;
}

// The levels of a key as the registry resolves it: an empty level (a repeated, leading or
// trailing "\") names nothing. Only "\" separates: "/" is a character of a key's name.
Levels SplitLevels(const CStdString& key) {
  Levels levels;
  const CStdString text = Folded(key);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\\', start);
    if (end == CStdString::npos) end = text.size();
    CStdString level = text.substr(start, end - start);
    level.Trim();
    if (!level.empty()) levels.push_back(level);
    start = end + 1;
  }
  return levels;
}

ParsedKey Parse(const CStdString& root, const CStdString& key) {
  ParsedKey parsed;
  const Levels written = SplitLevels(key);
  parsed.written = written.size();
  const CStdString name = Folded(root);
  if (name == "hklm" || name == "hkey_local_machine") {
    parsed.hive = Hive::kMachine;
  } else if (name == "hkcr" || name == "hkey_classes_root") {
    parsed.hive = Hive::kMachine;
    parsed.levels = {"software", "classes"};
  } else if (name == "hkcc" || name == "hkey_current_config") {
    parsed.hive = Hive::kMachine;
    parsed.levels = {"system", "currentcontrolset", "hardware profiles", "current"};
  } else if (name == "hkcu" || name == "hkey_current_user") {
    parsed.hive = Hive::kUser;
  } else if (name == "hku" || name == "hkey_users") {
    parsed.hive = Hive::kUsers;
  }
  switch (parsed.hive) {
    case Hive::kMachine:
      parsed.root = "hklm";
      break;
    case Hive::kUser:
      parsed.root = "hkcu";
      break;
    case Hive::kUsers:
      parsed.root = "hku";
      break;
    case Hive::kUnknown:
      parsed.root = name;
      break;
  }
  parsed.levels.insert(parsed.levels.end(), written.begin(), written.end());
  return parsed;
}

// The kept keys, a level at a time; "<any>" stands for any name, "<controlset>" for
// CurrentControlSet and every ControlSet00N, "<version>" for a driver version key (Version-3).
// Both the machine's SOFTWARE and a user's Software hold the keys that start with "software".
// A key above one of these is kept too, listed or not.
const char* const kSoftwareKeys[] = {
    "software",
    "software\\wow6432node",
    "software\\classes",
    "software\\classes\\*",
    "software\\classes\\allfilesystemobjects",
    "software\\classes\\appid",
    "software\\classes\\clsid",
    "software\\classes\\directory",
    "software\\classes\\drive",
    "software\\classes\\folder",
    "software\\classes\\interface",
    "software\\classes\\typelib",
    "software\\policies",
    "software\\microsoft",
    "software\\microsoft\\windows",
    "software\\microsoft\\windows\\currentversion",
    "software\\microsoft\\windows\\currentversion\\app paths",
    "software\\microsoft\\windows\\currentversion\\explorer",
    "software\\microsoft\\windows\\currentversion\\explorer\\shell folders",
    "software\\microsoft\\windows\\currentversion\\explorer\\user shell folders",
    "software\\microsoft\\windows\\currentversion\\fonts",
    "software\\microsoft\\windows\\currentversion\\policies",
    "software\\microsoft\\windows\\currentversion\\run",
    "software\\microsoft\\windows\\currentversion\\runonce",
    "software\\microsoft\\windows\\currentversion\\runonceex",
    "software\\microsoft\\windows\\currentversion\\runservices",
    "software\\microsoft\\windows\\currentversion\\runservicesonce",
    "software\\microsoft\\windows\\currentversion\\setup",
    "software\\microsoft\\windows\\currentversion\\shareddlls",
    "software\\microsoft\\windows\\currentversion\\uninstall",
    "software\\microsoft\\windows nt\\currentversion",
    "software\\microsoft\\windows nt\\currentversion\\devices",
    "software\\microsoft\\windows nt\\currentversion\\fonts",
    "software\\microsoft\\windows nt\\currentversion\\print",
    "software\\microsoft\\windows nt\\currentversion\\printerports",
    "software\\microsoft\\windows nt\\currentversion\\windows",
    "software\\microsoft\\windows nt\\currentversion\\winlogon",
};

const char* const kMachineKeys[] = {
    // The hives below HKLM: SOFTWARE, SYSTEM, HARDWARE, SAM, SECURITY.
    "<any>",
    "system\\mounteddevices",
    "system\\select",
    "system\\setup",
    "system\\<controlset>",
    "system\\<controlset>\\control",
    "system\\<controlset>\\control\\class",
    "system\\<controlset>\\control\\print",
    "system\\<controlset>\\control\\print\\environments",
    "system\\<controlset>\\control\\print\\environments\\<any>\\drivers",
    "system\\<controlset>\\control\\print\\environments\\<any>\\drivers\\<version>",
    "system\\<controlset>\\control\\print\\environments\\<any>\\print processors",
    "system\\<controlset>\\control\\print\\forms",
    "system\\<controlset>\\control\\print\\monitors",
    "system\\<controlset>\\control\\print\\printers",
    "system\\<controlset>\\control\\print\\providers",
    "system\\<controlset>\\control\\session manager",
    "system\\<controlset>\\control\\session manager\\environment",
    "system\\<controlset>\\enum",
    "system\\<controlset>\\hardware profiles",
    "system\\<controlset>\\hardware profiles\\<any>",
    "system\\<controlset>\\hardware profiles\\<any>\\software",
    "system\\<controlset>\\hardware profiles\\<any>\\system",
    "system\\<controlset>\\services",
    "system\\<controlset>\\services\\spooler",
};

const char* const kUserKeys[] = {
    "appevents",       "console", "control panel", "control panel\\<any>",  "environment",
    "keyboard layout", "network", "printers",      "printers\\connections", "printers\\settings",
};

// A level of a kept key, told once what it stands for.
struct PatternLevel {
  enum class Kind { kName, kAny, kControlSet, kVersion };
  Kind kind = Kind::kName;
  CStdString name;  // of kName
};
using Pattern = std::vector<PatternLevel>;

Pattern PatternOf(const char* key) {
  Pattern pattern;
  for (const CStdString& level : SplitLevels(key)) {
    PatternLevel each;
    if (level == "<any>")
      each.kind = PatternLevel::Kind::kAny;
    else if (level == "<controlset>")
      each.kind = PatternLevel::Kind::kControlSet;
    else if (level == "<version>")
      each.kind = PatternLevel::Kind::kVersion;
    else
      each.name = level;
    pattern.push_back(each);
  }
  return pattern;
}

struct KeptKeys {
  std::vector<Pattern> machine;
  std::vector<Pattern> user;
};

const KeptKeys& Kept() {
  static const KeptKeys kept = [] {
    KeptKeys keys;
    for (const char* key : kSoftwareKeys) {
      keys.machine.push_back(PatternOf(key));
      keys.user.push_back(PatternOf(key));
    }
    for (const char* key : kMachineKeys) keys.machine.push_back(PatternOf(key));
    for (const char* key : kUserKeys) keys.user.push_back(PatternOf(key));
    return keys;
  }();
  return kept;
}

bool IsDigits(const CStdString& text, size_t from) {
  if (from >= text.size()) return false;
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool LevelMatches(const PatternLevel& pattern, const CStdString& level) {
  switch (pattern.kind) {
    case PatternLevel::Kind::kAny:
      return true;
    case PatternLevel::Kind::kControlSet:
      return level == "currentcontrolset" ||
             (level.Left(10) == "controlset" && IsDigits(level, 10));
    case PatternLevel::Kind::kVersion:
      return level.Left(8) == "version-" && IsDigits(level, 8);
    case PatternLevel::Kind::kName:
      break;
  }
  return pattern.name == level;
}

RegistryGuard::Verdict JudgeLevels(const std::vector<Pattern>& kept, const Levels& levels) {
  RegistryGuard::Verdict verdict = RegistryGuard::kMayDelete;
  for (const Pattern& pattern : kept) {
    if (pattern.size() < levels.size()) continue;
    bool matches = true;
    for (size_t i = 0; matches && i < levels.size(); ++i)
      matches = LevelMatches(pattern[i], levels[i]);
    if (!matches) continue;
    if (pattern.size() == levels.size()) return RegistryGuard::kKeptKey;
    verdict = RegistryGuard::kAboveKeptKey;
  }
  return verdict;
}

// Keys below SOFTWARE\Wow6432Node are the 32-bit view of those below SOFTWARE.
RegistryGuard::Verdict JudgeInHive(const std::vector<Pattern>& kept, const Levels& levels) {
  const RegistryGuard::Verdict verdict = JudgeLevels(kept, levels);
  if (verdict == RegistryGuard::kKeptKey || levels.size() < 3 || levels[0] != "software" ||
      levels[1] != "wow6432node")
    return verdict;
  Levels native = levels;
  native.erase(native.begin() + 1);
  const RegistryGuard::Verdict nativeVerdict = JudgeLevels(kept, native);
  return nativeVerdict == RegistryGuard::kMayDelete ? verdict : nativeVerdict;
}

RegistryGuard::Verdict JudgeParsed(const ParsedKey& parsed) {
  if (parsed.hive == Hive::kUnknown) return RegistryGuard::kUnknownRoot;
  if (parsed.written == 0) return RegistryGuard::kRoot;
  switch (parsed.hive) {
    case Hive::kMachine:
      return JudgeInHive(Kept().machine, parsed.levels);
    case Hive::kUser:
      return JudgeInHive(Kept().user, parsed.levels);
    default:
      break;
  }
  // HKU\<sid> is a user's hive and HKU\<sid>_Classes the Classes key of its Software.
  if (parsed.levels.size() == 1) return RegistryGuard::kRoot;
  const CStdString& hive = parsed.levels[0];
  Levels levels(parsed.levels.begin() + 1, parsed.levels.end());
  if (hive.size() > 8 && hive.Right(8) == "_classes")
    levels.insert(levels.begin(), {"software", "classes"});
  return JudgeInHive(Kept().user, levels);
}

CStdString Join(const ParsedKey& parsed) {
  CStdString joined = parsed.root;
  for (const CStdString& level : parsed.levels) joined += "\\" + level;
  return joined;
}

const char* Reason(RegistryGuard::Verdict verdict) {
  switch (verdict) {
    case RegistryGuard::kUnknownRoot:
      return "a root the registry does not know";
    case RegistryGuard::kRoot:
      return "a hive root";
    case RegistryGuard::kKeptKey:
      return "a key Windows and other programs share";
    case RegistryGuard::kAboveKeptKey:
      return "a key above one Windows and other programs share";
    case RegistryGuard::kMayDelete:
      break;
  }
  return "";
}

}  // namespace

CStdString RegistryGuard::Canonical(const CStdString& root, const CStdString& key) {
  return Join(Parse(root, key));
}

RegistryGuard::Verdict RegistryGuard::Judge(const CStdString& root, const CStdString& key) {
  return JudgeParsed(Parse(root, key));
}

bool RegistryGuard::mayDeleteKey(const CStdString& root, const CStdString& key) {
  const ParsedKey parsed = Parse(root, key);
  const Verdict verdict = JudgeParsed(parsed);
  if (verdict == kMayDelete) return true;
  GetDebugLog() << "RegistryGuard::mayDeleteKey: refusing to remove " << root.c_str()
                << (key.empty() ? "" : "\\") << key.c_str() << " (" << Join(parsed)
                << ") : " << Reason(verdict) << std::endl;
  return false;
}

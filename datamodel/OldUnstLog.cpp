/*
 * Loads a legacy uninstall log from the registry and a file into this object's own sections,
 * reshapes them to the current layout and copies them into an UninstallLog. Both load methods end
 * with normalize(), and convertAll() works on the sections they leave. Converting does not touch
 * the legacy log itself: removeLegacyLog() deletes it as a separate step, after which there is
 * nothing left to load again. The registry read notes in readWhole_ whether it got to the end of
 * the keys and values, and the conversion steps share the qualifier that completes section names.
 */
#include "OldUnstLog.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "UninstallLog.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/SystemPath.h"
#include "common/system/Registry.h"

namespace {

const char kLegacyRegistryKey[] = "Software\\Corvane\\UnstLog";

// The conversion tables name the product's own legacy tools and are supplied as data with the
// product. This release carries none of those rows.
const LegacyLogTables::Rename kRenames[] = {{"", ""}};
const char* const kQualifiedPrefixes[] = {""};
// The loops over these tables stop at a row whose first text is empty, so each table must end with
// one. An empty target section does not end the moves: it means that the entry is dropped.
const LegacyLogTables::Move kMoves[] = {{"", "", "", ""}};
const LegacyLogTables::StartMenuEntry kStartMenu[] = {{"", "", ""}};
const char* const kFolderCleanup[] = {""};

struct SchedulerRow {
  const char* legacyKey;
  const char* currentKey;
};
const SchedulerRow kScheduler[] = {
    {"schedulerscheduletaskname", "SchedulerTaskName"},
    {"scheduler_type", "SchedulerType"},
    {"_dir", "BaseDir"},
    {"", ""},
};

CStdString WithQualifier(const char* text, const CStdString& qualifier) {
  CStdString result = text;
  // A plain text replacement, not a format call: "Tools,%s" with qualifier "ABC" gives
  // "Tools,ABC", and text without the mark comes back unchanged.
  result.Replace("%s", qualifier.c_str());
  return result;
}

// Takes the key's value out of the section; empty when it was not there.
CStdString TakeValue(IniSection& section, const CStdString& key) {
  CStdString value;
  if (!section.GetValue(key, value)) return CStdString();
  section.RemoveValue(key);
  return value;
}

bool ReadsBackAsSection(const CStdString& name) {
  CStdString trimmed = name;
  trimmed.Trim();
  // " Tools" is refused because reading trims it to another name, and a line break would split the
  // section header in two.
  return !trimmed.IsEmpty() && trimmed == name && name.find_first_of("\r\n") == CStdString::npos;
}

PathObject DefaultLegacyFile() {
  PathObject file = SystemPath(SystemPath::kSystemDirectory);
  file.SetFileName("Cvnfiles.log");
  return file;
}

}  // namespace

const LegacyLogTables& LegacyLogTables::Product() {
  static const LegacyLogTables tables{kRenames, kQualifiedPrefixes, kMoves, kStartMenu,
                                      kFolderCleanup};
  return tables;
}

OldUnstLog::OldUnstLog() : OldUnstLog(DefaultLegacyFile()) {}

OldUnstLog::OldUnstLog(const PathObject& legacyFile, const LegacyLogTables& tables)
    : IniFile(false), legacyFile_(legacyFile), tables_(tables) {}

void OldUnstLog::loadFromRegistryAndFile() {
  ReadFromRegistry();
  Read(legacyFile_.GetFullPath());
  // Runs once, after both sources are in, because the steps combine sections that either source
  // may supply.
  normalize();
}

void OldUnstLog::loadFromFile() {
  Read(legacyFile_.GetFullPath());
  normalize();
}

void OldUnstLog::convertAll(UninstallLog& target) {
  for (const auto& section : GetSections()) convert(*section, target);
}

void OldUnstLog::removeLegacyLog() {
  Registry().DeleteKeyTree("HKLM", kLegacyRegistryKey);
  FileOp::Remove(legacyFile_, 0);
}

bool OldUnstLog::legacyLogExists() {
  // Looks at the default file, not at one passed to the constructor.
  return Registry().KeyExists("HKLM", kLegacyRegistryKey) || FileOp::Exists(DefaultLegacyFile());
}

void OldUnstLog::qualify(CStdString& sectionName) const {
  // A comma means that the name is already qualified. This makes the step repeatable, which
  // matters because registry names pass through it on reading and again in convert(): "Tools"
  // becomes "Tools,ABC" once and then stays.
  if (sectionName.Find(',') < 0 && !qualifier_.IsEmpty()) sectionName += "," + qualifier_;
}

void OldUnstLog::normalizeSectionName(CStdString& sectionName) const {
  for (const LegacyLogTables::Rename* row = tables_.renames; row->legacyName[0] != '\0'; ++row) {
    if (sectionName.CompareNoCase(row->legacyName) == 0) {
      sectionName = row->currentName;
      break;
    }
  }
  // Tests the name after the renaming above, so a prefix must match the current name, not the
  // legacy one.
  for (const char* const* prefix = tables_.qualifiedPrefixes; (*prefix)[0] != '\0'; ++prefix) {
    const CStdString start = sectionName.Left(static_cast<int>(std::strlen(*prefix)));
    if (start.CompareNoCase(*prefix) == 0) {
      qualify(sectionName);
      break;
    }
  }
}

void OldUnstLog::ReadFromRegistry() {
  HKEY root = nullptr;
  const LONG rootOpened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLegacyRegistryKey, 0, KEY_READ, &root);
  if (rootOpened != ERROR_SUCCESS) {
    // A missing key means that there was nothing to read and counts as complete; another failure,
    // such as denied access, does not.
    readWhole_ = rootOpened == ERROR_FILE_NOT_FOUND;
    return;
  }
  for (DWORD index = 0;; ++index) {
    char name[1024];
    // Set again for each subkey, because the call overwrites it with the length of the name it
    // returned.
    DWORD nameLength = sizeof name;
    const LONG code =
        RegEnumKeyExA(root, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
    if (code != ERROR_SUCCESS && code != ERROR_MORE_DATA) {
      readWhole_ = readWhole_ && code == ERROR_NO_MORE_ITEMS;
      break;
    }
    // A name that does not fit is not copied out: there is no name to open it by.
    if (code == ERROR_MORE_DATA) {
      GetDebugLog() << "OldUnstLog::ReadFromRegistry: the name of subkey " << index
                    << " is longer than " << sizeof name - 1 << " characters, skipped" << std::endl;
      continue;
    }
    // The registry log ends up in the uninstall log file: a name or value that would not read
    // back from it as written would change what that file lists.
    if (!ReadsBackAsSection(name)) {
      GetDebugLog() << "OldUnstLog::ReadFromRegistry: the name of subkey " << index
                    << " would not read back as a section name, skipped" << std::endl;
      continue;
    }
    HKEY subKey = nullptr;
    const LONG opened = RegOpenKeyExA(root, name, 0, KEY_READ, &subKey);
    if (opened != ERROR_SUCCESS) {
      GetDebugLog() << "OldUnstLog::ReadFromRegistry: RegOpenKeyEx of subkey " << name
                    << " failed with code " << opened << std::endl;
      // The other subkeys are still read, but the log no longer counts as whole.
      readWhole_ = false;
      continue;
    }
    CStdString sectionName = name;
    // The subkey was opened by its own name; only the section takes the normalized one, so subkeys
    // that normalize to the same name fill one section.
    normalizeSectionName(sectionName);
    IniSection* section = GetOrCreateSection(sectionName);
    for (DWORD valueIndex = 0;; ++valueIndex) {
      char valueName[1024];
      BYTE data[1024];
      DWORD valueNameLength = sizeof valueName;
      // Keeps one byte back for the zero written below, since registry strings may be stored
      // without one: after 1023 bytes it goes into the last element, data[1023].
      DWORD dataLength = sizeof data - 1;
      DWORD type = 0;
      const LONG read = RegEnumValueA(subKey, valueIndex, valueName, &valueNameLength, nullptr,
                                      &type, data, &dataLength);
      if (read != ERROR_SUCCESS) {
        // Anything but the end (also a value too long for the buffer) leaves the rest unread.
        readWhole_ = readWhole_ && read == ERROR_NO_MORE_ITEMS;
        break;
      }
      CStdString trimmed = valueName;
      trimmed.Trim();
      // Passes over the key's unnamed default value and whatever is not plain text.
      if (trimmed.IsEmpty() || type != REG_SZ) continue;
      data[dataLength] = 0;
      const CStdString value = reinterpret_cast<const char*>(data);
      if (!ReadsBackAsKey(valueName) || value.find_first_of("\r\n") != CStdString::npos) {
        GetDebugLog() << "OldUnstLog::ReadFromRegistry: entry " << valueIndex << " of subkey "
                      << name << " would not read back as written, skipped" << std::endl;
        continue;
      }
      section->SetValue(valueName, value);
    }
    RegCloseKey(subKey);
  }
  RegCloseKey(root);
}

void OldUnstLog::normalize() {
  // Must come before the shared flags: a move into "Tools" also lists "Tools" under "Install",
  // where the walk for the flags starts.
  applyMoveTable();
  std::vector<CStdString> visited;
  setSharedFlags("Install", visited);
  convertStartMenu();
  convertScheduler();
  cleanupFolders();
}

void OldUnstLog::applyMoveTable() {
  for (const LegacyLogTables::Move* row = tables_.moves; row->sourceSection[0] != '\0'; ++row) {
    const CStdString sourceSection = WithQualifier(row->sourceSection, qualifier_);
    const CStdString sourceKey = WithQualifier(row->sourceKey, qualifier_);
    const CStdString targetSection = WithQualifier(row->targetSection, qualifier_);
    IniSection* source = FindSection(sourceSection);
    CStdString value;
    if (!source || !source->GetValue(sourceKey, value)) continue;
    source->RemoveValue(sourceKey);
    // Without a target, the entry goes together with the section named after its key.
    if (targetSection.IsEmpty()) {
      RemoveSection(sourceKey, false);
      continue;
    }
    SetValue(targetSection, WithQualifier(row->targetKey, qualifier_), value);
    if (targetSection.CompareNoCase("Tools") == 0) SetValue("Install", "Tools", "1");
  }
}

void OldUnstLog::setSharedFlags(const CStdString& sectionName, std::vector<CStdString>& visited) {
  IniSection* section = FindSection(sectionName);
  if (!section) return;
  // Legacy sections that list each other in a circle are visited once.
  if (ContainsNoCase(visited, sectionName)) return;
  visited.push_back(sectionName);
  for (const CStdString& key : SectionKeys(*section)) {
    CStdString value;
    section->GetValue(key, value);
    // A value of "1" marks the key as the name of a further section. "Tools" = "1" under "Install"
    // flags "Tools_Special" and then walks the section "Tools"; if there is none, the call returns
    // at once. Keys with a comma are already qualified and are left alone.
    if (key.Find(',') >= 0 || value != "1") continue;
    SetValue(key + "_Special", "Shared", "1");
    SetValue(key + "_Special", "InstalledBy", qualifier_);
    setSharedFlags(key, visited);
  }
}

void OldUnstLog::convertStartMenu() {
  IniSection* startMenu = FindSection("StartMenu");
  if (!startMenu) return;
  for (const LegacyLogTables::StartMenuEntry* row = tables_.startMenu; row->legacyKey[0] != '\0';
       ++row) {
    // Taking each known value out of the section keeps it from being copied a second time by the
    // loop over the remaining keys below.
    const CStdString value = TakeValue(*startMenu, row->legacyKey);
    // The legacy value becomes the key and the entry type its value: a value "My Group" is stored
    // as "My Group" = entry type.
    if (!value.IsEmpty())
      SetValue(WithQualifier(row->targetSection, qualifier_), value, row->entryType);
  }
  const CStdString baseGroup = TakeValue(*startMenu, "corvane");
  if (!baseGroup.IsEmpty()) SetValue("Uninstaller_Special," + qualifier_, "BaseGroup", baseGroup);
  for (const CStdString& key : SectionKeys(*startMenu)) {
    CStdString value;
    startMenu->GetValue(key, value);
    if (!value.IsEmpty()) SetValue("Uninstaller_Start," + qualifier_, key, value);
  }
  RemoveSection("StartMenu", false);
}

void OldUnstLog::convertScheduler() {
  IniSection* scheduler = FindSection("Scheduler_DIR");
  if (!scheduler) return;
  for (const SchedulerRow* row = kScheduler; row->legacyKey[0] != '\0'; ++row) {
    // A release that already spelled the key as today keeps it.
    CStdString value = TakeValue(*scheduler, row->legacyKey);
    if (value.IsEmpty()) value = TakeValue(*scheduler, row->currentKey);
    if (!value.IsEmpty()) SetValue("Scheduler_Special", row->currentKey, value);
  }
  // Keys that the table does not name go with the section.
  RemoveSection("Scheduler_DIR", false);
}

void OldUnstLog::cleanupFolders() {
  for (const char* const* name = tables_.folderCleanup; (*name)[0] != '\0'; ++name) {
    IniSection* section = FindSection(*name);
    if (!section) continue;
    for (const CStdString& key : SectionKeys(*section)) {
      CStdString value;
      section->GetValue(key, value);
      // Drops the entries whose value reads as the number 2, so "2" goes while "1" and "12" stay.
      if (std::atoi(value.c_str()) == 2) section->RemoveValue(key);
    }
  }
}

void OldUnstLog::convert(IniSection& legacy, UninstallLog& target) const {
  CStdString name = legacy.GetName();
  // Registry names were normalized on reading; this step covers the sections that came from the
  // file.
  normalizeSectionName(name);
  if (name.CompareNoCase("DriverList_Special") != 0) {
    target.GetOrCreateSection(name)->Merge(legacy, false);
    return;
  }
  // Turns the list around: the product moves into the section name and the driver becomes a key.
  // "X100" = "Generic" ends up as "X100" = "1" in "DriverList_Special,OEM_HostCD", so drivers of
  // one product share a section.
  for (const CStdString& driver : SectionKeys(legacy)) {
    CStdString product;
    legacy.GetValue(driver, product);
    if (product.CompareNoCase("Generic") == 0) product = "OEM";
    CStdString sectionName;
    sectionName.Format("DriverList_Special,%s_HostCD", product.c_str());
    IniSection* section = target.GetOrCreateSection(sectionName);
    if (!section) {
      GetDebugLog() << "OldUnstLog::convert: could not create or find section: " << sectionName
                    << std::endl;
      continue;
    }
    section->SetValue(driver, "1");
  }
}

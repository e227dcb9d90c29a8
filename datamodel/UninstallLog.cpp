#include "UninstallLog.h"

#include <cstdlib>
#include <deque>
#include <memory>

#include "OldUnstLog.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/TextFile.h"

namespace {

const char kRoot[] = "Install";
const char kSpecialSuffix[] = "_Special";

struct ItemType {
  const char* suffix;
  const char* value;
};

// Indexed by the item type; type 7 takes the caller's value.
const ItemType kItemTypes[] = {
    {"", ""},        {"_Files", "1"}, {"_Files", "2"},  {"_Reg", "1"},     {"_Reg", "2"},
    {"_Start", "1"}, {"_Start", "2"}, {"_Special", ""}, {"_Service", "1"},
};

bool IsValidType(int type) {
  return type >= 0 && type < static_cast<int>(sizeof kItemTypes / sizeof kItemTypes[0]);
}

struct FixupRow {
  const char* component;
  const char* oldParent;
  const char* newParent;
  const char* removeOldParentIfEmpty;
};

const FixupRow kFixups[] = {
    {"Glyphane", "Tools", "Install", "1"},
    {"", "", "", ""},
};

std::vector<CStdString> SplitCommaList(const CStdString& text) {
  std::vector<CStdString> items;
  StringTokenizer(text, ',', StringTokenizer::kTrimFirst).Tokenize(items);
  return items;
}

}  // namespace

bool ContainsNoCase(const std::vector<CStdString>& names, const CStdString& name) {
  for (const CStdString& held : names) {
    if (held.CompareNoCase(name.c_str()) == 0) return true;
  }
  return false;
}

bool ReadsBackAsKey(const CStdString& key) {
  if (key.IsEmpty() || key[0] == ';' || key[0] == '#') return false;
  if (key.find_first_of("=\r\n") != CStdString::npos) return false;
  CStdString trimmed = key;
  trimmed.Trim();
  return trimmed == key;
}

std::vector<CStdString> SectionKeys(IniSection& section) {
  std::vector<CStdString> keys;
  CStdString key;
  CStdString value;
  for (section.Reset(); section.GetCurrentValue(key, value); section.Next()) keys.push_back(key);
  return keys;
}

UninstallLog::UninstallLog(int mode) : IniFile(false) {
  if (mode != 2) Load(false, false);
}

PathObject UninstallLog::LogFilePath() {
  PathObject path = SystemPath(19);
  path.SetFileName("CvnFiles.ulf");
  return path;
}

PathObject UninstallLog::LegacyUserLogPath() {
  PathObject path = SystemPath(19);
  path.SetFileName("CvnFiles.usr");
  return path;
}

bool UninstallLog::hasLegacyLogs() {
  return FileOp::Exists(LegacyUserLogPath()) || OldUnstLog::legacyLogExists();
}

bool UninstallLog::Load(bool importRegistryLog, bool commit) {
  Read(LogFilePath());
  loaded_ = true;
  const PathObject userLog = LegacyUserLogPath();
  if (FileOp::Exists(userLog)) {
    OldUnstLog legacy(userLog);
    legacy.setQualifier(qualifier_);
    legacy.loadFromFile();
    legacy.convertAll(*this);
    importedUserLog_ = true;
  }
  std::unique_ptr<OldUnstLog> legacy;
  if (importRegistryLog) {
    legacy = std::make_unique<OldUnstLog>();
    legacy->setQualifier(qualifier_);
    legacy->loadFromRegistryAndFile();
    legacy->convertAll(*this);
  }
  fixupComponentTree();
  // The legacy registry log and log file go only once the log that holds their contents is
  // written; removing them first would lose them when the write fails.
  // Nor while part of the registry log could not be read: it is taken over again next time.
  if (commit && Save() && legacy && legacy->readWhole()) legacy->removeLegacyLog();
  return true;
}

bool UninstallLog::Read(const PathObject& path) {
  return IniFile::Read(path.GetFullPath());
}

bool UninstallLog::Write(const PathObject& path) {
  if (logIsEmpty_) {
    FileOp::Remove(path, 0);
    return true;
  }
  // A run killed while the log is written, or a full disk, must leave the old log whole.
  return WriteFileReplacing(
      path.GetFullPath(), "UninstallLog::Write",
      [this](const CStdString& temporary) { return IniFile::Write(temporary); },
      path.GetFullPath() + ".new");
}

bool UninstallLog::Save() {
  if (!Write(LogFilePath())) return false;
  if (importedUserLog_) {
    FileOp::Remove(LegacyUserLogPath(), 0);
    importedUserLog_ = false;
  }
  return true;
}

void UninstallLog::splitQualifiedName(const CStdString& qualifiedName, CStdString& name,
                                      CStdString& qualifier) {
  name.Empty();
  qualifier.Empty();
  StringTokenizer tokens(qualifiedName, ',');
  tokens.NextToken(name);
  tokens.NextToken(qualifier);
}

bool UninstallLog::isShared(const CStdString& component) const {
  const CStdString& name = componentOrDefault(component);
  if (name.CompareNoCase(kRoot) == 0) return true;
  return std::atoi(IniFile::GetValue(name + kSpecialSuffix, "Shared").c_str()) == 1;
}

void UninstallLog::qualify(CStdString& name) const {
  if (!qualifier_.IsEmpty()) name += "," + qualifier_;
}

const CStdString& UninstallLog::componentOrDefault(const CStdString& component) const {
  return component.IsEmpty() ? defaultComponent_ : component;
}

CStdString UninstallLog::componentKey(const CStdString& component) const {
  CStdString key = component;
  if (!isShared(component)) qualify(key);
  return key;
}

CStdString UninstallLog::getSection(int type, const CStdString& component) const {
  if (!IsValidType(type)) {
    GetDebugLog() << "UninstallLog::getSection: invalid item type " << type << std::endl;
    return CStdString();
  }
  const CStdString& name = componentOrDefault(component);
  CStdString section = name + kItemTypes[type].suffix;
  if (!isShared(name)) qualify(section);
  return section;
}

IniSection* UninstallLog::findSection(int type, const CStdString& component, bool create) {
  const CStdString name = getSection(type, component);
  if (name.IsEmpty()) return nullptr;
  IniSection* section = FindSection(name);
  if (!section && create) section = GetOrCreateSection(name);
  return section;
}

bool UninstallLog::addItem(int type, const CStdString& component, const CStdString& item) {
  if (!ReadsBackAsKey(item)) {
    GetDebugLog() << "UninstallLog::addItem: item \"" << item
                  << "\" would not read back as written, not recorded" << std::endl;
    return false;
  }
  IniSection* section = findSection(type, component, true);
  if (!section) return false;
  section->SetValue(item, kItemTypes[type].value);
  return true;
}

bool UninstallLog::removeItem(int type, const CStdString& component, const CStdString& item) {
  IniSection* section = findSection(type, component, false);
  if (!section) return false;
  section->RemoveValue(item);
  if (SectionKeys(*section).empty()) RemoveSection(section->GetName(), false);
  return true;
}

bool UninstallLog::hasItem(int type, const CStdString& component, const CStdString& item) const {
  const CStdString name = getSection(type, component);
  IniSection* section = name.IsEmpty() ? nullptr : FindSection(name);
  CStdString value;
  return section && section->GetValue(item, value);
}

void UninstallLog::getItems(int type, const CStdString& component, CStdStringList& items) const {
  const CStdString name = getSection(type, component);
  IniSection* section = name.IsEmpty() ? nullptr : FindSection(name);
  if (!section) return;
  const bool everyKey = type == kComponent || type == kSpecial;
  const int wanted = std::atoi(kItemTypes[type].value);
  for (const CStdString& key : SectionKeys(*section)) {
    CStdString value;
    section->GetValue(key, value);
    if (everyKey || std::atoi(value.c_str()) == wanted) items.Add(key);
  }
}

CStdString UninstallLog::getSpecialValue(const CStdString& component, const CStdString& key) const {
  return IniFile::GetValue(getSection(kSpecial, component), key);
}

void UninstallLog::setSpecialValue(const CStdString& component, const CStdString& key,
                                   const CStdString& value) {
  if (IniSection* section = findSection(kSpecial, component, true)) section->SetValue(key, value);
}

void UninstallLog::addToSpecialList(const CStdString& component, const CStdString& key,
                                    const CStdString& value) {
  CStdString text = getSpecialValue(component, key);
  if (text.IsEmpty()) {
    text = value;
  } else {
    if (ContainsNoCase(SplitCommaList(text), value)) return;
    if (text.back() != ',') text += ",";
    text += value;
  }
  setSpecialValue(component, key, text);
}

void UninstallLog::removeFromSpecialList(const CStdString& component, const CStdString& key,
                                         const CStdString& value) {
  const CStdString text = getSpecialValue(component, key);
  CStdString kept;
  for (const CStdString& item : SplitCommaList(text)) {
    if (item.CompareNoCase(value.c_str()) == 0) continue;
    if (!kept.IsEmpty()) kept += ",";
    kept += item;
  }
  if (kept != text) setSpecialValue(component, key, kept);
}

bool UninstallLog::specialListContains(const CStdString& component, const CStdString& key,
                                       const CStdString& value) const {
  return ContainsNoCase(SplitCommaList(getSpecialValue(component, key)), value);
}

void UninstallLog::getRequiredBy(const CStdString& component,
                                 std::vector<CStdString>& names) const {
  for (const CStdString& name : SplitCommaList(getSpecialValue(component, "RequiredBy"))) {
    if (!name.IsEmpty()) names.push_back(name);
  }
}

bool UninstallLog::isInstalledByOthers(const CStdString& component) const {
  const CStdString installedBy = getSpecialValue(component, "InstalledBy");
  return !installedBy.IsEmpty() && installedBy.CompareNoCase(qualifier_.c_str()) != 0;
}

bool UninstallLog::AddComponent(const CStdString& component, const CStdString& parent,
                                bool shared) {
  if (component.CompareNoCase(parent.c_str()) == 0) {
    GetDebugLog() << "UninstallLog::AddComponent: " << component
                  << ": cannot be the same as its parent" << std::endl;
    return false;
  }
  if (parent.IsEmpty()) return true;
  IniSection* parentSection = findSection(kComponent, parent, true);
  if (!parentSection) {
    GetDebugLog() << "UninstallLog::AddComponent: could not load or create parent section "
                  << parent << std::endl;
    return false;
  }
  CStdString key = component;
  if (shared) {
    GetOrCreateSection(component + kSpecialSuffix)->SetValue("Shared", "1");
    addToSpecialList(component, "InstalledBy", qualifier_);
  } else {
    qualify(key);
  }
  parentSection->SetValue(key, "1");
  return true;
}

bool UninstallLog::ownsSection(const CStdString& sectionName, const CStdString& component,
                               bool shared) const {
  CStdString base = sectionName;
  const int comma = sectionName.ReverseFind(',');
  if (sectionName.Find(',', 1) > 0) {
    if (shared) return false;
    if (sectionName.Mid(comma + 1).CompareNoCase(qualifier_.c_str()) != 0) return false;
    base = sectionName.Left(comma);
  } else if (!shared) {
    return false;
  }
  const int underscore = base.ReverseFind('_');
  if (underscore > 0) base = base.Left(underscore);
  return base.CompareNoCase(component.c_str()) == 0;
}

bool UninstallLog::RemoveComponent(const CStdString& component, bool shared) {
  GetDebugLog() << "- Component: " << component << std::endl;
  if (shared) {
    removeFromSpecialList(component, "InstalledBy", qualifier_);
    return true;
  }
  const CStdString key = componentKey(component);
  std::deque<IniSection*> queue;
  std::vector<CStdString> visited{kRoot};
  if (IniSection* root = FindSection(kRoot)) queue.push_back(root);
  while (!queue.empty()) {
    IniSection* section = queue.front();
    queue.pop_front();
    CStdString value;
    if (!section->GetValue(key, value)) {
      for (const CStdString& child : SectionKeys(*section)) {
        IniSection* childSection = FindSection(child);
        if (!childSection || ContainsNoCase(visited, child)) continue;
        visited.push_back(child);
        queue.push_back(childSection);
      }
      continue;
    }
    section->RemoveValue(key);
    const bool componentShared = isShared(component);
    std::vector<CStdString> owned;
    for (const auto& held : GetSections()) {
      if (ownsSection(held->GetName(), component, componentShared))
        owned.push_back(held->GetName());
    }
    for (const CStdString& name : owned) RemoveSection(name, false);
    return true;
  }
  return false;
}

bool UninstallLog::ChangeComponent(const CStdString& component, const CStdString& oldParent,
                                   const CStdString& newParent, bool removeOldParentIfEmpty) {
  IniSection* parentSection = findSection(kComponent, oldParent, false);
  const CStdString key = componentKey(component);
  CStdString value;
  if (!parentSection || !parentSection->GetValue(key, value)) return false;
  parentSection->RemoveValue(key);
  std::vector<CStdString> children;
  getChildren(oldParent, children, true);
  if (children.empty() && removeOldParentIfEmpty) {
    GetDebugLog() << "UninstallLog::ChangeComponent: need to remove " << oldParent << std::endl;
    RemoveComponent(oldParent, false);
  }
  return AddComponent(component, newParent, isShared(component));
}

void UninstallLog::getChildren(const CStdString& component, std::vector<CStdString>& children,
                               bool all) const {
  CStdStringList keys;
  getItems(kComponent, component, keys);
  for (const CStdString& key : keys) {
    CStdString name;
    CStdString qualifier;
    splitQualifiedName(key, name, qualifier);
    bool take = all;
    if (!take && isShared(name)) {
      take = specialListContains(name, "InstalledBy", qualifier_);
    } else if (!take) {
      take = qualifier.CompareNoCase(qualifier_.c_str()) == 0;
    }
    if (take) children.push_back(name);
  }
}

bool UninstallLog::isDescendant(const CStdString& root, const CStdString& component,
                                bool thisProductOnly) const {
  // A log whose components list each other in a circle still ends the walk.
  std::vector<CStdString> visited{root};
  std::vector<CStdString> pending{root};
  while (!pending.empty()) {
    const CStdString name = pending.back();
    pending.pop_back();
    std::vector<CStdString> children;
    getChildren(name, children, !thisProductOnly);
    for (const CStdString& child : children) {
      if (child.CompareNoCase(component.c_str()) == 0) return true;
      if (ContainsNoCase(visited, child)) continue;
      visited.push_back(child);
      pending.push_back(child);
    }
  }
  return false;
}

bool UninstallLog::isInstalled(const CStdString& component, bool thisProductOnly) const {
  return isDescendant(kRoot, component, thisProductOnly);
}

bool UninstallLog::hasAnyComponent() const {
  IniSection* root = FindSection(kRoot);
  return root && !SectionKeys(*root).empty();
}

void UninstallLog::getProductQualifiers(CStdStringList& qualifiers) const {
  qualifiers.flags |= CStdStringList::kRefuseEquals;
  qualifiers.clear();
  IniSection* root = FindSection(kRoot);
  if (!root) return;
  for (const CStdString& key : SectionKeys(*root)) {
    CStdString name;
    CStdString qualifier;
    splitQualifiedName(key, name, qualifier);
    qualifiers.Add(qualifier);
  }
}

int UninstallLog::countItemUsers(int type, const CStdString& item) {
  const CStdString saved = qualifier_;
  CStdStringList qualifiers;
  getProductQualifiers(qualifiers);
  int count = 0;
  for (const CStdString& qualifier : qualifiers) {
    qualifier_ = qualifier;
    std::vector<CStdString> visited{kRoot};
    std::vector<CStdString> stack{kRoot};
    while (!stack.empty()) {
      const CStdString name = stack.back();
      stack.pop_back();
      if (hasItem(type, name, item)) ++count;
      std::vector<CStdString> children;
      getChildren(name, children, false);
      for (const CStdString& child : children) {
        if (ContainsNoCase(visited, child)) continue;
        visited.push_back(child);
        stack.push_back(child);
      }
    }
  }
  qualifier_ = saved;
  return count;
}

void UninstallLog::fixupComponentTree() {
  for (const FixupRow* row = kFixups; row->component[0] != '\0'; ++row) {
    ChangeComponent(row->component, row->oldParent, row->newParent,
                    CStdString(row->removeOldParentIfEmpty) == "1");
  }
}

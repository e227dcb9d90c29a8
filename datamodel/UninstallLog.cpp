/*
 * Keeps the uninstall log as an INI model of a component tree rooted at the section "Install". A
 * component's main section lists its children as keys, and sections named with a type suffix list
 * its items. Unshared components carry the product's qualifier after a comma, so several products
 * fit in one log; shared ones go without it and name their products in an "InstalledBy" list. Load
 * reads the log, takes over legacy logs, repairs the tree and, on commit, saves before old sources
 * are deleted. An index built on demand answers usage and holder queries, so code that changes the
 * model must report the change to it or drop it.
 */
#include "UninstallLog.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>

#include "OldUnstLog.h"
#include "UninstallLogIndex.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/NameSet.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/TextFile.h"

namespace {

// isShared treats this name as shared whatever the log says, so the root section gets no qualifier
// and all products meet in it.
const char kRoot[] = "Install";
const char kSpecialSuffix[] = "_Special";

// The suffix picks the section and the value is what is stored beside the item's key. Types 1 and
// 2 share "_Files" and differ only in the value, so one file name can be logged as one of the two
// at a time.
struct ItemType {
  const char* suffix;
  const char* value;
};

// Indexed by the item type; type 7 takes the caller's value.
const ItemType kItemTypes[] = {
    {"", ""},        {"_Files", "1"}, {"_Files", "2"},  {"_Reg", "1"},     {"_Reg", "2"},
    {"_Start", "1"}, {"_Start", "2"}, {"_Special", ""}, {"_Service", "1"},
};

static_assert(sizeof kItemTypes / sizeof kItemTypes[0] == UninstallLog::kTypeCount,
              "one row per item type");

bool IsValidType(int type) {
  return type >= 0 && type < UninstallLog::kTypeCount;
}

// A component to be moved from one parent to another. "1" in the last field also removes the old
// parent once it has no children left.
struct FixupRow {
  const char* component;
  const char* oldParent;
  const char* newParent;
  const char* removeOldParentIfEmpty;
};

// The row with an empty component ends the loop in fixupComponentTree, so new rows go before it.
const FixupRow kFixups[] = {
    {"Glyphane", "Tools", "Install", "1"},
    {"", "", "", ""},
};

// Keys distinct without regard to case, in that order.
void SortNoCase(std::vector<std::string_view>& keys) {
  const auto before = [](std::string_view a, std::string_view b) {
    return CompareViewNoCase(a, b) < 0;
  };
  // Items are mostly logged in the order they are installed, often already sorted.
  if (!std::is_sorted(keys.begin(), keys.end(), before))
    std::sort(keys.begin(), keys.end(), before);
}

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

// Refuses an empty key, one that starts like a comment, one with an equals sign or line break
// inside and one with blanks at its ends. Written with the value 1, the key "a=b" would become
// "a=b=1", which a reader splitting at the first equals sign takes for the key "a".
bool ReadsBackAsKey(const CStdString& key) {
  if (key.IsEmpty() || key[0] == ';' || key[0] == '#') return false;
  if (key.find_first_of("=\r\n") != CStdString::npos) return false;
  CStdString trimmed = key;
  trimmed.Trim();
  return trimmed == key;
}

std::vector<CStdString> SectionKeys(IniSection& section) {
  // The keys are copied, so the list stays valid when the section is changed or removed
  // afterwards.
  std::vector<CStdString> keys;
  section.ForEachPair([&](std::string_view key, std::string_view) { keys.emplace_back(key); });
  return keys;
}

// Every mode but 2 loads the log at once, which also takes over an existing "CvnFiles.usr" and
// repairs the tree in memory. Nothing is written until a later Save or a Load with commit.
UninstallLog::UninstallLog(int mode) : IniFile(false) {
  if (mode != 2) Load(false, false);
}

// Defined here because the unique_ptr holding the index needs the complete UninstallLogIndex type
// to delete it.
UninstallLog::~UninstallLog() = default;

const char* UninstallLog::typeSuffix(int type) {
  return IsValidType(type) ? kItemTypes[type].suffix : "";
}

// Built from the log's present contents at first need, then kept until a change drops it.
UninstallLogIndex& UninstallLog::index() {
  if (!index_) index_ = std::make_unique<UninstallLogIndex>(*this);
  return *index_;
}

// Takes the index's answer to a reported change: false means it could not keep up, so it is
// dropped and built anew at the next use.
void UninstallLog::follow(bool followed) {
  if (!followed) index_.reset();
}

// The caller can change the returned section without the index hearing of it, so the index is
// dropped beforehand. Do not change the section through this pointer after index() has run again.
IniSection* UninstallLog::GetOrCreateSection(const CStdString& name) {
  index_.reset();
  return IniFile::GetOrCreateSection(name);
}

void UninstallLog::SetValue(const CStdString& section, const CStdString& key,
                            const CStdString& value) {
  index_.reset();
  IniFile::SetValue(section, key, value);
}

std::unique_ptr<IniSection> UninstallLog::RemoveSection(const CStdString& name, bool detach) {
  index_.reset();
  return IniFile::RemoveSection(name, detach);
}

void UninstallLog::Clear() {
  index_.reset();
  IniFile::Clear();
}

// Reports a new key to the index instead of dropping it, so logging many items does not force a
// rebuild after each. The report comes before the write, while the section is still as the index
// knows it.
void UninstallLog::setValueIn(IniSection& section, const CStdString& key, const CStdString& value) {
  CStdString old;
  if (!section.GetValue(key, old)) {
    if (index_) follow(index_->keyAdded(section.GetName(), key));
  } else if (old != value &&
             (key.CompareNoCase("Shared") == 0 || key.CompareNoCase("InstalledBy") == 0)) {
    // Which products reach the component, and which sections are its own, change with these.
    index_.reset();
  }
  section.SetValue(key, value);
}

void UninstallLog::removeValueFrom(IniSection& section, const CStdString& key) {
  section.RemoveValue(key, [&] {
    if (index_) follow(index_->keyRemoved(section.GetName(), key));
  });
}

void UninstallLog::removeSection(const CStdString& name) {
  IniSection* section = FindSection(name);
  if (!section) return;
  // The index is told while the section and its keys still exist. The base class method is then
  // called directly, because the override would drop the index that has just been brought up to
  // date.
  if (index_) follow(index_->sectionRemoved(*section));
  IniFile::RemoveSection(name, false);
}

PathObject UninstallLog::LogFilePath() {
  PathObject path = SystemPath(SystemPath::kSystemDirectory);
  path.SetFileName("CvnFiles.ulf");
  return path;
}

PathObject UninstallLog::LegacyUserLogPath() {
  PathObject path = SystemPath(SystemPath::kSystemDirectory);
  path.SetFileName("CvnFiles.usr");
  return path;
}

bool UninstallLog::hasLegacyLogs() {
  return FileOp::Exists(LegacyUserLogPath()) || OldUnstLog::legacyLogExists();
}

// Returns false only when commit is set and the save fails. A log that cannot be read does not
// stop the load, and with commit it leads to a log being written.
bool UninstallLog::Load(bool importRegistryLog, bool commit) {
  index_.reset();
  const bool read = Read(LogFilePath());
  // A log that neither an import nor the repair changes is written back only when asked to.
  const uint64_t readRevision = GetRevision();
  loaded_ = true;
  const PathObject userLog = LegacyUserLogPath();
  if (FileOp::Exists(userLog)) {
    OldUnstLog legacy(userLog);
    legacy.setQualifier(qualifier_);
    legacy.loadFromFile();
    legacy.convertAll(*this);
    // Makes the next successful Save delete the user log, even when this call does not commit.
    importedUserLog_ = true;
  }
  // Declared outside the block because the old sources are removed through this object after the
  // save.
  std::unique_ptr<OldUnstLog> legacy;
  if (importRegistryLog) {
    legacy = std::make_unique<OldUnstLog>();
    legacy->setQualifier(qualifier_);
    legacy->loadFromRegistryAndFile();
    legacy->convertAll(*this);
  }
  // The imports changed sections the index does not see.
  index_.reset();
  fixupComponentTree();
  // The legacy registry log and log file go only once the log that holds their contents is
  // written; removing them first would lose them when the write fails.
  // Nor while part of the registry log could not be read: it is taken over again next time.
  if (!commit) return true;
  if ((!read || GetRevision() != readRevision || importedUserLog_) && !Save()) return false;
  if (legacy && legacy->readWhole()) legacy->removeLegacyLog();
  return true;
}

bool UninstallLog::Read(const PathObject& path) {
  index_.reset();
  return IniFile::Read(path.GetFullPath());
}

bool UninstallLog::Write(const PathObject& path) {
  // With logIsEmpty_ set the log is represented by having no file, and that counts as a successful
  // write.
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
  // The user log goes only after its contents are in the written log. Clearing the flag keeps
  // later saves from deleting a file that was not taken over.
  if (importedUserLog_) {
    FileOp::Remove(LegacyUserLogPath(), 0);
    importedUserLog_ = false;
  }
  return true;
}

// "Tools,No_OEM" gives "Tools" and "No_OEM"; plain "Tools" leaves the qualifier empty. The outputs
// are emptied before the text is read, so neither may be the same object as qualifiedName.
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
  // The section name is put together by hand because getSection calls this method to decide on the
  // qualifier, and using it here would never end. An empty value converts to 0 and so means
  // unshared.
  return std::atoi(IniFile::GetValue(name + kSpecialSuffix, "Shared").c_str()) == 1;
}

void UninstallLog::qualify(CStdString& name) const {
  if (!qualifier_.IsEmpty()) name += "," + qualifier_;
}

// Returns a reference to the argument or to defaultComponent_, so the result must not be kept
// longer than the argument lives.
const CStdString& UninstallLog::componentOrDefault(const CStdString& component) const {
  return component.IsEmpty() ? defaultComponent_ : component;
}

// Gives the key under which a parent lists the component: with the qualifier "No_OEM", "Tools"
// becomes "Tools,No_OEM" when unshared and stays "Tools" when shared.
CStdString UninstallLog::componentKey(const CStdString& component) const {
  CStdString key = component;
  if (!isShared(component)) qualify(key);
  return key;
}

// The suffix goes before the qualifier: type 1 of an unshared "Tools" under "No_OEM" is
// "Tools_Files,No_OEM", of a shared one "Tools_Files". An invalid type gives an empty name, which
// callers have to test for.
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

// Hands out a section the caller may change directly, which is why the index goes. Methods that
// report their own changes use typeSection instead.
IniSection* UninstallLog::findSection(int type, const CStdString& component, bool create) {
  index_.reset();
  return typeSection(type, component, create);
}

IniSection* UninstallLog::typeSection(int type, const CStdString& component, bool create) {
  const CStdString name = getSection(type, component);
  if (name.IsEmpty()) return nullptr;
  IniSection* section = FindSection(name);
  // An empty section changes no count: the index goes by section names.
  if (!section && create) section = IniFile::GetOrCreateSection(name);
  return section;
}

bool UninstallLog::addItem(int type, const CStdString& component, const CStdString& item) {
  // Checked before the section is created, so a refused item leaves no empty section behind.
  if (!ReadsBackAsKey(item)) {
    GetDebugLog() << "UninstallLog::addItem: item \"" << item
                  << "\" would not read back as written, not recorded" << std::endl;
    return false;
  }
  IniSection* section = typeSection(type, component, true);
  if (!section) return false;
  setValueIn(*section, item, kItemTypes[type].value);
  return true;
}

bool UninstallLog::removeItem(int type, const CStdString& component, const CStdString& item) {
  const CStdString name = getSection(type, component);
  return !name.IsEmpty() && removeItemFrom(name, item);
}

// True means the section was there, not that it held the item. When the last item goes, the
// section goes with it.
bool UninstallLog::removeItemFrom(const CStdString& sectionName, const CStdString& item) {
  IniSection* section = FindSection(sectionName);
  if (!section) return false;
  removeValueFrom(*section, item);
  if (section->IsEmpty()) removeSection(section->GetName());
  return true;
}

bool UninstallLog::hasItem(int type, const CStdString& component, const CStdString& item) const {
  const CStdString name = getSection(type, component);
  IniSection* section = name.IsEmpty() ? nullptr : FindSection(name);
  CStdString value;
  // Goes by the key alone and ignores the value, so a file logged as type 2 is also found when
  // asked for as type 1.
  return section && section->GetValue(item, value);
}

// Types sharing a section are told apart by the stored number: with a=1 and b=2 in "_Files", type
// 2 yields only b. Component and special sections yield every key. The views point into the
// section and hold only until it changes.
void UninstallLog::itemKeys(int type, const IniSection& section,
                            std::vector<std::string_view>& keys) {
  const bool everyKey = type == kComponent || type == kSpecial;
  const int wanted = std::atoi(kItemTypes[type].value);
  keys.reserve(keys.size() + section.KeyCount());
  section.ForEachPair([&](std::string_view key, std::string_view value) {
    if (everyKey || std::atoi(CStdString(value).c_str()) == wanted) keys.push_back(key);
  });
}

void UninstallLog::getItems(int type, const CStdString& component, CStdStringList& items) const {
  const CStdString name = getSection(type, component);
  IniSection* section = name.IsEmpty() ? nullptr : FindSection(name);
  if (!section) return;
  std::vector<std::string_view> keys;
  itemKeys(type, *section, keys);
  // A large section is sorted once instead of inserted into the list key by key; its keys are
  // distinct without regard to case, so sorting once gives what adding one by one would.
  const bool append = items.empty() && items.flags == CStdStringList::kRefuseEquals;
  if (append) SortNoCase(keys);
  for (std::string_view key : keys) {
    if (append)
      items.emplace_back(key);
    else
      items.Add(CStdString(key));
  }
}

// The output is emptied first, so a missing section gives an empty result and not the previous
// one. Use the views before the log changes, since they point into it.
void UninstallLog::getItemViews(int type, const CStdString& component,
                                std::vector<std::string_view>& items) const {
  items.clear();
  const CStdString name = getSection(type, component);
  IniSection* section = name.IsEmpty() ? nullptr : FindSection(name);
  if (!section) return;
  itemKeys(type, *section, items);
  SortNoCase(items);
}

CStdString UninstallLog::getSpecialValue(const CStdString& component, const CStdString& key) const {
  return IniFile::GetValue(getSection(kSpecial, component), key);
}

void UninstallLog::setSpecialValue(const CStdString& component, const CStdString& key,
                                   const CStdString& value) {
  if (IniSection* section = typeSection(kSpecial, component, true))
    setValueIn(*section, key, value);
}

void UninstallLog::addToSpecialList(const CStdString& component, const CStdString& key,
                                    const CStdString& value) {
  CStdString text = getSpecialValue(component, key);
  if (text.IsEmpty()) {
    text = value;
  } else {
    // Adding "b" to "A,B" changes nothing because case is ignored, while "C" gives "A,B,C". A list
    // already ending in a comma gets no second one, so no empty entry arises.
    if (ContainsNoCase(SplitCommaList(text), value)) return;
    if (text.back() != ',') text += ",";
    text += value;
  }
  setSpecialValue(component, key, text);
}

void UninstallLog::removeFromSpecialList(const CStdString& component, const CStdString& key,
                                         const CStdString& value) {
  const CStdString text = getSpecialValue(component, key);
  // The list is rebuilt without the value, so "A,B,C" less "b" becomes "A,C", and it is written
  // back only if the text differs. Removing the last entry leaves the key with an empty text.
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
  // The whole list is compared, not its entries: under the qualifier "No_OEM" the list "No_OEM"
  // gives false, while "No_OEM,X" gives true because another product is named too.
  return !installedBy.IsEmpty() && installedBy.CompareNoCase(qualifier_.c_str()) != 0;
}

bool UninstallLog::AddComponent(const CStdString& component, const CStdString& parent,
                                bool shared) {
  // A component listed in its own section would be a circle of one in the tree.
  if (component.CompareNoCase(parent.c_str()) == 0) {
    GetDebugLog() << "UninstallLog::AddComponent: " << component
                  << ": cannot be the same as its parent" << std::endl;
    return false;
  }
  // Without a parent there is no section to list the component in, so nothing is recorded and the
  // call still succeeds.
  if (parent.IsEmpty()) return true;
  IniSection* parentSection = typeSection(kComponent, parent, true);
  if (!parentSection) {
    GetDebugLog() << "UninstallLog::AddComponent: could not load or create parent section "
                  << parent << std::endl;
    return false;
  }
  CStdString key = component;
  if (shared) {
    // The mark must be set before the list is changed: addToSpecialList finds its section through
    // isShared, and without the mark "InstalledBy" would land in the section with the qualifier.
    setValueIn(*IniFile::GetOrCreateSection(component + kSpecialSuffix), "Shared", "1");
    addToSpecialList(component, "InstalledBy", qualifier_);
  } else {
    qualify(key);
  }
  setValueIn(*parentSection, key, "1");
  return true;
}

// Returns the names of sections that exist and removes nothing itself.
std::vector<CStdString> UninstallLog::ownSections(const CStdString& component, bool shared) {
  std::vector<CStdString> owned;
  // Without a qualifier an unshared component's sections cannot be told from another product's.
  if (!shared && qualifier_.IsEmpty()) return owned;
  // Several types share a suffix, so the nine rows come down to six suffixes and no section is
  // named twice.
  std::vector<CStdString> suffixes;
  for (const ItemType& type : kItemTypes)
    if (!ContainsNoCase(suffixes, type.suffix)) suffixes.push_back(type.suffix);
  for (const CStdString& suffix : suffixes) {
    const CStdString base = component + suffix;
    // "C_Files" may itself be a component, whose main section stays.
    if (!suffix.IsEmpty() && index().isComponent(base)) continue;
    const CStdString name = shared ? base : base + "," + qualifier_;
    if (FindSection(name)) owned.push_back(name);
  }
  return owned;
}

// For a shared component only this product's entry in "InstalledBy" goes; its place in the tree
// and its sections stay. Otherwise the key is taken from its holder and the component's sections
// are removed, with false when no holder is found.
bool UninstallLog::RemoveComponent(const CStdString& component, bool shared) {
  GetDebugLog() << "- Component: " << component << std::endl;
  if (shared) {
    if (index_ && specialListContains(component, "InstalledBy", qualifier_)) {
      // Told before the list changes. setValueIn drops whatever index_ holds when "InstalledBy"
      // gets a new value, so the index waits in kept meanwhile; if follow has just dropped it,
      // index_ is simply null again at the end.
      follow(index_->productLeft(qualifier_, component));
      // The index has followed: the list changes without dropping it.
      std::unique_ptr<UninstallLogIndex> kept = std::move(index_);
      removeFromSpecialList(component, "InstalledBy", qualifier_);
      index_ = std::move(kept);
    } else {
      removeFromSpecialList(component, "InstalledBy", qualifier_);
    }
    return true;
  }
  const CStdString key = componentKey(component);
  IniSection* parent = firstHolder(key);
  if (!parent) return false;
  removeValueFrom(*parent, key);
  // The list of names is complete before the first removal. That matters because isShared reads
  // the "_Special" section, which is among those to be removed.
  for (const CStdString& name : ownSections(component, isShared(component))) removeSection(name);
  return true;
}

// The index settles the question when it can; an empty holder then means that no section lists the
// key. Otherwise the tree is searched level by level from the root, so the holder nearest to the
// root wins.
IniSection* UninstallLog::firstHolder(const CStdString& key) {
  std::string holder;
  if (index().onlyHolder(key, holder)) return holder.empty() ? nullptr : FindSection(holder);
  std::deque<IniSection*> queue;
  NameSet visited;
  visited.insert(kRoot);
  if (IniSection* root = FindSection(kRoot)) queue.push_back(root);
  while (!queue.empty()) {
    IniSection* section = queue.front();
    queue.pop_front();
    CStdString value;
    if (section->GetValue(key, value)) return section;
    // A child's key is also the name of its main section, qualifier included, so it can be looked
    // up as it stands. The visited set ends the search when components list each other in a
    // circle.
    for (const CStdString& child : SectionKeys(*section)) {
      IniSection* childSection = FindSection(child);
      if (childSection && visited.insert(child)) queue.push_back(childSection);
    }
  }
  return nullptr;
}

bool UninstallLog::ChangeComponent(const CStdString& component, const CStdString& oldParent,
                                   const CStdString& newParent, bool removeOldParentIfEmpty) {
  IniSection* parentSection = typeSection(kComponent, oldParent, false);
  const CStdString key = componentKey(component);
  CStdString value;
  if (!parentSection || !parentSection->GetValue(key, value)) return false;
  // Removed before the children are counted, so the old parent counts as empty when this was its
  // last child. The count takes in other products' children too, which keep the parent in place.
  removeValueFrom(*parentSection, key);
  std::vector<CStdString> children;
  getChildren(oldParent, children, true);
  if (children.empty() && removeOldParentIfEmpty) {
    GetDebugLog() << "UninstallLog::ChangeComponent: need to remove " << oldParent << std::endl;
    RemoveComponent(oldParent, false);
  }
  return AddComponent(component, newParent, isShared(component));
}

// Appends names without their qualifier. Unless all is set, a shared child counts when this
// product is in its "InstalledBy" list and an unshared one when its qualifier matches. With all
// set, "Tools,A" and "Tools,B" both come back as "Tools".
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

// Walks down from root with a stack; the order does not matter for a yes or no. The root itself is
// found only if some section below lists it.
bool UninstallLog::isDescendant(const CStdString& root, const CStdString& component,
                                bool thisProductOnly) const {
  // A log whose components list each other in a circle still ends the walk.
  NameSet visited;
  visited.insert(root);
  std::vector<CStdString> pending{root};
  while (!pending.empty()) {
    const CStdString name = pending.back();
    pending.pop_back();
    std::vector<CStdString> children;
    getChildren(name, children, !thisProductOnly);
    for (const CStdString& child : children) {
      if (child.CompareNoCase(component.c_str()) == 0) return true;
      if (visited.insert(child)) pending.push_back(child);
    }
  }
  return false;
}

bool UninstallLog::isInstalled(const CStdString& component, bool thisProductOnly) const {
  return isDescendant(kRoot, component, thisProductOnly);
}

bool UninstallLog::hasAnyComponent() const {
  IniSection* root = FindSection(kRoot);
  return root && !root->IsEmpty();
}

void UninstallLog::getProductQualifiers(CStdStringList& qualifiers) const {
  // Set before anything is added, so products with several components under the root appear once.
  // A shared component's key has no comma and offers an empty qualifier.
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
  if (!IsValidType(type)) {
    getSection(type, CStdString());  // logs the invalid type
    return 0;
  }
  return index().users(type, item);
}

// Runs at each load and changes nothing once a row is done, because ChangeComponent returns early
// when the component is not listed under the old parent.
void UninstallLog::fixupComponentTree() {
  for (const FixupRow* row = kFixups; row->component[0] != '\0'; ++row) {
    ChangeComponent(row->component, row->oldParent, row->newParent,
                    CStdString(row->removeOldParentIfEmpty) == "1");
  }
}

#include "ComponentRemoval.h"

#include <algorithm>
#include <map>
#include <vector>

#include <windows.h>

#include "LegacyLogs.h"
#include "RemovalProgress.h"
#include "RemovalReport.h"
#include "ScriptCodes.h"
#include "actions/Killer.h"
#include "actions/ScanAction.h"
#include "actions/UninstallerComponent.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/FullDisk.h"
#include "common/NameSet.h"
#include "removal/FileRemoval.h"
#include "datamodel/GlobalUninstallLog.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

namespace {

using script_codes::kPart;
using script_codes::kRemove;
// Keys of [Uninstall] that are no components: the spooler's removals and the uninstaller's own
// choice.
const char* const kNotComponents[] = {"Printers", "Drivers", "Uninstaller"};
// The [Uninstall] entry of the suite's scanner, which the tree offers when one is connected.
const char kScanner[] = "scanner";
// A script whose sections list each other stops here.
constexpr int kMaxDepth = 32;
// The log's pseudo component of the files and folders an earlier run could neither delete nor
// schedule for the restart; never listed under [Install], so no component and no item's user.
const char kPendingFiles[] = "PendingFiles";

// A component without a usable description only loses what the log records for it.
std::unique_ptr<GenericComponent> Plain(const CStdString& name, const char* why) {
  GetDebugLog() << "ComponentRemoval::make: component " << name << " " << why
                << "; removing what the log records for it" << std::endl;
  return std::make_unique<GenericComponent>(name, "", "", "", false, std::vector<CStdString>{},
                                            std::vector<CStdString>{}, std::vector<CStdString>{},
                                            std::vector<CStdString>{}, std::vector<CStdString>{});
}

// Whether the dotted path names the component already: a script whose sections name each other
// loops there.
bool OnPath(const CStdString& path, const CStdString& name) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('.', start);
    if (end == CStdString::npos) end = path.size();
    if (CompareTextNoCase(path.substr(start, end - start).c_str(), name.c_str()) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::vector<CStdString> Keys(const IniFile& script, const char* sectionName) {
  std::vector<CStdString> keys;
  IniSection* section = script.FindSection(sectionName);
  if (section) keys = SectionKeys(*section);
  return keys;
}

// The factory reads the script being run while it builds components.
class InstallScriptScope {
 public:
  explicit InstallScriptScope(IniFile& script) { CurrentInstallScript = &script; }
  ~InstallScriptScope() { CurrentInstallScript = nullptr; }
  InstallScriptScope(const InstallScriptScope&) = delete;
  InstallScriptScope& operator=(const InstallScriptScope&) = delete;
};

}  // namespace

ComponentRemoval::ComponentRemoval(IniFile& script, RemovalProgress* progress)
    : script_(script), progress_(progress) {}

ComponentRemoval::~ComponentRemoval() = default;

std::vector<ComponentRemoval::Choice> ComponentRemoval::choices(const CStdString& path,
                                                                const CStdString& name,
                                                                const CStdString& own) const {
  std::vector<Choice> found;
  // The tree writes the section of the key after the preparation wrote the dotted one: the
  // user's choice comes first and the dotted section only adds what the first does not name.
  IniSection* const first = script_.FindSection(name);
  for (IniSection* section : {first, script_.FindSection(path)}) {
    if (!section) continue;
    CStdString key;
    CStdString value;
    CStdString firstValue;
    for (section->Reset(); section->GetCurrentValue(key, value); section->Next()) {
      const bool named = section != first && first && first->GetValue(key, firstValue);
      if (!key.empty() && !named) found.push_back({key, value});
    }
    if (path.CompareNoCase(name.c_str()) == 0) break;  // a top-level component: one section
  }
  // A child the log records and the script does not name follows its parent: it goes with a
  // parent marked whole, and stays below one marked in part.
  if (own == kRemove) {
    std::vector<CStdString> logged;
    GlobalUninstallLog().getChildren(name, logged, false);
    for (const CStdString& child : logged) {
      const bool named = std::any_of(found.begin(), found.end(), [&](const Choice& choice) {
        return choice.name.CompareNoCase(child.c_str()) == 0;
      });
      if (!named) found.push_back({child, own});
    }
  }
  return found;
}

CifFile* ComponentRemoval::description(const CStdString& fileName) {
  auto found = descriptions_.find(fileName);
  if (found != descriptions_.end()) return found->second.get();
  PathObject path = ProductIni::GetConfigDirectory();
  path.SetFileName(fileName);
  std::unique_ptr<CifFile> cif;
  if (FileOp::Exists(path)) {
    // Action lines are written one per line without a key.
    cif = std::make_unique<CifFile>(true);
    cif->SetFileName(path.GetFullPath());
  }
  return descriptions_.emplace(fileName, std::move(cif)).first->second.get();
}

std::unique_ptr<InstallComponent> ComponentRemoval::make(const CStdString& name) {
  const ComponentInfo* entry = components_ ? components_->find(name) : nullptr;
  if (!entry || entry->getCifFile().IsEmpty()) return Plain(name, "has no description");
  CifFile* cif = description(entry->getCifFile());
  if (!cif) return Plain(name, ("misses its description " + entry->getCifFile()).c_str());
  // The path install.map gives, ending in the name as the log spells it.
  const CStdString path = entry->getName();
  const int dot = path.ReverseFind('.');
  std::unique_ptr<InstallComponent> component =
      factory_.doMake(dot < 0 ? name : path.Left(dot + 1) + name, *cif);
  if (!component) return Plain(name, "cannot be built from its description");
  return component;
}

bool ComponentRemoval::whole(const CStdString& path, const CStdString& name, int depth) const {
  if (depth >= kMaxDepth) return false;
  const std::vector<Choice> below = choices(path, name, kRemove);
  return std::all_of(below.begin(), below.end(), [&](const Choice& child) {
    return child.value == kRemove && !OnPath(path, child.name) &&
           whole(path + "." + child.name, child.name, depth + 1);
  });
}

std::unique_ptr<InstallComponent> ComponentRemoval::build(const CStdString& path,
                                                          const CStdString& name, int depth) {
  built_.insert(name);
  paths_.push_back(path);
  std::unique_ptr<InstallComponent> component = make(name);
  Components below;
  chosenBelow(path, name, kRemove, depth, below);
  for (std::unique_ptr<InstallComponent>& child : below)
    component->addSubComponent(std::move(child));
  return component;
}

void ComponentRemoval::chosenBelow(const CStdString& path, const CStdString& name,
                                   const CStdString& own, int depth, Components& chosen) {
  if (depth >= kMaxDepth) return;
  for (const Choice& child : choices(path, name, own)) {
    if (child.value != kRemove && child.value != kPart) continue;
    if (OnPath(path, child.name)) {
      GetDebugLog() << "ComponentRemoval::chosenBelow: component " << child.name
                    << " is named below itself; not followed" << std::endl;
      continue;
    }
    const CStdString childPath = path + "." + child.name;
    if (child.value == kRemove && whole(childPath, child.name, depth + 1)) {
      chosen.push_back(build(childPath, child.name, depth + 1));
    } else {
      GetDebugLog() << "ComponentRemoval::chosenBelow: component " << child.name
                    << " is partly chosen; it stays with its own parts" << std::endl;
      chosenBelow(childPath, child.name, child.value, depth + 1, chosen);
    }
  }
}

UninstallLog& ComponentRemoval::LoadLog() {
  PathObject productFile = ProductIni::GetConfigDirectory();
  productFile.SetFileName("product.ini");
  const bool productRead = ProductIni::Read(productFile.GetFullPath());
  // The uninstaller component asks the catalogue which devices are the suite's scanners.
  CStdString useDriversIni;
  ProductIni::GetValue("GENERAL", "UseDriversIni", useDriversIni);
  // Read when first asked (a run that removes no port monitor and not the uninstaller asks
  // nothing of it): the uninstaller that started this run has read the file already.
  if (useDriversIni.CompareNoCase("1") == 0) {
    PathObject catalogue = ProductIni::GetConfigDirectory();
    catalogue.SetFileName("Drivers.ini");
    DriversIni::InitializeOnFirstUse(catalogue.GetFullPath());
  } else {
    ProductIni::InitializeDriversIni(false);
  }
  CStdString productKey;
  ProductIni::GetProductKey(productKey);
  UninstallLog& log = GlobalUninstallLog();
  log.Clear();  // as the file says now, also on a second run
  log.setQualifier(productKey);
  // Legacy logs are taken over into this log as it is read, which is then the run's.
  if (LegacyLogs::TakeOver(log, productFile, productRead)) return log;
  log.Load(false, false);
  return log;
}

void ComponentRemoval::takePendingFiles(UninstallLog& log) {
  // Files first, then folders from the deepest, so that each folder meets its zombies.
  CStdStringList files;
  log.getItems(UninstallLog::kFile, kPendingFiles, files);
  CStdStringList folderList;
  log.getItems(UninstallLog::kDirectory, kPendingFiles, folderList);
  std::vector<CStdString> folders(folderList.begin(), folderList.end());
  std::stable_sort(folders.begin(), folders.end(), [](const CStdString& a, const CStdString& b) {
    return a.GetLength() > b.GetLength();
  });
  for (const CStdString& file : files) {
    log.removeItem(UninstallLog::kFile, kPendingFiles, file);
    GetDebugLog() << "ComponentRemoval::takePendingFiles: file " << file
                  << " left by an earlier run" << std::endl;
    FileOp::Remove(PathObject(file), 0);
  }
  for (const CStdString& folder : folders) {
    log.removeItem(UninstallLog::kDirectory, kPendingFiles, folder);
    GetDebugLog() << "ComponentRemoval::takePendingFiles: folder " << folder
                  << " left by an earlier run" << std::endl;
    PathObject path;
    path.SetDirectory(folder);
    FileOp::Remove(path, 0);
  }
}

void ComponentRemoval::recordUnremoved(UninstallLog& log) {
  for (const PathObject& path : UnremovedZombies) {
    const bool file = path.HasFileName();
    const CStdString text = file ? path.GetFullPath() : path.GetDirectory();
    GetDebugLog() << "ComponentRemoval::Run: " << text << " stays recorded for the next run"
                  << std::endl;
    log.addItem(file ? UninstallLog::kFile : UninstallLog::kDirectory, kPendingFiles, text);
    // The record outlives a log that was to go with the uninstaller.
    log.setLogIsEmpty(false);
  }
  UnremovedZombies.clear();
}

std::vector<CStdString> ComponentRemoval::Entries(const IniFile& script) {
  std::vector<CStdString> entries;
  for (const CStdString& name : Keys(script, "Uninstall")) {
    const CStdString choice = script.GetValue("Uninstall", name);
    bool component = choice == kRemove || choice == kPart;
    for (const char* other : kNotComponents)
      component = component && name.CompareNoCase(other) != 0;
    if (name.CompareNoCase(kScanner) == 0) component = choice == kRemove;
    if (component) entries.push_back(name);
  }
  return entries;
}

void ComponentRemoval::Run() {
  UninstallLog& log = GlobalUninstallLog();

  const InstallScriptScope scope(script_);
  // What is in use now goes after the run, or at the reboot.
  ZombieMode = true;
  UnremovedZombies.clear();
  takePendingFiles(log);
  for (const CStdString& name : Entries(script_)) {
    if (progress_) progress_->Removing("Uninstall", ComponentName(name));
    if (name.CompareNoCase(kScanner) == 0) {
      Entry scanner;
      scanner.key = name;
      scanner.scanner = true;
      scanner.failed = !removeScanner();
      entries_.push_back(std::move(scanner));
      if (progress_) progress_->Removed("Uninstall");
      continue;
    }
    const CStdString choice = script_.GetValue("Uninstall", name);
    if (!components_) components_ = std::make_unique<ComponentInfoMap>();
    paths_.clear();
    Components chosen;
    const bool entire = choice == kRemove && whole(name, name, 0);
    if (entire) {
      GetDebugLog() << "ComponentRemoval::Run: uninstalling component " << name << std::endl;
      chosen.push_back(build(name, name, 0));
    } else {
      GetDebugLog() << "ComponentRemoval::Run: uninstalling what is chosen of component " << name
                    << std::endl;
      chosenBelow(name, name, choice, 0, chosen);
    }
    bool removed = true;
    for (const std::unique_ptr<InstallComponent>& part : chosen)
      removed = part->Uninstall() && removed;
    if (!removed) {
      GetDebugLog() << "ComponentRemoval::Run: component " << name << " was not fully removed"
                    << std::endl;
    }
    entries_.push_back({name, entire, !removed, std::move(paths_), false});
    paths_.clear();
    if (progress_) progress_->Removed("Uninstall");
  }
  if (script_.GetValue("Uninstall", "Uninstaller") == "1") {
    UninstallerComponent uninstaller("Uninstaller", "", "", "", false, {}, {}, {}, {}, {});
    uninstaller.Uninstall();
  }
  if (!ZombieList.empty()) FileOp::RemoveZombieFiles(false);
  ZombieMode = false;
  recordUnremoved(log);
  if (!log.Save()) {
    FullDisk::Note(GetLastError());
    GetDebugLog() << "ComponentRemoval::Run: the uninstall log could not be written" << std::endl;
  }
}

bool ComponentRemoval::removeScanner() {
  ScanAction({"UNINSTALL"}).Perform();
  // A device the removal left is still known to Windows.
  if (ScanAction().isDevicePresent()) {
    GetDebugLog() << "ComponentRemoval::removeScanner: the scanner could not be removed; it stays"
                  << std::endl;
    return false;
  }
  return true;
}

std::vector<RemovalReport::Part> ComponentRemoval::Outcomes() const {
  UninstallLog& log = GlobalUninstallLog();
  // The children each parent still lists, asked once per parent.
  std::map<CStdString, NameSet, LessNoCase> listed;
  const auto stillListed = [&](const CStdString& parent, const CStdString& name) {
    auto found = listed.find(parent);
    if (found == listed.end()) {
      std::vector<CStdString> children;
      log.getChildren(parent, children, false);
      NameSet names;
      for (const CStdString& child : children) names.insert(child);
      found = listed.emplace(parent, std::move(names)).first;
    }
    return found->second.contains(name);
  };
  std::vector<RemovalReport::Part> parts;
  for (const Entry& entry : entries_) {
    RemovalReport::Part part{entry.key};
    part.failed = entry.failed;
    part.went = entry.scanner && !entry.failed;
    // A component that was to go and is not in the log went, or was gone already.
    for (const CStdString& path : entry.paths) {
      const int dot = path.ReverseFind('.');
      const CStdString above = dot < 0 ? CStdString() : path.Left(dot);
      const int upper = above.ReverseFind('.');
      const CStdString parent = dot < 0 ? CStdString("Install") : above.Mid(upper + 1);
      part.went = part.went || !stillListed(parent, path.Mid(dot + 1));
    }
    part.unchosenStays = !entry.scanner && !entry.whole && stillListed("Install", entry.key);
    parts.push_back(part);
  }
  return parts;
}

std::unique_ptr<UninstallLog> ComponentRemoval::RecordedLog() {
  auto recorded = std::make_unique<UninstallLog>(2);
  CStdString productKey;
  ProductIni::GetProductKey(productKey);
  recorded->setQualifier(productKey);
  recorded->Read(UninstallLog::LogFilePath());
  return recorded;
}

int ComponentRemoval::ItemsLeft(UninstallLog& recorded) const {
  int count = Killer(recorded, kPendingFiles, nullptr).countLoggedItems();
  for (const CStdString& name : built_)
    if (recorded.isInstalled(name, true))
      count += 1 + Killer(recorded, name, nullptr).countLoggedItems();
  return count;
}

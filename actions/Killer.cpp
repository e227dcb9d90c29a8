#include "Killer.h"

#include <windows.h>

#include <ktmw32.h>

#include <functional>
#include <utility>
#include <vector>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/NameSet.h"
#include "removal/FileRemoval.h"
#include "removal/RegistryGuard.h"
#include "removal/RemovalGuard.h"
#include "common/SortedList.h"
#include "common/StringTokenizer.h"
#include "common/system/Registry.h"
#include "common/system/Shortcut.h"
#include "datamodel/UninstallLog.h"

namespace {

CStdString Lower(CStdString text) {
  text.MakeLower();
  return text;
}

CStdString WithoutTrailingBackslash(CStdString path) {
  path.TrimRight('\\');
  return path;
}

PathObject DirectoryPath(const CStdString& directory) {
  PathObject path;
  path.SetDirectory(directory);
  return path;
}

CStdString ParentKey(const CStdString& key) {
  const int slash = key.ReverseFind('\\');
  return slash < 0 ? CStdString() : key.Left(slash);
}

// The keys that a component's registry entries left, each asked once, after the last entry,
// whether it is empty now, and deleted then with its emptied parents: a component's entries
// mostly share their keys, and inside the component's transaction nothing can come in between.
class EmptiedKeys {
 public:
  void Add(const CStdString& root, const CStdString& key) {
    if (!key.IsEmpty() && seen_.insert(root + '\\' + key)) keys_.emplace_back(root, key);
  }
  void DeleteEmpty(Registry& registry) {
    for (const auto& [root, key] : keys_) registry.DeleteEmptyKey(root, key, true);
  }

 private:
  std::vector<std::pair<CStdString, CStdString>> keys_;
  NameSet seen_;
};

// Whether a link that could not be removed is still there while the guard would let it go: the
// next run tries it again. One the guard refuses is refused for good (its line says so).
bool LinkStays(const PathObject& link) {
  const CStdString path = link.GetFullPath();
  return RemovalGuard::Judge(path) == RemovalGuard::kMayRemove &&
         GetFileAttributesA(RemovalGuard::Normalise(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

SharedFileMap& SharedFileTable() {
  static SharedFileMap table;
  return table;
}

bool canRemoveSharedFile(const CStdString& path, const CStdString& component) {
  // Nearly always: no host declared a shared file, and no path needs lowering.
  if (SharedFileTable().empty()) return true;
  const auto found = SharedFileTable().find(Lower(path));
  if (found == SharedFileTable().end() || found->second.empty()) return true;
  return found->second.size() == 1 && found->second.front().CompareNoCase(component.c_str()) == 0;
}

Killer::Killer(UninstallLog& log, const CStdString& component, GuiTransfer* progress)
    : log_(log), component_(component), progress_(progress) {}

void Killer::advance() {
  if (progress_) progress_->advance(1);
}

int Killer::countLoggedItems() const {
  CStdStringList items;
  for (int type = UninstallLog::kFile; type <= UninstallLog::kShortcutFolder; ++type)
    log_.getItems(type, component_, items);
  return static_cast<int>(items.size());
}

void Killer::removeLoggedItems() {
  removeLoggedFiles();
  removeLoggedRegistry();
  removeLoggedLinks();
}

namespace {

// The component's items of one type in the uninstall log. The walk changes no component's
// "Shared" flag, so the section's name is found once.
class ComponentRecord : public RemovalRecord {
 public:
  ComponentRecord(UninstallLog& log, int type, const CStdString& component)
      : log_(log), type_(type), component_(component), section_(log.getSection(type, component)) {}
  void Strike(const CStdString& item) override {
    if (!section_.IsEmpty()) log_.removeItemFrom(section_, item);
  }
  bool HeldElsewhere(const CStdString& item) override {
    return log_.countItemUsers(type_, item) != 0;
  }
  void Restore(const CStdString& item) override { log_.addItem(type_, component_, item); }

 private:
  UninstallLog& log_;
  int type_;
  const CStdString& component_;
  const CStdString section_;
};

}  // namespace

void Killer::removeItems(int type, const char* what,
                         const std::function<Outcome(const CStdString&)>& remove) {
  log_.getItemViews(type, component_, items_);
  ComponentRecord record(log_, type, component_);
  for (std::string_view view : items_) {
    // Copied before the strike: striking the section's last item takes its text with it.
    item_.assign(view.data(), view.size());
    const CStdString& item = item_;
    const Outcome outcome = RemoveRecordedItem(record, item, remove);
    if (outcome == Outcome::kKept) {
      GetDebugLog() << "Killer::removeLoggedFiles: not yet removing shared " << what << " " << item
                    << std::endl;
    } else if (outcome == Outcome::kFailed) {
      GetDebugLog() << "Killer::removeLoggedFiles: could not remove " << what << " " << item
                    << "; it stays in the log" << std::endl;
      removedAll_ = false;
    }
    advance();
  }
}

void Killer::removeLoggedFiles() {
  removeItems(UninstallLog::kFile, "file", [this](const CStdString& file) {
    if (!canRemoveSharedFile(file, CStdString())) return Outcome::kKept;
    PathObject& path = path_;
    if (!path.SetFullPath(file)) path = PathObject();
    if (!path.HasFileName()) {
      FileOp::Remove(path, 0);
      return Outcome::kRemoved;
    }
    // Removed also when it waits for the reboot or for the run's end (a zombie), or was gone; a
    // path the removal guard keeps is refused for good (its line says so): nothing to retry.
    return FileOp::RemoveFile(path, 0) == FileOp::Removal::kFailed ? Outcome::kFailed
                                                                   : Outcome::kRemoved;
  });
  // The removal guard inside WipeOutDirectory, RemoveEmptyDir and RemoveLink keeps roots and the
  // folders Windows keeps, however a log spells them.
  removeItems(UninstallLog::kDirectory, "dir", [](const CStdString& directory) {
    WipeOutDirectory(DirectoryPath(directory));
    return Outcome::kRemoved;
  });

  const CStdString baseDir = log_.getSpecialValue(component_, "BaseDir");
  if (baseDir.IsEmpty()) return;
  PathObject current = DirectoryPath(WithoutTrailingBackslash(baseDir));
  // An emptied Program Files or profile folder is Windows', never the suite's: the guard stops
  // the climb there.
  if (!RemoveEmptyDir(current, true)) return;
  for (PathObject parent = current.GetParent();
       parent.GetDirectory().Find('\\') >= 0 && RemoveEmptyDir(parent, false);
       parent = parent.GetParent()) {
  }
}

void Killer::splitRegistryEntry(const CStdString& item, CStdString& root, CStdString& key,
                                CStdString& value) {
  std::vector<CStdString> parts;
  StringTokenizer(item, ',', StringTokenizer::kStripQuotes).Tokenize(parts);
  parts.resize(3);
  root = parts[0].Trim();
  key = parts[1].Trim();
  value = parts[2].Trim();
}

void Killer::removeLoggedRegistry() {
  log_.getItemViews(UninstallLog::kRegistryValue, component_, items_);
  bool any = !items_.empty();
  log_.getItemViews(UninstallLog::kRegistryKey, component_, items_);
  if (!any && items_.empty()) return;
  // The component's deletions are kept as a whole or not at all: one commit instead of one per
  // key. A run killed before the commit leaves them all, and the log on disk still names them.
  Registry registry;
  HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
  if (transaction == INVALID_HANDLE_VALUE) {
    GetDebugLog() << "Killer::removeLoggedRegistry: no transaction (error " << GetLastError()
                  << "); deleting entry by entry" << std::endl;
    transaction = nullptr;
  }
  registry.setTransaction(transaction);
  uncommitted_.clear();
  // Each entry deleted in the transaction, so that it is logged again when the commit fails.
  auto deleted = [this](int type, const CStdString& item) {
    uncommitted_.emplace_back(type, item);
    return Outcome::kRemoved;
  };
  EmptiedKeys emptied;
  removeItems(UninstallLog::kRegistryValue, "registry", [&](const CStdString& item) {
    CStdString root, key, value;
    splitRegistryEntry(item, root, key, value);
    const bool gone = !value.IsEmpty() && registry.DeleteValue(root, key, value);
    emptied.Add(root, key);
    // Asked again only when the deletion did not report it gone: it may have been gone already.
    return value.IsEmpty() || gone || !registry.HasValue(root, key, value)
               ? deleted(UninstallLog::kRegistryValue, item)
               : Outcome::kFailed;
  });
  removeItems(UninstallLog::kRegistryKey, "reg key", [&](const CStdString& item) {
    CStdString root, key, value;
    splitRegistryEntry(item, root, key, value);
    if (key.IsEmpty()) return Outcome::kKept;
    const bool gone = registry.DeleteKeyTree(root, key);
    // DeleteKeyTree asked the guard. A key it refused (a hive root, a key Windows and other
    // programs share) is refused for good, its line written: nothing to retry. Judged again,
    // silently, only when the key did not go.
    if (!gone && RegistryGuard::Judge(root, key) != RegistryGuard::kMayDelete)
      return Outcome::kRemoved;
    emptied.Add(root, ParentKey(key));
    // Asked again only when the deletion did not report it gone: it may have been gone already.
    return gone || !registry.KeyExists(root, key) ? deleted(UninstallLog::kRegistryKey, item)
                                                  : Outcome::kFailed;
  });
  emptied.DeleteEmpty(registry);
  registry.setTransaction(nullptr);
  if (!transaction) return;
  const bool committed = CommitTransaction(transaction) != FALSE;
  const DWORD error = committed ? ERROR_SUCCESS : GetLastError();
  CloseHandle(transaction);
  if (committed) return;
  GetDebugLog() << "Killer::removeLoggedRegistry: the registry deletions of " << component_
                << " could not be committed (error " << error << "); " << uncommitted_.size()
                << " entries stay in the log" << std::endl;
  for (const auto& [type, item] : uncommitted_) log_.addItem(type, component_, item);
  if (!uncommitted_.empty()) removedAll_ = false;
}

void Killer::removeLoggedLinks() {
  for (int type : {UninstallLog::kShortcut, UninstallLog::kShortcutFolder}) {
    const bool folder = type == UninstallLog::kShortcutFolder;
    removeItems(type, folder ? "shortcut folder" : "shortcut", [folder](const CStdString& item) {
      const PathObject itemPath(WithoutTrailingBackslash(item));
      const PathObject link = folder ? DirectoryPath(itemPath.GetFullPath()) : itemPath;
      if (!RemoveLink(link) && LinkStays(link)) return Outcome::kFailed;
      RemoveEmptyShortcutFolders(DirectoryPath(itemPath.GetDirectory()));
      return Outcome::kRemoved;
    });
  }
}

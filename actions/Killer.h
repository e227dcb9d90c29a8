// Removal of what the uninstall log records for one component: files, directories, registry
// values and keys, shortcuts and their folders. Items that another component (of any product)
// still logs stay in place, as do files the host declares shared in SharedFileTable.
#pragma once

#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "Action.h"
#include "common/PathObject.h"
#include "removal/RecordedRemoval.h"
#include "common/StdString.h"

class UninstallLog;

// Lower-case file path -> the components that share it; filled by the engine's host.
using SharedFileMap = std::map<CStdString, std::vector<CStdString>>;
SharedFileMap& SharedFileTable();
// True when no other component than the given one is declared to share the file.
bool canRemoveSharedFile(const CStdString& path, const CStdString& component);

class Killer {
 public:
  Killer(UninstallLog& log, const CStdString& component, GuiTransfer* progress);

  // The distinct items of every removable type logged for the component.
  int countLoggedItems() const;
  void removeLoggedItems();
  void removeLoggedFiles();
  void removeLoggedRegistry();
  void removeLoggedLinks();
  // False when an item could not be removed: it stays in the component's log.
  bool removedAll() const { return removedAll_; }

  // root, key, value name of "root,key,value" (quotes stripped, trimmed).
  static void splitRegistryEntry(const CStdString& item, CStdString& root, CStdString& key,
                                 CStdString& value);

 private:
  void advance();
  using Outcome = ItemRemoval;
  // Takes each item of the type out of the component's log; remove runs for an item that no
  // component logs any more (RemoveRecordedItem). An item still logged elsewhere, or one that
  // remove keeps, stays on the computer with a line naming it as shared; one that remove could
  // not remove goes back into the log.
  void removeItems(int type, const char* what,
                   const std::function<Outcome(const CStdString&)>& remove);

  UninstallLog& log_;
  CStdString component_;
  GuiTransfer* progress_;
  bool removedAll_ = true;
  // The walk's items as views of the log's text, the one being removed and its path: reused by
  // every walk, so that an item costs no allocation of its own.
  std::vector<std::string_view> items_;
  CStdString item_;
  PathObject path_;
  // The registry entries deleted in the component's transaction, until it is committed.
  std::vector<std::pair<int, CStdString>> uncommitted_;
};

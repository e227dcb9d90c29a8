// The step every item a record of the installation names goes through on its removal: it
// leaves its holder's record first, goes only when no other holder records it, and is recorded
// again when it could not go, so that the next run finds it. The record is the uninstall log's;
// how one item goes is the caller's, through the removals beside this file.
#pragma once

#include <functional>

#include "common/StdString.h"

class RemovalRecord {
 public:
  virtual ~RemovalRecord() = default;
  // The item leaves the holder's record.
  virtual void Strike(const CStdString& item) = 0;
  // Another holder still records it.
  virtual bool HeldElsewhere(const CStdString& item) = 0;
  // The item is the holder's again.
  virtual void Restore(const CStdString& item) = 0;
};

enum class ItemRemoval { kRemoved, kKept, kFailed };

// Strikes the item and, unless another holder records it (kKept), removes it; an item remove
// could not remove (kFailed) is restored.
ItemRemoval RemoveRecordedItem(RemovalRecord& record, const CStdString& item,
                               const std::function<ItemRemoval(const CStdString&)>& remove);

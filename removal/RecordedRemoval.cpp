#include "removal/RecordedRemoval.h"

ItemRemoval RemoveRecordedItem(RemovalRecord& record, const CStdString& item,
                               const std::function<ItemRemoval(const CStdString&)>& remove) {
  record.Strike(item);
  const ItemRemoval outcome = record.HeldElsewhere(item) ? ItemRemoval::kKept : remove(item);
  // Struck only once it is gone, so that the next run finds it.
  if (outcome == ItemRemoval::kFailed) record.Restore(item);
  return outcome;
}

/*
 * Unpacks a zip archive into a folder, records its entries in the uninstall log, or both lists and
 * unpacks. The constructor already reads the archive's listing, which gives the action its weight,
 * and Perform then picks one of three methods. listFiles and extractFiles pass their entries to
 * recordEntries, while extractAndListFiles has entries_ filled, which getEntries exposes.
 */
#include "UnzipAction.h"

#include <utility>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/system/Zip.h"
#include "datamodel/UninstallLog.h"

UnzipAction::UnzipAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 3);
  // Indexed by the operation code, so the order must follow the enum, from kExtract at 0 to
  // kExtractAndList at 2.
  const char* const words[] = {"EXTRACT", "LIST", "EXTRACTANDLIST"};
  for (int code = kExtract; code <= kExtractAndList; ++code)
    if (parameters[0].CompareNoCase(words[code]) == 0) operation_ = code;
  archive_ = PathObject(parameters[1]);
  // The parameter names a folder, with or without its trailing backslash; an empty one names
  // none, so nothing is extracted anywhere.
  if (!parameters[2].IsEmpty()) destination_ = PathObject(WithTrailingBackslash(parameters[2]));
  // An archive some of whose entries cannot be listed weighs the ones that can.
  ZipListFiles(archive_.GetFullPath(), entries_);
  // One unit per listed entry: twelve entries weigh 12, and an archive with none listed weighs 0.
  weight_ = static_cast<int>(entries_.size());
}

std::unique_ptr<Action> UnzipAction::Make(std::vector<CStdString> parameters) {
  return std::make_unique<UnzipAction>(std::move(parameters));
}

bool UnzipAction::Perform() {
  switch (operation_) {
    case kExtract:
      return extractFiles();
    case kList:
      return listFiles();
    case kExtractAndList:
      return extractAndListFiles();
    default:
      return false;
  }
}

bool UnzipAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const UnzipAction*>(&other);
  return same && same->archive_ == archive_ && same->destination_ == destination_;
}

bool UnzipAction::listFiles() {
  std::vector<CStdString> entries;
  const bool listed = ZipListFiles(archive_.GetFullPath(), entries);
  // Recorded before the result is checked, so a listing that breaks off still logs the entries it
  // produced. Nothing is unpacked here; the paths are those the files have under the destination.
  recordEntries(entries);
  if (listed) return true;
  GetDebugLog() << "UnzipAction::listFiles: could not list the files of " << archive_.GetFullPath()
                << "." << std::endl;
  return false;
}

void UnzipAction::recordEntries(const std::vector<CStdString>& entries) {
  for (const CStdString& entry : entries)
    logItem(UninstallLog::kFile, CStdString(), destination_.GetDirectory() + "\\" + entry);
}

bool UnzipAction::extractFiles() {
  // The folder must exist before unpacking; a failure here returns with nothing logged as a file.
  if (!FileOp::DirExists(destination_, true)) {
    GetDebugLog() << "UnzipAction::extractFiles: could not create path "
                  << destination_.GetDirectory() << "." << std::endl;
    return false;
  }
  // Exactly the entries written are recorded, also when others could not be.
  std::vector<CStdString> written;
  const bool extracted = ZipExtractAndListFiles(archive_.GetFullPath(), destination_, written);
  recordEntries(written);
  if (extracted) return true;
  GetDebugLog() << "UnzipAction::extractFiles: could not extract " << archive_.GetFullPath() << "."
                << std::endl;
  return false;
}

bool UnzipAction::extractAndListFiles() {
  if (!FileOp::DirExists(destination_, true)) {
    GetDebugLog() << "UnzipAction::extractAndListFiles: could not create path "
                  << destination_.GetDirectory() << "." << std::endl;
    return false;
  }
  // Passes the member entries_, not a local list, so the result stays available after Perform.
  return ZipExtractAndListFiles(archive_.GetFullPath(), destination_, entries_);
}

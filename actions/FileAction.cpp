/*
 * Runs one file operation chosen by a keyword. The constructor turns the parameters into fields
 * and, for the copies and the wildcard delete, already walks the files once through run(true), so
 * that the weight is known before Perform calls run(false). Both passes go through the same
 * workers, which hand the counting flag down to the point where a file is either added to weight_
 * or really touched. Copies record the files they put in place in the uninstall log. Deleting a
 * single file or a directory also asks RemovalGuard and keeps a refusal in refused_.
 */
#include "FileAction.h"

#include <windows.h>

#include <utility>

#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/FileOp.h"
#include "removal/FileRemoval.h"
#include "common/IniFile.h"
#include "removal/RemovalGuard.h"
#include "common/SystemPath.h"
#include "common/system/Uncompress.h"
#include "datamodel/UninstallLog.h"

namespace {

// Bits 2 and 3 of FileOp::Copy: a destination in use is worked around only when it differs.
constexpr uint32_t kCopyInUseFlags =
    FileOp::kSharingViolationInUse | FileOp::kInUseOnlyWhenDifferent;

// The index is the Operation code, so "DELETE" at index 2 is kDelete. A new word needs its enum
// value at the same position, and the constructor's loop must reach it.
const char* const kOperations[] = {
    "COPY",      "COPYRECURSIVE", "DELETE", "DELETEDIR",   "DELETEWITHWILDCARD",
    "CREATEDIR", "MULTICOPY",     "MERGE",  "COPYORMERGE", "DELAYEDCOPY"};

// Looks at the file name alone; a '*' in the directory part does not count.
bool HasWildCard(const CStdString& path) {
  return PathObject(path).GetFileName().Find('*') >= 0;
}

// A new folder of its own in the folder "LZ" of the temporary directory, where packed files are
// expanded on the way; none when it cannot be made.
PathObject WorkingFolder() {
  PathObject folder = SystemPath(SystemPath::kTempDirectory);
  folder.AppendDirectory("LZ");
  folder.SetFileName(CStdString());
  if (!FileOp::DirExists(folder, true)) return PathObject();
  return get_temp_folder(folder);
}

// Removes a working folder and what is left in it.
void RemoveWorkingFolder(const PathObject& folder) {
  // An empty path means that WorkingFolder failed. Without this test the pattern below could
  // become "\*", the root of the current drive.
  if (!folder.HasDirectory()) return;
  // The files go first and the folder last. Subfolders are passed over, since the callers put
  // files straight into the folder.
  for (FileFinder finder{PathObject(folder.GetDirectory() + "\\*")}; finder.IsValid();
       finder.Next())
    if (!finder.IsDots() && !finder.IsDirectory()) RemoveScratch(finder.GetPath());
  RemoveScratch(folder);
}

}  // namespace

FileAction::FileAction(std::vector<CStdString> parameters) {
  // Brings the list to six entries, so the fixed indexes below hold for a shorter list too.
  parameters = FitParameters(std::move(parameters), 6);
  // A word that matches none leaves kNoOperation, for which run returns false.
  for (int code = kCopy; code <= kDelayedCopy; ++code)
    if (parameters[0].CompareNoCase(kOperations[code]) == 0) operation_ = code;
  source_ = parameters[1];
  destination_ = parameters[2];
  if (operation_ == kCreateDir) pathToCreate_ = parameters[1];
  sourceName_ = PathObject(source_).GetFileName();
  noExpand_ = parameters[3].CompareNoCase("TRUE") == 0;
  // Only the exact word, in upper or lower case, turns a flag off; other text leaves it as it was.
  if (parameters[4].CompareNoCase("NotLogIt") == 0) logFlag_ = false;
  if (parameters[5].CompareNoCase("FALSE") == 0) compare_ = false;

  switch (operation_) {
    case kCopy:
    case kCopyRecursive:
    case kMultiCopy:
    case kDeleteWithWildCard:
      // The weight comes from the files present at construction. Files that appear or vanish
      // before Perform change the work but not the weight, and a failed count does not stop the
      // construction.
      run(true);
      break;
    case kDelete:
    case kDeleteDir:
      weight_ = 1;
      break;
    default:
      break;
  }
}

std::unique_ptr<Action> FileAction::Make(std::vector<CStdString> parameters) {
  return std::make_unique<FileAction>(std::move(parameters));
}

bool FileAction::Perform() {
  return run(false);
}

bool FileAction::run(bool counting) {
  switch (operation_) {
    case kCopy:
      return HasWildCard(source_) ? copySomeOrAllFilesFile(source_, destination_, counting)
                                  : simpleCopy(source_, destination_, counting);
    case kCopyRecursive:
      // A name such as "*.dll" is applied as a filter in every folder of the tree; a name without
      // "*.", such as "*", takes the walk that copies everything below the folder.
      return PathObject(source_).GetFileName().Find("*.") >= 0
                 ? recursivelyCopySomeFiles(source_, destination_, counting)
                 : recursivelyCopyAllFiles(source_, destination_, counting);
    case kDelete:
      return deleteFile();
    case kDeleteDir:
      return deleteDirectory();
    case kDeleteWithWildCard:
      return deleteFilesWithWildCard(counting);
    case kCreateDir:
      return createPath(pathToCreate_);
    case kMultiCopy:
      return multiCopy(counting);
    case kMerge:
      return mergeFiles();
    case kCopyOrMerge:
      return copyOrMergeFiles();
    case kDelayedCopy:
      return delayedCopy();
    default:
      return false;
  }
}

// Paths are compared without regard to case. The settings for expanding, logging and comparing
// play no part, so actions that differ only there are equal.
bool FileAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const FileAction*>(&other);
  return same && same->source_.CompareNoCase(source_.c_str()) == 0 &&
         same->destination_.CompareNoCase(destination_.c_str()) == 0 &&
         same->operation_ == operation_;
}

void FileAction::recordFile(const PathObject& path) {
  logItem(UninstallLog::kFile, CStdString(), path.GetFullPath());
}

bool FileAction::createPath(const CStdString& path) {
  const PathObject directory(path);
  // With true, DirExists also makes the missing directory. Only the directory part of the path
  // counts: "C:\A\B" ensures "C:\A", while "C:\A\B\" ensures "C:\A\B".
  if (FileOp::DirExists(directory, true)) return true;
  GetDebugLog() << "FileAction::createPath: failed to create path " << directory.GetDirectory()
                << "." << std::endl;
  return false;
}

bool FileAction::simpleCopy(const CStdString& source, const CStdString& destination,
                            bool counting) {
  // Counted before any test, so a file that the comparison below leaves uncopied still weighs 1.
  if (counting) {
    ++weight_;
    return true;
  }
  const PathObject from(source);
  PathObject to(destination);
  // A destination that is a folder takes the source's name: "D:\a.dll" to "C:\Out\" becomes
  // "C:\Out\a.dll".
  if (!to.HasFileName()) to.SetFileName(from.GetFileName());
  if (!createPath(to.GetFullPath())) return false;

  if (Uncompress::IsCompressedName(from) && !noExpand_) {
    PathObject expanded;
    bool done = Uncompress::UncompressFile(from, to, expanded, compare_);
    if (!done) {
      // A source LZ32 cannot open where it lies is tried again from a plain copy. The copy
      // keeps the source's name, which the expanded name comes from, in a folder of its own.
      const PathObject folder = WorkingFolder();
      if (folder.HasDirectory()) {
        PathObject temporary = folder;
        temporary.SetFileName(from.GetFileName());
        FileOp::Copy(from, temporary, 0);
        GetDebugLog() << "\tAttempting uncompress on temporary file " << temporary.GetFullPath()
                      << std::endl;
        done = Uncompress::UncompressFile(temporary, to, expanded, compare_);
        RemoveWorkingFolder(folder);
      }
    }
    if (!done) {
      GetDebugLog() << "FileAction::simpleCopy: could not copy file " << source << "." << std::endl;
      return false;
    }
    // The log gets the path that the unpacking reported, because the expanded file can bear
    // another name than the one in to.
    recordFile(expanded);
    return true;
  }

  // A source of a lower version, or of the same version but an older time, leaves the destination
  // alone. That counts as success but records nothing. When version and time are both equal, the
  // file is copied again.
  if (compare_ && FileOp::Exists(to)) {
    const int version = FileOp::CompareVersion(from, to);
    if (version < 0 || (version == 0 && FileOp::IsNewerTime(from, to) < 0)) return true;
  }
  if (!FileOp::Copy(from, to, kCopyInUseFlags)) {
    GetDebugLog() << "FileAction::simpleCopy: could not copy file " << source << "." << std::endl;
    return false;
  }
  const CStdString target = to.GetFullPath();
  const DWORD attributes = GetFileAttributesA(target.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set and would pass for read-only, hence the first test.
  // The attribute is cleared because it would make a later overwrite or delete fail; the other
  // attributes stay.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(target.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  recordFile(to);
  return true;
}

bool FileAction::copySomeOrAllFilesFile(const CStdString& pattern, const CStdString& destination,
                                        bool counting) {
  FileFinder finder{PathObject(pattern)};
  if (!finder.IsValid()) {
    GetDebugLog() << "FileAction::copySomeOrAllFilesFile: Source path is invalid: " << pattern
                  << std::endl;
    return false;
  }
  for (; finder.IsValid(); finder.Next()) {
    if (finder.IsDots() || finder.IsDirectory()) continue;
    // The destination is joined as plain text and must end in a separator: "C:\Out" and "a.dll"
    // would give "C:\Outa.dll". A file that fails is logged and the walk goes on, so the result
    // only tells whether the pattern found an entry.
    simpleCopy(finder.GetPath().GetFullPath(), destination + finder.GetFileName(), counting);
  }
  return true;
}

bool FileAction::recursivelyCopyAllFiles(const CStdString& pattern, const CStdString& destination,
                                         bool counting) {
  FileFinder finder{PathObject(pattern)};
  if (!finder.IsValid()) {
    GetDebugLog() << "FileAction::recursivelyCopyAllFiles: Source path is invalid: " << pattern
                  << std::endl;
    return false;
  }
  for (; finder.IsValid(); finder.Next()) {
    if (finder.IsDots()) continue;
    const CStdString path = finder.GetPath().GetFullPath();
    if (finder.IsDirectory())
      recursivelyCopyAllFiles(path + "/*", destination + finder.GetFileName() + "/", counting);
    else
      simpleCopy(path, destination + finder.GetFileName(), counting);
  }
  return true;
}

bool FileAction::recursivelyCopySomeFiles(const CStdString& source, const CStdString& destination,
                                          bool counting) {
  const PathObject sourcePath(source);
  PathObject all;
  all.SetDirectory(sourcePath.GetDirectory());
  // The walk needs "*" because a search for "*.dll" would miss the subfolders whose names do not
  // match. The caller's own pattern is put back for each subfolder and for the final copy.
  all.SetFileName("*");
  FileFinder finder(all);
  if (!finder.IsValid()) {
    GetDebugLog() << "FileAction::recursivelyCopySomeFiles: Source path is invalid: " << source
                  << std::endl;
    return false;
  }
  bool hasFiles = false;
  for (; finder.IsValid(); finder.Next()) {
    if (finder.IsDots()) continue;
    if (!finder.IsDirectory()) {
      hasFiles = true;
      continue;
    }
    recursivelyCopySomeFiles(finder.GetPath().GetFullPath() + "\\" + sourcePath.GetFileName(),
                             destination + finder.GetFileName() + "/", counting);
  }
  // A folder that holds only subfolders skips this second search, which would find nothing and log
  // an invalid source.
  if (hasFiles)
    copySomeOrAllFilesFile(sourcePath.GetDirectory() + "/" + sourcePath.GetFileName(), destination,
                           counting);
  return true;
}

// Here destination_ is a search pattern, and each folder it matches receives the files of source_:
// two folders and three files give a weight of 6. When no folder matches, the result is true with
// nothing done.
bool FileAction::multiCopy(bool counting) {
  // A drive's root lists no "." and "..": only those two are passed over, never a first entry
  // that happens to be a real folder.
  for (FileFinder finder{PathObject(destination_)}; finder.IsValid(); finder.Next()) {
    if (finder.IsDots() || !finder.IsDirectory()) continue;
    if (!copySomeOrAllFilesFile(source_, finder.GetPath().GetFullPath() + "\\", counting))
      return false;
  }
  return true;
}

bool FileAction::deleteFile() {
  // The verdict is kept apart from the attempt, so that a refused path cannot pass for one already
  // gone and wasRefused can tell a refusal from an ordinary failure.
  refused_ = RemovalGuard::Judge(source_) != RemovalGuard::kMayRemove;
  // A file already gone is deleted: a removal run again after an interrupted one meets it so.
  if (FileOp::Remove(PathObject(source_), 0) || (!refused_ && !FileOp::Exists(PathObject(source_))))
    return true;
  GetDebugLog() << "FileAction::deleteFile: failed to delete file " << sourceName_ << "."
                << std::endl;
  return false;
}

bool FileAction::deleteDirectory() {
  // The whole text names the directory, with or without a trailing backslash.
  const PathObject directory(WithTrailingBackslash(source_));
  // The removal guard decides, however the root is spelled ("C:\.", "C:\Data\.."); the action
  // only words its failure.
  if (WipeOutDirectory(directory)) return true;
  if (RemovalGuard::Judge(source_) == RemovalGuard::kRoot) {
    refused_ = true;
    GetDebugLog() << "FileAction::deleteDirectory: Attempt to delete root directory failed. "
                     "Aborting! "
                  << source_ << "." << std::endl;
    return false;
  }
  // Any verdict but kMayRemove is a refusal. It has to be known before the next test, which
  // accepts a missing directory as removed only when nothing was refused.
  refused_ = RemovalGuard::Judge(source_) != RemovalGuard::kMayRemove;
  // A directory already gone is removed: a removal run again after an interrupted one meets it.
  if (!refused_ && !FileOp::DirExists(directory, false)) return true;
  GetDebugLog() << "FileAction::deleteDirectory: failed to delete directory " << sourceName_ << "."
                << std::endl;
  return false;
}

bool FileAction::deleteFilesWithWildCard(bool counting) {
  if (!HasWildCard(source_)) {
    GetDebugLog() << "FileAction::deleteFilesWithWildCard: Can't find a wildcard(*) in path: "
                  << source_ << std::endl;
    return false;
  }
  FileFinder finder{PathObject(source_)};
  if (!finder.IsValid()) {
    GetDebugLog() << "FileAction::deleteFilesWithWildCard: Source path is invalid: " << source_
                  << std::endl;
    return false;
  }
  // Folders that match stay. A file that cannot be deleted is logged and passed over, so true does
  // not mean that every file went.
  for (; finder.IsValid(); finder.Next()) {
    if (finder.IsDots() || finder.IsDirectory()) continue;
    if (counting)
      ++weight_;
    else
      deleteFilesMatchingWildCard(finder.GetPath());
  }
  return true;
}

bool FileAction::deleteFilesMatchingWildCard(const PathObject& path) {
  if (FileOp::Remove(path, 0)) return true;
  GetDebugLog() << "FileAction::deleteFilesMatchingWildCard: failed to delete file: "
                << path.GetFullPath() << "." << std::endl;
  return false;
}

bool FileAction::mergeFiles() {
  IniFile model(true);
  // Both files are read into one model, the destination first. A destination that cannot be read
  // does not stop the merge, but a source that cannot be read does, before anything is written.
  model.Read(destination_);
  if (!model.Read(source_)) {
    GetDebugLog() << "FileAction::mergeFiles: Could not merge files.. " << source_ << " with "
                  << destination_ << std::endl;
    return false;
  }
  GetDebugLog() << "FileAction::mergeFiles: Merged file.. " << source_ << " with " << destination_
                << std::endl;
  if (!model.Write(destination_)) {
    GetDebugLog() << "FileAction::mergeFiles: Error writing " << destination_ << " to disk"
                  << std::endl;
    return false;
  }
  GetDebugLog() << "FileAction::mergeFiles: Writing merged file to disk.. " << destination_
                << std::endl;
  return true;
}

bool FileAction::copyOrMergeFiles() {
  // Only the copying branch adds the file to the uninstall log; a merge into an existing file
  // makes no entry.
  if (FileOp::Exists(PathObject(destination_))) {
    if (mergeFiles()) return true;
    GetDebugLog() << "FileAction::copyOrMergeFiles: Failed to call mergeFiles() with.." << source_
                  << "and " << destination_ << std::endl;
    return false;
  }
  if (simpleCopy(source_, destination_, false)) return true;
  GetDebugLog() << "FileAction::copyOrMergeFiles: Failed to call simpleCopy() with.." << source_
                << "and " << destination_ << std::endl;
  return false;
}

bool FileAction::delayedCopy() {
  PathObject from(source_);
  PathObject to(destination_);
  // A packed source is expanded into a folder of its own, which goes again once the copy
  // waiting for the reboot is made.
  PathObject workingFolder;
  if (Uncompress::IsCompressedName(from)) {
    workingFolder = WorkingFolder();
    PathObject temporary = workingFolder;
    temporary.SetFileName(from.GetFileName());
    PathObject expanded;
    // The unpacking compares nothing, as its target is a new folder. The comparison with the real
    // destination is left to CopyOnReboot in delayedCopyOf.
    if (!workingFolder.HasDirectory() ||
        !Uncompress::UncompressFile(from, temporary, expanded, false)) {
      GetDebugLog() << "FileAction::delayedCopy: failed to uncompress file " << source_
                    << " to temp; error:" << GetLastError() << std::endl;
      RemoveWorkingFolder(workingFolder);
      return false;
    }
    from = expanded;
    // A destination that names a file takes the expanded name; a bare folder gets it later, in
    // delayedCopyOf.
    if (to.HasFileName()) to.SetFileName(expanded.GetFileName());
  }
  // The result is held so that the working folder is removed after success and failure alike.
  const bool copied = delayedCopyOf(from, to);
  RemoveWorkingFolder(workingFolder);
  return copied;
}

bool FileAction::delayedCopyOf(const PathObject& from, PathObject to) {
  // A destination without a file name is a folder: its text ends in a backslash.
  if (!createPath(to.HasFileName() ? to.GetFullPath() : WithTrailingBackslash(to.GetDirectory())))
    return false;
  if (!to.HasFileName()) to.SetFileName(from.GetFileName());
  if (!FileOp::CopyOnReboot(from, to, FileOp::kCompareVersions | FileOp::kCompareTimes))
    return false;
  // The final path is recorded now, although the file only takes its place at the reboot.
  recordFile(to);
  return true;
}

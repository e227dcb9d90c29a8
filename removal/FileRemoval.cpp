#include "removal/FileRemoval.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "common/DebugLog.h"
#include "common/OSInfo.h"
#include "common/Reboot.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/TextFile.h"
#include "common/system/Registry.h"
#include "removal/HeldFolders.h"
#include "removal/RemovalGuard.h"
#include "winsim/EntryHandles.h"
#include "winsim/ThreadRoom.h"
#include "winsim/TreeWalk.h"

bool ZombieMode = false;
ZombiePathList ZombieList;
ZombiePathList UnremovedZombies;
CStdStringList WininitLines;

namespace {

constexpr DWORD kShortNameBuffer = 250;
constexpr const char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char kRebootBatchFile[] = "unsttmp0.bat";

// A well-known directory with a file name.
PathObject FileIn(int directoryCode, const char* fileName) {
  PathObject path = SystemPath(directoryCode);
  path.SetFileName(fileName);
  return path;
}

// The levels of a path from its root, the file name last.
std::vector<CStdString> Levels(const PathObject& path) {
  std::vector<CStdString> levels;
  if (path.HasDirectory()) StringTokenizer(path.GetDirectory(), '\\', 0).Tokenize(levels);
  if (path.HasFileName()) levels.push_back(path.GetFileName());
  return levels;
}

bool IsEmptyPath(const PathObject& path) {
  return !path.HasDirectory() && !path.HasFileName();
}

// The short form of a path; the path itself when it has none that fits the buffer.
CStdString ShortName(const CStdString& path) {
  char buffer[kShortNameBuffer] = "";
  const DWORD length = GetShortPathNameA(path.c_str(), buffer, kShortNameBuffer);
  return length > 0 && length < kShortNameBuffer ? CStdString(buffer) : path;
}

// Adds the collected rename lines that the [rename] section of wininit.ini in the Windows
// directory lacks to the end of that section, keeping every line already there (it may hold
// several "NUL=" lines). The section is made when the file has none.
bool writeWininitLines() {
  const PathObject ini = FileIn(SystemPath::kWindowsDirectory, "wininit.ini");
  std::vector<CStdString> lines = ReadTextLines(ini.GetFullPath());
  size_t header = lines.size();
  size_t end = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    CStdString trimmed = lines[i];
    trimmed.Trim();
    if (trimmed.IsEmpty() || trimmed[0] != '[') continue;
    if (header == lines.size()) {
      if (trimmed.CompareNoCase("[rename]") == 0) header = i;
    } else {
      end = i;
      break;
    }
  }
  if (header == lines.size()) {
    lines.push_back("[rename]");
    end = lines.size();
  }
  size_t insertAt = end;
  while (insertAt > header + 1 && CStdString(lines[insertAt - 1]).Trim().IsEmpty()) --insertAt;
  std::vector<CStdString> added;
  for (const CStdString& line : WininitLines) {
    const bool present = std::any_of(
        lines.begin() + static_cast<std::ptrdiff_t>(header) + 1,
        lines.begin() + static_cast<std::ptrdiff_t>(end), [&line](const CStdString& existing) {
          return CStdString(existing).Trim().CompareNoCase(line.c_str()) == 0;
        });
    if (!present) added.push_back(line);
  }
  if (added.empty()) return true;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());
  return WriteTextLines(ini.GetFullPath(), lines);
}

// The 9x family's way of replacing or deleting at the next start.
bool scheduleFor9x(const PathObject& source, const PathObject& destination) {
  if (source.HasFileName() || !source.HasDirectory()) {
    const CStdString from = ShortName(source.GetFullPath());
    const CStdString to =
        IsEmptyPath(destination) ? CStdString("NUL") : ShortName(destination.GetFullPath());
    CStdString line;
    line.Format("%s=%s", to.c_str(), from.c_str());
    const bool added = addWininitLine(line);
    if (!writeWininitLines()) {
      GetDebugLog() << "FileOp::replaceOnReboot: could not write " << line << " to wininit.ini"
                    << std::endl;
      // A line that did not reach the file is not scheduled.
      if (added) WininitLines.pop_back();
      return false;
    }
    return true;
  }
  return addToRebootBatFile(source);
}

}  // namespace

namespace {

using Judged = RemovalGuard::Judged;
using winsim::ClearReadOnlyIn;
using winsim::DeleteOpened;
using winsim::DeleteOpenedFile;
using winsim::EntryUse;
using winsim::FolderListing;
using winsim::IsFolder;
using winsim::IsLink;
using winsim::ListFolder;
using winsim::OpenEntry;
using winsim::TreeWalk;

// A judged path as a path object of its kind (a file, or a directory without a file name): what
// the zombie list and the reboot take.
PathObject PathOfKind(const CStdString& normalised, bool file) {
  PathObject path;
  if (!file)
    path.SetDirectory(normalised);
  else if (!path.SetFullPath(normalised))
    path = PathObject();
  return path;
}

// What the guard judged, kept by the thread for one kind of call so that a removal of many
// files takes no memory per file; the folder it holds is let go when the call ends, so that the
// run alone decides how long a folder stays open.
template <typename Tag>
class JudgedRoom {
 public:
  JudgedRoom() = default;
  JudgedRoom(const JudgedRoom&) = delete;
  JudgedRoom& operator=(const JudgedRoom&) = delete;
  ~JudgedRoom() { (*room_).folder.reset(); }
  Judged& operator*() { return *room_; }

 private:
  winsim::RoomForCall<Judged, Tag> room_;
};

// True, with what was judged in *judged, when the guard lets the path go; with tree,
// everything in it too.
bool GuardLets(const PathObject& path, Judged* judged, bool tree = false) {
  winsim::RoomForCall<CStdString, struct GuardLetsTag> written;
  path.GetFullPath(*written);
  return RemovalGuard::LetGo(*written, tree, judged);
}

// The same, for a path that may be empty (FileOp::Remove's word for it).
bool MayRemove(const PathObject& path, Judged* judged) {
  if (IsEmptyPath(path)) {
    GetDebugLog() << "FileOp::Remove: nothin' from nothin' leaves nothin'!" << std::endl;
    return false;
  }
  return GuardLets(path, judged);
}

bool ScheduleJudged(const PathObject& source, const PathObject& destination);

bool IsNotFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// The judged entry opened in its held folder; without a folder, the way's error.
HANDLE OpenJudged(const Judged& judged, EntryUse use, DWORD* attributes, DWORD* error) {
  if (!judged.folder) {
    *error = judged.way == Way::kMissing ? ERROR_PATH_NOT_FOUND : judged.error;
    return INVALID_HANDLE_VALUE;
  }
  if (!judged.folder->MayHold(judged.name)) {
    *error = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  return OpenEntry(judged.folder->Handle(), judged.name, use, attributes, error);
}

// A file that could not go now (code), or is to go only at the reboot: in zombie mode it waits
// in ZombieList, else it is scheduled for the reboot by its judged path.
FileOp::Removal FileStays(const CStdString& path, uint32_t flags, DWORD code) {
  using Removal = FileOp::Removal;
  if (!(flags & FileOp::kOnlyAtReboot)) {
    if (IsNotFound(code)) return Removal::kMissing;
    if (flags & FileOp::kGiveUpWhenInUse) return Removal::kFailed;
  }
  const PathObject file = PathOfKind(path, true);
  if (ZombieMode) {
    ZombieList.Add(file);
    return Removal::kRemoved;
  }
  return ScheduleJudged(file, PathObject()) ? Removal::kRemoved : Removal::kFailed;
}

// Removes the file named name in folder, opened as file (INVALID_HANDLE_VALUE with the error in
// code when it could not be opened); path is its judged path.
FileOp::Removal RemoveOpenedFile(HANDLE folder, std::string_view name, HANDLE file, DWORD code,
                                 const CStdString& path, uint32_t flags) {
  if (file != INVALID_HANDLE_VALUE) {
    if (flags & FileOp::kOnlyAtReboot) {
      // What goes at the reboot goes even when read-only.
      ClearReadOnlyIn(folder, name, file);
    } else if (DeleteOpenedFile(folder, name, file, &code)) {
      CloseHandle(file);
      return FileOp::Removal::kRemoved;
    }
    CloseHandle(file);
  }
  return FileStays(path, flags, code);
}

// A folder on the way to the entry could not be opened: nothing can be deleted, and nothing is
// scheduled by a path the run could not follow.
bool WayFailed(const Judged& judged) {
  return !judged.folder && judged.way == Way::kFailed;
}

FileOp::Removal DeleteJudgedFile(const Judged& judged, uint32_t flags) {
  if (WayFailed(judged)) return FileOp::Removal::kFailed;
  DWORD code = ERROR_SUCCESS;
  const HANDLE file = OpenJudged(judged, EntryUse::kFile, nullptr, &code);
  return RemoveOpenedFile(judged.folder ? judged.folder->Handle() : INVALID_HANDLE_VALUE,
                          judged.name, file, code, judged.path, flags);
}

// A folder that could not go now (code): scheduled for the reboot, or in zombie mode only
// named. A missing folder is not reported. False only when it could not be scheduled.
bool FolderStays(const CStdString& path, DWORD code) {
  if (ZombieMode) {
    if (!IsNotFound(code))
      GetDebugLog() << "deleteDir: " << path << " not removed.  Error code " << code << std::endl;
    return true;
  }
  if (code == ERROR_DIRECTORY) {
    // Scheduled, the file would be deleted at the reboot.
    GetDebugLog() << "deleteDir: " << path << " is a file, not a directory; it stays." << std::endl;
    return true;
  }
  if (IsNotFound(code)) return true;
  return ScheduleJudged(PathOfKind(path, false), PathObject());
}

int PrettyMuchEmptyAt(HANDLE folder, CStdString& path);

// Deletes an opened folder (a link as the link) whose entries are gone; in zombie mode a folder
// that still holds zombies joins them, and one that holds more stays. A folder just listed
// without entries (listedEmpty) is not listed again for zombies: what came into it since keeps
// it, as the deletion finds.
bool RemoveOpenedFolder(HANDLE folder, DWORD attributes, CStdString& path, bool listedEmpty) {
  if (!IsLink(attributes) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return FolderStays(path, ERROR_DIRECTORY);
  if (ZombieMode && !IsLink(attributes) && !listedEmpty) {
    switch (PrettyMuchEmptyAt(folder, path)) {
      case 0:
        GetDebugLog() << "deleteDir: " << path << " was not empty" << std::endl;
        return true;
      case 1: {
        const PathObject directory = PathOfKind(path, false);
        GetDebugLog() << "deleteDir: adding " << directory.GetFullPath() << " to zombie list."
                      << std::endl;
        ZombieList.Add(directory);
        return true;
      }
      default:
        break;
    }
  }
  DWORD code = ERROR_SUCCESS;
  if (!DeleteOpened(folder, &code)) return FolderStays(path, code);
  HeldFolders::Forget(path);
  return true;
}

bool DeleteJudgedDir(const Judged& judged) {
  if (WayFailed(judged)) return false;
  DWORD attributes = 0;
  DWORD code = ERROR_SUCCESS;
  const HANDLE folder = OpenJudged(judged, EntryUse::kFolderToDelete, &attributes, &code);
  winsim::RoomForCall<CStdString, struct DeleteJudgedDirTag> room;
  CStdString& path = *room;
  path.assign(judged.path);
  if (folder == INVALID_HANDLE_VALUE) return FolderStays(path, code);
  const bool removed = RemoveOpenedFolder(folder, attributes, path, false);
  CloseHandle(folder);
  return removed;
}

// Removal of a path the guard has let go, as a file or as a directory.
bool RemoveJudged(const Judged& judged, bool file, uint32_t flags) {
  return file ? DeleteJudgedFile(judged, flags) == FileOp::Removal::kRemoved
              : DeleteJudgedDir(judged);
}

// The walk (winsim/TreeWalk.h) is handed the removal's own path text, so it is one again here.
CStdString& Text(std::string& path) {
  return static_cast<CStdString&>(path);
}

// Deletes a folder the walk opened (path: its judged path), or leaves it to the reboot when it
// could not be opened to be deleted; a missing one is let be. listedEmpty: it was just listed
// without entries.
void FinishFolder(const TreeWalk::Folder& folder, CStdString& path, bool listedEmpty) {
  if (folder.deletable)
    RemoveOpenedFolder(folder.handle, folder.attributes, path, listedEmpty);
  else
    FolderStays(path, folder.error);
}

// Removes a tree: its files as deleteFile removes them (what cannot go now waits for the reboot
// or joins the zombies), a link as itself, what it leads to never, each folder once emptied.
class Wipe : public TreeWalk {
 protected:
  bool Opens(DWORD listedAttributes) const override {
    return winsim::MayBeFolder(listedAttributes);
  }
  bool Leaf(HANDLE folder, std::string_view name, DWORD /*listedAttributes*/,
            std::string& path) override {
    DWORD code = ERROR_SUCCESS;
    const HANDLE file = OpenEntry(folder, name, EntryUse::kFile, nullptr, &code);
    return RemoveOpenedFile(folder, name, file, code, Text(path), 0) == FileOp::Removal::kRemoved;
  }
  bool Leave(const Folder& folder, std::string& path, bool /*allGone*/, bool listedEmpty) override {
    if (folder.handle != INVALID_HANDLE_VALUE && IsLink(folder.attributes))
      GetDebugLog() << "WipeOutDirectory: " << path << " is a link; removing the link only"
                    << std::endl;
    FinishFolder(folder, Text(path), listedEmpty);
    return true;
  }
  void TooDeep(const std::string& path) override {
    GetDebugLog() << "WipeOutDirectory: " << path << " lies too deep; it stays" << std::endl;
  }
};

// Removes a folder whose entries are all zombies, or with recurse emptied sub-folders (removed
// on the way). Every entry is looked at, so that emptied sub-folders go even when this one
// stays. A link is never entered and is no emptied folder: it keeps the folder it lies in.
class Sweep : public TreeWalk {
 public:
  explicit Sweep(bool recurse) : recurse_(recurse) {}

 protected:
  bool Opens(DWORD listedAttributes) const override {
    return recurse_ && IsFolder(listedAttributes);
  }
  bool Leaf(HANDLE /*folder*/, std::string_view /*name*/, DWORD listedAttributes,
            std::string& path) override {
    return isZombie(PathOfKind(Text(path), !(listedAttributes & FILE_ATTRIBUTE_DIRECTORY)));
  }
  bool Leave(const Folder& folder, std::string& path, bool allGone, bool listedEmpty) override {
    const bool empty = folder.handle == INVALID_HANDLE_VALUE ||
                       (!IsLink(folder.attributes) && (!IsFolder(folder.attributes) || allGone));
    if (empty) FinishFolder(folder, Text(path), listedEmpty);
    return empty;
  }
  void TooDeep(const std::string& path) override {
    GetDebugLog() << "RemoveEmptyDir: " << path << " lies too deep; it stays" << std::endl;
  }

 private:
  const bool recurse_;
};

// 2 when the opened folder has no entries, 1 when every entry is a zombie, 0 otherwise.
int PrettyMuchEmptyAt(HANDLE folder, CStdString& path) {
  FolderListing listing;
  DWORD code = ERROR_SUCCESS;
  if (!ListFolder(folder, &listing, &code)) return 0;
  if (listing.entries.empty()) return 2;
  const size_t length = path.size();
  bool zombies = true;
  for (const FolderListing::Entry& entry : listing.entries) {
    path += '\\';
    path += listing.NameOf(entry);
    zombies = isZombie(PathOfKind(path, !(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)));
    path.resize(length);
    if (!zombies) break;
  }
  return zombies ? 1 : 0;
}

}  // namespace

int ZombiePathList::compare(const PathObject& a, const PathObject& b) {
  // Level by level; a directory-only path ends in a level after every name, so it follows
  // whatever lies inside it.
  const std::vector<CStdString> first = Levels(a);
  const std::vector<CStdString> second = Levels(b);
  const size_t firstCount = first.size() + (a.HasFileName() ? 0 : 1);
  const size_t secondCount = second.size() + (b.HasFileName() ? 0 : 1);
  for (size_t i = 0; i < firstCount && i < secondCount; ++i) {
    const bool firstEnds = i == first.size();
    const bool secondEnds = i == second.size();
    if (firstEnds || secondEnds) {
      if (firstEnds != secondEnds) return firstEnds ? 1 : -1;
      continue;
    }
    const int order = CompareTextNoCase(first[i].c_str(), second[i].c_str());
    if (order != 0) return order < 0 ? -1 : 1;
  }
  if (firstCount == secondCount) return 0;
  return firstCount < secondCount ? -1 : 1;
}

bool FileOp::Remove(const PathObject& path, uint32_t flags) {
  const RemovalRun run;
  JudgedRoom<struct RemoveTag> judged;
  return MayRemove(path, &*judged) && RemoveJudged(*judged, path.HasFileName(), flags);
}

FileOp::Removal FileOp::RemoveFile(const PathObject& file, uint32_t flags) {
  const RemovalRun run;
  JudgedRoom<struct RemoveFileTag> judged;
  if (!MayRemove(file, &*judged)) return Removal::kRefused;
  return DeleteJudgedFile(*judged, flags);
}

// The primitives ask the guard as every other removal does: nothing goes around it.
FileOp::Removal DeleteFileTelling(const PathObject& path, uint32_t flags) {
  const RemovalRun run;
  JudgedRoom<struct DeleteFileTag> judged;
  return GuardLets(path, &*judged) ? DeleteJudgedFile(*judged, flags) : FileOp::Removal::kRefused;
}

bool deleteFile(const PathObject& path, uint32_t flags) {
  return DeleteFileTelling(path, flags) == FileOp::Removal::kRemoved;
}

bool deleteDir(const PathObject& directory) {
  const RemovalRun run;
  JudgedRoom<struct DeleteDirTag> judged;
  return GuardLets(directory, &*judged) && DeleteJudgedDir(*judged);
}

bool RemoveScratch(const PathObject& path) {
  const RemovalRun run;
  JudgedRoom<struct RemoveScratchTag> judged;
  if (!GuardLets(path, &*judged)) return false;
  // Now or not at all: nothing is cleared or scheduled.
  const bool file = path.HasFileName();
  DWORD attributes = 0;
  DWORD code = ERROR_SUCCESS;
  const HANDLE entry = OpenJudged(*judged, file ? EntryUse::kFile : EntryUse::kFolderToDelete,
                                  file ? nullptr : &attributes, &code);
  if (entry == INVALID_HANDLE_VALUE) return false;
  const bool gone =
      (file || IsLink(attributes) || IsFolder(attributes)) && DeleteOpened(entry, &code);
  CloseHandle(entry);
  if (gone && !file) HeldFolders::Forget((*judged).path);
  return gone;
}

bool FileOp::replaceOnReboot(const PathObject& source, const PathObject& destination) {
  if (IsEmptyPath(source)) return false;
  // Deleting at the reboot is a removal like any other.
  const RemovalRun run;
  JudgedRoom<struct ReplaceOnRebootTag> judged;
  if (IsEmptyPath(destination) && !GuardLets(source, &*judged)) return false;
  return ScheduleJudged(source, destination);
}

namespace {

bool ScheduleJudged(const PathObject& source, const PathObject& destination) {
  const bool hasDestination = !IsEmptyPath(destination);
  const CStdString from = source.GetFullPath();
  const CStdString to = hasDestination ? destination.GetFullPath() : CStdString();
  GetDebugLog() << "Attempting to move " << from << " to " << (hasDestination ? to : "NULL")
                << " on reboot." << std::endl;
  // Without MOVEFILE_REPLACE_EXISTING Windows skips the rename at boot when the destination
  // exists, which is what a replacement always meets.
  const DWORD flags =
      MOVEFILE_DELAY_UNTIL_REBOOT | (hasDestination ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExA(from.c_str(), hasDestination ? to.c_str() : nullptr, flags)) {
    GetDebugLog() << "! Reboot Required: To replace locked file. Inside FileOp::replaceOnReboot; "
                     "MoveFileEx call."
                  << std::endl;
    RebootRequired = true;
    return true;
  }
  const DWORD code = GetLastError();
  // Only the 9x family lacks delayed moves; on NT a failure means nothing was scheduled.
  if (!OSInfo().Is9x()) {
    GetDebugLog() << "FileOp::replaceOnReboot: MoveFileEx failed with code " << code << std::endl;
    return false;
  }
  if (!scheduleFor9x(source, destination)) return false;
  GetDebugLog() << "! Reboot Required: To replace file on reboot. Inside "
                   "FileOp::replaceOnReboot; wininit.ini change."
                << std::endl;
  RebootRequired = true;
  return true;
}

}  // namespace

bool addToRebootBatFile(const PathObject& directory) {
  const CStdString batchPath = FileIn(SystemPath::kTempDirectory, kRebootBatchFile).GetFullPath();
  std::vector<CStdString> lines = ReadTextLines(batchPath);
  // The batch file's own deletion stays the last line.
  if (!lines.empty() && lines.back().Find("del") >= 0) lines.pop_back();
  lines.push_back("rmdir \"" + directory.GetFullPath() + "\"");
  lines.push_back("del \"" + batchPath + "\"");
  if (!WriteTextLines(batchPath, lines)) {
    GetDebugLog() << "addToRebootBatFile: file " << batchPath << " could not be saved!"
                  << std::endl;
    return false;
  }
  const PathObject command = FileIn(SystemPath::kWindowsDirectory, "command.com");
  RegistryValue value;
  value.type = RegistryValue::kText;
  value.text = command.GetFullPath() + " /C \"" + batchPath + "\"";
  Registry registry;
  if (!registry.WriteValue("HKLM", kRunOnceKey, "CvnTmpDelBat", value)) {
    GetDebugLog() << "addToRebootBatFile: could not write the RunOnce value CvnTmpDelBat"
                  << std::endl;
    return false;
  }
  return true;
}

bool addWininitLine(const CStdString& line) {
  const bool known =
      std::any_of(WininitLines.begin(), WininitLines.end(), [&line](const CStdString& held) {
        return CompareTextNoCase(held.c_str(), line.c_str()) == 0;
      });
  if (known) return false;
  WininitLines.push_back(line);
  return true;
}

bool isZombie(const PathObject& path) {
  return ZombieList.Contains(path);
}

int isDirPrettyMuchEmpty(const PathObject& directory) {
  const RemovalRun run;
  std::shared_ptr<HeldFolder> folder;
  CStdString path;
  DWORD error = ERROR_SUCCESS;
  switch (RemovalGuard::HoldFolder(directory.GetDirectory(), &folder, &path, &error)) {
    case Way::kHeld:
      return PrettyMuchEmptyAt(folder->Handle(), path);
    case Way::kMissing:
      return 2;
    default:
      // Behind a link, or out of reach: nothing in it may be taken for gone.
      return 0;
  }
}

bool RemoveEmptyDir(const PathObject& directory, bool recurse) {
  if (directory.HasFileName() || !directory.HasDirectory()) {
    GetDebugLog() << "RemoveEmptyDir: the parameter must be a directory!  Passed: "
                  << directory.GetFullPath() << std::endl;
    return false;
  }
  const RemovalRun run;
  JudgedRoom<struct RemoveEmptyDirTag> judged;
  if (!GuardLets(directory, &*judged)) return false;
  winsim::RoomForCall<CStdString, struct RemoveEmptyDirTag> room;
  CStdString& path = *room;
  path.assign((*judged).path);
  // A missing way holds nothing; one that could not be opened is left to the next run.
  if (!(*judged).folder) return !WayFailed(*judged);
  Sweep sweep(recurse);
  return sweep.Walk((*judged).folder->Handle(), (*judged).name, path);
}

FileOp::Removal RemoveShellTree(const PathObject& path, CStdString* judgedPath, DWORD* error) {
  const RemovalRun run;
  JudgedRoom<struct RemoveShellTreeTag> judged;
  *error = ERROR_SUCCESS;
  if (!GuardLets(path, &*judged, true)) return FileOp::Removal::kRefused;
  judgedPath->assign((*judged).path);
  if (!(*judged).folder) {
    *error = (*judged).error;
    return WayFailed(*judged) ? FileOp::Removal::kFailed : FileOp::Removal::kMissing;
  }
  *error = winsim::ShellDeleteTree((*judged).folder->Handle(), (*judged).name);
  if (*error != NO_ERROR) return FileOp::Removal::kFailed;
  HeldFolders::Forget((*judged).path);
  return FileOp::Removal::kRemoved;
}

bool WipeOutDirectory(const PathObject& directory) {
  if (directory.HasFileName() || !directory.HasDirectory()) {
    GetDebugLog() << "WipeOutDirectory: the parameter must be a directory!  Passed: "
                  << directory.GetFullPath() << std::endl;
    return false;
  }
  const RemovalRun run;
  JudgedRoom<struct WipeOutDirectoryTag> judged;
  if (!GuardLets(directory, &*judged, true)) return false;
  winsim::RoomForCall<CStdString, struct WipeOutDirectoryTag> room;
  CStdString& path = *room;
  path.assign((*judged).path);
  Wipe wipe;
  if ((*judged).folder) wipe.Walk((*judged).folder->Handle(), (*judged).name, path);
  return true;
}

namespace {

// A path as the retry of the zombies tells what lies inside a folder: a folder ends in a
// backslash, and the letters A-Z fold as CompareTextNoCase folds them.
std::string FoldedZombieText(const PathObject& path) {
  return FoldedAscii(path.GetFullPath() + (path.HasFileName() ? "" : "\\"));
}

// Whether one of the sorted texts begins with the prefix: the first text not before the prefix
// is the only one that may.
bool SomeTextBegins(const std::set<std::string>& texts, const std::string& prefix) {
  const auto first = texts.lower_bound(prefix);
  return first != texts.end() && first->compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool FileOp::RemoveZombieFiles(bool keepZombieMode) {
  const bool savedMode = ZombieMode;
  const ZombiePathList retry = ZombieList;
  ZombieList.clear();
  if (!keepZombieMode) ZombieMode = false;
  GetDebugLog() << "FileOp::RemoveZombieFiles: deleting files and directories..." << std::endl;
  // The unremoved entries as texts, sorted: what lies in a folder is one lookup away.
  std::set<std::string> unremoved;
  for (const PathObject& left : UnremovedZombies) unremoved.insert(FoldedZombieText(left));
  for (const PathObject& path : retry) {
    const bool there = path.HasFileName() ? Exists(path) : DirExists(path, false);
    // A folder that keeps such an entry cannot go at the restart either.
    const bool keepsUnremoved =
        !path.HasFileName() && SomeTextBegins(unremoved, FoldedZombieText(path));
    if ((Remove(path, 0) && !keepsUnremoved) || !there) continue;
    // Neither gone nor waiting for the restart (a full disk): the caller records it.
    GetDebugLog() << "FileOp::RemoveZombieFiles: " << path.GetFullPath()
                  << " could neither be deleted nor scheduled" << std::endl;
    UnremovedZombies.Add(path);
    unremoved.insert(FoldedZombieText(path));
  }
  GetDebugLog() << "FileOp::RemoveZombieFiles: done." << std::endl;
  ZombieMode = savedMode;
  return ZombieList.empty();
}

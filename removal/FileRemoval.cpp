#include "removal/FileRemoval.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/OSInfo.h"
#include "common/Reboot.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/TextFile.h"
#include "common/system/Registry.h"
#include "removal/RemovalGuard.h"
#include "winsim/ThreadRoom.h"

bool ZombieMode = false;
ZombiePathList ZombieList;
ZombiePathList UnremovedZombies;
CStdStringList WininitLines;

namespace {

constexpr DWORD kShortNameBuffer = 250;
constexpr const char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char kRebootBatchFile[] = "unsttmp0.bat";

constexpr int kTempDirectory = 22;
constexpr int kWindowsDirectory = 23;

// A well-known directory with a file name.
PathObject FileIn(int directoryCode, const char* fileName) {
  PathObject path = SystemPath(directoryCode);
  path.SetFileName(fileName);
  return path;
}

// The entries of a directory other than "." and ".."; a sub-directory as a directory-only path.
std::vector<PathObject> ListEntries(const PathObject& directory) {
  std::vector<PathObject> entries;
  PathObject pattern;
  pattern.SetDirectory(directory.GetDirectory());
  pattern.SetFileName("*.*");
  for (FileFinder finder(pattern); finder.IsValid(); finder.Next()) {
    if (finder.IsDots()) continue;
    if (finder.IsDirectory()) {
      PathObject entry;
      entry.SetDirectory(directory.GetDirectory());
      entry.AppendDirectory(finder.GetFileName());
      entries.push_back(entry);
    } else {
      entries.push_back(finder.GetPath());
    }
  }
  return entries;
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
  const PathObject ini = FileIn(kWindowsDirectory, "wininit.ini");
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

// Sets judged to the path as Windows resolves it (normalised), of the same kind as path (file
// or directory).
void SetJudged(const PathObject& path, const CStdString& normalised, PathObject* judged) {
  if (!path.HasFileName()) {
    PathObject directory;
    directory.SetDirectory(normalised);
    *judged = std::move(directory);
  } else if (!judged->SetFullPath(normalised)) {
    *judged = PathObject();
  }
}

// True, with the path that goes (as the guard judged it) in *judged, when the guard lets it go;
// with tree, everything in it too. The texts in between are the thread's own, kept from one
// path to the next: a removal of many files takes no memory per file.
bool GuardLets(const PathObject& path, PathObject* judged, bool tree = false) {
  struct Texts {
    CStdString written;
    CStdString normalised;
  };
  winsim::RoomForCall<Texts> room;
  CStdString& written = (*room).written;
  CStdString& normalised = (*room).normalised;
  path.GetFullPath(written);
  const bool lets = tree ? RemovalGuard::mayRemoveTree(written, &normalised)
                         : RemovalGuard::mayRemove(written, &normalised);
  if (!lets) return false;
  SetJudged(path, normalised, judged);
  return true;
}

// The same, for a path that may be empty (FileOp::Remove's word for it).
bool MayRemove(const PathObject& path, PathObject* judged) {
  if (IsEmptyPath(path)) {
    GetDebugLog() << "FileOp::Remove: nothin' from nothin' leaves nothin'!" << std::endl;
    return false;
  }
  return GuardLets(path, judged);
}

// The deletions themselves, now or at the reboot, of a path the guard has let go (below).
FileOp::Removal DeleteJudgedFile(const PathObject& path, uint32_t flags);
bool DeleteJudgedDir(const PathObject& directory);
bool ScheduleJudged(const PathObject& source, const PathObject& destination);

// Removal of a path the guard has let go: what lies inside it is below it, so it may go too.
bool RemoveJudged(const PathObject& path, uint32_t flags) {
  return path.HasFileName() ? DeleteJudgedFile(path, flags) == FileOp::Removal::kRemoved
                            : DeleteJudgedDir(path);
}

// A directory that is a junction or symbolic link: what it leads to lies elsewhere, maybe
// outside the folder being removed, so only the link itself may go.
bool IsLinkedDirectory(const PathObject& directory) {
  const DWORD attributes = GetFileAttributesA(directory.GetDirectory().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Deeper than a Windows path can reach: only a loop of folders would go on.
constexpr int kMaxTreeDepth = 128;

bool TooDeep(const char* operation, const PathObject& directory, int depth) {
  if (depth <= kMaxTreeDepth) return false;
  GetDebugLog() << operation << ": " << directory.GetDirectory() << " lies too deep; it stays"
                << std::endl;
  return true;
}

bool RemoveEmptyJudged(const PathObject& directory, bool recurse, int depth) {
  if (TooDeep("RemoveEmptyDir", directory, depth)) return false;
  // Every entry is looked at, so that emptied sub-directories go even when this one stays. A
  // link is never entered: it keeps its directory.
  bool failed = false;
  for (const PathObject& entry : ListEntries(directory)) {
    const bool removable = !entry.HasFileName() && recurse && !IsLinkedDirectory(entry)
                               ? RemoveEmptyJudged(entry, true, depth + 1)
                               : isZombie(entry);
    if (!removable) failed = true;
  }
  if (failed) return false;
  RemoveJudged(directory, 0);
  return true;
}

void WipeOutJudged(const PathObject& directory, int depth) {
  // A link goes itself; what it leads to stays.
  if (IsLinkedDirectory(directory)) {
    GetDebugLog() << "WipeOutDirectory: " << directory.GetDirectory()
                  << " is a link; removing the link only" << std::endl;
    RemoveJudged(directory, 0);
    return;
  }
  if (TooDeep("WipeOutDirectory", directory, depth)) return;
  for (const PathObject& entry : ListEntries(directory)) {
    if (entry.HasFileName())
      RemoveJudged(entry, 0);
    else
      WipeOutJudged(entry, depth + 1);
  }
  RemoveJudged(directory, 0);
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
  PathObject judged;
  return MayRemove(path, &judged) && RemoveJudged(judged, flags);
}

FileOp::Removal FileOp::RemoveFile(const PathObject& file, uint32_t flags) {
  // Set again for every file, and nothing it calls removes a file through here.
  winsim::RoomForCall<PathObject, struct RemoveFileTag> room;
  PathObject& judged = *room;
  if (!MayRemove(file, &judged)) return Removal::kRefused;
  return DeleteJudgedFile(judged, flags);
}

namespace {

bool IsNotFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// Clears the read-only attribute of a file that has it; false when it had not.
bool ClearReadOnly(const CStdString& full) {
  const DWORD attributes = GetFileAttributesA(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
    return false;
  return SetFileAttributesA(full.c_str(),
                            attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) != FALSE;
}

FileOp::Removal DeleteJudgedFile(const PathObject& path, uint32_t flags) {
  using Removal = FileOp::Removal;
  // Written again for every file; read only before anything below may delete another.
  winsim::RoomForCall<CStdString, struct DeleteJudgedFileTag> room;
  CStdString& full = *room;
  path.GetFullPath(full);
  if (flags & FileOp::kOnlyAtReboot) {
    // What goes at the reboot goes even when read-only.
    ClearReadOnly(full);
  } else {
    // Deleted first: most files go at once, and only a refused one has its attributes read
    // (a read-only file is refused with ERROR_ACCESS_DENIED and goes once they are cleared).
    if (DeleteFileA(full.c_str())) return Removal::kRemoved;
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED && ClearReadOnly(full)) {
      if (DeleteFileA(full.c_str())) return Removal::kRemoved;
      code = GetLastError();
    }
    if (IsNotFound(code)) return Removal::kMissing;
    if (flags & FileOp::kGiveUpWhenInUse) return Removal::kFailed;
  }
  if (ZombieMode) {
    ZombieList.Add(path);
    return Removal::kRemoved;
  }
  return ScheduleJudged(path, PathObject()) ? Removal::kRemoved : Removal::kFailed;
}

bool DeleteJudgedDir(const PathObject& directory) {
  const CStdString full = directory.GetDirectory();
  if (ZombieMode) {
    switch (isDirPrettyMuchEmpty(directory)) {
      case 0:
        GetDebugLog() << "deleteDir: " << full << " was not empty" << std::endl;
        break;
      case 1:
        GetDebugLog() << "deleteDir: adding " << directory.GetFullPath() << " to zombie list."
                      << std::endl;
        ZombieList.Add(directory);
        break;
      default:
        if (!RemoveDirectoryA(full.c_str())) {
          const DWORD code = GetLastError();
          if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            GetDebugLog() << "deleteDir: " << full << " not removed.  Error code " << code
                          << std::endl;
        }
        break;
    }
    return true;
  }
  if (!RemoveDirectoryA(full.c_str())) {
    const DWORD code = GetLastError();
    if (code == ERROR_DIRECTORY) {
      // Scheduled, the file would be deleted at the reboot.
      GetDebugLog() << "deleteDir: " << full << " is a file, not a directory; it stays."
                    << std::endl;
    } else if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      // Either of those codes means the directory is gone already.
      return ScheduleJudged(directory, PathObject());
    }
  }
  return true;
}

}  // namespace

// The primitives ask the guard as every other removal does: nothing goes around it.
FileOp::Removal DeleteFileTelling(const PathObject& path, uint32_t flags) {
  PathObject judged;
  return GuardLets(path, &judged) ? DeleteJudgedFile(judged, flags) : FileOp::Removal::kRefused;
}

bool deleteFile(const PathObject& path, uint32_t flags) {
  return DeleteFileTelling(path, flags) == FileOp::Removal::kRemoved;
}

bool deleteDir(const PathObject& directory) {
  PathObject judged;
  return GuardLets(directory, &judged) && DeleteJudgedDir(judged);
}

bool RemoveScratch(const PathObject& path) {
  PathObject judged;
  if (!GuardLets(path, &judged)) return false;
  return judged.HasFileName() ? DeleteFileA(judged.GetFullPath().c_str()) != FALSE
                              : RemoveDirectoryA(judged.GetDirectory().c_str()) != FALSE;
}

bool FileOp::replaceOnReboot(const PathObject& source, const PathObject& destination) {
  if (IsEmptyPath(source)) return false;
  // Deleting at the reboot is a removal like any other.
  PathObject judged;
  if (IsEmptyPath(destination) && !GuardLets(source, &judged)) return false;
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
  const CStdString batchPath = FileIn(kTempDirectory, kRebootBatchFile).GetFullPath();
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
  const PathObject command = FileIn(kWindowsDirectory, "command.com");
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
  const std::vector<PathObject> entries = ListEntries(directory);
  if (entries.empty()) return 2;
  return std::all_of(entries.begin(), entries.end(), isZombie) ? 1 : 0;
}

bool RemoveEmptyDir(const PathObject& directory, bool recurse) {
  if (directory.HasFileName() || !directory.HasDirectory()) {
    GetDebugLog() << "RemoveEmptyDir: the parameter must be a directory!  Passed: "
                  << directory.GetFullPath() << std::endl;
    return false;
  }
  PathObject judged;
  return GuardLets(directory, &judged) && RemoveEmptyJudged(judged, recurse, 0);
}

bool WipeOutDirectory(const PathObject& directory) {
  if (directory.HasFileName() || !directory.HasDirectory()) {
    GetDebugLog() << "WipeOutDirectory: the parameter must be a directory!  Passed: "
                  << directory.GetFullPath() << std::endl;
    return false;
  }
  PathObject judged;
  if (!GuardLets(directory, &judged, true)) return false;
  WipeOutJudged(judged, 0);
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

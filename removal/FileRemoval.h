// The removal: every file and directory the program deletes goes through here, and asks the
// removal guard (removal/RemovalGuard.h) first; what the guard keeps is one line in the debug
// log and never goes. What cannot go now goes at the next reboot (MoveFileEx on the NT family;
// on the 9x family rename lines in wininit.ini for files and a batch file run once at the next
// start for directories) or, in zombie mode, into ZombieList for a later retry. FileOp's
// removal members (Remove, RemoveFile, replaceOnReboot, RemoveZombieFiles) are defined here
// too.
//
// File removal runs on one thread at a time: the process-wide lists below are not guarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include <windows.h>

#include "common/FileOp.h"
#include "common/PathObject.h"
#include "common/SortedList.h"
#include "common/StdString.h"

// While true, what cannot be deleted now goes into ZombieList instead of being scheduled for
// the reboot. Only FileOp::RemoveZombieFiles changes it.
extern bool ZombieMode;
// The paths of ZombieList in the order their retry takes: a directory comes after everything
// inside it, so that its removal, now or at the reboot, finds it empty. Equal paths (without
// regard to case) are refused. Adding and finding a path cost a lookup, not a walk of the list:
// a run may leave many files in use.
class ZombiePathList {
 public:
  // Negative, 0 or positive as a comes before, with or after b in the retry order.
  static int compare(const PathObject& a, const PathObject& b);

  // False when an equal path is held already.
  bool Add(const PathObject& path) { return paths_.insert(path).second; }
  bool Contains(const PathObject& path) const { return paths_.count(path) != 0; }

  auto begin() const { return paths_.begin(); }
  auto end() const { return paths_.end(); }
  size_t size() const { return paths_.size(); }
  bool empty() const { return paths_.empty(); }
  void clear() { paths_.clear(); }

 private:
  struct Before {
    bool operator()(const PathObject& a, const PathObject& b) const { return compare(a, b) < 0; }
  };
  std::set<PathObject, Before> paths_;
};

// The paths that could not be deleted in zombie mode.
extern ZombiePathList ZombieList;
// The ZombieList entries whose retry could neither delete them nor schedule them for the reboot;
// whoever keeps the record of what is to be removed takes them and clears the list.
extern ZombiePathList UnremovedZombies;
// The 9x family's rename lines ("destination=source", "NUL=source" to delete) in the order
// they were added; equal lines (without regard to case) are refused.
extern CStdStringList WininitLines;

// Every removal below asks the removal guard first (a refusal is its one line, and the result
// that of a file or directory that did not go).
//
// Clears the read-only attribute and deletes the file. When it cannot go now (or with
// FileOp::kOnlyAtReboot) it goes into ZombieList in zombie mode, else it is scheduled for the
// reboot. False for a missing file and with FileOp::kGiveUpWhenInUse.
bool deleteFile(const PathObject& path, uint32_t flags);
// The same, telling a missing file (kMissing) from one that stays (kFailed) and one the guard
// keeps (kRefused).
FileOp::Removal DeleteFileTelling(const PathObject& path, uint32_t flags);
// Deletes a working file (or empty folder, a path without a file name) the program made itself,
// now or not at all.
bool RemoveScratch(const PathObject& path);
// Removes the directory, or schedules it like deleteFile; in zombie mode only a directory
// without entries other than zombies. A path that names a file is left alone. False only
// outside zombie mode when the directory could neither go nor be scheduled.
bool deleteDir(const PathObject& directory);
// 9x family: adds the directory to the batch file "unsttmp0.bat" in the temporary directory,
// which removes it at the next start through the RunOnce value "CvnTmpDelBat" (the RunOnce key
// must exist). False when the file or the value cannot be written.
bool addToRebootBatFile(const PathObject& directory);
// Appends the line to WininitLines; false when an equal line is already there.
bool addWininitLine(const CStdString& line);
bool isZombie(const PathObject& path);
// 2 when the directory has no entries, 1 when every entry is a zombie, 0 otherwise.
int isDirPrettyMuchEmpty(const PathObject& directory);
// Removes a directory whose entries are all zombies (with recurse, sub-directories are removed
// the same way); true when it had nothing else.
bool RemoveEmptyDir(const PathObject& directory, bool recurse);
// Deletes a link, or a folder with everything in it, as the shell deletes (read-only entries too,
// stopping at the first failure, its Windows error in *error), down from the folder the guard
// held; the path as judged in *judgedPath. Only the guard's refusal writes a line.
FileOp::Removal RemoveShellTree(const PathObject& path, CStdString* judgedPath, DWORD* error);
// Removes a directory tree depth first; false only when the argument is not a directory.
bool WipeOutDirectory(const PathObject& directory);

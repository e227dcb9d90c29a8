// File operations every layer uses: tests, directory paths, temporary names, versions, the copy
// decision and copies that work around a destination in use; and removal, where what cannot go
// now goes at the next reboot (MoveFileEx on the NT family; on the 9x family rename lines in
// wininit.ini for files and a batch file run once at the next start for directories) or, in
// zombie mode, into ZombieList for a later retry.
//
// Paths are PathObjects; a directory is a PathObject without a file name. Everything runs on
// the caller's thread and logs its reasons to the debug log; file removal runs on one thread at
// a time, as the process-wide lists below are not guarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "PathObject.h"
#include "SortedList.h"
#include "StdString.h"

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

class FileOp {
 public:
  // Flags of Remove
  static constexpr uint32_t kGiveUpWhenInUse = 0x1;  // nothing is scheduled when it cannot go now
  static constexpr uint32_t kOnlyAtReboot = 0x2;     // no try now: schedule it at once

  // Flags of NeedsCopy, Copy and CopyOnReboot
  static constexpr uint32_t kCompareVersions = 0x1;
  static constexpr uint32_t kCompareTimes = 0x2;
  static constexpr uint32_t kSharingViolationInUse = 0x4;   // handled like a lock violation
  static constexpr uint32_t kInUseOnlyWhenDifferent = 0x8;  // else a destination in use stays

  // A path with a file name is deleted as a file, one with only a directory as a directory
  // (always true). False for an empty path.
  static bool Remove(const PathObject& path, uint32_t flags);
  // What became of a file asked to go: kRemoved also when it waits for the end of the run
  // (zombie mode) or for the reboot; kRefused when the removal guard keeps it (its line is
  // written) or the path is empty.
  enum class Removal { kRemoved, kMissing, kRefused, kFailed };
  // Remove of a path with a file name, telling why the file did not go.
  static Removal RemoveFile(const PathObject& file, uint32_t flags);
  // Moves source to destination at the next reboot, or deletes source when destination is
  // empty (when the removal guard lets it go); an existing destination is replaced. Sets
  // RebootRequired. False when the source is empty or nothing could be scheduled.
  static bool replaceOnReboot(const PathObject& source,
                              const PathObject& destination = PathObject());
  // Removes every ZombieList entry again, outside zombie mode unless keepZombieMode (what still
  // cannot go is then scheduled for the reboot; what cannot be scheduled either goes into
  // UnremovedZombies). True when the list ends empty.
  static bool RemoveZombieFiles(bool keepZombieMode);

  // The path has a file name and names an existing file or directory.
  static bool Exists(const PathObject& path);
  // The directory part names an existing directory; with create every missing level of it is
  // made first.
  static bool DirExists(const PathObject& path, bool create);
  // Creates every missing level of the directory part. A path with "," creates nothing. The
  // current directory is the same afterwards.
  static bool MakePath(const PathObject& path);
  // A new empty file in the temporary directory; empty when none can be made.
  static PathObject GetTempName();
  // -1, 0 or 1 as the first file's last-write time is older, equal or newer; 0 when a file
  // cannot be opened.
  static int IsNewerTime(const PathObject& first, const PathObject& second);
  // The "FileVersion" text of the version resource with "," turned into "."; empty without one.
  static CStdString GetFileVersion(const PathObject& path);
  // -1, 0 or 1 as the first file's version is older, equal or newer, field by field as
  // numbers; a version with more fields is the newer, no version is older than any.
  static int CompareVersion(const PathObject& first, const PathObject& second);
  // True without compare flags, when the destination is missing, or when a compared version
  // or time differs (also an older source).
  static bool NeedsCopy(const PathObject& source, const PathObject& destination, uint32_t flags);
  // Copies when NeedsCopy says so. A destination in use is renamed aside and replaced; when
  // even that fails, the copy waits beside it for the reboot (RebootRequired).
  static bool Copy(const PathObject& source, const PathObject& destination, uint32_t flags);
  // When NeedsCopy says so, puts a copy of the source beside the destination and schedules it
  // to replace the destination at the next reboot.
  static bool CopyOnReboot(const PathObject& source, const PathObject& destination, uint32_t flags);
};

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
// Removes a directory tree depth first; false only when the argument is not a directory.
bool WipeOutDirectory(const PathObject& directory);
// A new empty file named "tmp..." in the path's directory; empty when none can be made.
PathObject get_temp_name(const PathObject& directory);
// A new empty folder in the path's directory, under a name no entry had before (a path without
// a file name); empty when none can be made.
PathObject get_temp_folder(const PathObject& directory);

// File operations every layer uses: tests, directory paths, temporary names, versions, the copy
// decision and copies that work around a destination in use; and removal, whose members are
// defined with the rest of the removal in removal/FileRemoval.cpp (removal/FileRemoval.h has
// the zombie and reboot lists and the directory removals).
//
// Paths are PathObjects; a directory is a PathObject without a file name. Everything runs on
// the caller's thread and logs its reasons to the debug log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PathObject.h"
#include "StdString.h"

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

// A new empty file named "tmp..." in the path's directory; empty when none can be made.
PathObject get_temp_name(const PathObject& directory);
// A new empty folder in the path's directory, under a name no entry had before (a path without
// a file name); empty when none can be made.
PathObject get_temp_folder(const PathObject& directory);

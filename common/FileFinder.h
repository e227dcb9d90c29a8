// Lists the entries of a directory as paths.
#pragma once

#include <windows.h>

#include "PathObject.h"

// Usage: construct with a pattern; while IsValid, skip IsDots, use the entry, Next.
class FileFinder {
 public:
  // Searches the pattern's full path (wild cards in the file name).
  explicit FileFinder(const PathObject& pattern);
  ~FileFinder();
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  // Moves to the next entry; false once the search has no more.
  bool Next();
  bool IsValid() const { return valid_; }
  // The entry "." or "..".
  bool IsDots() const;
  bool IsDirectory() const;
  CStdString GetFileName() const;
  // The searched directory with the entry's name.
  PathObject GetPath() const;

 private:
  HANDLE search_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA data_{};
  CStdString directory_;
  bool valid_ = false;
};

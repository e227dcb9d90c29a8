// Paths as the program passes them around: a directory (backslashes only, no trailing
// backslash; a drive root is the drive alone, "C:") and a file name, compared without regard to
// case.
#pragma once

#include "StdString.h"

class PathObject {
 public:
  PathObject() = default;
  // From a path text; both parts stay empty when the text is empty.
  PathObject(const CStdString& fullPath);  // NOLINT: paths convert from texts freely

  // Splits a path text into directory and file name: a text that ends in a backslash is a
  // directory only, a text without one is a file name. False (nothing changed) for an empty or
  // blank text.
  bool SetFullPath(const CStdString& fullPath);
  void SetDirectory(const CStdString& directory);
  void SetFileName(const CStdString& fileName) { fileName_ = fileName; }
  // Appends a sub-directory (nothing for an empty text); the file name stays.
  void AppendDirectory(const CStdString& subDirectory);

  CStdString GetDirectory() const { return directory_; }
  CStdString GetFileName() const { return fileName_; }
  bool HasDirectory() const { return !directory_.empty(); }
  bool HasFileName() const { return !fileName_.empty(); }
  // Directory + "\" + file name, or the directory alone when there is no file name.
  CStdString GetFullPath() const;
  // The same, written into a text the caller keeps (and its storage with it).
  void GetFullPath(CStdString& into) const;
  // The parent of the directory, as a directory-only path; a drive root is its own parent.
  PathObject GetParent() const;

  // 1, -1 or 0: the directories first, then the file names, without regard to case.
  int Compare(const PathObject& other) const;
  bool operator==(const PathObject& other) const { return Compare(other) == 0; }
  bool operator<(const PathObject& other) const { return Compare(other) < 0; }

 private:
  CStdString directory_;
  CStdString fileName_;
};

// The text with one backslash at its end (an empty text becomes "\").
CStdString WithTrailingBackslash(const CStdString& path);

// Splits off the root of a path: "C:" of "C:\dir", or "\\server\share" of a UNC path (the rest
// then starts with its backslash). Without either the root is empty and the rest is the text.
void SplitPathRoot(const CStdString& path, CStdString& root, CStdString& rest);

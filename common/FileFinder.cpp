/*
 * Walks a directory through one Win32 search: the constructor fetches the first entry, Next
 * overwrites the same record, and the getters read whatever entry it holds.
 */
#include "common/FileFinder.h"

#include <cstring>

FileFinder::FileFinder(const PathObject& pattern) : directory_(pattern.GetDirectory()) {
  search_ = FindFirstFileA(pattern.GetFullPath().c_str(), &data_);
  valid_ = search_ != INVALID_HANDLE_VALUE;
}

FileFinder::~FileFinder() {
  if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
}

bool FileFinder::Next() {
  // After a failed search or the last entry nothing more is asked, so Next stays false.
  if (valid_) valid_ = FindNextFileA(search_, &data_) != FALSE;
  return valid_;
}

bool FileFinder::IsDots() const {
  return std::strcmp(data_.cFileName, ".") == 0 || std::strcmp(data_.cFileName, "..") == 0;
}

bool FileFinder::IsDirectory() const {
  return (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CStdString FileFinder::GetFileName() const {
  return data_.cFileName;
}

PathObject FileFinder::GetPath() const {
  PathObject path;
  path.SetDirectory(directory_);
  path.SetFileName(data_.cFileName);
  return path;
}

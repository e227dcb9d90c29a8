/*
 * Splits path texts into a directory and a file name, joins them again and compares them. The
 * setters that take a directory turn slashes into backslashes and drop one at the end, and
 * GetFullPath relies on that form when it puts a single backslash before the file name. GetParent
 * works by splitting the stored directory once more and feeding the front part back through
 * SetFullPath.
 */
#include "PathObject.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr size_t kMaxComponent = 259;

// The run-time library's path splitter: drive, directory (with its trailing separator), name
// and extension, each cut to the largest component it accepts.
struct SplitParts {
  CStdString drive;
  CStdString directory;
  CStdString name;
  CStdString extension;
};

// "C:\a.b\read.me.txt" gives "C:", "\a.b\", "read.me" and ".txt": the dot is sought only behind
// the last separator, so dots in directory names do not count, and the last one starts the
// extension.
SplitParts SplitPath(const CStdString& path) {
  SplitParts parts;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    start = 2;
  }
  const size_t lastSeparator = path.find_last_of("\\/");
  size_t nameStart = start;
  if (lastSeparator != CStdString::npos && lastSeparator >= start) {
    parts.directory = path.substr(start, lastSeparator + 1 - start);
    nameStart = lastSeparator + 1;
  }
  const CStdString fileName = path.substr(nameStart);
  const size_t dot = fileName.rfind('.');
  parts.name = dot == CStdString::npos ? fileName : CStdString(fileName.substr(0, dot));
  parts.extension = dot == CStdString::npos ? CStdString() : CStdString(fileName.substr(dot));
  for (CStdString* part : {&parts.directory, &parts.name, &parts.extension})
    if (part->size() > kMaxComponent) part->resize(kMaxComponent);
  return parts;
}

CStdString Backslashed(CStdString text) {
  text.Replace('/', '\\');
  return text;
}

// Turns "C:\" into "C:", the form in which a drive root is held.
void RemoveOneTrailingBackslash(CStdString& text) {
  if (!text.empty() && text.back() == '\\') text.pop_back();
}

}  // namespace

CStdString WithTrailingBackslash(const CStdString& path) {
  return !path.empty() && path.back() == '\\' ? path : path + '\\';
}

PathObject::PathObject(const CStdString& fullPath) {
  if (!SetFullPath(fullPath)) {
    directory_.Empty();
    fileName_.Empty();
  }
}

bool PathObject::SetFullPath(const CStdString& fullPath) {
  // SplitPath's parts, as views of the trimmed text written straight into the members, so that
  // a path object set again and again keeps its storage.
  std::string_view text = fullPath;
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  const size_t driveLength = text.size() >= 2 && text[1] == ':' ? 2 : 0;
  const size_t lastSeparator = text.find_last_of("\\/");
  size_t nameStart = driveLength;
  std::string_view directory;
  // The second test keeps the length below from wrapping round: in "\:x" the separator at 0 lies
  // before the end of the two-character drive part.
  if (lastSeparator != std::string_view::npos && lastSeparator >= driveLength) {
    directory = text.substr(driveLength, lastSeparator + 1 - driveLength);
    nameStart = lastSeparator + 1;
  }
  const std::string_view fileName = text.substr(nameStart);
  const size_t dot = fileName.rfind('.');
  // Without a dot the count is npos, so the whole file name is the name.
  const std::string_view name = fileName.substr(0, dot).substr(0, kMaxComponent);
  // The test for npos is needed because substr throws when it starts beyond the end.
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : fileName.substr(dot, kMaxComponent);
  fileName_.assign(name.data(), name.size());
  fileName_.append(extension.data(), extension.size());
  directory_.assign(text.data(), driveLength);
  // For "C:/Data/log.txt" this makes "C:/Data/", which the next two lines turn into "C:\Data";
  // fileName_ already holds "log.txt".
  directory_.append(directory.data(), std::min(directory.size(), kMaxComponent));
  directory_.Replace('/', '\\');
  RemoveOneTrailingBackslash(directory_);
  return true;
}

void PathObject::SetDirectory(const CStdString& directory) {
  directory_ = Backslashed(directory);
  RemoveOneTrailingBackslash(directory_);
}

void PathObject::AppendDirectory(const CStdString& subDirectory) {
  if (subDirectory.empty()) return;
  CStdString sub = Backslashed(subDirectory);
  // Ensures a separator at the joint: "b/c/" added to "C:\a" becomes "\b\c\", and the result is
  // "C:\a\b\c".
  if (sub[0] != '\\') sub.insert(0, 1, '\\');
  directory_ += sub;
  RemoveOneTrailingBackslash(directory_);
}

CStdString PathObject::GetFullPath() const {
  CStdString full;
  GetFullPath(full);
  return full;
}

void PathObject::GetFullPath(CStdString& into) const {
  into.assign(directory_);
  if (fileName_.empty()) return;
  into += '\\';
  into += fileName_;
}

PathObject PathObject::GetParent() const {
  // The directory has no backslash at its end, so its last component lands in name and extension,
  // which are left out: "C:\a\b.c" gives "C:" and "\a\", thus "C:\a". For "C:" only the drive
  // comes back.
  const SplitParts parts = SplitPath(directory_);
  PathObject parent;
  parent.SetFullPath(parts.drive + parts.directory);
  return parent;
}

int PathObject::Compare(const PathObject& other) const {
  int order = CompareTextNoCase(directory_.c_str(), other.directory_.c_str());
  // File names count only when the directories are equal; the next line folds whatever size of
  // result into 1, -1 or 0.
  if (order == 0) order = CompareTextNoCase(fileName_.c_str(), other.fileName_.c_str());
  return order > 0 ? 1 : (order < 0 ? -1 : 0);
}

// Pass a root that is not the same object as path, because root is written before rest is cut from
// path.
void SplitPathRoot(const CStdString& path, CStdString& root, CStdString& rest) {
  // The search starts at 1, so a colon needs at least one character before it to end a root.
  const size_t colon = path.find(':', 1);
  if (colon != CStdString::npos) {
    root = path.substr(0, colon + 1);
    rest = path.substr(colon + 1);
    return;
  }
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    // In "\\server\share\dir" the search from 2 finds the backslash at 8 and the next one at 14,
    // so root is "\\server\share" and rest is "\dir".
    const size_t afterServer = path.find('\\', 2);
    if (afterServer != CStdString::npos) {
      const size_t afterShare = path.find('\\', afterServer + 1);
      if (afterShare != CStdString::npos) {
        root = path.substr(0, afterShare);
        rest = path.substr(afterShare);
        return;
      }
    }
  }
  root.Empty();
  rest = path;
}

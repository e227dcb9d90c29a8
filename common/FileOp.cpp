/*
 * Decides whether a file needs copying and gets the copy into place even while the destination is
 * in use. Copy and CopyOnReboot first ask NeedsCopy, which can compare versions and last-write
 * times; Copy then tries a plain copy, a rename of the old file, and at last a replacement at the
 * reboot. The fallbacks work with names from get_temp_name in the destination's own directory, and
 * such a name starts as a real empty file, to be overwritten or removed before use. MakePath
 * borrows the process's current directory for its walk and puts it back at the end.
 */
#include "FileOp.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "DebugLog.h"
#include "Reboot.h"
#include "StringTokenizer.h"
#include "SystemPath.h"
#include "removal/FileRemoval.h"

namespace {

// Opens the file with no access rights asked, which is enough to read its times and does not need
// the right to read its contents.
bool LastWriteTime(const PathObject& path, FILETIME* time) {
  HANDLE file = CreateFileA(path.GetFullPath().c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = GetFileTime(file, nullptr, nullptr, time);
  CloseHandle(file);
  return ok != FALSE;
}

// "5.10" becomes 5 and 10, so it ranks above "5.9", which a comparison as text would get wrong; a
// field that is no number counts as 0.
std::vector<int> VersionFields(const CStdString& version) {
  std::vector<CStdString> tokens;
  StringTokenizer(version, '.', 0).Tokenize(tokens);
  std::vector<int> fields;
  for (const CStdString& token : tokens) fields.push_back(std::atoi(token.c_str()));
  return fields;
}

}  // namespace

// ---- tests, directories and versions

bool FileOp::Exists(const PathObject& path) {
  return path.HasFileName() &&
         GetFileAttributesA(path.GetFullPath().c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FileOp::DirExists(const PathObject& path, bool create) {
  if (!path.HasDirectory()) return false;
  if (create && !MakePath(path)) return false;
  const DWORD attributes = GetFileAttributesA(path.GetDirectory().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileOp::MakePath(const PathObject& path) {
  std::vector<char> saved(MAX_PATH, '\0');
  DWORD savedLength = GetCurrentDirectoryA(static_cast<DWORD>(saved.size()), saved.data());
  // With too small a buffer the call returns the size it needs, terminator included, so a result
  // not below the size means that nothing was saved yet and the second try has room.
  if (savedLength >= saved.size()) {
    saved.assign(savedLength, '\0');
    savedLength = GetCurrentDirectoryA(static_cast<DWORD>(saved.size()), saved.data());
  }
  CStdString text = path.GetDirectory();
  CStdString prefix;
  bool result = true;
  if (!text.IsEmpty() && text[0] == '\\') {
    // "\\server\" of a UNC path; the share is the first level of the walk.
    const int next = text.Find('\\', 2);
    if (next < 0) {
      result = false;
    } else {
      prefix = text.Left(next + 1);
      text = text.Mid(next + 1);
    }
  } else if (text.GetLength() >= 2 && text[1] == ':') {
    const int length = text.GetLength() >= 3 && text[2] == '\\' ? 3 : 2;
    prefix = text.Left(length);
    text = text.Mid(length);
  }
  while (!text.IsEmpty()) {
    // The text only loses its front, so a comma after the drive or server part is found on the
    // first pass, before any level has been created.
    if (text.Find(',') >= 0) {
      GetDebugLog() << "FileOp::MakePath: Invalid MakePath request with either comma(,) or a "
                       "prefixed period(.) in path"
                    << std::endl;
      result = false;
      break;
    }
    const int next = text.Find('\\');
    const int length = next < 0 ? text.GetLength() : next + 1;
    prefix += text.Left(length);
    text = text.Mid(length);
    if (SetCurrentDirectoryA(prefix.c_str())) continue;
    const DWORD code = GetLastError();
    if (code != ERROR_PATH_NOT_FOUND && code != ERROR_FILE_NOT_FOUND) {
      GetDebugLog() << "FileOp::MakePath: could not switch to directory " << prefix
                    << " (Error code: " << code << ")" << std::endl;
      result = false;
      break;
    }
    if (!CreateDirectoryA(prefix.c_str(), nullptr)) {
      GetDebugLog() << "FileOp::MakePath: tried to create directory " << prefix
                    << " but failed.  (Error code: " << GetLastError() << ")" << std::endl;
      result = false;
      break;
    }
  }
  if (savedLength > 0 && savedLength < saved.size()) SetCurrentDirectoryA(saved.data());
  return result;
}

PathObject get_temp_name(const PathObject& directory) {
  char buffer[MAX_PATH] = "";
  // The 0 asks the system to pick a unique name and to create the file, which holds the name until
  // the caller overwrites or removes it.
  if (GetTempFileNameA(directory.GetDirectory().c_str(), "tmp", 0, buffer) == 0) {
    GetDebugLog() << "get_temp_name: GetTempFileName in directory " << directory.GetDirectory()
                  << " failed with code " << GetLastError() << std::endl;
    return PathObject();
  }
  return PathObject(buffer);
}

PathObject get_temp_folder(const PathObject& directory) {
  // The free name GetTempFileName reserves becomes the folder; a name someone takes in between
  // makes CreateDirectory fail, never reuse what is there.
  for (int tries = 0; tries < 16; ++tries) {
    const PathObject reserved = get_temp_name(directory);
    if (!reserved.HasFileName()) return PathObject();
    const CStdString path = reserved.GetFullPath();
    // The reserving file has to go first, because CreateDirectoryA fails on a name that exists.
    // After a failure the loop begins again with a fresh name.
    RemoveScratch(reserved);
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      PathObject folder;
      folder.SetDirectory(path);
      return folder;
    }
  }
  GetDebugLog() << "get_temp_folder: no new folder could be made in " << directory.GetDirectory()
                << std::endl;
  return PathObject();
}

PathObject FileOp::GetTempName() {
  return get_temp_name(SystemPath(SystemPath::kTempDirectory));
}

int FileOp::IsNewerTime(const PathObject& first, const PathObject& second) {
  FILETIME firstTime{};
  FILETIME secondTime{};
  for (const auto& file :
       {std::make_pair(&first, &firstTime), std::make_pair(&second, &secondTime)})
    if (!LastWriteTime(*file.first, file.second)) {
      GetDebugLog() << "FileOp::IsNewerTime: could not get file time for "
                    << file.first->GetFullPath() << std::endl;
      return 0;
    }
  return static_cast<int>(CompareFileTime(&firstTime, &secondTime));
}

CStdString FileOp::GetFileVersion(const PathObject& path) {
  if (!path.HasFileName()) return CStdString();
  const CStdString full = path.GetFullPath();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(full.c_str(), &handle);
  if (size == 0) return CStdString();
  std::vector<char> block(size + 1, '\0');
  if (!GetFileVersionInfoA(full.c_str(), handle, size + 1, block.data())) return CStdString();
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
    return CStdString();
  DWORD translation = 0;
  std::memcpy(&translation, value, sizeof translation);
  CStdString query;
  // The resource stores language and code page as two 16-bit words, language first. The bytes 09
  // 04 E4 04 load as 0x04E40409, and swapping the halves gives 040904e4, the name of the string
  // table to read.
  query.Format("\\StringFileInfo\\%08lx\\FileVersion",
               static_cast<unsigned long>((static_cast<DWORD>(LOWORD(translation)) << 16) |
                                          HIWORD(translation)));
  if (!VerQueryValueA(block.data(), query.c_str(), &value, &length) || !value) return CStdString();
  CStdString version(static_cast<const char*>(value));
  version.Replace(',', '.');
  return version;
}

int FileOp::CompareVersion(const PathObject& first, const PathObject& second) {
  const std::vector<int> a = VersionFields(GetFileVersion(first));
  const std::vector<int> b = VersionFields(GetFileVersion(second));
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  // All shared fields are equal here, so the longer version wins: 1.2 against 1.2.0 gives -1, and
  // two files without a version give 0.
  if (a.size() == b.size()) return 0;
  return a.size() > b.size() ? 1 : -1;
}

bool FileOp::NeedsCopy(const PathObject& source, const PathObject& destination, uint32_t flags) {
  if (!(flags & (kCompareVersions | kCompareTimes))) return true;
  // A missing destination is settled before the comparisons, as IsNewerTime would return 0 for it
  // and so report no difference.
  if (!Exists(destination)) return true;
  if ((flags & kCompareVersions) && CompareVersion(source, destination) != 0) return true;
  return (flags & kCompareTimes) && IsNewerTime(source, destination) != 0;
}

// ---- copies

bool FileOp::Copy(const PathObject& source, const PathObject& destination, uint32_t flags) {
  if (!NeedsCopy(source, destination, flags)) return true;
  const CStdString from = source.GetFullPath();
  const CStdString to = destination.GetFullPath();
  if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
  const DWORD code = GetLastError();
  const bool inUse = code == ERROR_LOCK_VIOLATION ||
                     (code == ERROR_SHARING_VIOLATION && (flags & kSharingViolationInUse));
  if (!inUse) {
    GetDebugLog() << "FileOp::Copy: CopyFile failed with code " << code << std::endl;
    return false;
  }
  // Compares both version and time, whatever comparisons the caller chose, so a locked destination
  // that already matches is left alone and costs no rename or reboot.
  if ((flags & kInUseOnlyWhenDifferent) &&
      !NeedsCopy(source, destination, kCompareVersions | kCompareTimes))
    return true;

  GetDebugLog() << "FileOp::Copy: destination file " << to << " is in use.  Trying to rename it..."
                << std::endl;
  // The name lies in the destination's directory, so the rename stays on one volume and moves no
  // data. Windows commonly lets a loaded program file be renamed though not overwritten.
  const PathObject aside = get_temp_name(destination);
  const CStdString asidePath = aside.GetFullPath();
  bool renamed = false;
  if (aside.HasFileName()) {
    // MoveFileA does not replace an existing file, so the empty file has to free the name.
    RemoveScratch(aside);
    renamed = MoveFileA(to.c_str(), asidePath.c_str()) != FALSE;
  }
  if (renamed) {
    if (CopyFileA(from.c_str(), to.c_str(), FALSE)) {
      deleteFile(aside, 0);
      return true;
    }
    GetDebugLog() << "FileOp::Copy: second CopyFile try failed with code " << GetLastError()
                  << std::endl;
    // The old file goes back so that the destination is never missing until the reboot.
    if (!MoveFileExA(asidePath.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
      GetDebugLog() << "FileOp::Copy: could not move " << asidePath << " back to " << to
                    << " (error code " << GetLastError() << ")" << std::endl;
  }

  const PathObject working = get_temp_name(destination);
  const CStdString workingPath = working.GetFullPath();
  GetDebugLog() << "FileOp::Copy: that sucker just won't budge.  Replacing " << to << " with "
                << workingPath << " after reboot." << std::endl;
  if (!CopyFileA(from.c_str(), workingPath.c_str(), FALSE)) {
    GetDebugLog() << "FileOp::Copy: third CopyFile try failed with code " << GetLastError()
                  << std::endl;
    // get_temp_name may have returned an empty path, so the clean-up runs only when there is a
    // file to remove.
    if (working.HasFileName()) RemoveScratch(working);
    return false;
  }
  if (!replaceOnReboot(working, destination)) {
    RemoveScratch(working);
    return false;
  }
  GetDebugLog() << "! Reboot Required: To replace locked file. Inside FileOp::Copy." << std::endl;
  RebootRequired = true;
  return true;
}

// Leaves the destination untouched until the reboot even when it could be replaced now, unlike
// Copy.
bool FileOp::CopyOnReboot(const PathObject& source, const PathObject& destination, uint32_t flags) {
  if (!NeedsCopy(source, destination, flags)) return true;
  const PathObject working = get_temp_name(destination);
  const CStdString workingPath = working.GetFullPath();
  RemoveScratch(working);
  if (!CopyFileA(source.GetFullPath().c_str(), workingPath.c_str(), FALSE)) {
    GetDebugLog() << "FileOp::CopyOnReboot: failed to copy file " << source.GetFullPath()
                  << " to temp; error:" << GetLastError() << std::endl;
    return false;
  }
  if (!replaceOnReboot(working, destination)) {
    RemoveScratch(working);
    return false;
  }
  return true;
}

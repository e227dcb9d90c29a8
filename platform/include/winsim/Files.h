// Files held in use by other processes, as a test arranges them. The use is kept in the
// machine's table "files" (with the attributes the program set), keyed by the full Windows path
// folded to lower case, so programs started on the machine see it too. It follows the file when
// the file is renamed or moved, and ends when the file is deleted.
#pragma once

#include <string>

namespace winsim {

enum class FileUse {
  kFree,
  // Open elsewhere with only reading shared: writing into it or deleting it fails with
  // ERROR_SHARING_VIOLATION.
  kWriteDenied,
  // Its contents are locked by another process: writing into it fails with ERROR_LOCK_VIOLATION;
  // deleting it fails with ERROR_SHARING_VIOLATION, as the holder keeps it open.
  kLocked,
  // A running program or a loaded library: deleting it fails with ERROR_ACCESS_DENIED.
  kDeleteDenied,
};
// Reading and renaming work in every case: Windows lets a file in use be renamed, and
// replacing a file in use by renaming it first depends on that. Replacing it with MoveFileExA
// counts as deleting it.

void SetFileInUse(const std::string& windowsPath, FileUse use);
FileUse FileInUse(const std::string& windowsPath);

}  // namespace winsim

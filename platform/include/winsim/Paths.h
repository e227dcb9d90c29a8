// Windows paths on the machine: drives are folders "drive_<letter>" of the machine, "\" and "/"
// both separate, components resolve without regard to case, a host path outside the machine is
// drive Z:, and "\\COMPUTER\share\..." lies in the machine's folder network/COMPUTER/share.
#pragma once

#include <string>

namespace winsim {

// The absolute, normalised form of a Windows path: backslashes only, "." and ".." applied, the
// current directory and drive filled in, no trailing backslash except after a drive root.
std::string FullWindowsPath(const std::string& path);

// The host path of a Windows path, each existing component matched without regard to case (the
// rest is kept as written, so it can be created). Empty when the drive or computer does not
// exist; the Windows error code is then in *error (when given).
std::string HostPath(const std::string& windowsPath, unsigned* error = nullptr);

// The Windows path of a host path.
std::string WindowsPath(const std::string& hostPath);

// Case-insensitive comparison that folds A-Z only, as path comparison on the machine does.
bool SameNameNoCase(const std::string& a, const std::string& b);

}  // namespace winsim

// The spooler's driver and print-processor directories: GetPrinterDriverDirectoryA and
// GetPrintProcessorDirectoryA on the local computer.
#include <cstring>
#include <string>

#include "windows.h"
#include "winspool/PrintServer.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace {

// The sub-folder of an environment under spool\drivers or spool\prtprocs; false for one the
// machine's Windows does not know.
bool EnvironmentFolder(LPCSTR environment, bool nt, std::string* folder) {
  // The caller's own environment (none named, or the empty name): the program is a 32-bit one.
  const std::string name =
      environment && *environment ? environment : (nt ? "Windows NT x86" : "Windows 4.0");
  // Outside the NT family there is a single environment and no sub-folder, so the folder stays
  // empty and only the name is checked.
  if (!nt) {
    folder->clear();
    return winsim::SameNameNoCase(name, "Windows 4.0");
  }
  // An NT machine also knows "Windows 4.0", because it can hold drivers for such clients.
  const struct {
    const char* environment;
    const char* folder;
  } kFolders[] = {
      {"Windows NT x86", "w32x86"},
      {"Windows x64", "x64"},
      {"Windows 4.0", "WIN40"},
  };
  for (const auto& entry : kFolders)
    if (winsim::SameNameNoCase(name, entry.environment)) {
      *folder = entry.folder;
      return true;
    }
  // The folder is left untouched here, so callers must not use it after false.
  return false;
}

BOOL SpoolDirectory(const char* function, const char* spoolFolder, LPSTR pName, LPSTR pEnvironment,
                    DWORD Level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!winsim::SpoolerCallStarts(function, pName)) return FALSE;
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // Decides both which environments are known and whether the spool sub-folders are part of the
  // path.
  const bool nt = winsim::MachineWindows().nt;
  std::string folder;
  if (!EnvironmentFolder(pEnvironment, nt, &folder)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  char system[MAX_PATH];
  const UINT length = GetSystemDirectoryA(system, sizeof system);
  // GetSystemDirectoryA returns 0 on failure and the size it needs when the buffer is too small;
  // in neither case does system hold a usable path.
  if (length == 0 || length >= sizeof system) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::string directory(system, length);
  // On NT, C:\WINDOWS\system32 with "drivers" and "w32x86" becomes
  // C:\WINDOWS\system32\spool\drivers\w32x86. Elsewhere the system directory itself is the answer.
  if (nt) directory += std::string("\\spool\\") + spoolFolder + "\\" + folder;
  *pcbNeeded = static_cast<DWORD>(directory.size() + 1);
  // The needed size is already set, so a caller can pass a null buffer first, read the size and
  // call again. The path above has 40 characters and needs 41 bytes.
  if (!buffer || cbBuf < *pcbNeeded) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The extra byte is the terminator, which c_str() guarantees.
  std::memcpy(buffer, directory.c_str(), directory.size() + 1);
  return TRUE;
}

}  // namespace

BOOL WINAPI GetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                       LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
  // Differs from the print-processor call only in the folder below spool and in the function name
  // used for the start check.
  return SpoolDirectory("GetPrinterDriverDirectoryA", "drivers", pName, pEnvironment, Level,
                        pDriverDirectory, cbBuf, pcbNeeded);
}

BOOL WINAPI GetPrintProcessorDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                        LPBYTE pPrintProcessorInfo, DWORD cbBuf,
                                        LPDWORD pcbNeeded) {
  return SpoolDirectory("GetPrintProcessorDirectoryA", "prtprocs", pName, pEnvironment, Level,
                        pPrintProcessorInfo, cbBuf, pcbNeeded);
}

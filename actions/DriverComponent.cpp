/*
 * Adds a printer driver to the spooler again from a record the caller already holds. The record's
 * version is first matched with the running Windows; on NT systems the files it names are then
 * copied into the printer-driver directory where they are missing, and last the spooler gets the
 * same record. A file that cannot be supplied ends the work before the spooler is called.
 */
#include "DriverComponent.h"

#include <cstring>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/OSInfo.h"
#include "common/SystemPath.h"

namespace {

using AddPrinterDriverExProc = BOOL(WINAPI*)(LPSTR, DWORD, LPBYTE, DWORD);

constexpr uint32_t kCopyFlags = 3;

// Reads GetLastError itself, so call it straight after the failing function, before another call
// can replace the code.
void LogAddFailure(const char* function, const char* driver) {
  GetDebugLog() << "DriverComponent::UpdatePrinterDriver: " << function << " failed with code "
                << GetLastError() << std::endl;
  GetDebugLog() << "\tDriver name: " << (driver ? driver : "") << std::endl;
}

}  // namespace

std::vector<PathObject> DriverComponent::getDriverFiles(const DRIVER_INFO_3A& record, DWORD level) {
  std::vector<PathObject> files;
  const SystemPath versionDirectory(SystemPath::kPrinterDriversOfVersion);
  // The names lie end to end, each closed by a zero byte, with an empty name last:
  // "a.dll\0b.dll\0\0" gives two files, the second starting 6 bytes in.
  for (const char* name = record.pDependentFiles; name && *name; name += std::strlen(name) + 1) {
    const CStdString file = name;
    if (file.find('\\') == CStdString::npos) {
      PathObject placed;
      placed.SetDirectory(versionDirectory.GetDirectory());
      placed.SetFileName(file);
      files.push_back(placed);
    } else {
      files.emplace_back(file);
    }
  }
  if (level == 6)
    for (const char* name :
         {record.pHelpFile, record.pConfigFile, record.pDataFile, record.pDriverPath})
      if (name && *name) files.emplace_back(CStdString(name));
  return files;
}

bool DriverComponent::UpdatePrinterDriver(BYTE* record, DWORD level) {
  // DRIVER_INFO_6A begins with the fields of DRIVER_INFO_3A, so this one view serves both levels.
  auto* driver = reinterpret_cast<DRIVER_INFO_3A*>(record);
  const OSInfo os;
  // Windows 9x takes a record of any version; a version 2 record on Windows 2000 is skipped and
  // still returns true.
  const bool rightVersion = os.Is9x() || (os.Is2000OrLater() && driver->cVersion == 3) ||
                            (os.GetType() == OSInfo::kWindowsNT4 && driver->cVersion == 2);
  if (!rightVersion) {
    GetDebugLog() << "UpdatePrinterDriver: not updating alt driver "
                  << (driver->pName ? driver->pName : "") << " (version " << driver->cVersion
                  << "): wrong OS" << std::endl;
    return true;
  }
  if (os.IsNT()) {
    const SystemPath driverDirectory(SystemPath::kPrinterDrivers);
    for (const PathObject& source : getDriverFiles(*driver, level)) {
      PathObject target;
      target.SetDirectory(driverDirectory.GetDirectory());
      target.SetFileName(source.GetFileName());
      // A file already in place is kept as it is, and its source need not exist then.
      if (FileOp::Exists(target)) continue;
      if (!FileOp::Exists(source)) {
        GetDebugLog() << "DriverComponent::UpdatePrinterDriver: dependent file not found: "
                      << source.GetFullPath() << std::endl;
        return false;
      }
      if (!FileOp::Copy(source, target, kCopyFlags)) {
        GetDebugLog() << "DriverComponent::UpdatePrinterDriver: unable to copy file "
                      << source.GetFullPath() << " to " << target.GetFullPath() << std::endl;
        return false;
      }
    }
  }
  if (os.IsVista()) {
    bool result = true;
    HMODULE library = LoadLibraryA("WINSPOOL.DRV");
    auto addDriver =
        library ? reinterpret_cast<AddPrinterDriverExProc>(
                      reinterpret_cast<void (*)()>(GetProcAddress(library, "AddPrinterDriverExA")))
                : nullptr;
    if (addDriver) {
      if (addDriver(nullptr, level, record, APD_STRICT_UPGRADE)) {
        GetDebugLog() << "DriverComponent::UpdatePrinterDriver: AddPrinterDriverEx succeded for "
                         "Driver name: "
                      << (driver->pName ? driver->pName : "") << std::endl;
      } else {
        LogAddFailure("AddPrinterDriverEx", driver->pName);
        result = false;
      }
    }
    // Freed only after the call and its logging: addDriver points into this library, and
    // FreeLibrary could change the error code.
    if (library) FreeLibrary(library);
    return result;
  }
  if (!AddPrinterDriverA(nullptr, level, record)) {
    LogAddFailure("AddPrinterDriver", driver->pName);
    return false;
  }
  return true;
}

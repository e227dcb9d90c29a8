// Printer drivers of the local spooler: per environment and version, with their files in the
// version's folder of the environment's driver directory.
#include <string>
#include <vector>

#include "machine/Database.h"
#include "machine/SpoolerStore.h"
#include "windows.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"
#include "winspool/PrintServer.h"
#include "winspool/SpoolerCalls.h"

namespace {

using namespace winsim::spoolcalls;
using winsim::Database;
namespace spooler = winsim::spooler;

// Fills the fields a level shares with the levels below it (DRIVER_INFO_2/3/6 begin alike).
template <class Record>
void FillDriver2(Record* record, const spooler::Driver& driver, Packer& packer) {
  record->cVersion = static_cast<DWORD>(driver.version);
  record->pName = packer.Text(driver.name);
  record->pEnvironment = packer.Text(driver.environment);
  record->pDriverPath = packer.Text(Field(driver.record, "driverPath"));
  record->pDataFile = packer.Text(Field(driver.record, "dataFile"));
  record->pConfigFile = packer.Text(Field(driver.record, "configFile"));
}

// Levels 3 and 6 share this, as their records begin with the level 2 fields. The record type is a
// template parameter because the structs are unrelated types with like-named fields.
template <class Record>
void FillDriver3(Record* record, const spooler::Driver& driver, Packer& packer) {
  FillDriver2(record, driver, packer);
  record->pHelpFile = packer.Text(Field(driver.record, "helpFile"), true);
  // A driver record without this key is treated as having an empty list.
  record->pDependentFiles = packer.MultiText(driver.record.value("dependentFiles", json::array()));
  record->pMonitorName = packer.Text(Field(driver.record, "monitor"), true);
  record->pDefaultDataType = packer.Text(Field(driver.record, "defaultDataType"), true);
}

// The folder of a Windows path, and its name.
std::string FolderOf(const std::string& path) {
  // Only the backslash separates: "C:\a\b.dll" gives "C:\a", and a bare name gives an empty
  // folder.
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder of that name counts as missing, because callers want something they can copy.
bool Exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes a folder and the ones above it.
void MakeFolders(const std::string& folder) {
  // Stops at a drive such as "C:" or "C:\", at an empty path and at a folder that is already
  // there.
  if (folder.size() <= 3 || GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  // Parents come first, since CreateDirectoryA makes only the last part of a path. With only the
  // drive present, "C:\a\b" makes "C:\a" and then "C:\a\b". Failures are not reported here; the
  // copy that follows fails instead.
  MakeFolders(FolderOf(folder));
  CreateDirectoryA(folder.c_str(), nullptr);
}

// Puts a driver's file into the version's folder: a name without a folder is looked for in the
// driver directory, then in the version's folder. The place it now has (ANSI).
DWORD PlaceFile(const std::string& file, const std::string& driverDirectory,
                const std::string& versionDirectory, std::string* placed) {
  std::string source = file;
  if (file.find('\\') == std::string::npos) {
    source = driverDirectory + "\\" + file;
    if (!Exists(source)) source = versionDirectory + "\\" + file;
  }
  // A path given with a folder is tried only as it stands, without a search in the driver
  // directories.
  if (!Exists(source)) return ERROR_FILE_NOT_FOUND;
  *placed = versionDirectory + "\\" + NameOf(source);
  // The file is already where it belongs, and copying it onto itself would fail. Windows names
  // ignore case, so the comparison does too.
  if (winsim::SameNameNoCase(*placed, source)) return ERROR_SUCCESS;
  MakeFolders(versionDirectory);
  // FALSE lets the copy replace an older file of the same name.
  return CopyFileA(source.c_str(), placed->c_str(), FALSE) ? static_cast<DWORD>(ERROR_SUCCESS)
                                                           : GetLastError();
}

// Shared by both add calls. It checks the caller and the parameters, puts the files in place, and
// only then writes the record, because the record holds the paths the files have ended up with.
// The JSON keys set here are the ones that the Fill functions and EnumPrinterDriversA read back.
BOOL AddDriver(const char* function, LPSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  if (!winsim::SpoolerCallStarts(function, pName)) return FALSE;
  if (!IsAdmin()) return Fail(ERROR_ACCESS_DENIED);
  if (Level != 2 && Level != 3 && !(Level == 6 && Windows2000OrLater()))
    return Fail(ERROR_INVALID_LEVEL);
  // Every accepted level begins with the level 2 fields, so this view serves for the common checks
  // before the level's own type is used.
  const auto* info = reinterpret_cast<const DRIVER_INFO_2A*>(pDriverInfo);
  if (!info || !info->pName || !*info->pName || !info->pDriverPath || !info->pDataFile ||
      !info->pConfigFile)
    return Fail(ERROR_INVALID_PARAMETER);
  std::string environment;
  // CallEnvironment may succeed with an empty name, which the enumeration accepts, but a driver
  // has to be stored under a definite one.
  if (!CallEnvironment(info->pEnvironment, &environment) || environment.empty())
    return Fail(ERROR_INVALID_ENVIRONMENT);
  const winsim::WindowsVersion windows = winsim::MachineWindows();
  // The paths are turned to ANSI for the file calls in PlaceFile; the record keeps UTF-8, so
  // placed paths are turned back below.
  const std::string driverDirectory =
      winsim::AnsiFromUtf8(spooler::DriverDirectory(windows, environment));
  const std::string versionDirectory =
      winsim::AnsiFromUtf8(spooler::VersionDirectory(windows, environment, info->cVersion));
  json description = {
      {"name", Utf8(info->pName)}, {"environment", environment}, {"version", info->cVersion}};
  // Each path is paired with its key in the record, so one loop can place them all.
  std::vector<std::pair<const char*, LPCSTR>> files = {{"driverPath", info->pDriverPath},
                                                       {"dataFile", info->pDataFile},
                                                       {"configFile", info->pConfigFile}};
  std::vector<std::string> dependent;
  // Level 6 passes through here as well, because its struct begins like level 3; the next block
  // adds only its extra fields.
  if (Level >= 3) {
    const auto* info3 = reinterpret_cast<const DRIVER_INFO_3A*>(pDriverInfo);
    files.emplace_back("helpFile", info3->pHelpFile);
    dependent = MultiText(info3->pDependentFiles);
    description["monitor"] = Utf8(info3->pMonitorName);
    description["defaultDataType"] = Utf8(info3->pDefaultDataType);
  }
  if (Level == 6) {
    const auto* info6 = reinterpret_cast<const DRIVER_INFO_6A*>(pDriverInfo);
    description["previousNames"] = MultiText(info6->pszzPreviousNames);
    description["manufacturer"] = Utf8(info6->pszMfgName);
    description["oemUrl"] = Utf8(info6->pszOEMUrl);
    description["hardwareId"] = Utf8(info6->pszHardwareID);
    description["provider"] = Utf8(info6->pszProvider);
    description["driverVersion"] = info6->dwlDriverVersion;
  }
  for (const auto& file : files) {
    // A path that is null or empty, as a help file may be, gets no key in the record.
    if (!file.second || !*file.second) continue;
    std::string placed;
    const DWORD code = PlaceFile(file.second, driverDirectory, versionDirectory, &placed);
    // The first file that cannot be placed ends the call with its error code, and no driver is
    // recorded.
    if (code != ERROR_SUCCESS) return Fail(code);
    description[file.first] = winsim::Utf8FromAnsi(placed);
  }
  // Set for level 2 as well, so a stored driver has a list here even if it is empty.
  description["dependentFiles"] = json::array();
  for (const std::string& file : dependent) {
    std::string placed;
    const DWORD code =
        PlaceFile(winsim::AnsiFromUtf8(file), driverDirectory, versionDirectory, &placed);
    if (code != ERROR_SUCCESS) return Fail(code);
    description["dependentFiles"].push_back(winsim::Utf8FromAnsi(placed));
  }
  return WriteCall(function, [&](Database& db) -> DWORD {
    // Level 2 sets no monitor, so the name comes out empty and the lookup is skipped. A monitor
    // that is named must already be installed.
    const std::string monitor = description.value("monitor", std::string());
    spooler::Monitor installed;
    if (!monitor.empty() && !spooler::FindMonitor(db, monitor, &installed))
      return ERROR_UNKNOWN_PRINT_MONITOR;
    // The text is not passed on; any refusal by InsertDriver reaches the caller as
    // ERROR_INVALID_PARAMETER.
    std::string reason;
    return spooler::InsertDriver(db, windows, description, &reason)
               ? static_cast<DWORD>(ERROR_SUCCESS)
               : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
  });
}

}  // namespace

// Reads the drivers first and packs them afterwards, with one filling function for each level.
// Unlike adding and deleting, listing does not ask for administrator rights.
BOOL WINAPI EnumPrinterDriversA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  if (!winsim::SpoolerCallStarts("EnumPrinterDriversA", pName)) return FALSE;
  std::string environment;
  if (!CallEnvironment(pEnvironment, &environment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  // Leaves levels 1, 2, 3 and 6, the last only from Windows 2000 on.
  if (Level < 1 || Level > 6 || Level == 4 || Level == 5 || (Level == 6 && !Windows2000OrLater()))
    return Fail(ERROR_INVALID_LEVEL);
  Database& db = State();
  // The list is held by value, so packing does not need the database read to stay open.
  const std::vector<spooler::Driver> drivers =
      db.Read([&] { return spooler::Drivers(db, environment); });
  switch (Level) {
    case 1:
      return Pack<DRIVER_INFO_1A>(drivers, pDriverInfo, cbBuf, pcbNeeded, pcReturned,
                                  [](DRIVER_INFO_1A* record, const spooler::Driver& driver,
                                     Packer& packer) { record->pName = packer.Text(driver.name); });
    case 2:
      return Pack<DRIVER_INFO_2A>(drivers, pDriverInfo, cbBuf, pcbNeeded, pcReturned,
                                  FillDriver2<DRIVER_INFO_2A>);
    case 3:
      return Pack<DRIVER_INFO_3A>(drivers, pDriverInfo, cbBuf, pcbNeeded, pcReturned,
                                  FillDriver3<DRIVER_INFO_3A>);
    // Only level 6 can arrive here, as the check above has refused the others.
    default:
      return Pack<DRIVER_INFO_6A>(
          drivers, pDriverInfo, cbBuf, pcbNeeded, pcReturned,
          [](DRIVER_INFO_6A* record, const spooler::Driver& driver, Packer& packer) {
            FillDriver3(record, driver, packer);
            record->pszzPreviousNames =
                packer.MultiText(driver.record.value("previousNames", json::array()));
            const auto version = driver.record.find("driverVersion");
            // Drivers added at level 2 or 3 have no such key. The type is tested because get would
            // throw on a value that is not a number.
            if (version != driver.record.end() && version->is_number_integer())
              record->dwlDriverVersion = version->get<ULONGLONG>();
            record->pszMfgName = packer.Text(Field(driver.record, "manufacturer"), true);
            record->pszOEMUrl = packer.Text(Field(driver.record, "oemUrl"), true);
            record->pszHardwareID = packer.Text(Field(driver.record, "hardwareId"), true);
            record->pszProvider = packer.Text(Field(driver.record, "provider"), true);
          });
  }
}

BOOL WINAPI AddPrinterDriverA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return AddDriver("AddPrinterDriverA", pName, Level, pDriverInfo);
}

// The copy flags are not read: files are placed by the same rules as in AddPrinterDriverA,
// whatever the flags say.
BOOL WINAPI AddPrinterDriverExA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo,
                                DWORD /*dwFileCopyFlags*/) {
  return AddDriver("AddPrinterDriverExA", pName, Level, pDriverInfo);
}

// Without flags every version of the driver in that environment is removed and its files stay on
// the disk.
BOOL WINAPI DeletePrinterDriverA(LPSTR pName, LPSTR pEnvironment, LPSTR pDriverName) {
  return DeletePrinterDriverExA(pName, pEnvironment, pDriverName, 0, 0);
}

// Removes the records inside the database call and the files after it. That way a refused call
// deletes nothing from the disk.
BOOL WINAPI DeletePrinterDriverExA(LPSTR pName, LPSTR pEnvironment, LPSTR pDriverName,
                                   DWORD dwDeleteFlag, DWORD dwVersionFlag) {
  if (!winsim::SpoolerCallStarts("DeletePrinterDriverExA", pName)) return FALSE;
  if (!IsAdmin()) return Fail(ERROR_ACCESS_DENIED);
  std::string environment;
  if (!CallEnvironment(pEnvironment, &environment) || environment.empty())
    return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!pDriverName || !*pDriverName) return Fail(ERROR_INVALID_PARAMETER);
  const winsim::WindowsVersion windows = winsim::MachineWindows();
  // Filled inside the call below but used only once that has succeeded.
  std::vector<std::string> deleteFiles;
  const BOOL done = DeleteCall("DeletePrinterDriverExA", [&](Database& db, Removed& gone) -> DWORD {
    std::vector<spooler::Driver> removed;
    size_t remaining = 0;
    for (spooler::Driver& driver : spooler::DriversNamed(db, environment, Utf8(pDriverName))) {
      // The version counts only when its flag is set. With versions 2 and 3 installed and 3 asked
      // for, version 3 goes to removed and remaining becomes 1.
      if ((dwDeleteFlag & DPD_DELETE_SPECIFIC_VERSION) && driver.version != dwVersionFlag)
        ++remaining;
      else
        removed.push_back(std::move(driver));
    }
    // Also the answer when the driver exists but not in the version asked for.
    if (removed.empty()) return ERROR_UNKNOWN_PRINTER_DRIVER;
    // A printer needs a driver of its name where the spooler itself runs.
    if (remaining == 0 && environment == spooler::NativeEnvironment(windows) &&
        spooler::PrinterUsesDriver(db, Utf8(pDriverName)))
      return ERROR_PRINTER_DRIVER_IN_USE;
    // All records go before any file is looked at. Otherwise two removed versions that share a
    // file would each keep it listed for the other.
    for (const spooler::Driver& driver : removed) {
      spooler::RemoveDriver(db, driver.id);
      gone.push_back({{"call", "DeletePrinterDriver"},
                      {"driver", driver.name},
                      {"environment", driver.environment},
                      {"version", driver.version}});
    }
    // With neither flag the files are left alone, and the call is done.
    if (!(dwDeleteFlag & (DPD_DELETE_UNUSED_FILES | DPD_DELETE_ALL_FILES))) return ERROR_SUCCESS;
    // The removed drivers' files are no longer listed: a file still listed is another's.
    for (const spooler::Driver& driver : removed)
      for (const std::string& file : spooler::DriverFiles(driver)) {
        if (!spooler::DriverFileListed(db, file)) {
          deleteFiles.push_back(file);
          continue;
        }
        // DPD_DELETE_UNUSED_FILES just keeps a file that another driver lists.
        // DPD_DELETE_ALL_FILES demands that every file can go, so one shared file fails the whole
        // call.
        if (dwDeleteFlag & DPD_DELETE_ALL_FILES) return ERROR_PRINTER_DRIVER_IN_USE;
      }
    return ERROR_SUCCESS;
  });
  if (!done) return FALSE;
  // The results are not checked: a file that is in use or already gone does not undo the removal.
  // A file shared by two removed versions can be in the list twice, and its second deletion merely
  // fails.
  for (const std::string& file : deleteFiles) DeleteFileA(winsim::AnsiFromUtf8(file).c_str());
  return TRUE;
}

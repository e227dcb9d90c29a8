// The product configuration "product.ini" of the configuration folder ("Config" in the parent
// of the program's directory), read once at start-up and only queried afterwards. Its start-up
// also chooses the default debug-log file and loads the language texts, the printer-driver
// catalogue and the script variables.
//
// [GENERAL]: ProductKey, LogName ("install.log", also when empty), UseDriversIni, OEMDisplay,
// Platform (OS tags, comma-separated, taken as written), DriverDir9X, DriverDirX64, DriverDirNT,
// DriverDirXP, DriverDir2K (relative to the install source's root). [Variables]: predefined script
// variables. [ARP_INFORMATION]: Add/Remove Programs values. [SYSTEM_REQUIREMENT]: the product's
// requirements.
//
// Getters answer false, leaving the output unchanged, when the section or key is missing.
#pragma once

#include <map>
#include <vector>

#include "common/OSInfo.h"
#include "common/PathObject.h"
#include "common/StdString.h"
#include "common/VariableMap.h"

class ComponentInfoMap;

namespace ProductIni {

using TextMap = std::map<CStdString, CStdString, LessNoCase>;

// Start-up, in order: the temporary directory, product.ini, the default debug-log file (when
// none is set), the language texts, the catalogue (read from "Drivers.ini" when skipStatus or
// UseDriversIni asks for it), the [Variables] (never over a variable already set) and, unless
// skipStatus, the system-requirement variables. Nothing that fails stops it; always true.
bool Initialize(const CStdString& language, VariableMap* variables, bool skipStatus,
                ComponentInfoMap* components);

// Adds the file to the configuration; false when it cannot be read.
bool Read(const CStdString& path);
bool GetValue(const CStdString& section, const CStdString& key, CStdString& value);
bool GetProductKey(CStdString& value);
bool GetLogName(CStdString& value);
bool GetOemDisplay(CStdString& value);
// The Platform list split at every comma, entries neither trimmed nor unquoted.
bool GetPlatforms(std::vector<CStdString>& platforms);
// True without a Platform list; otherwise whether an entry, upper-cased, is one of the running
// Windows' OS tags.
bool IsPlatformSupported();
// The driver directory of that Windows: the 9x family, 64-bit, NT 4, XP (when it has its own),
// then 2000 and later. False without [GENERAL] or without the chosen key.
bool GetDriverDir(CStdString& directory, const OSInfo& os);
bool GetCurrentDriverDir(CStdString& directory);
// Appends "name=value" for each [Variables] key, in file order.
bool GetVariables(std::vector<CStdString>& variables);
// Adds the [Variables] the map does not hold yet; false only for a null map.
bool ReadVariables(VariableMap* variables);
// [ARP_INFORMATION], trimmed, with "%Section.Key%" references replaced by their texts; false
// when the section is missing or empty.
bool ReadArpInformation(TextMap& values);
// [SYSTEM_REQUIREMENT] with every value resolved; always true.
bool ReadSystemRequirements(TextMap& values);

// Loads the language texts of the configuration's "NLS" folder; sets the variable
// "CurrentLanguage" to the language loaded. Always true.
bool InitializeLanguage(const CStdString& language, VariableMap* variables);
// Reads "Drivers.ini" of the configuration folder into the process-wide catalogue, or builds
// the catalogue from the driver directories of the install source. Always true.
bool InitializeDriversIni(bool readCatalogue);
// The product's requirement status as script variables ("SYSREQ_CPU" ...).
void SetSystemRequirementVariables(ComponentInfoMap* components, VariableMap* variables);

// The configuration folder: "Config" in the parent of the program's directory.
PathObject GetConfigDirectory();
// Tests point the configuration folder elsewhere; an empty path goes back to the program's.
void SetConfigDirectory(const PathObject& directory);
// Forgets the configuration, as at the start of the process.
void Reset();

}  // namespace ProductIni

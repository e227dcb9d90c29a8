// The uninstaller's command line: switches of a slash, a letter in either case and a colon
// before the value (/I: script file, /L: language, /O: log file, /R: configuration base name,
// /S: silent), /M without a colon for a second instance, and defines "name=value".
#pragma once

#include <utility>
#include <vector>

#include "common/StdString.h"
#include "common/VariableMap.h"

struct UninstallCommandLine {
  CStdString scriptFile;  // full path, empty when /I: was not given
  CStdString logFile;     // full path, empty when /O: was not given
  CStdString language;
  CStdString baseName = "uninstall";
  CStdString definesText;  // every define and "\n", in command-line order
  std::vector<std::pair<CStdString, CStdString>> defines;  // name and value, in order
  bool silent = false;
  bool allowSeveralInstances = false;
};

// Reads the arguments after the program name. A script file without a directory part lies in
// programDirectory, a log file without one in currentDirectory.
UninstallCommandLine ParseUninstallCommandLine(const std::vector<CStdString>& arguments,
                                               const CStdString& programDirectory,
                                               const CStdString& currentDirectory);

// Sets a variable per define in command-line order, so a later define of a name wins.
void ApplyDefines(const UninstallCommandLine& line, VariableMap& variables);

// The installer's component records that the conditions "LookupDir", "IsDirectoryValid",
// "IsCompInstallable" and "IsReqSatisfied" read. The uninstaller passes none; an installer built
// on the same script fills one.
#pragma once

#include <map>
#include <vector>

#include "common/StdString.h"

struct ScriptComponent {
  CStdString directory;
  bool installable = false;
  CStdString message;
  int diskSpaceMB = 0;
  int tempSpaceMB = 0;
  // The record "PRODUCT" only: 0 when every requirement is met, and the names of the
  // requirements that failed or warned.
  int status = 0;
  std::vector<CStdString> failed;
  std::vector<CStdString> warnings;
  std::vector<CStdString> secondWarnings;
};

struct ScriptComponentTable {
  // Keys are upper-case component names.
  std::map<CStdString, ScriptComponent> records;

  // Null when the upper-case name has no record.
  const ScriptComponent* Find(const CStdString& upperName) const {
    const auto found = records.find(upperName);
    return found == records.end() ? nullptr : &found->second;
  }
};

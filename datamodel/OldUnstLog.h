// A legacy uninstall log (the old log file, the old registry tree, or "CvnFiles.usr") read into
// an INI model, rewritten into the current layout and copied into an UninstallLog.
#pragma once

#include "common/IniFile.h"
#include "common/PathObject.h"
#include "common/StdString.h"

class UninstallLog;

class OldUnstLog : public IniFile {
 public:
  // The legacy log file "Cvnfiles.log" of the system directory.
  OldUnstLog();
  explicit OldUnstLog(const PathObject& legacyFile);

  void setQualifier(const CStdString& qualifier) { qualifier_ = qualifier; }
  void loadFromRegistryAndFile();
  void loadFromFile();
  void convertAll(UninstallLog& target);
  void removeLegacyLog();

  void qualify(CStdString& sectionName) const;
  void normalizeSectionName(CStdString& sectionName) const;

 private:
  void ReadFromRegistry();
  void normalize();
  void applyMoveTable();
  void setSharedFlags(const CStdString& sectionName, std::vector<CStdString>& visited);
  void convertStartMenu();
  void convertScheduler();
  void cleanupFolders();
  void convert(IniSection& legacy, UninstallLog& target) const;

  CStdString qualifier_ = "No_OEM";
  PathObject legacyFile_;
};

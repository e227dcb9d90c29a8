// A legacy uninstall log (the old log file, the old registry tree, or "CvnFiles.usr") read into
// an INI model, rewritten into the current layout and copied into an UninstallLog.
#pragma once

#include "common/IniFile.h"
#include "common/PathObject.h"
#include "common/StdString.h"

class UninstallLog;

// The product's names for its legacy sections: which are renamed, which belong to the product
// itself (and get its qualifier), which keys move, which start-menu entries become which items,
// and which folder entries are dropped. Each list ends with an empty entry; "%s" in a move or
// start-menu text stands for the qualifier.
struct LegacyLogTables {
  struct Rename {
    const char* legacyName;
    const char* currentName;
  };
  struct Move {
    const char* sourceSection;
    const char* sourceKey;
    const char* targetSection;
    const char* targetKey;
  };
  struct StartMenuEntry {
    const char* legacyKey;
    const char* targetSection;
    const char* entryType;
  };
  const Rename* renames;
  const char* const* qualifiedPrefixes;
  const Move* moves;
  const StartMenuEntry* startMenu;
  const char* const* folderCleanup;

  // The rows this product carries.
  static const LegacyLogTables& Product();
};

class OldUnstLog : public IniFile {
 public:
  // The legacy log file "Cvnfiles.log" of the system directory.
  OldUnstLog();
  explicit OldUnstLog(const PathObject& legacyFile,
                      const LegacyLogTables& tables = LegacyLogTables::Product());

  void setQualifier(const CStdString& qualifier) { qualifier_ = qualifier; }
  void loadFromRegistryAndFile();
  // False when reading the registry log failed part of the way: it must not be removed then.
  bool readWhole() const { return readWhole_; }
  void loadFromFile();
  void convertAll(UninstallLog& target);
  void removeLegacyLog();
  // Whether the legacy registry log or the legacy log file of the system directory is there.
  static bool legacyLogExists();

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
  const LegacyLogTables& tables_;
  bool readWhole_ = true;
};

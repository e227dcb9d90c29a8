// Builds the printer-driver catalogue ("Drivers.ini", see DriversIni.h) in memory from the
// suite's driver INF files, when the product does not ship a ready-made one.
//
// The INF files carry the suite's own keys, read as written (no string substitution):
//   [Version]        QX_DRV_OS (catalogue OS code; "2000" is "2K", "9X" is "95"; or "MERGED"
//                    with the codes it serves in QX_DRV_MERGED_OS)
//   install section  QX_DRV_INFO (the information section), QX_DRV_NETSUPPORT (network level)
//   information      QX_DRV_TYPE (stream), QX_DRV_TYPE_DISPLAYSTR, QX_DRV_DEFAULT[LANG] (above 0:
//                    the default stream), QX_DRV_INSTALL[LANG] (0: the stream is not offered)
// Every model becomes a section with "Streams", "DefaultDriver", "NWLevel" and, per stream S
// and OS code, SInf.OS, SInfPath.OS, SName (SName.OS when another INF names it otherwise),
// SDisplay.OS and S.NOT.Supported. Nothing is written to disk.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "common/IniFile.h"
#include "common/PathObject.h"
#include "common/SortedList.h"
#include "common/StdString.h"

// One printer model found in the INF files, with the catalogue keys gathered for it.
class DriverModelRecord {
 public:
  DriverModelRecord(const CStdString& name, const CStdString& manufacturer)
      : name_(name), manufacturer_(manufacturer) {}

  const CStdString& getName() const { return name_; }
  const CStdString& getManufacturer() const { return manufacturer_; }
  // Empty when the key is missing.
  CStdString get(const CStdString& key) const;
  void set(const CStdString& key, const CStdString& value);
  const std::map<CStdString, CStdString, LessNoCase>& getValues() const { return values_; }
  // A section of that name holding every key and value in key order.
  std::unique_ptr<IniSection> toIniSection(const CStdString& sectionName) const;

  // The first record of that model (and of that manufacturer, when one is given); null when
  // none. Names compare without regard to case.
  static DriverModelRecord* find(std::vector<DriverModelRecord>& records, const CStdString& name,
                                 const CStdString& manufacturer);

 private:
  CStdString name_;
  CStdString manufacturer_;
  std::map<CStdString, CStdString, LessNoCase> values_;
};

class DriversIniBuilder {
 public:
  // Merges every "*.inf" of the directories, in order, into the catalogue, after adding the
  // existing catalogue file (none when the path is empty or cannot be read).
  static void Build(const std::vector<PathObject>& directories, const CStdString& cataloguePath,
                    IniFile& catalogue);

  // Appends the INF files of the directory in the order listed (subdirectories left out).
  static void findInfFiles(const PathObject& directory, std::vector<PathObject>& infFiles);
  static void mergeInfFiles(const std::vector<PathObject>& infFiles,
                            const CStdString& cataloguePath, IniFile& catalogue);
  // Adds the INF's models to the records, or completes the records of models already found.
  // An INF that cannot be read, serves no known OS or lacks its sections adds nothing.
  static void parseInf(const PathObject& infFile, std::vector<DriverModelRecord>& records);
  // The stream's keys from an information section of the INF.
  static void parseInfoSection(IniSection& info, DriverModelRecord& record,
                               const CStdString& displayName, const PathObject& infFile,
                               const CStdString& osCode);

  // Points the INF paths of the catalogue's models at the INF files found, and empties the
  // INF names and driver names of streams whose INF is gone.
  static void updateExistingModels(IniFile& catalogue, const std::vector<PathObject>& infFiles);
  static void updateModelSection(IniSection& model, const std::vector<PathObject>& infFiles);
  // Among the INF files of that name, the one in the current language's and the OS's folder
  // when there is one; empty when none has that name.
  static CStdString chooseInfPath(const std::vector<PathObject>& infFiles,
                                  const CStdString& fileName, const CStdString& osCode);

  // Writes the record as a model section, listed under its manufacturer ("NewPrinter" + the
  // first free number from index) and the manufacturer under "manufacturer" ("NewM" + the first
  // free number from counter, which then moves past it). A model named like a list section
  // (listSections: "Manufacturer", "Scanners" and the manufacturers) or a manufacturer named
  // "Manufacturer" or "Scanners" would overwrite that list: refused with a log line, false.
  static bool addModel(IniFile& catalogue, const DriverModelRecord& record, int index, int& counter,
                       const CStdStringList& listSections);

  // Trims, then removes one pair of enclosing double quotes.
  static CStdString trimQuotes(const CStdString& text);
  // The display name cut before the first of " PS", " PCL", " XL", " (GDI)" that it holds, when
  // that is not at its start.
  static CStdString stripPdlSuffix(const CStdString& displayName);
};

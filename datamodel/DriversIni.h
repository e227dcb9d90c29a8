// The printer-driver catalogue ("Drivers.ini"): the suite's printer models by manufacturer, the
// printer-language streams of each model with their driver names and INF files per Windows, and
// the hardware ids of the suite's scanners.
//
// Sections: "Manufacturer" (values name manufacturer sections; without it the one manufacturer
// is "Printer"), one per manufacturer (values name model sections), one per model, and
// "Scanners". Model keys, for a stream S of the model's "Streams" list and a catalogue OS code
// OS ("95", "NT", "2K", "X64", "V32", "V64"):
//   DefaultDriver, NWLevel, S.NOT.Supported, SDisplay   with language and OS variants
//   SName.OS, else SName                               driver name
//   OldName.SName.OS                                   earlier driver name
//   SINF.OS, else S.INF                                INF file
// A key with language and OS variants is looked up as KEY.LANG.OS, KEY.OS, KEY.LANG, KEY; the
// first present wins, even when empty. LANG is the current language's four-digit identifier.
//
// The static queries use the process-wide catalogue unless they are given another; names and
// ids compare without regard to case.
#pragma once

#include <memory>
#include <vector>

#include "common/IniFile.h"
#include "common/OSInfo.h"
#include "common/StdString.h"

class DriversIni {
 public:
  // Reads the file into this object's own catalogue; a failed read leaves it empty.
  explicit DriversIni(const CStdString& path);
  ~DriversIni();
  DriversIni(const DriversIni&) = delete;
  DriversIni& operator=(const DriversIni&) = delete;

  // The static operations of the same names on this object's catalogue.
  bool Initialize(const CStdString& path);
  bool IsKnownDriver(const CStdString& driverName);
  int GetNWLevel(const CStdString& driverName);

  // Adds the file to the catalogue (null: the process-wide one), which then remembers the path
  // as its file name. False, leaving the file name, when the file cannot be read. A file that
  // this catalogue holds already, unchanged on disk and in the model since, is not read again:
  // reading it would add nothing.
  static bool Initialize(const CStdString& path, IniFile* catalogue);
  // Reads the file into the process-wide catalogue when a query or GetCatalogue first needs it,
  // for code that may ask nothing of it at all.
  static void InitializeOnFirstUse(const CStdString& path);

  // The current language's identifier as four hex digits; empty before a language is loaded.
  static CStdString GetLangCode();
  static CStdString GetOsCode(const OSInfo& os);

  // The values of "Manufacturer" in key order, or the one entry "Printer" without that section.
  static void GetManufacturers(std::vector<CStdString>& manufacturers,
                               IniFile* catalogue = nullptr);
  // The model names of every manufacturer (or of the named one) whose section exists, in order;
  // duplicates remain.
  static void GetModels(std::vector<CStdString>& models,
                        const CStdString& manufacturer = CStdString(),
                        IniFile* catalogue = nullptr);

  // The value with language and OS variants; empty when no candidate or no section exists.
  static CStdString GetValueForOs(const CStdString& section, const CStdString& key,
                                  const OSInfo& os, IniFile* catalogue = nullptr);
  // The same for the running Windows.
  static CStdString GetModelValue(const CStdString& model, const CStdString& key,
                                  IniFile* catalogue = nullptr);
  static CStdString GetDefaultDriver(const CStdString& model);

  // False exactly when the stream's "NOT.Supported" value reads as the number 1.
  static bool IsStreamSupported(const CStdString& model, const CStdString& stream,
                                const OSInfo& os);
  // The model's streams less those not offered on that Windows; false when the model or its
  // "Streams" key is missing.
  static bool GetSupportedStreamsForOs(const CStdString& model, std::vector<CStdString>& streams,
                                       const OSInfo& os);
  static bool GetSupportedStreams(const CStdString& model, std::vector<CStdString>& streams);

  // The stream's driver name and earlier driver name on the running Windows; empty when none.
  static CStdString GetStreamDriverName(const IniSection* model, const CStdString& stream);
  static CStdString GetStreamOldDriverName(const IniSection* model, const CStdString& stream);
  // The driver name of the stream (empty: the model's default stream), with no support test.
  static bool GetDriverName(const CStdString& model, const CStdString& stream, CStdString& name);

  // STREAM + key + "." + OS, else STREAM + "." + key, else empty.
  static CStdString GetStreamInfValue(const IniSection* model, const CStdString& stream,
                                      const CStdString& osCode, const CStdString& key);
  // The stream's value of key (empty stream: the model's default) on that Windows; false when
  // the stream is not offered there, the model is missing or the value is empty.
  static bool GetStreamInfForOs(const CStdString& model, const CStdString& stream, CStdString& inf,
                                const OSInfo& os, const CStdString& key);
  static bool GetInfFile(const CStdString& model, const CStdString& stream, CStdString& inf);

  // Whether the name is the driver name or an earlier driver name of any stream of any model.
  // The questions by driver name are answered from an index of the catalogue, built on the
  // first question and again after the catalogue (or the running Windows) changed.
  static bool IsKnownDriver(const CStdString& driverName, IniFile* catalogue);
  // The "NWLevel" of the first model the driver name belongs to (by its own name or a stream's
  // driver names); -1 when none does or that model has no level.
  static int GetNWLevel(const CStdString& driverName, IniFile* catalogue);
  // Whether a stream with that driver name has an INF on that Windows.
  static bool HasDriverInfForOs(const CStdString& driverName, const OSInfo& os,
                                IniFile* catalogue = nullptr);
  static bool HasDriverInf(const CStdString& driverName, IniFile* catalogue = nullptr);

  // Whether a value of "Scanners", trimmed, equals the hardware id.
  static bool IsScanner(const CStdString& hardwareId);

  // The process-wide catalogue, for the start-up that builds it from driver INF files.
  static IniFile& GetCatalogue();

  // Forgets the process-wide catalogue and its index, as at the start of the process.
  static void Reset();

 private:
  std::unique_ptr<IniFile> catalogue_;
};

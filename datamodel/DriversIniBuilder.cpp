/*
 * Turns driver INF files into model records and writes them into the catalogue as sections.
 * Parsing fills only the vector of records: entries that agree on the stripped model name and the
 * manufacturer complete the same record. Merging then reads the existing catalogue file, points
 * the models already listed there at the INF files found, and finally writes one section per
 * record. That order matters: the update must see the old models before records replace their
 * sections, and the names of list sections are gathered after the read so that they cover the
 * file's manufacturers as well as the records'.
 */
#include "datamodel/DriversIniBuilder.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/InfFile.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"
#include "datamodel/DriversIni.h"

namespace {

const char kManufacturerList[] = "manufacturer";
const char kDefaultKey[] = "QX_DRV_DEFAULT";
const char kInstallKey[] = "QX_DRV_INSTALL";

CStdString Upper(CStdString text) {
  text.MakeUpper();
  return text;
}

// Case counts here and in StartsWith, so callers that want it ignored upper-case both sides first.
bool Contains(const CStdString& text, const CStdString& part) {
  return text.Find(part.c_str()) >= 0;
}

bool StartsWith(const CStdString& text, const char* prefix) {
  return text.Find(prefix) == 0;
}

// The current language's text "%LANG%", upper-cased: the part of a path that marks the INF
// files of the user's language.
CStdString LanguageText() {
  return Upper(ResolveText("%LANG%"));
}

// The key and value pairs of a section in key order.
std::vector<std::pair<CStdString, CStdString>> Pairs(IniSection& section) {
  // Copies the pairs, so that callers such as updateModelSection can set values of the same
  // section while they loop.
  std::vector<std::pair<CStdString, CStdString>> pairs;
  section.ForEachPair([&](std::string_view key, std::string_view value) {
    pairs.emplace_back(CStdString(key), CStdString(value));
  });
  return pairs;
}

// The INF's catalogue OS code on the running Windows; empty when it serves none of the six.
CStdString InfOsCode(const IniFile& inf) {
  CStdString code = inf.GetValue("VERSION", "QX_DRV_OS");
  if (code.CompareNoCase("MERGED") == 0) {
    const CStdString merged = inf.GetValue("VERSION", "QX_DRV_MERGED_OS");
    if (merged.IsEmpty()) {
      code = IsWow64() ? "X64" : "2000";
    } else {
      const OSInfo running = OSInfo::Running();
      const char* wanted = running.Is64Bit() ? (running.IsVista() ? "V64" : "X64")
                                             : (running.IsVista() ? "V32" : "2000");
      std::vector<CStdString> codes;
      StringTokenizer(merged, ',', 0).Tokenize(codes);
      // On 64-bit Vista the list "2000, V32, V64" yields "V64". When no entry matches, the code
      // stays "MERGED", which is not among the known codes below, so the INF is passed over.
      for (CStdString& entry : codes) {
        if (entry.Trim().CompareNoCase(wanted) == 0) {
          code = entry;
          break;
        }
      }
    }
  }
  code.MakeUpper();
  // Comes after the merged choice because that can yield "2000" too.
  if (code == "2000") code = "2K";
  if (code == "9X") code = "95";
  for (const char* known : {"2K", "NT", "95", "X64", "V64", "V32"})
    if (code == known) return code;
  return CStdString();
}

// A key with its language part (upper-cased) and OS part, each when there is one.
CStdString LanguageOsKey(const CStdString& base, const CStdString& language,
                         const CStdString& osCode) {
  // "DefaultDriver" with "0407" and "2K" gives "DefaultDriver.0407.2K", the form that is looked up
  // first; without a language it gives "DefaultDriver.2K".
  CStdString key = base;
  if (!language.IsEmpty()) key += "." + Upper(language);
  if (!osCode.IsEmpty()) key += "." + osCode;
  return key;
}

// The language code of a QX_DRV_DEFAULT... or QX_DRV_INSTALL... key: its last four characters
// when exactly those follow the prefix.
CStdString KeyLanguage(const CStdString& key, const char* prefix) {
  const int length = static_cast<int>(std::strlen(prefix));
  // The five characters are a separator and the code: "QX_DRV_DEFAULT" has 14, so
  // "QX_DRV_DEFAULT_0407" with 19 gives "0407". With another length the key counts as one without
  // a language.
  return key.GetLength() == length + 5 ? key.Right(4) : CStdString();
}

// The stream of a model that names a driver for one stream only.
void SetDefaultFromNames(DriverModelRecord& record) {
  int names = 0;
  CStdString stream;
  for (const auto& [key, value] : record.getValues()) {
    const int at = key.Find("Name");
    if (at <= 0) continue;
    ++names;
    stream = Upper(key.Left(at));
  }
  if (names != 1) return;
  if (StartsWith(stream, "PCL")) stream = "PCL";
  // Written without language or OS part, so the variants that parseInfoSection sets are found
  // ahead of it. A record whose single name key is "PCL6Name" gets "PCL".
  record.set("DefaultDriver", stream);
}

// Sections that list names (of manufacturers, models or scanners): a model section of the same
// name would replace the list, and a manufacturer's models would land in a model section.
CStdStringList ListSections(IniFile& catalogue, const std::vector<DriverModelRecord>& records) {
  CStdStringList names(CStdStringList::kRefuseEquals);
  names.Add("Manufacturer");
  names.Add("Scanners");
  if (IniSection* list = catalogue.FindSection(kManufacturerList))
    for (const auto& pair : Pairs(*list)) names.Add(pair.second);
  // Takes the manufacturers of all records up front, so that a model is refused even when the
  // manufacturer of that name is only added later.
  for (const DriverModelRecord& record : records) names.Add(record.getManufacturer());
  return names;
}

// "prefix" + the first number from start that the section does not hold as a key.
CStdString FreeKey(const IniSection* section, const char* prefix, int& number) {
  CStdString key;
  CStdString value;
  // The number is the caller's own variable and ends at the one used, not past it: with "NewM1"
  // and "NewM2" taken, a start at 1 returns "NewM3" and leaves 3. A missing section accepts the
  // start number at once.
  for (;; ++number) {
    key.Format("%s%d", prefix, number);
    if (!section || !section->GetValue(key, value)) return key;
  }
}

}  // namespace

CStdString DriverModelRecord::get(const CStdString& key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? CStdString() : found->second;
}

void DriverModelRecord::set(const CStdString& key, const CStdString& value) {
  values_[key] = value;
}

std::unique_ptr<IniSection> DriverModelRecord::toIniSection(const CStdString& sectionName) const {
  auto section = std::make_unique<IniSection>(sectionName);
  for (const auto& [key, value] : values_) section->SetValue(key, value);
  return section;
}

// The result points into the vector and is valid only until a record is added, which is why
// parseInf looks the record up anew for each model.
DriverModelRecord* DriverModelRecord::find(std::vector<DriverModelRecord>& records,
                                           const CStdString& name, const CStdString& manufacturer) {
  for (DriverModelRecord& record : records) {
    if (record.name_.CompareNoCase(name.c_str()) != 0) continue;
    if (manufacturer.IsEmpty() || record.manufacturer_.CompareNoCase(manufacturer.c_str()) == 0)
      return &record;
  }
  return nullptr;
}

void DriversIniBuilder::Build(const std::vector<PathObject>& directories,
                              const CStdString& cataloguePath, IniFile& catalogue) {
  std::vector<PathObject> infFiles;
  for (const PathObject& directory : directories) findInfFiles(directory, infFiles);
  mergeInfFiles(infFiles, cataloguePath, catalogue);
}

void DriversIniBuilder::findInfFiles(const PathObject& directory,
                                     std::vector<PathObject>& infFiles) {
  // A directory may come as a path whose last component is held as its file name.
  PathObject pattern;
  pattern.SetDirectory(directory.GetFullPath());
  pattern.SetFileName("*.inf");
  for (FileFinder finder(pattern); finder.IsValid(); finder.Next())
    if (!finder.IsDots() && !finder.IsDirectory()) infFiles.push_back(finder.GetPath());
}

void DriversIniBuilder::mergeInfFiles(const std::vector<PathObject>& infFiles,
                                      const CStdString& cataloguePath, IniFile& catalogue) {
  std::vector<DriverModelRecord> records;
  for (const PathObject& infFile : infFiles) parseInf(infFile, records);
  // Waits until all INF files are parsed, since a later one can add a second name key to a record
  // and so rule out a default.
  for (DriverModelRecord& record : records) SetDefaultFromNames(record);

  if (!cataloguePath.IsEmpty()) catalogue.Read(cataloguePath);
  updateExistingModels(catalogue, infFiles);

  const CStdStringList listSections = ListSections(catalogue, records);
  // The counter runs on across all records, while each record's own index is where its model
  // number starts: records 0 and 2 of one new manufacturer become "NewPrinter0" and "NewPrinter2".
  int counter = 1;
  for (size_t i = 0; i < records.size(); ++i)
    addModel(catalogue, records[i], static_cast<int>(i), counter, listSections);
}

void DriversIniBuilder::parseInf(const PathObject& infFile,
                                 std::vector<DriverModelRecord>& records) {
  IniFile inf(false);
  if (!inf.Read(infFile.GetFullPath())) return;
  const CStdString osCode = InfOsCode(inf);
  if (osCode.IsEmpty()) return;
  IniSection* manufacturers = inf.FindSection("MANUFACTURER");
  if (!manufacturers) return;

  // Each entry's manufacturer name and models section.
  const std::vector<CStdString> decorations = ModelsSectionDecorations(OSInfo::Running());
  std::vector<std::pair<CStdString, CStdString>> entries;
  // Counts the entries whose models section exists. The count must be complete before the second
  // loop, which names the manufacturer by it.
  int found = 0;
  for (const auto& [key, value] : Pairs(*manufacturers)) {
    CStdString manufacturer = key;
    CStdString models = key;
    // An entry without a value gives its key as both the manufacturer and the models section.
    if (!value.IsEmpty()) {
      const std::vector<CStdString> items = SplitInfValue(value);
      manufacturer = items.empty() ? CStdString() : items[0];
      models = DecoratedModelsSection(items, decorations);
    }
    entries.emplace_back(trimQuotes(manufacturer), trimQuotes(models));
    if (inf.FindSection(entries.back().second)) ++found;
  }

  for (auto& [manufacturer, modelsName] : entries) {
    IniSection* models = inf.FindSection(modelsName);
    if (!models) continue;
    // "Maker (PS)" and "Maker (PCL)" both become "Maker", so that the two INF files fill the same
    // records.
    manufacturer.Replace(" (PS)", "");
    manufacturer.Replace(" (PCL)", "");
    // With a single models section present, its models go under this common name whatever the INF
    // calls the manufacturer.
    if (found == 1) manufacturer = "PRINTER";
    manufacturer.Trim();
    for (const auto& [key, value] : Pairs(*models)) {
      const CStdString displayName = trimQuotes(key);
      const std::vector<CStdString> items = SplitInfValue(value);
      const CStdString install = items.empty() ? CStdString() : items[0];
      const CStdString infoName = inf.GetValue(install, "QX_DRV_INFO");
      IniSection* info = infoName.IsEmpty() ? nullptr : inf.FindSection(infoName);
      // Tested before a record is looked up or made, so a model without an information section
      // leaves no trace in the records.
      if (!info) continue;

      // "X100 PS" and "X100 PCL" meet in the record "X100"; the uncut display name is passed on as
      // the stream's driver name.
      const CStdString name = stripPdlSuffix(displayName);
      DriverModelRecord* record = DriverModelRecord::find(records, name, manufacturer);
      if (!record) {
        records.emplace_back(name, manufacturer);
        record = &records.back();
      }
      const int level = std::atoi(inf.GetValue(install, "QX_DRV_NETSUPPORT").c_str());
      // A missing or non-numeric level reads as 0 and leaves a level from an earlier INF in place;
      // a positive one replaces it.
      if (level > 0) {
        CStdString text;
        text.Format("%d", level);
        record->set("NWLevel", text);
      }
      parseInfoSection(*info, *record, displayName, infFile, osCode);
    }
  }
}

void DriversIniBuilder::parseInfoSection(IniSection& info, DriverModelRecord& record,
                                         const CStdString& displayName, const PathObject& infFile,
                                         const CStdString& osCode) {
  CStdString stream;
  if (!info.GetValue("QX_DRV_TYPE", stream) || stream.IsEmpty()) return;
  CStdString display = stream;
  info.GetValue("QX_DRV_TYPE_DISPLAYSTR", display);
  stream.MakeUpper();
  display.MakeUpper();

  for (const auto& [name, value] : Pairs(info)) {
    const CStdString key = Upper(name);
    if (StartsWith(key, kDefaultKey)) {
      // For stream "PS" and OS code "2K", "QX_DRV_DEFAULT_0407" with value 1 sets
      // "DefaultDriver.0407.2K" to "PS". When several streams claim the same key, the one parsed
      // last stays.
      if (std::atoi(value.c_str()) > 0)
        record.set(LanguageOsKey("DefaultDriver", KeyLanguage(key, kDefaultKey), osCode), stream);
    } else if (StartsWith(key, kInstallKey)) {
      // Only the refusal is written, because a stream without this key counts as offered. Text
      // that is not a number also reads as 0.
      if (std::atoi(value.c_str()) == 0)
        record.set(LanguageOsKey(stream + ".NOT.Supported", KeyLanguage(key, kInstallKey), osCode),
                   "1");
    }
  }

  // Holds the bare file name, which updateModelSection matches against the INF files found when
  // this catalogue is merged again.
  record.set(stream + "Inf." + osCode, infFile.GetFileName());
  // Once an INF of the user's language is recorded, others do not replace it.
  const CStdString pathKey = stream + "InfPath." + osCode;
  // Until a path with the language text is recorded, each further INF replaces the path, so
  // without such an INF the last one parsed stays.
  if (!Contains(Upper(record.get(pathKey)), LanguageText()))
    record.set(pathKey, infFile.GetFullPath());

  // If a 2K INF names the driver "X100 PS" and a later X64 INF names it "X100 PS v2", the first
  // stays in "PSName" and the second goes to "PSName.X64", which is looked up ahead of it.
  const CStdString plainName = record.get(stream + "Name");
  if (!plainName.IsEmpty() && plainName.CompareNoCase(displayName.c_str()) != 0)
    record.set(stream + "Name." + osCode, displayName);
  else
    record.set(stream + "Name", displayName);

  const CStdString displayKey = stream + "Display." + osCode;
  // The first display text for an OS stays, unlike the INF name above, which the last INF
  // replaces.
  if (record.get(displayKey).IsEmpty()) record.set(displayKey, display);

  const CStdString streams = record.get("Streams");
  if (streams.IsEmpty())
    record.set("Streams", stream);
  else if (!Contains(streams, stream))
    record.set("Streams", streams + "," + stream);
}

void DriversIniBuilder::updateExistingModels(IniFile& catalogue,
                                             const std::vector<PathObject>& infFiles) {
  std::vector<CStdString> models;
  DriversIni::GetModels(models, CStdString(), &catalogue);
  for (const CStdString& model : models) {
    IniSection* section = model.IsEmpty() ? nullptr : catalogue.FindSection(model);
    if (section) updateModelSection(*section, infFiles);
  }
}

void DriversIniBuilder::updateModelSection(IniSection& model,
                                           const std::vector<PathObject>& infFiles) {
  const CStdString language = LanguageText();
  bool foundPs = false;
  bool foundPcl = false;
  for (const auto& [name, value] : Pairs(model)) {
    const CStdString key = Upper(name);
    // The dot keeps path keys out: "PSINF.2K" passes, "PSINFPATH.2K" does not. A match at position
    // 0 has no stream before it and is skipped too.
    if (key.Find("INF.") <= 0 || value.IsEmpty()) continue;
    // The OS code follows the last dot: two characters ("2K") or three ("X64").
    const CStdString osCode = key.Mid(key.ReverseFind('.') + 1);
    const CStdString path = chooseInfPath(infFiles, value, osCode);
    if (path.IsEmpty()) {
      model.SetValue(name, CStdString());
      continue;
    }
    const char* stream = StartsWith(key, "PS") ? "PS" : StartsWith(key, "PCL") ? "PCL" : nullptr;
    // Streams of other families keep their INF name, but get no path key here and do not count as
    // found.
    if (!stream) continue;
    const CStdString pathKey = CStdString(stream) + "InfPath." + osCode;
    CStdString current;
    model.GetValue(pathKey, current);
    if (!Contains(Upper(current), language)) model.SetValue(pathKey, path);
    (StartsWith(key, "PS") ? foundPs : foundPcl) = true;
  }
  if (foundPs && foundPcl) return;

  std::vector<CStdString> gone = {"PCLName"};
  if (!foundPcl) gone.insert(gone.end(), {"PCL6Name", "PCL5Name"});
  if (!foundPs) gone.push_back("PSName");
  // Walks the keys present rather than the names, so that no empty name key is added to a model
  // that never had one.
  for (const auto& pair : Pairs(model))
    for (const CStdString& name : gone)
      if (pair.first.CompareNoCase(name.c_str()) == 0) model.SetValue(pair.first, CStdString());
}

CStdString DriversIniBuilder::chooseInfPath(const std::vector<PathObject>& infFiles,
                                            const CStdString& fileName, const CStdString& osCode) {
  std::vector<CStdString> candidates;
  for (const PathObject& infFile : infFiles)
    if (infFile.GetFileName().CompareNoCase(fileName.c_str()) == 0)
      candidates.push_back(infFile.GetFullPath());
  if (candidates.empty()) return CStdString();

  const CStdString language = LanguageText();
  // OS codes without a folder name of their own here use the code itself, such as "X64".
  CStdString folder = osCode == "NT"   ? "WIN_NT.40"
                      : osCode == "95" ? "WIN_9X"
                      : osCode == "2K" ? "WIN_2000"
                                       : osCode;
  folder.MakeUpper();
  CStdString choice = candidates[0];
  // Swaps the choice for a candidate that has a mark the choice lacks. A candidate with both marks
  // is therefore taken as soon as it is reached, and then ends the walk. For "2K" and language
  // text "GER", "WIN_2000\ENG\a.inf" gives way to "WIN_2000\GER\a.inf".
  for (size_t i = 1; i < candidates.size(); ++i) {
    const CStdString chosen = Upper(choice);
    const bool chosenLanguage = Contains(chosen, language);
    const bool chosenFolder = Contains(chosen, folder);
    if (chosenLanguage && chosenFolder) break;
    const CStdString candidate = Upper(candidates[i]);
    if ((!chosenLanguage && Contains(candidate, language)) ||
        (!chosenFolder && Contains(candidate, folder)))
      choice = candidates[i];
  }
  return choice;
}

bool DriversIniBuilder::addModel(IniFile& catalogue, const DriverModelRecord& record, int index,
                                 int& counter, const CStdStringList& listSections) {
  const CStdString& name = record.getName();
  const CStdString& manufacturer = record.getManufacturer();
  // Refuses before anything is changed, so a rejected record adds neither a manufacturer nor a
  // list entry.
  if (listSections.Contains(name) || manufacturer.CompareNoCase("Manufacturer") == 0 ||
      manufacturer.CompareNoCase("Scanners") == 0) {
    GetDebugLog() << "DriversIniBuilder::addModel: model \"" << name << "\" of \"" << manufacturer
                  << "\" is named like a list section and is left out" << std::endl;
    return false;
  }

  // The manufacturer's section and its list entry are made together, so an existing section is
  // taken as already listed.
  if (!catalogue.FindSection(manufacturer)) {
    catalogue.GetOrCreateSection(manufacturer);
    // Numbers that an earlier merge gave stay with their manufacturers.
    const CStdString key = FreeKey(catalogue.FindSection(kManufacturerList), "NewM", counter);
    catalogue.SetValue(kManufacturerList, key, manufacturer);
    ++counter;
  }

  IniSection* models = catalogue.FindSection(manufacturer);
  bool listed = false;
  // A model already listed keeps its key, so merging the same INF files again does not list it
  // twice.
  for (const auto& pair : Pairs(*models))
    listed = listed || pair.second.CompareNoCase(name.c_str()) == 0;
  if (!listed) {
    int number = index;
    models->SetValue(FreeKey(models, "NewPrinter", number), name);
  }

  // The record replaces the old section as a whole; keys that only the old section had are not
  // carried over.
  catalogue.RemoveSection(name, false);
  catalogue.AddSection(record.toIniSection(name));
  return true;
}

CStdString DriversIniBuilder::trimQuotes(const CStdString& text) {
  CStdString trimmed = text;
  trimmed.Trim();
  // The length test keeps a lone quote, which is both first and last character. Blanks inside the
  // quotes remain.
  if (trimmed.GetLength() > 1 && trimmed[0] == '"' && trimmed[trimmed.GetLength() - 1] == '"')
    trimmed = trimmed.Mid(1, trimmed.GetLength() - 2);
  return trimmed;
}

CStdString DriversIniBuilder::stripPdlSuffix(const CStdString& displayName) {
  // The list order decides, not the position in the name: "X100 XL PS" is cut at " PS" and gives
  // "X100 XL". Whatever follows the suffix goes too, so "X100 PS v2" gives "X100".
  for (const char* suffix : {" PS", " PCL", " XL", " (GDI)"}) {
    const int at = displayName.Find(suffix);
    if (at < 0) continue;
    return at > 0 ? displayName.Left(at) : displayName;
  }
  return displayName;
}

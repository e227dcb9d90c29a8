#include "datamodel/DriversIni.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "common/StringTokenizer.h"

namespace {

IniFile& ProcessCatalogue() {
  static IniFile catalogue(false);
  return catalogue;
}

CStdStringList& ProcessCache() {
  static CStdStringList cache(CStdStringList::kRefuseEquals);
  return cache;
}

IniFile& Use(IniFile* catalogue) {
  return catalogue ? *catalogue : ProcessCatalogue();
}

// The values of a section in key order.
std::vector<CStdString> SectionValues(IniSection& section) {
  std::vector<CStdString> values;
  CStdString key;
  CStdString value;
  for (section.Reset(); section.GetCurrentValue(key, value); section.Next())
    values.push_back(value);
  return values;
}

// The entries of a model's "Streams" value, each trimmed; false without the key.
bool ReadStreams(const IniSection* model, std::vector<CStdString>& streams) {
  streams.clear();
  CStdString value;
  if (!model || !model->GetValue("Streams", value)) return false;
  StringTokenizer(value, ',', 0).Tokenize(streams);
  for (CStdString& stream : streams) stream.Trim();
  return true;
}

// The value of the first of the keys that the section holds; empty when none.
CStdString FirstPresent(const IniSection* section, std::initializer_list<CStdString> keys) {
  CStdString value;
  if (!section) return value;
  for (const CStdString& key : keys)
    if (section->GetValue(key, value)) return value;
  return value;
}

CStdString StreamDriverName(const IniSection* model, const CStdString& stream,
                            const CStdString& osCode) {
  return FirstPresent(model, {stream + "Name." + osCode, stream + "Name"});
}

CStdString StreamOldDriverName(const IniSection* model, const CStdString& stream,
                               const CStdString& osCode) {
  return FirstPresent(model, {"OldName." + stream + "Name." + osCode});
}

bool SameName(const CStdString& a, const CStdString& b) {
  return CompareTextNoCase(a.c_str(), b.c_str()) == 0;
}

// Whether the stream carries the driver name, as its name or its earlier name.
bool StreamHasDriver(const IniSection* model, const CStdString& stream, const CStdString& osCode,
                     const CStdString& driverName) {
  const CStdString name = StreamDriverName(model, stream, osCode);
  if (!name.IsEmpty() && SameName(name, driverName)) return true;
  const CStdString oldName = StreamOldDriverName(model, stream, osCode);
  return !oldName.IsEmpty() && SameName(oldName, driverName);
}

bool StreamSupported(IniFile& catalogue, const CStdString& model, const CStdString& stream,
                     const OSInfo& os) {
  const CStdString value =
      DriversIni::GetValueForOs(model, stream + ".NOT.Supported", os, &catalogue);
  return std::atoi(value.c_str()) != 1;
}

bool StreamInfForOs(IniFile& catalogue, const CStdString& model, const CStdString& stream,
                    CStdString& inf, const OSInfo& os, const CStdString& key) {
  const CStdString wanted =
      stream.IsEmpty() ? DriversIni::GetModelValue(model, "DefaultDriver", &catalogue) : stream;
  if (!StreamSupported(catalogue, model, wanted, os)) return false;
  const IniSection* section = catalogue.FindSection(model);
  if (!section) return false;
  inf = DriversIni::GetStreamInfValue(section, wanted, DriversIni::GetOsCode(os), key);
  return !inf.IsEmpty();
}

}  // namespace

DriversIni::DriversIni(const CStdString& path)
    : catalogue_(std::make_unique<IniFile>(false)),
      cache_(std::make_unique<CStdStringList>(CStdStringList::kRefuseEquals)) {
  Initialize(path);
}

DriversIni::~DriversIni() = default;

bool DriversIni::Initialize(const CStdString& path) {
  return Initialize(path, catalogue_.get());
}

bool DriversIni::IsKnownDriver(const CStdString& driverName) {
  return IsKnownDriver(driverName, catalogue_.get(), cache_.get());
}

int DriversIni::GetNWLevel(const CStdString& driverName) {
  return GetNWLevel(driverName, catalogue_.get());
}

bool DriversIni::Initialize(const CStdString& path, IniFile* catalogue) {
  IniFile& target = Use(catalogue);
  if (!target.Read(path)) {
    GetDebugLog() << "DriversIni::Initialize: could not read file " << path << std::endl;
    return false;
  }
  target.SetFileName(path);
  return true;
}

CStdString DriversIni::GetLangCode() {
  return NlsFile::GetLangCode();
}

CStdString DriversIni::GetOsCode(const OSInfo& os) {
  if (os.Is9x()) return "95";
  if (os.GetType() == OSInfo::kWindowsNT4) return "NT";
  if (os.Is64Bit()) return os.IsVista() ? "V64" : "X64";
  if (os.IsVista()) return "V32";
  return "2K";
}

void DriversIni::GetManufacturers(std::vector<CStdString>& manufacturers, IniFile* catalogue) {
  manufacturers.clear();
  IniSection* section = Use(catalogue).FindSection("Manufacturer");
  if (!section) {
    manufacturers.push_back("Printer");
    return;
  }
  manufacturers = SectionValues(*section);
}

void DriversIni::GetModels(std::vector<CStdString>& models, const CStdString& manufacturer,
                           IniFile* catalogue) {
  models.clear();
  std::vector<CStdString> manufacturers;
  GetManufacturers(manufacturers, catalogue);
  for (const CStdString& name : manufacturers) {
    if (!manufacturer.IsEmpty() && !SameName(name, manufacturer)) continue;
    IniSection* section = Use(catalogue).FindSection(name);
    if (!section) continue;
    for (CStdString& model : SectionValues(*section)) models.push_back(std::move(model));
  }
}

CStdString DriversIni::GetValueForOs(const CStdString& section, const CStdString& key,
                                     const OSInfo& os, IniFile* catalogue) {
  const CStdString lang = GetLangCode();
  const CStdString osCode = GetOsCode(os);
  return FirstPresent(Use(catalogue).FindSection(section),
                      {key + "." + lang + "." + osCode, key + "." + osCode, key + "." + lang, key});
}

CStdString DriversIni::GetModelValue(const CStdString& model, const CStdString& key,
                                     IniFile* catalogue) {
  return GetValueForOs(model, key, OSInfo(), catalogue);
}

CStdString DriversIni::GetDefaultDriver(const CStdString& model) {
  return GetModelValue(model, "DefaultDriver");
}

bool DriversIni::IsStreamSupported(const CStdString& model, const CStdString& stream,
                                   const OSInfo& os) {
  return StreamSupported(ProcessCatalogue(), model, stream, os);
}

bool DriversIni::GetSupportedStreamsForOs(const CStdString& model, std::vector<CStdString>& streams,
                                          const OSInfo& os) {
  std::vector<CStdString> all;
  const bool found = ReadStreams(ProcessCatalogue().FindSection(model), all);
  streams.clear();
  for (const CStdString& stream : all)
    if (IsStreamSupported(model, stream, os)) streams.push_back(stream);
  return found;
}

bool DriversIni::GetSupportedStreams(const CStdString& model, std::vector<CStdString>& streams) {
  return GetSupportedStreamsForOs(model, streams, OSInfo());
}

CStdString DriversIni::GetStreamDriverName(const IniSection* model, const CStdString& stream) {
  return StreamDriverName(model, stream, GetOsCode(OSInfo()));
}

CStdString DriversIni::GetStreamOldDriverName(const IniSection* model, const CStdString& stream) {
  return StreamOldDriverName(model, stream, GetOsCode(OSInfo()));
}

bool DriversIni::GetDriverName(const CStdString& model, const CStdString& stream,
                               CStdString& name) {
  const IniSection* section = ProcessCatalogue().FindSection(model);
  if (!section) return false;
  name = GetStreamDriverName(section, stream.IsEmpty() ? GetDefaultDriver(model) : stream);
  return !name.IsEmpty();
}

CStdString DriversIni::GetStreamInfValue(const IniSection* model, const CStdString& stream,
                                         const CStdString& osCode, const CStdString& key) {
  return FirstPresent(model, {stream + key + "." + osCode, stream + "." + key});
}

bool DriversIni::GetStreamInfForOs(const CStdString& model, const CStdString& stream,
                                   CStdString& inf, const OSInfo& os, const CStdString& key) {
  return StreamInfForOs(ProcessCatalogue(), model, stream, inf, os, key);
}

bool DriversIni::GetInfFile(const CStdString& model, const CStdString& stream, CStdString& inf) {
  return GetStreamInfForOs(model, stream, inf, OSInfo(), "INF");
}

namespace {

// The model sections of a catalogue with their streams, in catalogue order, until visit answers
// true; whether it did.
template <class Visit>
bool VisitModels(IniFile* catalogue, Visit visit) {
  std::vector<CStdString> models;
  DriversIni::GetModels(models, CStdString(), catalogue);
  std::vector<CStdString> streams;
  for (const CStdString& model : models) {
    const IniSection* section = Use(catalogue).FindSection(model);
    ReadStreams(section, streams);
    if (visit(model, section, streams)) return true;
  }
  return false;
}

// The first stream of a model whose driver on this Windows has the name; empty when none.
CStdString StreamOfDriver(const IniSection* section, const std::vector<CStdString>& streams,
                          const CStdString& osCode, const CStdString& driverName) {
  for (const CStdString& stream : streams)
    if (StreamHasDriver(section, stream, osCode, driverName)) return stream;
  return CStdString();
}

}  // namespace

bool DriversIni::IsKnownDriver(const CStdString& driverName, IniFile* catalogue,
                               CStdStringList* cache) {
  CStdStringList& names = cache ? *cache : ProcessCache();
  if (names.empty()) {
    // Every installed driver is tested at start-up: the catalogue is walked once.
    const CStdString osCode = GetOsCode(OSInfo());
    VisitModels(catalogue, [&](const CStdString&, const IniSection* section,
                               const std::vector<CStdString>& streams) {
      for (const CStdString& stream : streams) {
        const CStdString name = StreamDriverName(section, stream, osCode);
        if (!name.IsEmpty()) names.Add(name);
        const CStdString oldName = StreamOldDriverName(section, stream, osCode);
        if (!oldName.IsEmpty()) names.Add(oldName);
      }
      return false;
    });
  }
  return names.Contains(driverName);
}

int DriversIni::GetNWLevel(const CStdString& driverName, IniFile* catalogue) {
  const CStdString osCode = GetOsCode(OSInfo());
  int level = -1;
  VisitModels(catalogue, [&](const CStdString& model, const IniSection* section,
                             const std::vector<CStdString>& streams) {
    if (!SameName(model, driverName) &&
        StreamOfDriver(section, streams, osCode, driverName).IsEmpty())
      return false;
    const CStdString value = GetModelValue(model, "NWLevel", catalogue);
    level = value.IsEmpty() ? -1 : std::atoi(value.c_str());
    return true;
  });
  return level;
}

bool DriversIni::HasDriverInfForOs(const CStdString& driverName, const OSInfo& os,
                                   IniFile* catalogue) {
  // Driver names are those of the running Windows; the INF is asked for the given one.
  const CStdString osCode = GetOsCode(OSInfo());
  return VisitModels(catalogue, [&](const CStdString& model, const IniSection* section,
                                    const std::vector<CStdString>& streams) {
    const CStdString stream = StreamOfDriver(section, streams, osCode, driverName);
    CStdString inf;
    // The catalogue that was walked answers for the INF too.
    return !stream.IsEmpty() && StreamInfForOs(Use(catalogue), model, stream, inf, os, "INF");
  });
}

bool DriversIni::HasDriverInf(const CStdString& driverName, IniFile* catalogue) {
  return HasDriverInfForOs(driverName, OSInfo(), catalogue);
}

bool DriversIni::IsScanner(const CStdString& hardwareId) {
  IniSection* section = ProcessCatalogue().FindSection("Scanners");
  if (!section) return false;
  for (CStdString& id : SectionValues(*section))
    if (SameName(id.Trim(), hardwareId)) return true;
  return false;
}

IniFile& DriversIni::GetCatalogue() {
  return ProcessCatalogue();
}

void DriversIni::Reset() {
  ProcessCatalogue().Clear();
  ProcessCatalogue().SetFileName(CStdString());
  ProcessCache().clear();
}

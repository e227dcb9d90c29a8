#include "datamodel/DriversIni.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "common/StringTokenizer.h"

#include <windows.h>

namespace {

// A file read into a catalogue, as it was on disk, and the catalogue's revision after the read.
struct ReadRecord {
  CStdString path;
  uint64_t size = 0;
  FILETIME written{};
  uint64_t revision = 0;
};

std::unordered_map<const IniFile*, ReadRecord>& Reads() {
  static std::unordered_map<const IniFile*, ReadRecord> reads;
  return reads;
}

CStdString& PendingFile() {
  static CStdString path;
  return path;
}

IniFile& ProcessCatalogue() {
  static IniFile catalogue(false);
  if (!PendingFile().IsEmpty()) {
    const CStdString path = PendingFile();
    PendingFile().clear();
    DriversIni::Initialize(path, &catalogue);
  }
  return catalogue;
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

DriversIni::DriversIni(const CStdString& path) : catalogue_(std::make_unique<IniFile>(false)) {
  Initialize(path);
}

DriversIni::~DriversIni() {
  Reads().erase(catalogue_.get());
}

bool DriversIni::Initialize(const CStdString& path) {
  return Initialize(path, catalogue_.get());
}

bool DriversIni::IsKnownDriver(const CStdString& driverName) {
  return IsKnownDriver(driverName, catalogue_.get());
}

int DriversIni::GetNWLevel(const CStdString& driverName) {
  return GetNWLevel(driverName, catalogue_.get());
}

bool DriversIni::Initialize(const CStdString& path, IniFile* catalogue) {
  IniFile& target = Use(catalogue);
  ReadRecord now;
  now.path = path;
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA(path.c_str(), &found);
  const bool seen = search != INVALID_HANDLE_VALUE;
  if (seen) {
    FindClose(search);
    now.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    now.written = found.ftLastWriteTime;
  }
  const auto read = Reads().find(&target);
  if (seen && read != Reads().end() && read->second.path.EqualsNoCase(path.c_str()) &&
      read->second.revision == target.GetRevision() && read->second.size == now.size &&
      CompareFileTime(&read->second.written, &now.written) == 0) {
    target.SetFileName(path);
    return true;
  }
  if (!target.Read(path)) {
    GetDebugLog() << "DriversIni::Initialize: could not read file " << path << std::endl;
    return false;
  }
  target.SetFileName(path);
  now.revision = target.GetRevision();
  if (seen) Reads()[&target] = now;
  return true;
}

void DriversIni::InitializeOnFirstUse(const CStdString& path) {
  PendingFile() = path;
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
  return GetValueForOs(model, key, OSInfo::Running(), catalogue);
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
  return GetSupportedStreamsForOs(model, streams, OSInfo::Running());
}

CStdString DriversIni::GetStreamDriverName(const IniSection* model, const CStdString& stream) {
  return StreamDriverName(model, stream, GetOsCode(OSInfo::Running()));
}

CStdString DriversIni::GetStreamOldDriverName(const IniSection* model, const CStdString& stream) {
  return StreamOldDriverName(model, stream, GetOsCode(OSInfo::Running()));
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
  return GetStreamInfForOs(model, stream, inf, OSInfo::Running(), "INF");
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

// Who carries each driver name of a catalogue on the running Windows: every question by driver
// name is one lookup instead of a walk over every model.
struct DriverIndex {
  // A model that carries the name, and the first of its streams that does.
  struct Carrier {
    size_t model;
    CStdString stream;
  };
  uint64_t revision = 0;
  CStdString osCode;
  std::vector<CStdString> models;
  // By folded driver name: the models carrying it, in catalogue order.
  std::unordered_map<std::string, std::vector<Carrier>> carriers;
  // By folded model name: its first place in the catalogue.
  std::unordered_map<std::string, size_t> firstModel;
};

// The index of the catalogue, built again when the catalogue or the running Windows changed.
const DriverIndex& IndexOf(IniFile* catalogue) {
  static std::unordered_map<const IniFile*, DriverIndex> indexes;
  IniFile& target = Use(catalogue);
  const CStdString osCode = DriversIni::GetOsCode(OSInfo::Running());
  const auto held = indexes.find(&target);
  // Revisions are unique over every catalogue, so one at a reused address never matches.
  if (held != indexes.end() && held->second.revision == target.GetRevision() &&
      held->second.osCode == osCode)
    return held->second;
  // Catalogues that come and go (the printer-driver lists of the port actions) leave no pile.
  if (held == indexes.end() && indexes.size() >= 16) indexes.clear();
  DriverIndex& index = indexes[&target];
  index = DriverIndex();
  index.revision = target.GetRevision();
  index.osCode = osCode;
  VisitModels(&target, [&](const CStdString& model, const IniSection* section,
                           const std::vector<CStdString>& streams) {
    const size_t place = index.models.size();
    index.models.push_back(model);
    index.firstModel.emplace(FoldedAscii(model), place);
    for (const CStdString& stream : streams) {
      for (const CStdString& name : {StreamDriverName(section, stream, osCode),
                                     StreamOldDriverName(section, stream, osCode)}) {
        if (name.IsEmpty()) continue;
        std::vector<DriverIndex::Carrier>& carriers = index.carriers[FoldedAscii(name)];
        if (carriers.empty() || carriers.back().model != place) carriers.push_back({place, stream});
      }
    }
    return false;
  });
  return index;
}

const std::vector<DriverIndex::Carrier>* CarriersOf(const DriverIndex& index,
                                                    const CStdString& driverName) {
  const auto found = index.carriers.find(FoldedAscii(driverName));
  return found == index.carriers.end() ? nullptr : &found->second;
}

}  // namespace

bool DriversIni::IsKnownDriver(const CStdString& driverName, IniFile* catalogue) {
  return CarriersOf(IndexOf(catalogue), driverName) != nullptr;
}

int DriversIni::GetNWLevel(const CStdString& driverName, IniFile* catalogue) {
  const DriverIndex& index = IndexOf(catalogue);
  // The first model that has the name as its own or carries it.
  size_t first = index.models.size();
  const auto named = index.firstModel.find(FoldedAscii(driverName));
  if (named != index.firstModel.end()) first = named->second;
  if (const auto* carriers = CarriersOf(index, driverName))
    first = std::min(first, carriers->front().model);
  if (first == index.models.size()) return -1;
  const CStdString value = GetModelValue(index.models[first], "NWLevel", catalogue);
  return value.IsEmpty() ? -1 : std::atoi(value.c_str());
}

bool DriversIni::HasDriverInfForOs(const CStdString& driverName, const OSInfo& os,
                                   IniFile* catalogue) {
  // Driver names are those of the running Windows; the INF is asked for the given one.
  const DriverIndex& index = IndexOf(catalogue);
  const auto* carriers = CarriersOf(index, driverName);
  if (!carriers) return false;
  for (const DriverIndex::Carrier& carrier : *carriers) {
    CStdString inf;
    // The catalogue that was indexed answers for the INF too.
    if (StreamInfForOs(Use(catalogue), index.models[carrier.model], carrier.stream, inf, os, "INF"))
      return true;
  }
  return false;
}

bool DriversIni::HasDriverInf(const CStdString& driverName, IniFile* catalogue) {
  return HasDriverInfForOs(driverName, OSInfo::Running(), catalogue);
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
  PendingFile().clear();
  ProcessCatalogue().Clear();
  ProcessCatalogue().SetFileName(CStdString());
  Reads().clear();
}

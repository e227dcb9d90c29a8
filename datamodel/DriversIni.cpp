#include "datamodel/DriversIni.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/DebugLog.h"
#include "common/ModelMemory.h"
#include "common/NoCaseIndex.h"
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
  section.ForEachPair(
      [&](std::string_view, std::string_view value) { values.emplace_back(value); });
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

// Each key given as the parts of its text.
using KeyParts = std::initializer_list<std::initializer_list<std::string_view>>;

// The value of the first of the keys the section holds, in value (emptied first); key is the
// caller's room for the keys' text, so that a loop over many sections reuses it.
bool FirstPresentOf(const IniSection* section, CStdString& key, CStdString& value, KeyParts keys) {
  value.Empty();
  if (!section) return false;
  for (const auto& parts : keys) {
    key.Empty();
    for (std::string_view part : parts) key.append(part);
    if (section->GetValue(key, value)) return true;
  }
  return false;
}

// The value of the first of the keys that the section holds; empty when none.
CStdString FirstPresent(const IniSection* section, KeyParts keys) {
  CStdString key;
  CStdString value;
  FirstPresentOf(section, key, value, keys);
  return value;
}

// The driver name (old: the old driver name) a model's stream gives for the Windows of osCode,
// in name; key and name are the caller's room, as for FirstPresentOf.
bool FindStreamDriverName(const IniSection* model, std::string_view stream, std::string_view osCode,
                          bool old, CStdString& key, CStdString& name) {
  return old ? FirstPresentOf(model, key, name, {{"OldName.", stream, "Name.", osCode}})
             : FirstPresentOf(model, key, name, {{stream, "Name.", osCode}, {stream, "Name"}});
}

CStdString StreamDriverName(const IniSection* model, const CStdString& stream,
                            const CStdString& osCode) {
  CStdString key;
  CStdString name;
  FindStreamDriverName(model, stream, osCode, false, key, name);
  return name;
}

CStdString StreamOldDriverName(const IniSection* model, const CStdString& stream,
                               const CStdString& osCode) {
  CStdString key;
  CStdString name;
  FindStreamDriverName(model, stream, osCode, true, key, name);
  return name;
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
                      {{key, ".", lang, ".", osCode}, {key, ".", osCode}, {key, ".", lang}, {key}});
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
  return FirstPresent(model, {{stream, key, ".", osCode}, {stream, ".", key}});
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
bool VisitModels(IniFile* catalogue, const std::vector<CStdString>& models, Visit visit) {
  std::vector<CStdString> streams;
  for (const CStdString& model : models) {
    const IniSection* section = Use(catalogue).FindSection(model);
    ReadStreams(section, streams);
    if (visit(model, section, streams)) return true;
  }
  return false;
}

// Who carries each driver name of a catalogue on the running Windows: every question by driver
// name is one lookup instead of a walk over every model. The names lie one after the other in one
// text, and the carriers of a name are chained in one list, so that the index takes a few
// allocations whatever the catalogue's size.
struct DriverIndex {
  // The lists come from that memory (the heap when null).
  explicit DriverIndex(std::shared_ptr<ModelMemory> memory)
      : memory_(std::move(memory)),
        names(Memory()),
        models(Memory()),
        carriers(Memory()),
        drivers(Memory()),
        driverIndex(Memory()),
        modelIndex(Memory()) {}
  std::pmr::memory_resource* Memory() const { return ModelMemory::Of(memory_); }

  // A stretch of names.
  struct Name {
    uint32_t offset;
    uint32_t length;
  };
  // A model that carries a driver name, and the first of its streams that does.
  struct Carrier {
    uint32_t model;
    uint32_t next;  // the next model carrying the same name, kNone at the last
    Name stream;
  };
  // A driver name and its carriers in catalogue order.
  struct Driver {
    Name name;
    uint32_t first;
    uint32_t last;
  };
  static constexpr uint32_t kNone = UINT32_MAX;

  std::string_view NameOf(Name name) const {
    return std::string_view(names.data() + name.offset, name.length);
  }
  Name Keep(std::string_view name) {
    const Name kept{static_cast<uint32_t>(names.size()), static_cast<uint32_t>(name.size())};
    names.append(name);
    return kept;
  }
  // The names by position, for the indexes.
  auto ModelNames() const {
    return [this](int at) { return NameOf(models[static_cast<size_t>(at)]); };
  }
  auto DriverNames() const {
    return [this](int at) { return NameOf(drivers[static_cast<size_t>(at)].name); };
  }
  // The first position of the model name in models, or -1.
  int FindModel(std::string_view name) const { return modelIndex.Find(name, ModelNames()); }
  // The position of the driver name in drivers, or -1.
  int FindDriver(std::string_view name) const { return driverIndex.Find(name, DriverNames()); }
  // The next model in catalogue order; its position.
  uint32_t AddModel(std::string_view name) {
    const uint32_t place = static_cast<uint32_t>(models.size());
    models.push_back(Keep(name));
    modelIndex.Add(static_cast<int>(place), ModelNames());
    return place;
  }
  // A driver name not yet known, without carriers; its position.
  int AddDriver(std::string_view name) {
    const int driver = static_cast<int>(drivers.size());
    drivers.push_back(Driver{Keep(name), kNone, kNone});
    driverIndex.Add(driver, DriverNames());
    return driver;
  }

  std::shared_ptr<ModelMemory> memory_;
  uint64_t revision = 0;
  CStdString osCode;
  std::pmr::string names;
  // The names of the catalogue's model lists, in their order.
  std::pmr::vector<Name> models;
  std::pmr::vector<Carrier> carriers;
  std::pmr::vector<Driver> drivers;
  NoCaseIndex driverIndex;
  // By model name: its first place in models.
  NoCaseIndex modelIndex;
};

// The index of the catalogue, built again when the catalogue or the running Windows changed.
const DriverIndex& IndexOf(IniFile* catalogue) {
  static std::unordered_map<const IniFile*, std::unique_ptr<DriverIndex>> indexes;
  IniFile& target = Use(catalogue);
  const CStdString osCode = DriversIni::GetOsCode(OSInfo::Running());
  const auto held = indexes.find(&target);
  // Revisions are unique over every catalogue, so one at a reused address never matches.
  if (held != indexes.end() && held->second->revision == target.GetRevision() &&
      held->second->osCode == osCode)
    return *held->second;
  // Catalogues that come and go (the printer-driver lists of the port actions) leave no pile.
  if (held == indexes.end() && indexes.size() >= 16) indexes.clear();
  std::vector<CStdString> models;
  DriversIni::GetModels(models, CStdString(), &target);
  // Room for every model and, as models commonly have two streams, two driver names each: the
  // lists grow in place instead of being copied as they double. A large catalogue's index
  // lies in memory of its own, as a large file's model does.
  size_t listed = 0;
  for (const CStdString& model : models) listed += model.size();
  std::unique_ptr<DriverIndex>& slot = indexes[&target];
  slot.reset();
  slot = std::make_unique<DriverIndex>(ModelMemory::ForFile(listed * 4 + models.size() * 96));
  DriverIndex& index = *slot;
  index.revision = target.GetRevision();
  index.osCode = osCode;
  index.names.reserve(listed * 4);
  index.models.reserve(models.size());
  index.modelIndex.Reserve(models.size());
  index.drivers.reserve(models.size() * 2);
  index.carriers.reserve(models.size() * 2);
  index.driverIndex.Reserve(models.size() * 2);
  CStdString key;
  CStdString name;
  VisitModels(
      &target, models,
      [&](const CStdString& model, const IniSection* section,
          const std::vector<CStdString>& streams) {
        const uint32_t place = index.AddModel(model);
        for (const CStdString& stream : streams) {
          for (bool old : {false, true}) {
            if (!FindStreamDriverName(section, stream, osCode, old, key, name) || name.IsEmpty())
              continue;
            int driver = index.FindDriver(name);
            if (driver < 0) driver = index.AddDriver(name);
            DriverIndex::Driver& entry = index.drivers[static_cast<size_t>(driver)];
            if (entry.last != DriverIndex::kNone && index.carriers[entry.last].model == place)
              continue;
            const uint32_t carrier = static_cast<uint32_t>(index.carriers.size());
            index.carriers.push_back(
                DriverIndex::Carrier{place, DriverIndex::kNone, index.Keep(stream)});
            if (entry.last == DriverIndex::kNone)
              entry.first = carrier;
            else
              index.carriers[entry.last].next = carrier;
            entry.last = carrier;
          }
        }
        return false;
      });
  if (index.memory_) index.memory_->Close();
  return index;
}

// The first carrier of the driver name, or kNone.
uint32_t FirstCarrier(const DriverIndex& index, const CStdString& driverName) {
  const int driver = index.FindDriver(driverName);
  return driver < 0 ? DriverIndex::kNone : index.drivers[static_cast<size_t>(driver)].first;
}

}  // namespace

bool DriversIni::IsKnownDriver(const CStdString& driverName, IniFile* catalogue) {
  return FirstCarrier(IndexOf(catalogue), driverName) != DriverIndex::kNone;
}

int DriversIni::GetNWLevel(const CStdString& driverName, IniFile* catalogue) {
  const DriverIndex& index = IndexOf(catalogue);
  // The first model that has the name as its own or carries it.
  size_t first = index.models.size();
  const int named = index.FindModel(driverName);
  if (named >= 0) first = static_cast<size_t>(named);
  const uint32_t carrier = FirstCarrier(index, driverName);
  if (carrier != DriverIndex::kNone) first = std::min<size_t>(first, index.carriers[carrier].model);
  if (first == index.models.size()) return -1;
  const CStdString value =
      GetModelValue(CStdString(index.NameOf(index.models[first])), "NWLevel", catalogue);
  return value.IsEmpty() ? -1 : std::atoi(value.c_str());
}

bool DriversIni::HasDriverInfForOs(const CStdString& driverName, const OSInfo& os,
                                   IniFile* catalogue) {
  // Driver names are those of the running Windows; the INF is asked for the given one.
  const DriverIndex& index = IndexOf(catalogue);
  for (uint32_t carrier = FirstCarrier(index, driverName); carrier != DriverIndex::kNone;
       carrier = index.carriers[carrier].next) {
    const DriverIndex::Carrier& entry = index.carriers[carrier];
    CStdString inf;
    // The catalogue that was indexed answers for the INF too.
    if (StreamInfForOs(Use(catalogue), CStdString(index.NameOf(index.models[entry.model])),
                       CStdString(index.NameOf(entry.stream)), inf, os, "INF"))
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

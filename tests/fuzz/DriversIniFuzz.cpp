// The printer-driver catalogue: the input is a "Drivers.ini", read as the process's catalogue,
// as a catalogue of the caller's and as an object's own, and asked every query for the models,
// streams and driver names it lists, for each catalogue OS code.
#include "FuzzMachine.h"
#include "common/IniFile.h"
#include "datamodel/DriversIni.h"

namespace {

const char kInput[] = "C:\\Fuzz\\Drivers.ini";
// Enough models, streams and names for a small file. A query without a given Windows reads the
// running one from the registry, which costs more than the query itself: those are asked for
// the first model and a few names only.
constexpr size_t kMaxModels = 8;
constexpr size_t kMaxStreams = 4;
constexpr size_t kMaxNames = 4;

// One Windows of each catalogue OS code ("95", "NT", "2K", "X64", "V32").
const std::vector<OSInfo>& Windows() {
  static const std::vector<OSInfo> windows = {
      OSInfo(OSInfo::kWindows98), OSInfo(OSInfo::kWindowsNT4), OSInfo(OSInfo::kWindowsXP),
      OSInfo(OSInfo::k64Bit), OSInfo(OSInfo::kWindowsVista)};
  return windows;
}

// The values of the keys that name drivers ("...Name...") in the models' sections.
std::vector<CStdString> DriverNames(const IniFile& catalogue,
                                    const std::vector<CStdString>& models) {
  std::vector<CStdString> names = {"Unknown Driver"};
  for (const CStdString& model : models) {
    IniSection* section = catalogue.FindSection(model);
    if (!section) continue;
    CStdString key;
    CStdString value;
    for (section->Reset(); section->GetCurrentValue(key, value) && names.size() < kMaxNames;
         section->Next())
      if (key.Find("Name") > 0) names.push_back(value);
  }
  return names;
}

}  // namespace

// Language variants of keys are looked up with the language's identifier.
void fuzz::PrepareTarget() {
  fuzz::LoadDemoLanguage();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  DriversIni::Reset();
  DriversIni::Initialize(path, nullptr);

  std::vector<CStdString> manufacturers;
  DriversIni::GetManufacturers(manufacturers);
  std::vector<CStdString> models;
  DriversIni::GetModels(models, manufacturers.empty() ? CStdString() : manufacturers.front());
  DriversIni::GetModels(models);
  if (models.size() > kMaxModels) models.resize(kMaxModels);

  for (const CStdString& model : models) {
    DriversIni::IsScanner(model);
    for (const OSInfo& os : Windows()) {
      DriversIni::GetValueForOs(model, "DefaultDriver", os);
      std::vector<CStdString> streams;
      DriversIni::GetSupportedStreamsForOs(model, streams, os);
      if (streams.size() > kMaxStreams) streams.resize(kMaxStreams);
      CStdString inf;
      for (const CStdString& stream : streams)
        DriversIni::GetStreamInfForOs(model, stream, inf, os, "INF");
    }
  }
  if (!models.empty()) {
    // An empty stream is the running Windows' default stream.
    CStdString value;
    DriversIni::GetInfFile(models.front(), CStdString(), value);
    DriversIni::GetDriverName(models.front(), CStdString(), value);
  }

  IniFile catalogue(false);
  DriversIni::Initialize(path, &catalogue);
  for (const CStdString& name : DriverNames(catalogue, models)) {
    DriversIni::IsKnownDriver(name, &catalogue);
    DriversIni::GetNWLevel(name, &catalogue);
    DriversIni::HasDriverInfForOs(name, Windows().back(), &catalogue);
  }
  DriversIni own(path);
  own.IsKnownDriver("Unknown Driver");
  own.GetNWLevel("Unknown Driver");
  return 0;
}

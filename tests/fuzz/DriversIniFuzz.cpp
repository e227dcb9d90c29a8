// The printer-driver catalogue: the input is a "Drivers.ini", read as the process's catalogue
// and as an object's own, and asked every query for the models, streams and driver names it
// lists, for each catalogue OS code.
#include "FuzzMachine.h"
#include "common/NlsFile.h"
#include "datamodel/DriversIni.h"

namespace {

const char kInput[] = "C:\\Fuzz\\Drivers.ini";
// Enough models, streams and names for every one of a small file. Each query without a given
// Windows reads the running one from the registry, which costs more than the query itself.
constexpr size_t kMaxModels = 8;
constexpr size_t kMaxStreams = 4;
constexpr size_t kMaxNames = 8;

// One Windows of each catalogue OS code ("95", "NT", "2K", "X64", "V32").
const std::vector<OSInfo>& Windows() {
  static const std::vector<OSInfo> windows = {
      OSInfo(OSInfo::kWindows98), OSInfo(OSInfo::kWindowsNT4), OSInfo(OSInfo::kWindowsXP),
      OSInfo(OSInfo::k64Bit), OSInfo(OSInfo::kWindowsVista)};
  return windows;
}

template <class T>
void Limit(std::vector<T>& items, size_t count) {
  if (items.size() > count) items.resize(count);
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
  Limit(models, kMaxModels);

  std::vector<CStdString> names = {"Unknown Driver"};
  for (const CStdString& model : models) {
    DriversIni::IsScanner(model);
    for (const OSInfo& os : Windows()) {
      DriversIni::GetValueForOs(model, "DefaultDriver", os);
      std::vector<CStdString> streams;
      DriversIni::GetSupportedStreamsForOs(model, streams, os);
      streams.emplace_back();  // the model's default stream
      Limit(streams, kMaxStreams);
      for (const CStdString& stream : streams) {
        CStdString inf;
        DriversIni::GetStreamInfForOs(model, stream, inf, os, "INF");
      }
    }
    CStdString name;
    if (DriversIni::GetDriverName(model, CStdString(), name)) names.push_back(name);
  }
  Limit(names, kMaxNames);

  DriversIni own(path);
  for (const CStdString& name : names) {
    DriversIni::IsKnownDriver(name, nullptr, nullptr);
    DriversIni::GetNWLevel(name, nullptr);
    DriversIni::HasDriverInfForOs(name, Windows().back());
    own.IsKnownDriver(name);
  }
  return 0;
}

// The driver update of newdev.dll: an INF's driver for every present device with a hardware id.
#include <vector>

#include "machine/Database.h"
#include "machine/DeviceStore.h"
#include "machine/RegistryStore.h"
#include "setupapi/DeviceTree.h"
#include "setupapi/InfReader.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Text.h"

namespace {

namespace devices = winsim::devices;
namespace registry = winsim::registry;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

void SetText(winsim::Database& db, int64_t key, const char* name, const std::string& ansi) {
  registry::SetValue(db, key, name, REG_SZ, ansi + '\0');
}

}  // namespace

BOOL WINAPI UpdateDriverForPlugAndPlayDevicesA(HWND /*hwndParent*/, LPCSTR HardwareId,
                                               LPCSTR FullInfPath, DWORD InstallFlags,
                                               PBOOL bRebootRequired) {
  if (bRebootRequired) *bRebootRequired = FALSE;
  if (winsim::TakeInjectedFailure("UpdateDriverForPlugAndPlayDevicesA")) return FALSE;
  if (!HardwareId || !*HardwareId || !FullInfPath) return Fail(ERROR_INVALID_PARAMETER);
  if (InstallFlags &
      ~static_cast<DWORD>(INSTALLFLAG_FORCE | INSTALLFLAG_READONLY | INSTALLFLAG_NONINTERACTIVE))
    return Fail(ERROR_INVALID_FLAGS);
  std::string bytes;
  unsigned error = 0;
  if (!winsim::inf::ReadInfFile(FullInfPath, &bytes, &error)) return Fail(error);
  const winsim::inf::InfText inf(bytes);
  const std::string id = winsim::Utf8FromAnsi(HardwareId);
  winsim::Database& db = winsim::setupapi::State();
  std::vector<int64_t> targets = db.Read([&] {
    std::vector<int64_t> present;
    for (int64_t device : devices::DevicesWithId(db, id, false)) {
      devices::Device row;
      if (devices::FindDevice(db, device, &row) && row.present) present.push_back(device);
    }
    return present;
  });
  if (targets.empty()) return Fail(ERROR_NO_SUCH_DEVINST);
  winsim::inf::Model model;
  unsigned char guid[16] = {};
  const std::string className = inf.Value("Version", "Class");
  // An INF without a driver for the id on this Windows is no better match than what is there.
  if (!winsim::inf::FindModel(inf, HardwareId, &model) || className.empty() ||
      !winsim::inf::ParseGuid(inf.Value("Version", "ClassGUID"), guid))
    return Fail(ERROR_NO_MORE_ITEMS);
  const std::string oemInf = winsim::setupapi::CopyOemInf(FullInfPath, bytes, &error);
  if (oemInf.empty()) return Fail(error);
  const std::string guidText = winsim::inf::GuidText(guid);
  const unsigned code = db.Write("UpdateDriverForPlugAndPlayDevicesA", [&] {
    for (int64_t device : targets) {
      devices::WriteProperty(db, device, SPDRP_CLASSGUID, REG_SZ, guidText + '\0');
      devices::WriteProperty(db, device, SPDRP_CLASS, REG_SZ, className + '\0');
      devices::WriteProperty(db, device, SPDRP_DEVICEDESC, REG_SZ, model.description + '\0');
      devices::WriteProperty(db, device, SPDRP_MFG, REG_SZ, model.manufacturer + '\0');
      const int64_t driver = devices::MakeDriverKey(db, device);
      SetText(db, driver, "InfPath", oemInf);
      SetText(db, driver, "InfSection", model.installSection);
      SetText(db, driver, "DriverDesc", model.description);
      SetText(db, driver, "ProviderName", inf.Value("Version", "Provider"));
      SetText(db, driver, "DriverVersion", inf.Value("Version", "DriverVer"));
      // The class key names its class, as the class's first installation leaves it.
      const int64_t classKey = registry::FindPath(
          db, registry::HiveKey(db, registry::kThisComputer, registry::kLocalMachine),
          registry::SplitKeyPath("SYSTEM\\CurrentControlSet\\Control\\Class\\" + guidText));
      registry::Value existing;
      if (classKey && !registry::FindValue(db, classKey, "Class", &existing))
        SetText(db, classKey, "Class", className);
    }
    return true;
  });
  if (code) return Fail(code);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

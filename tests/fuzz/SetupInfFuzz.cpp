// INF files as the platform's SetupAPI reads them: the class, an INF handle, and a driver update
// for a device whose id the input may list (the OEM copy it makes is removed again).
#include <windows.h>

#include <string>

#include "FuzzMachine.h"
#include "winsim/Machine.h"

namespace {

const char kInput[] = "C:\\Fuzz\\setup.inf";
const char kDeviceId[] = "USBPRINT\\CorvaneFuzz";

}  // namespace

void fuzz::PrepareTarget() {
  std::string error;
  winsim::AddDevice(fuzz::Machine().Root(),
                    {{"instance", "USBPRINT\\CorvaneFuzz\\1"}, {"hardwareIds", {kDeviceId}}},
                    &error);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  GUID guid{};
  DWORD needed = 0;
  if (SetupDiGetINFClassA(path.c_str(), &guid, nullptr, 0, &needed) && needed < 4096) {
    std::string name(needed, '\0');
    SetupDiGetINFClassA(path.c_str(), &guid, name.data(), needed, &needed);
  }
  HINF inf = SetupOpenInfFileA(path.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
  if (inf != INVALID_HANDLE_VALUE) SetupCloseInfFile(inf);
  BOOL reboot = FALSE;
  if (UpdateDriverForPlugAndPlayDevicesA(nullptr, kDeviceId, path.c_str(), 0, &reboot))
    SetupUninstallOEMInfA("oem0.inf", SUOI_FORCEDELETE, nullptr);
  return 0;
}

/*
 * Finds the scanners among the devices known to Windows and removes them, or just tells whether
 * there is one. Perform and isDevicePresent share one walk, enumerateDevices, whose argument
 * chooses between removing and matching. A device counts as a scanner when DriversIni knows one of
 * its hardware ids. The SetupApi functions are looked up at run time in the constructor, and both
 * entry points return false without a walk when that failed.
 */
#include "ScanAction.h"

#include <utility>

#include "common/DebugLog.h"
#include "common/OSInfo.h"
#include "common/Reboot.h"
#include "datamodel/DriversIni.h"

ScanAction::ScanAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 1);
  if (parameters[0].CompareNoCase("UNINSTALL") == 0) operation_ = kUninstall;
  setupApi_ = LoadLibraryA("SetupApi.dll");
  if (!setupApi_) {
    GetDebugLog() << "ScanAction::ctor: Could not load SetupApi.dll!" << std::endl;
    usable_ = false;
    return;
  }
  usable_ = setupDi_.LookUp(setupApi_, "ScanAction::ctor",
                            {"SetupDiEnumDeviceInfoA", "SetupDiGetINFClassA",
                             "SetupDiGetClassDevsA", "SetupDiDestroyDeviceInfoListA",
                             "SetupDiCallClassInstallerA", "SetupDiGetDeviceRegistryPropertyA"});
}

// The looked-up functions lie in this library, so it must stay loaded as long as the action can be
// used.
ScanAction::~ScanAction() {
  if (setupApi_) FreeLibrary(setupApi_);
}

std::unique_ptr<Action> ScanAction::Make(std::vector<CStdString> parameters) {
  return std::make_unique<ScanAction>(std::move(parameters));
}

bool ScanAction::Perform() {
  if (operation_ != kUninstall) {
    GetDebugLog() << "ScanAction::Perform: Unknown action type." << std::endl;
    return false;
  }
  return usable_ && enumerateDevices(true);
}

bool ScanAction::equals(const Action& /*other*/) const {
  // One scan removes every scanner: a second one adds nothing.
  return true;
}

// The walk includes devices that are not connected, so an installed but unplugged scanner counts
// as well.
bool ScanAction::isDevicePresent() {
  return usable_ && enumerateDevices(false);
}

bool ScanAction::enumerateDevices(bool remove) {
  // Every class, devices that are not present included.
  HDEVINFO set = setupDi_.getClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) {
    GetDebugLog() << "ScanAction::enumerateDevices: SetupDiGetClassDevs failed." << std::endl;
    return false;
  }
  bool matched = false;
  SP_DEVINFO_DATA device{};
  // SetupApi checks this size and refuses the structure when it is not set.
  device.cbSize = sizeof device;
  // The index rises until the call reports no further device.
  for (DWORD index = 0; setupDi_.enumDeviceInfo(set, index, &device); ++index) {
    if (remove ? uninstallCallback(set, &device) : matchDevice(set, &device)) matched = true;
  }
  // Reached on each path once the set is open; a return added to the loop would leak the set.
  setupDi_.destroyDeviceInfoList(set);
  if (remove && matched && OSInfo().Is9x()) {
    GetDebugLog() << "! Reboot Required: 9X scan install needs reboot. Inside "
                     "ScanAction::enumerateDevices."
                  << std::endl;
    RebootRequired = true;
  }
  return matched;
}

bool ScanAction::matchDevice(HDEVINFO set, PSP_DEVINFO_DATA device) {
  DWORD size = 0;
  const std::vector<BYTE> ids =
      ReadDeviceProperty(setupDi_.getDeviceRegistryProperty, set, device, SPDRP_HARDWAREID, &size);
  // A device reports several hardware ids in one block; a single known one is enough.
  for (const CStdString& id : MultiStringItems(ids, size))
    if (DriversIni::IsScanner(id)) return true;
  return false;
}

bool ScanAction::uninstallCallback(HDEVINFO set, PSP_DEVINFO_DATA device) {
  if (!matchDevice(set, device)) return false;
  if (setupDi_.callClassInstaller(DIF_REMOVE, set, device))
    GetDebugLog() << "ScanAction::uninstallCallback: Successfully removed device." << std::endl;
  else
    GetDebugLog() << "ScanAction::uninstallCallback: Failed to remove device." << std::endl;
  // True means that the device matched, whether or not the removal worked; the log tells which.
  return true;
}

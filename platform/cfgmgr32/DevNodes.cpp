// The configuration manager's view of a device node: a device of the tree that is present.
#include "machine/Database.h"
#include "machine/DeviceStore.h"
#include "setupapi/DeviceTree.h"
#include "windows.h"
#include "winsim/Text.h"

CONFIGRET WINAPI CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber, DEVINST dnDevInst,
                                       ULONG ulFlags) {
  if (!pulStatus || !pulProblemNumber) return CR_INVALID_POINTER;
  if (ulFlags) return CR_INVALID_FLAG;
  if (!dnDevInst) return CR_INVALID_DEVNODE;
  winsim::Database& db = winsim::setupapi::State();
  winsim::devices::Device device;
  bool hasDriver = false;
  const bool found = db.Read([&] {
    if (!winsim::devices::FindDevice(db, dnDevInst, &device)) return false;
    hasDriver = winsim::devices::DriverKey(db, dnDevInst) != 0;
    return true;
  });
  if (!found || !device.present) return CR_NO_SUCH_DEVNODE;
  // A device without a driver is there but not configured.
  *pulStatus = hasDriver ? DN_DRIVER_LOADED | DN_STARTED : DN_HAS_PROBLEM;
  *pulProblemNumber = hasDriver ? 0 : CM_PROB_NOT_CONFIGURED;
  if (winsim::UpperText(winsim::devices::EnumeratorOf(device.instance)) == "ROOT")
    *pulStatus |= DN_ROOT_ENUMERATED;
  return CR_SUCCESS;
}

// The "Scan" action: finds, or removes, the devices whose hardware id the printer-driver
// catalogue lists as the suite's scanners. The uninstall tree asks it directly whether such a
// scanner is present.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>

#include "Action.h"
#include "common/StdString.h"
#include "common/system/Device.h"

class ScanAction : public Action {
 public:
  static constexpr int kUninstall = 0;
  static constexpr int kUnknown = -1;

  // Parameter 0: the operation, "UNINSTALL"; none asks only for presence.
  explicit ScanAction(std::vector<CStdString> parameters = {});
  ~ScanAction() override;

  static std::unique_ptr<Action> Make(std::vector<CStdString> parameters);

  // Removes every scanner of the suite; true when one was found, removed or not.
  bool Perform() override;
  bool equals(const Action& other) const override;
  // Whether a scanner of the suite is known to the machine, present or not; false when
  // SetupAPI is not usable, whatever the operation.
  virtual bool isDevicePresent();

 private:
  // Walks every device of every class; true when one matched.
  bool enumerateDevices(bool remove);
  bool matchDevice(HDEVINFO set, PSP_DEVINFO_DATA device);
  bool uninstallCallback(HDEVINFO set, PSP_DEVINFO_DATA device);

  int operation_ = kUnknown;
  bool usable_ = true;
  HMODULE setupApi_ = nullptr;
  DeviceWalkFunctions setupDi_;
};

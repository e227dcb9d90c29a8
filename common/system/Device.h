// One Plug and Play device given by its hardware id, through the Windows device-installation
// libraries loaded at run time (SetupAPI, newdev, cfgmgr32): whether such a device is present,
// installing a root-enumerated device with the suite's INF and updating its driver, removing
// matching devices with the device's OEM INF, and reading the "PortName" of matching devices.
#pragma once

#include <vector>

#include <windows.h>

#include "common/StdString.h"

// SetupDiGetDeviceRegistryPropertyA as a library hands it out.
using GetDeviceRegistryPropertyFunction = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD,
                                                        PBYTE, DWORD, PDWORD);

// A device registry property read with that function into a buffer grown while the size the
// call asks for grows (with room for a closing NUL pair); empty when a call fails otherwise.
// size receives the property's own size.
std::vector<BYTE> ReadDeviceProperty(GetDeviceRegistryPropertyFunction read, HDEVINFO set,
                                     PSP_DEVINFO_DATA device, DWORD property, DWORD* size);
// The texts of a multi-string property of that size, up to the first empty one.
std::vector<CStdString> MultiStringItems(const std::vector<BYTE>& bytes, DWORD size);

// The SetupAPI functions that walk the machine's devices, looked up in a loaded "SetupApi.dll".
struct DeviceWalkFunctions {
  using EnumDeviceInfo = BOOL(WINAPI*)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
  using GetINFClass = BOOL(WINAPI*)(PCSTR, LPGUID, PSTR, DWORD, PDWORD);
  using GetClassDevs = HDEVINFO(WINAPI*)(const GUID*, PCSTR, HWND, DWORD);
  using DestroyDeviceInfoList = BOOL(WINAPI*)(HDEVINFO);
  using CallClassInstaller = BOOL(WINAPI*)(DWORD, HDEVINFO, PSP_DEVINFO_DATA);

  // Looks each up by its name; one that is missing logs "<owner>: no <its logged name>
  // function!", the logged names given in the order of the members. False when one is missing.
  bool LookUp(HMODULE setupApi, const char* owner, const char* const (&logged)[6]);

  EnumDeviceInfo enumDeviceInfo = nullptr;
  GetINFClass getINFClass = nullptr;
  GetClassDevs getClassDevs = nullptr;
  DestroyDeviceInfoList destroyDeviceInfoList = nullptr;
  CallClassInstaller callClassInstaller = nullptr;
  GetDeviceRegistryPropertyFunction getDeviceRegistryProperty = nullptr;
};

class Device {
 public:
  // What forEachDevice does with each device of the set.
  enum Mode {
    kRemoveUnknown = 1,   // removes a device of class "UNKNOWN" that has the id
    kRemoveRoot = 2,      // removes the first root-enumerated device that has the id
    kRemoveMatching = 3,  // removes every device that has the id
    kPresentById = 4,     // a present device has the id among its hardware ids
    kPresentByCompatibleId = 5,
    kReadPortName = 7,     // the "PortName" of the first device with the id
    kAppendPortNames = 8,  // the "PortName" of every device with the id, joined by "|"
  };
  // The walk's flags.
  static constexpr DWORD kPresentOnly = 0x1;
  static constexpr DWORD kIncludeRoot = 0x2;

  Device();
  virtual ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Installs the root-enumerated device with the INF and updates its driver; false without
  // SetupAPI, or when the device could not be made or its update was cancelled.
  virtual bool install();
  // Removes every device with the hardware id and the OEM INF that installs it.
  virtual void remove();

  void SetHardwareId(const CStdString& id) { hardwareId_ = id; }
  void SetInfPath(const CStdString& path) { infPath_ = path; }
  void SetAlternateInf(const CStdString& inf) { alternateInf_ = inf; }
  const CStdString& GetHardwareId() const { return hardwareId_; }
  bool IsOk() const { return ok_; }

  // Whether a present device has the id (empty: the object's hardware id); root-enumerated
  // devices count only with includeRoot.
  bool isPresent(bool includeRoot, const CStdString& id = CStdString());
  // Whether device n of the product configuration's [Devices] ("Device<n>=name,hardware id")
  // is connected: a present device, not root-enumerated, has its hardware id.
  bool isConnected(unsigned n);
  bool removeUnknownDevices(bool includeRoot, const CStdString& id);
  bool removeRootDevices(const CStdString& id);
  // Makes the root-enumerated device for the INF's class unless one with the id is present.
  bool createRootDevice();
  // newdev's driver update with the INF (alternateInf when set); sets *rebootNeeded.
  bool UpdatePnP(HWND window, BOOL* rebootNeeded);
  // The OEM INF of the INF directory whose models install the hardware id; empty when none.
  CStdString findOemInf();
  // Walks the devices of the class of inf (every class without one) with the mode's step;
  // modes 7 and 8 leave the port names in *text, modes 4 and 5 answer through the result.
  bool forEachDevice(CStdString* text, int mode, const CStdString& id, DWORD flags,
                     const CStdString* inf = nullptr);

  // A device registry property, read into a buffer grown until it fits; empty when the call
  // fails without asking for more.
  std::vector<BYTE> getDeviceProperty(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property,
                                      DWORD* size);
  bool hasHardwareId(HDEVINFO set, PSP_DEVINFO_DATA device, const CStdString& id);
  bool hasCompatibleId(HDEVINFO set, PSP_DEVINFO_DATA device, const CStdString& id);

 private:
  using CreateDeviceInfo = BOOL(WINAPI*)(HDEVINFO, PCSTR, const GUID*, PCSTR, HWND, DWORD,
                                         PSP_DEVINFO_DATA);
  using CreateDeviceInfoList = HDEVINFO(WINAPI*)(const GUID*, HWND);
  using SetDeviceRegistryProperty = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, const BYTE*,
                                                  DWORD);
  using OpenInfFile = HINF(WINAPI*)(PCSTR, PCSTR, DWORD, PUINT);
  using CloseInfFile = void(WINAPI*)(HINF);
  using OpenDevRegKey = HKEY(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, DWORD, DWORD, REGSAM);

  void ctor();
  // The class GUID and name of an INF; false when either call fails.
  bool infClass(const CStdString& inf, GUID* guid, CStdString* name);
  bool hasId(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property, const CStdString& id);
  // The per-device steps; true stops the walk.
  bool removeDevice(HDEVINFO set, PSP_DEVINFO_DATA device, int mode, const CStdString& id);
  bool checkPresent(HDEVINFO set, PSP_DEVINFO_DATA device, int mode, const CStdString& id,
                    bool* present);
  CStdString portName(HDEVINFO set, PSP_DEVINFO_DATA device);

  CStdString infPath_;
  CStdString hardwareId_;
  CStdString alternateInf_;
  bool ok_ = true;
  HMODULE setupApi_ = nullptr;
  DeviceWalkFunctions walk_;
  CreateDeviceInfo createDeviceInfo_ = nullptr;
  CreateDeviceInfoList createDeviceInfoList_ = nullptr;
  SetDeviceRegistryProperty setDeviceRegistryProperty_ = nullptr;
  OpenInfFile openInfFile_ = nullptr;
  CloseInfFile closeInfFile_ = nullptr;
  OpenDevRegKey openDevRegKey_ = nullptr;
};

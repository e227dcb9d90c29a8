/*
 * Drives Windows device installation through functions looked up at run time in SetupApi.dll,
 * newdev.dll and cfgmgr32.dll. The constructor loads SetupAPI and clears ok_ when a name is
 * missing; from then on forEachDevice and install refuse to work. Presence checks, removals and
 * port name reads go through forEachDevice, which builds one device set, runs the step chosen by
 * its mode on the devices it does not skip, and frees the set. The steps pick devices by their
 * multi-string id properties. install chains these pieces: clear unknown devices, create a root
 * device, update the driver, then remove a root device.
 */
#include "Device.h"

#include <cstring>
#include <type_traits>

#include "common/ConfigDirectory.h"
#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/FileOp.h"
#include "common/InfFile.h"
#include "common/IniFile.h"
#include "common/OSInfo.h"
#include "common/Reboot.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"

namespace {

template <class F>
F Function(HMODULE module, const char* name) {
  // A missing name gives null, which survives both casts, so callers can test the result. The step
  // through void (*)() keeps compilers from warning about a cast between unlike function types.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The longest port name a device's hardware key holds for us.
constexpr DWORD kPortNameLength = 260;

}  // namespace

bool DeviceWalkFunctions::LookUp(HMODULE setupApi, const char* owner,
                                 const char* const (&logged)[6]) {
  bool found = true;
  size_t index = 0;
  // The slot's own type supplies the function type, so each pointer is cast to exactly what its
  // field declares. A missing name does not end the lookup, so one run logs all that are absent.
  auto look = [&](auto* slot, const char* name) {
    *slot = Function<std::remove_pointer_t<decltype(slot)>>(setupApi, name);
    if (!*slot) {
      GetDebugLog() << owner << ": no " << logged[index] << " function!" << std::endl;
      found = false;
    }
    // Advances for found names too, because logged is matched to the look calls purely by
    // position. Reordering the calls below means reordering the caller's list as well.
    ++index;
  };
  look(&enumDeviceInfo, "SetupDiEnumDeviceInfo");
  look(&getINFClass, "SetupDiGetINFClassA");
  look(&getClassDevs, "SetupDiGetClassDevsA");
  look(&destroyDeviceInfoList, "SetupDiDestroyDeviceInfoList");
  look(&callClassInstaller, "SetupDiCallClassInstaller");
  look(&getDeviceRegistryProperty, "SetupDiGetDeviceRegistryPropertyA");
  return found;
}

Device::Device() {
  ctor();
}

void Device::ctor() {
  setupApi_ = LoadLibraryA("SetupApi.dll");
  if (!setupApi_) {
    GetDebugLog() << "Device::ctor: Could not load SetupApi.dll!" << std::endl;
    // With ok_ false the function pointers stay null; forEachDevice and install test it before
    // they use any of them.
    ok_ = false;
    return;
  }
  auto look = [this](auto* slot, const char* name, const char* missing) {
    *slot = Function<std::remove_pointer_t<decltype(slot)>>(setupApi_, name);
    if (*slot) return;
    GetDebugLog() << "Device::ctor: no " << missing << " function!" << std::endl;
    // ok_ starts true and is only ever lowered, so a single missing function disables the whole
    // walk, even for modes that would not call it.
    ok_ = false;
  };
  if (!walk_.LookUp(setupApi_, "Device::ctor",
                    {"SetupDiEnumDeviceInfo", "SetupDiGetINFClassA", "SetupDiGetClassDevsA",
                     "SetupDiDestroyDeviceInfoListA", "SetupDiCallClassInstallerA",
                     "SetupDiGetDeviceRegistryPropertyA"}))
    ok_ = false;
  look(&createDeviceInfo_, "SetupDiCreateDeviceInfoA", "SetupDiCreateDeviceInfoW");
  look(&createDeviceInfoList_, "SetupDiCreateDeviceInfoList", "SetupDiCreateDeviceInfoList");
  look(&setDeviceRegistryProperty_, "SetupDiSetDeviceRegistryPropertyA",
       "SetupDiSetDeviceRegistryProperty");
  look(&openInfFile_, "SetupOpenInfFileA", "SetupOpenInfFile");
  look(&closeInfFile_, "SetupCloseInfFile", "SetupCloseInfFile");
  look(&openDevRegKey_, "SetupDiOpenDevRegKey", "SetupDiOpenDevRegKey");
}

Device::~Device() {
  // The looked-up pointers lead into this library, so it has to stay loaded as long as the object
  // may use them.
  if (setupApi_) FreeLibrary(setupApi_);
}

bool Device::isPresent(bool includeRoot, const CStdString& id) {
  return forEachDevice(nullptr, kPresentById, id.empty() ? hardwareId_ : id,
                       includeRoot ? kPresentOnly | kIncludeRoot : kPresentOnly);
}

bool Device::isConnected(unsigned n) {
  // The product configuration of this installation, wherever the current directory is.
  PathObject file = ConfigDirectory::Get();
  file.SetFileName("product.ini");
  IniFile configuration(false);
  configuration.Read(file.GetFullPath());
  CStdString key;
  key.Format("Device%u", n);
  std::vector<CStdString> items;
  StringTokenizer(configuration.GetValue("Devices", key), ',').Tokenize(items);
  // An entry such as "Device2=Reader,USB\VID_1" splits into two items and the second is the id to
  // look for. A missing key or an entry without an id counts as not connected, which also keeps
  // isPresent's fallback to hardwareId_ out of play.
  if (items.size() < 2 || items[1].empty()) return false;
  return forEachDevice(nullptr, kPresentById, items[1], kPresentOnly);
}

// The result is true whether or not anything was removed. Unlike isPresent, an empty id is not
// replaced by hardwareId_; it matches nothing, since MultiStringItems never yields an empty text.
bool Device::removeUnknownDevices(bool includeRoot, const CStdString& id) {
  forEachDevice(nullptr, kRemoveUnknown, id,
                includeRoot ? kPresentOnly | kIncludeRoot : kPresentOnly);
  return true;
}

bool Device::removeRootDevices(const CStdString& id) {
  forEachDevice(nullptr, kRemoveRoot, id, kPresentOnly | kIncludeRoot);
  return true;
}

bool Device::infClass(const CStdString& inf, GUID* guid, CStdString* name) {
  DWORD size = 0;
  if (!walk_.getINFClass(inf.c_str(), guid, nullptr, 0, &size) || size == 0) return false;
  std::vector<char> buffer(size);
  if (!walk_.getINFClass(inf.c_str(), guid, buffer.data(), size, &size)) return false;
  *name = buffer.data();
  return true;
}

// The result carries meaning only for the two presence modes; removals and port name reads return
// false even when they found a device. When ok_ is false or the set cannot be built, *text is left
// as it was.
bool Device::forEachDevice(CStdString* text, int mode, const CStdString& id, DWORD flags,
                           const CStdString* inf) {
  if (!ok_) return false;
  GUID classGuid{};
  bool hasClass = false;
  CStdString className;
  // An INF whose class cannot be read leaves hasClass false, and the walk then covers all classes,
  // just as it does without an INF.
  if (inf) hasClass = infClass(*inf, &classGuid, &className);
  DWORD setFlags = (flags & kPresentOnly) ? DIGCF_PRESENT : 0;
  if (!hasClass) setFlags |= DIGCF_ALLCLASSES;
  HDEVINFO set = walk_.getClassDevs(hasClass ? &classGuid : nullptr, nullptr, nullptr, setFlags);
  // SetupAPI reports a failed set as INVALID_HANDLE_VALUE, not as null, so a plain null test would
  // miss it.
  if (set == reinterpret_cast<HDEVINFO>(INVALID_HANDLE_VALUE)) return false;
  bool answer = false;
  CStdString collected;
  if (mode == kReadPortName && text) text->clear();
  SP_DEVINFO_DATA device{};
  // SetupAPI checks cbSize to recognise the structure's layout and rejects the call when it is not
  // set beforehand.
  device.cbSize = sizeof device;
  for (DWORD index = 0; walk_.enumDeviceInfo(set, index, &device); ++index) {
    if (!(flags & kIncludeRoot)) {
      DWORD size = 0;
      const std::vector<BYTE> enumerator =
          getDeviceProperty(set, &device, SPDRP_ENUMERATOR_NAME, &size);
      // Only a device known to come from the ROOT enumerator is skipped. One whose enumerator
      // cannot be read is still handed to the step.
      if (!enumerator.empty() &&
          CStdString(reinterpret_cast<const char*>(enumerator.data())).CompareNoCase("ROOT") == 0)
        continue;
    }
    bool stop = false;
    switch (mode) {
      case kRemoveUnknown:
      case kRemoveRoot:
      case kRemoveMatching:
        stop = removeDevice(set, &device, mode, id);
        break;
      case kPresentById:
      case kPresentByCompatibleId:
        stop = checkPresent(set, &device, mode, id, &answer);
        break;
      case kReadPortName:
        if (hasHardwareId(set, &device, id)) {
          // Stops at the first device with the id even if it has no "PortName"; *text is then
          // empty and later matches are not tried.
          if (text) *text = portName(set, &device);
          stop = true;
        }
        break;
      case kAppendPortNames:
        if (hasHardwareId(set, &device, id)) {
          const CStdString name = portName(set, &device);
          // Devices without a port name add nothing, so no empty fields appear: names "COM3", ""
          // and "COM4" give "COM3|COM4".
          if (!name.empty()) collected += (collected.empty() ? "" : "|") + name;
        }
        break;
      default:
        break;
    }
    if (stop) break;
  }
  walk_.destroyDeviceInfoList(set);
  // Written after the walk, so a walk without a match leaves *text empty instead of keeping its
  // old content.
  if (mode == kAppendPortNames && text) *text = collected;
  return answer;
}

// The three modes differ in when they stop. Unknown and matching removal return false so that the
// walk reaches further devices with the id, while root removal returns true after its first match,
// even if the removal failed.
bool Device::removeDevice(HDEVINFO set, PSP_DEVINFO_DATA device, int mode, const CStdString& id) {
  if (mode == kRemoveUnknown) {
    DWORD size = 0;
    const std::vector<BYTE> deviceClass = getDeviceProperty(set, device, SPDRP_CLASS, &size);
    // The class is tested before the ids, so a device that already has a real class is left alone
    // even if its id matches.
    if (deviceClass.empty() ||
        CStdString(reinterpret_cast<const char*>(deviceClass.data())).CompareNoCase("UNKNOWN") !=
            0 ||
        !hasHardwareId(set, device, id))
      return false;
    walk_.callClassInstaller(DIF_REMOVE, set, device);
    return false;
  }
  if (mode == kRemoveRoot) {
    DWORD size = 0;
    const std::vector<BYTE> enumerator =
        getDeviceProperty(set, device, SPDRP_ENUMERATOR_NAME, &size);
    if (enumerator.empty() ||
        CStdString(reinterpret_cast<const char*>(enumerator.data())).CompareNoCase("ROOT") != 0 ||
        !hasHardwareId(set, device, id))
      return false;
    if (!walk_.callClassInstaller(DIF_REMOVE, set, device))
      GetDebugLog() << "Failed to remove root device" << std::endl;
    return true;
  }
  if (!hasHardwareId(set, device, id)) return false;
  if (walk_.callClassInstaller(DIF_REMOVE, set, device))
    GetDebugLog() << "Device was removed successfully: " << id << std::endl;
  else
    GetDebugLog() << "Failed to remove device " << id << std::endl;
  return false;
}

// Matching the id is not enough: the device must also have a node in the running device tree. A
// match without one returns false, so the walk goes on to another device with the same id.
bool Device::checkPresent(HDEVINFO set, PSP_DEVINFO_DATA device, int mode, const CStdString& id,
                          bool* present) {
  *present = false;
  const bool matches =
      mode == kPresentById ? hasHardwareId(set, device, id) : hasCompatibleId(set, device, id);
  if (!matches) return false;
  HMODULE cfgmgr = LoadLibraryA("cfgmgr32.dll");
  if (!cfgmgr) return false;
  using GetStatus = CONFIGRET(WINAPI*)(PULONG, PULONG, DEVINST, ULONG);
  auto getStatus = Function<GetStatus>(cfgmgr, "CM_Get_DevNode_Status");
  ULONG status = 0;
  ULONG problem = 0;
  *present = getStatus && getStatus(&status, &problem, device->DevInst, 0) == CR_SUCCESS;
  FreeLibrary(cfgmgr);
  return *present;
}

CStdString Device::portName(HDEVINFO set, PSP_DEVINFO_DATA device) {
  HKEY key = openDevRegKey_(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  // This call also signals failure with INVALID_HANDLE_VALUE. The caller sees an empty name, the
  // same as for a device without the value.
  if (key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) return CStdString();
  // One byte longer than the size offered to the registry, so the buffer still ends in a NUL when
  // the value fills all 260 bytes.
  char name[kPortNameLength + 1] = {};
  DWORD size = kPortNameLength;
  DWORD type = 0;
  CStdString result;
  if (RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &size) ==
      ERROR_SUCCESS)
    result = CStdString(name, strnlen(name, size));
  RegCloseKey(key);
  return result;
}

std::vector<BYTE> ReadDeviceProperty(GetDeviceRegistryPropertyFunction read, HDEVINFO set,
                                     PSP_DEVINFO_DATA device, DWORD property, DWORD* size) {
  *size = 0;
  std::vector<BYTE> buffer;
  DWORD type = 0;
  DWORD needed = 0;
  // The first pass offers no buffer and learns the size. A property of 10 bytes fails with needed
  // = 10, gets a 12-byte buffer, and is read on the second pass. If the property grows in between,
  // another pass follows.
  while (!read(set, device, property, &type, buffer.empty() ? nullptr : buffer.data(),
               static_cast<DWORD>(buffer.size()), &needed)) {
    // Another pass is worthwhile only if the call wants more than it was offered; without the
    // second test, a call that keeps asking for the same size would loop forever.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size())
      return std::vector<BYTE>();
    // One more NUL than asked for, so that a text read from it always ends.
    buffer.assign(needed + 2, 0);
  }
  *size = needed;
  // A property of zero length succeeds without a buffer. Two NULs keep that apart from a failed
  // read, which returns an empty vector, and let callers read it as an empty text.
  if (buffer.empty()) buffer.assign(2, 0);
  return buffer;
}

std::vector<CStdString> MultiStringItems(const std::vector<BYTE>& bytes, DWORD size) {
  std::vector<CStdString> items;
  // For the bytes "A", NUL, "BC", NUL, NUL the positions are 0, 2 and 5: two items, then the empty
  // text ends the list. Each item is read up to its NUL, so bytes must end in one, as
  // ReadDeviceProperty's buffers do.
  for (size_t at = 0; at < size && at < bytes.size() && bytes[at];) {
    items.emplace_back(reinterpret_cast<const char*>(bytes.data() + at));
    at += items.back().size() + 1;
  }
  return items;
}

std::vector<BYTE> Device::getDeviceProperty(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property,
                                            DWORD* size) {
  return ReadDeviceProperty(walk_.getDeviceRegistryProperty, set, device, property, size);
}

bool Device::hasId(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property, const CStdString& id) {
  DWORD size = 0;
  const std::vector<BYTE> ids = getDeviceProperty(set, device, property, &size);
  // Ids are compared whole and without regard to case, and one equal entry is enough. A failed
  // read yields no items and so counts as no match.
  for (const CStdString& item : MultiStringItems(ids, size))
    if (item.CompareNoCase(id.c_str()) == 0) return true;
  return false;
}

bool Device::hasHardwareId(HDEVINFO set, PSP_DEVINFO_DATA device, const CStdString& id) {
  return hasId(set, device, SPDRP_HARDWAREID, id);
}

bool Device::hasCompatibleId(HDEVINFO set, PSP_DEVINFO_DATA device, const CStdString& id) {
  return hasId(set, device, SPDRP_COMPATIBLEIDS, id);
}

// Returns false when newdev.dll or its function is missing, or when the user cancels. Any other
// update error is logged and still returns true, so install carries on.
bool Device::UpdatePnP(HWND window, BOOL* rebootNeeded) {
  HMODULE newdev = LoadLibraryA("newdev.dll");
  if (!newdev) return false;
  using Update = BOOL(WINAPI*)(HWND, LPCSTR, LPCSTR, DWORD, PBOOL);
  auto update = Function<Update>(newdev, "UpdateDriverForPlugAndPlayDevicesA");
  if (!update) {
    FreeLibrary(newdev);
    return false;
  }
  const CStdString& inf = alternateInf_.empty() ? infPath_ : alternateInf_;
  bool result = true;
  if (!update(window, hardwareId_.c_str(), inf.c_str(), 0, rebootNeeded)) {
    // Taken before any logging, since later calls may overwrite the thread's last error.
    const DWORD code = GetLastError();
    if (code == ERROR_UNKNOWN_PORT) {
      GetDebugLog() << "UpdatePnP returned code " << code << ". Ingnore it." << std::endl;
    } else if (code == ERROR_CANCELLED) {
      GetDebugLog() << "User has cancelled the UpdatePnP and uninstaller will be launched. "
                    << std::endl;
      result = false;
    } else {
      GetDebugLog() << "UpdatePnP failed with error " << code << ". Installation will continue."
                    << std::endl;
    }
  }
  FreeLibrary(newdev);
  return result;
}

bool Device::createRootDevice() {
  // A present device with the id is enough, root-enumerated or not; nothing is created then.
  if (isPresent(true, hardwareId_)) return true;
  GUID classGuid{};
  CStdString className;
  if (!infClass(infPath_, &classGuid, &className)) return false;
  HDEVINFO set = createDeviceInfoList_(&classGuid, nullptr);
  if (set == reinterpret_cast<HDEVINFO>(INVALID_HANDLE_VALUE)) return false;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  bool created = false;
  // With DICD_GENERATE_ID the class name is only the stem from which Windows forms a unique
  // instance id. The new element exists just in this set until it is registered below.
  if (createDeviceInfo_(set, className.c_str(), &classGuid, nullptr, nullptr, DICD_GENERATE_ID,
                        &device)) {
    const DWORD flags = CONFIGFLAG_MANUAL_INSTALL;
    setDeviceRegistryProperty_(set, &device, SPDRP_CONFIGFLAGS,
                               reinterpret_cast<const BYTE*>(&flags), sizeof flags);
    // A multi-string: the id, its NUL and the closing NUL.
    std::vector<BYTE> ids(hardwareId_.begin(), hardwareId_.end());
    ids.push_back(0);
    ids.push_back(0);
    setDeviceRegistryProperty_(set, &device, SPDRP_HARDWAREID, ids.data(),
                               static_cast<DWORD>(ids.size()));
    created = walk_.callClassInstaller(DIF_REGISTERDEVICE, set, &device) != FALSE;
  }
  if (!created) GetDebugLog() << "Failed to create root device for " << hardwareId_ << std::endl;
  walk_.destroyDeviceInfoList(set);
  return created;
}

// The steps depend on their order: unknown devices with the id go first, the driver update needs a
// device to act on, and the root device is removed only after the update has run.
bool Device::install() {
  if (!ok_) {
    GetDebugLog() << "Device::install: SetupAPI library was not loaded. Stop." << std::endl;
    return false;
  }
  removeUnknownDevices(true, hardwareId_);
  if (infPath_.empty()) {
    GetDebugLog() << "Device::install: No inf for this device. Stop." << std::endl;
    // Having no INF counts as success, but by then the unknown devices have already been removed.
    return true;
  }
  if (!createRootDevice()) return false;
  BOOL rebootNeeded = FALSE;
  const bool result = UpdatePnP(nullptr, &rebootNeeded);
  // Runs whatever the update returned, and its own outcome does not change result.
  removeRootDevices(hardwareId_);
  if (rebootNeeded) {
    GetDebugLog() << "! Reboot Required: the device driver update needs a restart." << std::endl;
    // Only ever set here, never cleared, so a restart asked for earlier stays in force.
    RebootRequired = true;
  }
  return result;
}

CStdString Device::findOemInf() {
  if (hardwareId_.empty()) return CStdString();
  PathObject pattern = SystemPath(SystemPath::kInfDirectory);
  pattern.SetFileName("oem*.inf");
  FileFinder finder(pattern);
  // The first INF whose models section is found for the id wins; further matching files are not
  // looked at.
  for (; finder.IsValid(); finder.Next()) {
    if (finder.IsDirectory()) continue;
    InfFile inf(finder.GetPath().GetFullPath());
    if (!inf.GetModelsSection(hardwareId_).empty()) return finder.GetPath().GetFullPath();
  }
  return CStdString();
}

void Device::remove() {
  const CStdString oemInf = findOemInf();
  // kPresentOnly is left out on purpose of scope: devices that are registered but not plugged in
  // are removed too.
  forEachDevice(nullptr, kRemoveMatching, hardwareId_, kIncludeRoot);
  if (oemInf.empty()) return;
  // SetupUninstallOEMInf expects the bare file name, such as "oem7.inf", without its directory.
  const CStdString name = PathObject(oemInf).GetFileName();
  if (OSInfo().IsVista()) {
    HMODULE setupApi = LoadLibraryA("setupapi.dll");
    if (!setupApi) {
      GetDebugLog() << "SetupUninstallOEMInf:Failed to open setupapi.dll" << std::endl;
      return;
    }
    using Uninstall = BOOL(WINAPI*)(PCSTR, DWORD, PVOID);
    // The library is loaded here separately, so the INF can be uninstalled even when ok_ is false
    // and the walk above did nothing. SUOI_FORCEDELETE removes the INF even if devices still use
    // it.
    auto uninstall = Function<Uninstall>(setupApi, "SetupUninstallOEMInfA");
    if (!uninstall)
      GetDebugLog() << "Failed to load SetupUninstallOEMInf" << std::endl;
    else if (uninstall(name.c_str(), SUOI_FORCEDELETE, nullptr))
      GetDebugLog() << "OEM inf was removed: " << name << std::endl;
    else
      GetDebugLog() << "Failed to remove OEM inf: " << name << std::endl;
    FreeLibrary(setupApi);
    return;
  }
  CStdString path = oemInf;
  // Upper case makes the replacement below work however the name was spelled: "oem7.inf" becomes
  // "OEM7.INF" and then "OEM7.PNF", the precompiled copy Windows keeps beside the INF.
  path.MakeUpper();
  FileOp::Remove(PathObject(path), 0);
  path.Replace(".INF", ".PNF");
  FileOp::Remove(PathObject(path), 0);
}

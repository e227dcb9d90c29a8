// SetupAPI's device information sets over the machine's device tree (machine/DeviceStore.h).
// A set holds the devices it listed when it was made and those made in it; an element made by
// SetupDiCreateDeviceInfo keeps its properties in the set until DIF_REGISTERDEVICE adds it to
// the tree. SP_DEVINFO_DATA's Reserved names the element, DevInst the device's row.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "machine/Database.h"
#include "machine/DeviceStore.h"
#include "machine/RegistryStore.h"
#include "setupapi/DeviceTree.h"
#include "setupapi/InfReader.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Text.h"

namespace winsim::setupapi {
namespace {

namespace devices = winsim::devices;

// The device field decides where the properties live: 0 means the pending map holds them, any
// other value means the tree does. The change happens once, in DIF_REGISTERDEVICE, which stores
// the new row id and clears pending.
struct Element {
  int64_t device = 0;  // its row once registered
  // Kept as UTF-8: names coming from the ANSI API are converted on the way in, and converted back
  // where they leave as a property or a registry path.
  std::string instance;
  // Stays all zero for a listed device that has no class GUID property.
  unsigned char classGuid[16] = {};
  std::map<unsigned, devices::Property> pending;  // properties until it is registered
};

// Elements are only ever appended, never removed or reordered, so a Reserved value handed to a
// program keeps naming the same element until the whole set is destroyed.
struct DeviceSet {
  // Tells a set bound to a class from one open to every class; classGuid has no meaning while this
  // is false.
  bool hasClass = false;
  unsigned char classGuid[16] = {};
  std::vector<Element> elements;
};

// Guards the map of sets only, not the elements inside a set.
std::mutex g_mutex;
// Each key is the address of the set it owns, so a handle is unique for as long as its set lives.
std::map<HDEVINFO, std::unique_ptr<DeviceSet>> g_sets;

// The failure value of the functions that return a set. It is not null, so callers must compare
// with INVALID_HANDLE_VALUE.
HDEVINFO InvalidSet() {
  return reinterpret_cast<HDEVINFO>(INVALID_HANDLE_VALUE);
}

// Sets the last error and passes the result through, so that one return statement serves functions
// failing with FALSE, an invalid set or an invalid key.
template <class T>
T Fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

HDEVINFO AddSet(std::unique_ptr<DeviceSet> set) {
  std::lock_guard<std::mutex> guard(g_mutex);
  // Taken before the move, which leaves the pointer empty.
  HDEVINFO handle = set.get();
  g_sets[handle] = std::move(set);
  return handle;
}

// The set behind a handle; calls on one set come from one thread at a time, as on Windows.
DeviceSet* FindSet(HDEVINFO handle) {
  // The lock ends with this function. The pointer returned stays good only until
  // SetupDiDestroyDeviceInfoList erases the set.
  std::lock_guard<std::mutex> guard(g_mutex);
  auto it = g_sets.find(handle);
  return it == g_sets.end() ? nullptr : it->second.get();
}

// The element an SP_DEVINFO_DATA names; 0 or the error.
DWORD FindElement(HDEVINFO handle, PSP_DEVINFO_DATA data, Element** element) {
  // The handle is judged before the structure, so a bad handle gives ERROR_INVALID_HANDLE even
  // when data is null as well.
  DeviceSet* set = FindSet(handle);
  if (!set) return ERROR_INVALID_HANDLE;
  if (!data) return ERROR_INVALID_PARAMETER;
  // The size must be right before Reserved is read, since a structure of another size may not have
  // that field where it is expected.
  if (data->cbSize != sizeof(SP_DEVINFO_DATA)) return ERROR_INVALID_USER_BUFFER;
  // Reserved counts from 1: a set of three elements accepts 1 to 3, and the 0 of a freshly cleared
  // structure is refused. The pointer given back leads into the vector, so it must not be kept
  // across a push_back on the set.
  if (data->Reserved == 0 || data->Reserved > set->elements.size()) return ERROR_INVALID_PARAMETER;
  *element = &set->elements[data->Reserved - 1];
  return 0;
}

// Fills all but cbSize, which the callers have checked already. DevInst is 0 for an element that
// is not registered yet.
void Describe(const DeviceSet& set, size_t index, PSP_DEVINFO_DATA data) {
  // The index is not checked here; callers pass one below elements.size().
  const Element& element = set.elements[index];
  std::memcpy(&data->ClassGuid, element.classGuid, sizeof element.classGuid);
  data->DevInst = static_cast<DWORD>(element.device);
  // One more than the position, the inverse of the subtraction in FindElement.
  data->Reserved = index + 1;
}

// Registry text is stored with its terminator; this drops every trailing NUL, so the result can be
// compared, parsed or joined into a path.
std::string Text(const devices::Property& value) {
  std::string text = value.bytes;
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// The terminator counts as part of the value: "ROOT" becomes 5 bytes, and that is the size a
// program is told.
devices::Property TextProperty(const std::string& text) {
  return devices::Property{REG_SZ, text + '\0'};
}

// The class name registered for a class GUID (Control\Class\<GUID> "Class"); empty when none.
std::string RegisteredClassName(Database& db, const std::string& guid) {
  // Opens no read of its own; SetupDiCreateDeviceInfoA calls it inside db.Read.
  const int64_t hive = registry::HiveKey(db, registry::kThisComputer, registry::kLocalMachine);
  std::vector<std::string> names =
      registry::SplitKeyPath("SYSTEM\\CurrentControlSet\\Control\\Class");
  names.push_back(guid);
  registry::Value value;
  const int64_t key = registry::FindPath(db, hive, names);
  // A class key that is missing and one without a "Class" value both give the empty string.
  if (!key || !registry::FindValue(db, key, "Class", &value)) return std::string();
  return Text(devices::Property{value.type, value.bytes});
}

// A property of an element; false when it has none.
bool ReadElementProperty(const Element& element, unsigned property, devices::Property* value) {
  // Worked out from the instance id and never looked up, so it is there for registered and
  // unregistered elements alike.
  if (property == SPDRP_ENUMERATOR_NAME) {
    *value = TextProperty(AnsiFromUtf8(devices::EnumeratorOf(element.instance)));
    return true;
  }
  // Before registration there is no row to ask, so the set's own copy answers.
  if (!element.device) {
    auto it = element.pending.find(property);
    if (it == element.pending.end()) return false;
    *value = it->second;
    return true;
  }
  Database& db = State();
  // The lambda's result is passed on, so a property missing from the tree gives false just as a
  // missing pending one does.
  return db.Read([&] { return devices::ReadProperty(db, element.device, property, value); });
}

// The properties a program may set, with the registry type each takes.
bool SettableProperty(unsigned property, unsigned* type) {
  // The list is closed: a property outside it, such as the class GUID or the driver, can be read
  // but not set. The type comes from here because the setter's caller gives only bytes.
  switch (property) {
    case SPDRP_HARDWAREID:
    case SPDRP_COMPATIBLEIDS:
      *type = REG_MULTI_SZ;
      return true;
    case SPDRP_CONFIGFLAGS:
      *type = REG_DWORD;
      return true;
    case SPDRP_FRIENDLYNAME:
    case SPDRP_LOCATION_INFORMATION:
      *type = REG_SZ;
      return true;
    default:
      return false;
  }
}

// The next free instance id "ROOT\<ID>\NNNN", in the tree and in the set.
std::string GenerateInstance(const DeviceSet& set, const std::string& id) {
  Database& db = State();
  // Starts at 0 for each call and takes the first gap, so a number freed by a removed device may
  // be used again.
  for (int number = 0;; ++number) {
    char suffix[16];
    // Four digits are a minimum width, not a limit: 7 gives "\0007" and 10000 gives "\10000". The
    // buffer has room for the longest positive int.
    std::snprintf(suffix, sizeof suffix, "\\%04d", number);
    // Written in upper case so that it can be compared directly with the upper-cased instances
    // below. For "netdev", with 0000 in the tree and 0001 pending in the set, the result is
    // "ROOT\NETDEV\0002".
    const std::string instance = "ROOT\\" + UpperText(id) + suffix;
    bool taken = db.Read([&] { return devices::DeviceByInstance(db, instance) != 0; });
    // Elements not registered yet are unknown to the tree. Without this loop two devices created
    // one after the other in a set would get the same id.
    for (const Element& element : set.elements)
      taken = taken || UpperText(element.instance) == instance;
    if (!taken) return instance;
  }
}

}  // namespace
}  // namespace winsim::setupapi

using winsim::Database;
using winsim::setupapi::DeviceSet;
using winsim::setupapi::Element;
using winsim::setupapi::Fail;
namespace devices = winsim::devices;

// Takes a snapshot: rows are copied into elements in one read, and devices added to the tree later
// do not show up in the set.
HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND /*hwndParent*/,
                                     DWORD Flags) {
  const HDEVINFO invalid = winsim::setupapi::InvalidSet();
  if (winsim::TakeInjectedFailure("SetupDiGetClassDevsA")) return invalid;
  // Without a class the caller must ask for all classes explicitly.
  if (!ClassGuid && !(Flags & DIGCF_ALLCLASSES)) return Fail(ERROR_INVALID_PARAMETER, invalid);
  if (Flags & DIGCF_DEVICEINTERFACE) return Fail(ERROR_INVALID_FLAGS, invalid);
  auto set = std::make_unique<DeviceSet>();
  // DIGCF_ALLCLASSES wins over a given GUID: the list is then not filtered by class and the set is
  // not bound to one.
  const bool byClass = ClassGuid && !(Flags & DIGCF_ALLCLASSES);
  if (byClass) {
    set->hasClass = true;
    std::memcpy(set->classGuid, ClassGuid, sizeof set->classGuid);
  }
  // An enumerator that is null or empty means no filter; otherwise case does not matter.
  const std::string enumerator = Enumerator ? winsim::UpperText(Enumerator) : std::string();
  Database& db = winsim::setupapi::State();
  db.Read([&] {
    for (const devices::Device& device : devices::ListDevices(db, (Flags & DIGCF_PRESENT) != 0)) {
      if (!enumerator.empty() &&
          winsim::UpperText(devices::EnumeratorOf(device.instance)) != enumerator)
        continue;
      Element element;
      element.device = device.id;
      element.instance = device.instance;
      devices::Property guid;
      // The GUID is copied into the element, so enumeration can report it without going back to
      // the tree.
      if (devices::ReadProperty(db, device.id, SPDRP_CLASSGUID, &guid))
        winsim::inf::ParseGuid(winsim::setupapi::Text(guid), element.classGuid);
      // Runs after the GUID is read because it compares that copy. A device without a class GUID
      // still has zeros here and drops out of a list for a real class.
      if (byClass && std::memcmp(element.classGuid, set->classGuid, 16) != 0) continue;
      set->elements.push_back(std::move(element));
    }
    return true;
  });
  // Finding no device is still success; the caller gets an empty set and sees ERROR_NO_MORE_ITEMS
  // on the first enumeration.
  return winsim::setupapi::AddSet(std::move(set));
}

// Makes an empty set to be filled by SetupDiCreateDeviceInfoA. With a class GUID it accepts only
// devices of that class; with null it accepts any.
HDEVINFO WINAPI SetupDiCreateDeviceInfoList(const GUID* ClassGuid, HWND /*hwndParent*/) {
  if (winsim::TakeInjectedFailure("SetupDiCreateDeviceInfoList"))
    return winsim::setupapi::InvalidSet();
  auto set = std::make_unique<DeviceSet>();
  if (ClassGuid) {
    set->hasClass = true;
    std::memcpy(set->classGuid, ClassGuid, sizeof set->classGuid);
  }
  return winsim::setupapi::AddSet(std::move(set));
}

// Frees the set and its elements. Devices that were created but not registered vanish with their
// pending properties, while registered ones stay in the tree.
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  std::lock_guard<std::mutex> guard(winsim::setupapi::g_mutex);
  // Nothing erased means the handle was unknown, which is also how a second destroy of the same
  // set ends.
  if (!winsim::setupapi::g_sets.erase(DeviceInfoSet)) return Fail(ERROR_INVALID_HANDLE, FALSE);
  return TRUE;
}

// Programs count MemberIndex up from 0 until ERROR_NO_MORE_ITEMS. Devices created in the set come
// after those it listed when made.
BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                  PSP_DEVINFO_DATA DeviceInfoData) {
  DeviceSet* set = winsim::setupapi::FindSet(DeviceInfoSet);
  if (!set) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!DeviceInfoData) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER, FALSE);
  if (MemberIndex >= set->elements.size()) return Fail(ERROR_NO_MORE_ITEMS, FALSE);
  winsim::setupapi::Describe(*set, MemberIndex, DeviceInfoData);
  return TRUE;
}

// Adds an element to the set only; the tree is read but not written. Every check that can fail
// comes before the push_back, so a failed call leaves the set as it was.
BOOL WINAPI SetupDiCreateDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceName,
                                     const GUID* ClassGuid, PCSTR DeviceDescription,
                                     HWND /*hwndParent*/, DWORD CreationFlags,
                                     PSP_DEVINFO_DATA DeviceInfoData) {
  if (winsim::TakeInjectedFailure("SetupDiCreateDeviceInfoA")) return FALSE;
  DeviceSet* set = winsim::setupapi::FindSet(DeviceInfoSet);
  if (!set) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!DeviceName || !*DeviceName || !ClassGuid) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (CreationFlags & ~static_cast<DWORD>(DICD_GENERATE_ID | DICD_INHERIT_CLASSDRVS))
    return Fail(ERROR_INVALID_FLAGS, FALSE);
  // The structure is optional, but a wrong size has to be found now, before the element is added.
  if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER, FALSE);
  // A set bound to a class holds devices of that class alone; one made without a class skips the
  // test.
  if (set->hasClass && std::memcmp(set->classGuid, ClassGuid, 16) != 0)
    return Fail(ERROR_CLASS_MISMATCH, FALSE);
  const std::string name = winsim::Utf8FromAnsi(DeviceName);
  Element element;
  if (CreationFlags & DICD_GENERATE_ID) {
    // A root-enumerated device id, numbered by the tree.
    if (name.find('\\') != std::string::npos) return Fail(ERROR_INVALID_DEVINST_NAME, FALSE);
    // The name is only the middle part here, so the full id is made from it and is free in both
    // the tree and the set.
    element.instance = winsim::setupapi::GenerateInstance(*set, name);
  } else {
    // A full instance id has three parts and so exactly two backslashes: "ROOT\NET\0000" passes,
    // "ROOT\NET" does not.
    if (std::count(name.begin(), name.end(), '\\') != 2)
      return Fail(ERROR_INVALID_DEVINST_NAME, FALSE);
    // Looks in the tree as it is now; DIF_REGISTERDEVICE looks again, since the id may be taken in
    // between.
    Database& db = winsim::setupapi::State();
    if (db.Read([&] { return devices::DeviceByInstance(db, name) != 0; }))
      return Fail(ERROR_DEVINST_ALREADY_EXISTS, FALSE);
    element.instance = name;
  }
  std::memcpy(element.classGuid, ClassGuid, sizeof element.classGuid);
  const std::string guid = winsim::inf::GuidText(element.classGuid);
  // The class GUID is kept twice: as bytes for SP_DEVINFO_DATA and as a text property that
  // registration copies into the tree.
  element.pending[SPDRP_CLASSGUID] = winsim::setupapi::TextProperty(guid);
  Database& db = winsim::setupapi::State();
  const std::string className =
      db.Read([&] { return winsim::setupapi::RegisteredClassName(db, guid); });
  // With no registered name the property is left out altogether, so reading SPDRP_CLASS fails with
  // ERROR_INVALID_DATA and does not give an empty text.
  if (!className.empty())
    element.pending[SPDRP_CLASS] = winsim::setupapi::TextProperty(winsim::AnsiFromUtf8(className));
  if (DeviceDescription)
    element.pending[SPDRP_DEVICEDESC] = winsim::setupapi::TextProperty(DeviceDescription);
  // May move the vector's storage, which ends the life of any Element pointer from FindElement;
  // Reserved values are positions and stay good.
  set->elements.push_back(std::move(element));
  if (DeviceInfoData) winsim::setupapi::Describe(*set, set->elements.size() - 1, DeviceInfoData);
  return TRUE;
}

// Serves both a size query and the read itself: a call with no buffer and size 0 fails with
// ERROR_INSUFFICIENT_BUFFER but has filled in the size and type.
BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet,
                                              PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize) {
  if (winsim::TakeInjectedFailure("SetupDiGetDeviceRegistryPropertyA")) return FALSE;
  Element* element = nullptr;
  if (const DWORD error = winsim::setupapi::FindElement(DeviceInfoSet, DeviceInfoData, &element))
    return Fail(error, FALSE);
  if (Property >= SPDRP_MAXIMUM_PROPERTY) return Fail(ERROR_INVALID_REG_PROPERTY, FALSE);
  if (!PropertyBuffer && PropertyBufferSize) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Database& db = winsim::setupapi::State();
  // The element keeps its row id after the device is removed, so the row is looked for first. This
  // tells a vanished device from one that merely lacks the property.
  if (element->device && !db.Read([&] {
        devices::Device device;
        return devices::FindDevice(db, element->device, &device);
      }))
    return Fail(ERROR_NO_SUCH_DEVINST, FALSE);
  devices::Property value;
  if (!winsim::setupapi::ReadElementProperty(*element, Property, &value))
    return Fail(ERROR_INVALID_DATA, FALSE);
  const DWORD size = static_cast<DWORD>(value.bytes.size());
  // Size and type are written before the buffer is judged. For the enumerator "ROOT" and a 4-byte
  // buffer the caller learns it needs 5.
  if (RequiredSize) *RequiredSize = size;
  if (PropertyRegDataType) *PropertyRegDataType = value.type;
  if (PropertyBufferSize < size) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  // An empty value succeeds even with a null buffer, which must then not reach memcpy.
  if (size) std::memcpy(PropertyBuffer, value.bytes.data(), size);
  return TRUE;
}

// Writes to the pending map or to the tree, depending on whether the element is registered. The
// type stored comes from SettableProperty, not from the caller.
BOOL WINAPI SetupDiSetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet,
                                              PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              const BYTE* PropertyBuffer,
                                              DWORD PropertyBufferSize) {
  if (winsim::TakeInjectedFailure("SetupDiSetDeviceRegistryPropertyA")) return FALSE;
  Element* element = nullptr;
  if (const DWORD error = winsim::setupapi::FindElement(DeviceInfoSet, DeviceInfoData, &element))
    return Fail(error, FALSE);
  unsigned type = 0;
  if (!winsim::setupapi::SettableProperty(Property, &type))
    return Fail(ERROR_INVALID_REG_PROPERTY, FALSE);
  // Only a root-enumerated device's ids are the program's to set; a bus reports the others.
  if ((Property == SPDRP_HARDWAREID || Property == SPDRP_COMPATIBLEIDS) &&
      winsim::UpperText(devices::EnumeratorOf(element->instance)) != "ROOT")
    return Fail(ERROR_INVALID_REG_PROPERTY, FALSE);
  if (!PropertyBuffer && PropertyBufferSize) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Only a given buffer is measured; a null one with size 0 passes and leads to an empty value.
  if (type == REG_DWORD && PropertyBuffer && PropertyBufferSize != sizeof(DWORD))
    return Fail(ERROR_INVALID_DATA, FALSE);
  const std::string bytes(reinterpret_cast<const char*>(PropertyBuffer),
                          PropertyBuffer ? PropertyBufferSize : 0);
  if (!element->device) {
    // For an unregistered element an empty value removes the property, so a later read finds none.
    if (bytes.empty())
      element->pending.erase(Property);
    else
      element->pending[Property] = devices::Property{type, bytes};
    return TRUE;
  }
  Database& db = winsim::setupapi::State();
  // Carries the outcome out of the transaction, whose own return value is an error code.
  bool found = false;
  const unsigned code = db.Write("SetupDiSetDeviceRegistryPropertyA", [&] {
    devices::Device device;
    // Looked up inside the write, so that the check and the change see the same state of the tree.
    found = devices::FindDevice(db, element->device, &device);
    if (found) devices::WriteProperty(db, element->device, Property, type, bytes);
    return found;
  });
  // A failure of the store is reported first; only when there is none does a missing row decide
  // the result.
  if (code) return Fail(code, FALSE);
  return found ? TRUE : Fail(ERROR_NO_SUCH_DEVINST, FALSE);
}

// Moves an element from the set into the tree, or takes its device out of the tree. The set keeps
// the element in both cases.
BOOL WINAPI SetupDiCallClassInstaller(DWORD InstallFunction, HDEVINFO DeviceInfoSet,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
  if (winsim::TakeInjectedFailure("SetupDiCallClassInstaller")) return FALSE;
  // Other functions are answered before the element is looked up, so ERROR_DI_DO_DEFAULT comes
  // back even for a bad handle.
  if (InstallFunction != DIF_REGISTERDEVICE && InstallFunction != DIF_REMOVE)
    return Fail(ERROR_DI_DO_DEFAULT, FALSE);
  Element* element = nullptr;
  if (const DWORD error = winsim::setupapi::FindElement(DeviceInfoSet, DeviceInfoData, &element))
    return Fail(error, FALSE);
  Database& db = winsim::setupapi::State();
  // Holds the refusals found inside the transaction, apart from the store's own code. Each path
  // that sets it returns false before anything is written.
  DWORD error = 0;
  const unsigned code = db.Write("SetupDiCallClassInstaller", [&] {
    if (InstallFunction == DIF_REGISTERDEVICE) {
      // Registering twice is refused, and so is an instance id that another set or program has
      // added since this element was created.
      if (element->device || devices::DeviceByInstance(db, element->instance)) {
        error = ERROR_DEVINST_ALREADY_EXISTS;
        return false;
      }
      // A root-enumerated device is there once it is registered.
      const int64_t id = devices::AddDevice(db, element->instance, true);
      // Must run before pending is cleared: from then on reads go to the tree and find only what
      // was copied here.
      for (const auto& property : element->pending)
        devices::WriteProperty(db, id, property.first, property.second.type, property.second.bytes);
      element->device = id;
      element->pending.clear();
      return true;
    }
    devices::Device device;
    if (!element->device) {
      error = ERROR_DEVINFO_NOT_REGISTERED;
      return false;
    }
    // The row may be gone already, for example by an earlier DIF_REMOVE through this element.
    if (!devices::FindDevice(db, element->device, &device)) {
      error = ERROR_NO_SUCH_DEVINST;
      return false;
    }
    // The element's row id is left in place, so later property calls on it end in
    // ERROR_NO_SUCH_DEVINST and do not fall back to the empty pending map.
    devices::RemoveDevice(db, element->device);
    return true;
  });
  if (code) return Fail(code, FALSE);
  if (error) return Fail(error, FALSE);
  if (DeviceInfoData) DeviceInfoData->DevInst = static_cast<DWORD>(element->device);
  return TRUE;
}

// Opens one of two keys: the device's own below Enum, or its driver's below Control\Class. The
// caller owns the key returned and closes it.
HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 DWORD Scope, DWORD /*HwProfile*/, DWORD KeyType,
                                 REGSAM samDesired) {
  const HKEY invalid = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  if (winsim::TakeInjectedFailure("SetupDiOpenDevRegKey")) return invalid;
  Element* element = nullptr;
  if (const DWORD error = winsim::setupapi::FindElement(DeviceInfoSet, DeviceInfoData, &element))
    return Fail(error, invalid);
  if ((Scope != DICS_FLAG_GLOBAL && Scope != DICS_FLAG_CONFIGSPECIFIC) ||
      (KeyType != DIREG_DEV && KeyType != DIREG_DRV))
    return Fail(ERROR_INVALID_FLAGS, invalid);
  // An unregistered element has no keys in the registry.
  if (!element->device) return Fail(ERROR_DEVINFO_NOT_REGISTERED, invalid);
  std::string path;
  if (KeyType == DIREG_DEV) {
    path = "SYSTEM\\CurrentControlSet\\Enum\\" + winsim::AnsiFromUtf8(element->instance) +
           "\\Device Parameters";
  } else {
    // The driver property holds the path of the driver's key relative to Control\Class; a device
    // with no driver has none.
    devices::Property driver;
    if (!winsim::setupapi::ReadElementProperty(*element, SPDRP_DRIVER, &driver))
      return Fail(ERROR_KEY_DOES_NOT_EXIST, invalid);
    path = "SYSTEM\\CurrentControlSet\\Control\\Class\\" + winsim::setupapi::Text(driver);
  }
  HKEY key = nullptr;
  // Only opens, never creates. Whatever the reason for the failure, the caller sees
  // ERROR_KEY_DOES_NOT_EXIST.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, samDesired, &key) != ERROR_SUCCESS)
    return Fail(ERROR_KEY_DOES_NOT_EXIST, invalid);
  return key;
}

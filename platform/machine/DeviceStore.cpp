/*
 * Keeps a machine's devices in two places at once: database rows hold the instance, its properties
 * and its ids, and the local machine hive of the registry store holds a key for the device and one
 * for its driver. Functions that add or remove a device change both sides, and the driver property
 * stored in the database is the link to the driver key. Nothing here opens a transaction, so a
 * caller that wants such a change kept or undone as a whole runs it inside Database::Write. A
 * failed query ends its rows and so looks like "not found" here; the surrounding Read or Write
 * reports it.
 */
#include "machine/DeviceStore.h"

#include <cstdio>

#include "machine/Database.h"
#include "machine/RegistryStore.h"
#include "windows.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace winsim::devices {
namespace {

constexpr const char kEnumKey[] = "SYSTEM\\CurrentControlSet\\Enum";
constexpr const char kClassKey[] = "SYSTEM\\CurrentControlSet\\Control\\Class";
constexpr const char kParameters[] = "Device Parameters";

int64_t LocalMachine(Database& db) {
  return registry::HiveKey(db, registry::kThisComputer, registry::kLocalMachine);
}

std::vector<std::string> EnumPath(const std::string& instance) {
  std::vector<std::string> names = registry::SplitKeyPath(kEnumKey);
  for (const std::string& name : registry::SplitKeyPath(instance)) names.push_back(name);
  return names;
}

// The text of a REG_SZ property without its NUL.
std::string TextOf(const Property& value) {
  // Strips all trailing NULs, so a value stored with none or with several reads the same.
  std::string text = value.bytes;
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Rebuilds the searchable rows of one id list from its multi-string; the device's other list, told
// apart by the compatible flag, stays.
void WriteIds(Database& db, int64_t id, unsigned property, const std::string& bytes) {
  const int64_t compatible = property == SPDRP_COMPATIBLEIDS ? 1 : 0;
  // Deleting first keeps a shorter new list from leaving rows of the old one behind; an empty list
  // leaves none.
  Query forget(db, "DELETE FROM device_ids WHERE device = ? AND compatible = ?");
  forget.Bind(id).Bind(compatible).Run();
  int64_t position = 0;
  for (const std::string& item : SplitMultiString(bytes)) {
    Query insert(db,
                 "INSERT INTO device_ids(device, compatible, position, upper) VALUES(?, ?, ?, ?)");
    // Only the folded UTF-8 form is kept here, so DevicesWithId must fold its argument with the
    // same UpperText to match.
    insert.Bind(id).Bind(compatible).Bind(position++).Bind(UpperText(Utf8FromAnsi(item))).Run();
  }
}

// Anything but an array gives an empty list, and items that are not strings are skipped.
std::vector<std::string> Texts(const nlohmann::json& list) {
  std::vector<std::string> items;
  if (list.is_array())
    for (const auto& item : list)
      if (item.is_string()) items.push_back(AnsiFromUtf8(item.get<std::string>()));
  return items;
}

}  // namespace

// Without a backslash find returns npos, and the whole instance comes back.
std::string EnumeratorOf(const std::string& instance) {
  return instance.substr(0, instance.find('\\'));
}

// Ends each item with a NUL and the list with one more: "A" and "BC" become the six bytes A, NUL,
// B, C, NUL, NUL. An empty item would end the list early for SplitMultiString.
std::string MultiString(const std::vector<std::string>& items) {
  std::string bytes;
  for (const std::string& item : items) bytes += item + '\0';
  return bytes + '\0';
}

// Accepts bytes that lack the closing NULs: A, NUL, B, C still gives "A" and "BC", the last item
// running to the end.
std::vector<std::string> SplitMultiString(const std::string& bytes) {
  std::vector<std::string> items;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find('\0', at);
    const std::string item = bytes.substr(at, end == std::string::npos ? end : end - at);
    if (item.empty()) break;  // the closing NUL
    items.push_back(item);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return items;
}

std::vector<Device> ListDevices(Database& db, bool presentOnly) {
  std::vector<Device> result;
  Query query(db, "SELECT id, instance, present FROM devices WHERE present >= ? ORDER BY id");
  // Present is stored as 0 or 1, so a bound of 1 keeps the present devices and a bound of 0 keeps
  // them all.
  query.Bind(presentOnly ? 1 : 0);
  while (query.Next()) result.push_back(Device{query.Int(0), query.Text(1), query.Int(2) != 0});
  return result;
}

bool FindDevice(Database& db, int64_t id, Device* device) {
  Query query(db, "SELECT instance, present FROM devices WHERE id = ?");
  query.Bind(id);
  if (!query.Next()) return false;
  *device = Device{id, query.Text(0), query.Int(1) != 0};
  return true;
}

// Compares folded names, so case does not matter; 0 means no such device, which callers test as
// false.
int64_t DeviceByInstance(Database& db, const std::string& instance) {
  Query query(db, "SELECT id FROM devices WHERE upper = ?");
  query.Bind(UpperText(instance));
  return query.Next() ? query.Int(0) : 0;
}

std::vector<int64_t> DevicesWithId(Database& db, const std::string& id, bool compatible) {
  std::vector<int64_t> result;
  Query query(db,
              "SELECT DISTINCT device FROM device_ids WHERE upper = ? AND compatible = ? "
              "ORDER BY device");
  query.Bind(UpperText(id)).Bind(compatible ? 1 : 0);
  while (query.Next()) result.push_back(query.Int(0));
  return result;
}

// Does not look for an existing device of that name; AddDescribedDevice does so before it calls.
int64_t AddDevice(Database& db, const std::string& instance, bool present) {
  Query insert(db, "INSERT INTO devices(instance, upper, present) VALUES(?, ?, ?)");
  insert.Bind(instance).Bind(UpperText(instance)).Bind(present ? 1 : 0).Run();
  const int64_t id = DeviceByInstance(db, instance);
  std::vector<std::string> names = EnumPath(instance);
  // HardwareKey looks up this same path, so the two must name it alike.
  names.push_back(kParameters);
  bool created = false;
  registry::MakePath(db, LocalMachine(db), names, std::string(), &created);
  return id;
}

void RemoveDevice(Database& db, int64_t id) {
  Device device;
  if (!FindDevice(db, id, &device)) return;
  // The driver key is found through the stored driver property, so it is looked up while the
  // device is still recorded.
  if (const int64_t driver = DriverKey(db, id)) registry::DeleteKey(db, driver);
  if (const int64_t key = registry::FindPath(db, LocalMachine(db), EnumPath(device.instance)))
    registry::DeleteKey(db, key);
  Query remove(db, "DELETE FROM devices WHERE id = ?");
  remove.Bind(id).Run();
}

// Leaves value untouched when the device has no such property.
bool ReadProperty(Database& db, int64_t id, unsigned property, Property* value) {
  Query query(db, "SELECT type, data FROM device_properties WHERE device = ? AND property = ?");
  query.Bind(id).Bind(property);
  if (!query.Next()) return false;
  value->type = static_cast<unsigned>(query.Int(0));
  value->bytes = query.Blob(1);
  return true;
}

void WriteProperty(Database& db, int64_t id, unsigned property, unsigned type,
                   const std::string& bytes) {
  Query write(db,
              "INSERT INTO device_properties(device, property, type, data) VALUES(?, ?, ?, ?) "
              "ON CONFLICT(device, property) DO UPDATE SET type = excluded.type, "
              "data = excluded.data");
  write.Bind(id).Bind(property).Bind(type).BindBlob(bytes).Run();
  // The two id lists are also kept as rows for DevicesWithId, so they must be written through here
  // for searches to see the change.
  if (property == SPDRP_HARDWAREID || property == SPDRP_COMPATIBLEIDS)
    WriteIds(db, id, property, bytes);
}

int64_t HardwareKey(Database& db, int64_t id) {
  Device device;
  if (!FindDevice(db, id, &device)) return 0;
  std::vector<std::string> names = EnumPath(device.instance);
  names.push_back(kParameters);
  return registry::FindPath(db, LocalMachine(db), names);
}

// The driver property holds a path below the class key, such as a class GUID, a backslash and
// 0002. The answer is 0 when the property is missing or empty.
int64_t DriverKey(Database& db, int64_t id) {
  Property driver;
  if (!ReadProperty(db, id, SPDRP_DRIVER, &driver) || TextOf(driver).empty()) return 0;
  std::vector<std::string> names = registry::SplitKeyPath(kClassKey);
  for (const std::string& name : registry::SplitKeyPath(Utf8FromAnsi(TextOf(driver))))
    names.push_back(name);
  return registry::FindPath(db, LocalMachine(db), names);
}

// Returns the existing driver key if there is one, and 0 for a device without a class GUID, since
// the key lies under its class.
int64_t MakeDriverKey(Database& db, int64_t id) {
  if (const int64_t existing = DriverKey(db, id)) return existing;
  Property classGuid;
  if (!ReadProperty(db, id, SPDRP_CLASSGUID, &classGuid)) return 0;
  const std::string guid = Utf8FromAnsi(TextOf(classGuid));
  std::vector<std::string> names = registry::SplitKeyPath(kClassKey);
  names.push_back(guid);
  const int64_t classKey = registry::FindPath(db, LocalMachine(db), names);
  // The first free four-digit instance of the class, as Windows numbers driver keys.
  int number = 0;
  char instance[16];
  for (;; ++number) {
    std::snprintf(instance, sizeof instance, "%04d", number);
    // Stops at the first gap: with 0000 and 0002 taken, 0001 is chosen. A class without a key yet
    // has no instances, so 0000 is taken at once.
    if (!classKey || !registry::SubKey(db, classKey, instance)) break;
  }
  names.push_back(instance);
  bool created = false;
  const int64_t key = registry::MakePath(db, LocalMachine(db), names, std::string(), &created);
  // Records the new key's path in the device, which is how the next DriverKey call finds it.
  WriteProperty(db, id, SPDRP_DRIVER, REG_SZ, AnsiFromUtf8(guid + "\\" + instance) + '\0');
  return key;
}

// All checks come before the first write, so a false return has changed nothing.
bool AddDescribedDevice(Database& db, const nlohmann::json& description, std::string* error) {
  const std::string instance = FactOf<std::string>(description, "instance", std::string());
  const std::vector<std::string> hardwareIds =
      Texts(FactOf<nlohmann::json>(description, "hardwareIds", nullptr));
  if (instance.empty() || instance.find('\\') == std::string::npos || hardwareIds.empty()) {
    *error = "a device needs an instance id with its enumerator and hardware ids";
    return false;
  }
  // The lookup ignores case, so an instance differing only in case counts as existing.
  if (DeviceByInstance(db, instance)) {
    *error = "the device " + instance + " exists already";
    return false;
  }
  const int64_t id = AddDevice(db, instance, FactOf<bool>(description, "present", true));
  WriteProperty(db, id, SPDRP_HARDWAREID, REG_MULTI_SZ, MultiString(hardwareIds));
  const std::vector<std::string> compatibleIds =
      Texts(FactOf<nlohmann::json>(description, "compatibleIds", nullptr));
  if (!compatibleIds.empty())
    WriteProperty(db, id, SPDRP_COMPATIBLEIDS, REG_MULTI_SZ, MultiString(compatibleIds));
  const std::pair<const char*, unsigned> texts[] = {
      {"class", SPDRP_CLASS}, {"classGuid", SPDRP_CLASSGUID}, {"description", SPDRP_DEVICEDESC}};
  for (const auto& text : texts) {
    const std::string value = FactOf<std::string>(description, text.first, std::string());
    // An absent or empty text is not stored, so ReadProperty answers false for it instead of
    // giving an empty value.
    if (!value.empty()) WriteProperty(db, id, text.second, REG_SZ, AnsiFromUtf8(value) + '\0');
  }
  // AddDevice has made this key above, so the parameters have a place to go; those that are not
  // strings are skipped.
  const int64_t key = HardwareKey(db, id);
  const nlohmann::json parameters =
      FactOf<nlohmann::json>(description, "parameters", nlohmann::json::object());
  for (const auto& parameter : parameters.items())
    if (parameter.value().is_string())
      registry::SetValue(db, key, parameter.key(), REG_SZ,
                         AnsiFromUtf8(parameter.value().get<std::string>()) + '\0');
  return true;
}

}  // namespace winsim::devices

// The machine's device tree in its database: a row per device (devices: its instance id as
// spelled and upper-cased, whether it is plugged in), its registry properties
// (device_properties, by SPDRP_ code, with their registry type and bytes) and its hardware and
// compatible ids upper-cased (device_ids), which the index finds devices by. A device's hardware
// key (SYSTEM\CurrentControlSet\Enum\<instance>\Device Parameters) and driver key
// (SYSTEM\CurrentControlSet\Control\Class\<class GUID>\NNNN) lie in the local registry. Every
// function runs inside Database::Read or Database::Write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace winsim {
class Database;
}

namespace winsim::devices {

struct Device {
  int64_t id = 0;
  std::string instance;  // as spelled (UTF-8)
  bool present = false;
};

struct Property {
  unsigned type = 0;
  std::string bytes;
};

// The enumerator of an instance id: its first component ("ROOT", "USB" ...).
std::string EnumeratorOf(const std::string& instance);

// A list of texts as a REG_MULTI_SZ (each with its NUL, and a closing NUL), and back.
std::string MultiString(const std::vector<std::string>& items);
std::vector<std::string> SplitMultiString(const std::string& bytes);

// Every device (present ones only when asked), in the order they were added.
std::vector<Device> ListDevices(Database& db, bool presentOnly);
bool FindDevice(Database& db, int64_t id, Device* device);
// The device with this instance id (without regard to case); 0 when there is none.
int64_t DeviceByInstance(Database& db, const std::string& instance);
// The devices that list the id (without regard to case) among their hardware ids, or among
// their compatible ids.
std::vector<int64_t> DevicesWithId(Database& db, const std::string& id, bool compatible);

// Adds a device (its instance id must be free); its hardware key is made. The new row.
int64_t AddDevice(Database& db, const std::string& instance, bool present);
// Removes a device with its properties, its hardware key and its driver key.
void RemoveDevice(Database& db, int64_t id);

bool ReadProperty(Database& db, int64_t id, unsigned property, Property* value);
void WriteProperty(Database& db, int64_t id, unsigned property, unsigned type,
                   const std::string& bytes);

// The registry row of the device's hardware key or driver key; 0 when it has none. The driver
// key is named by the device's SPDRP_DRIVER property.
int64_t HardwareKey(Database& db, int64_t id);
int64_t DriverKey(Database& db, int64_t id);
// Makes the device's driver key for its class (SPDRP_CLASSGUID), sets SPDRP_DRIVER to it and
// returns its row.
int64_t MakeDriverKey(Database& db, int64_t id);

// Adds a device from its description (tests and the demo): {"instance", "class", "classGuid",
// "hardwareIds": [...], "compatibleIds": [...], "description", "present" (default true),
// "parameters": {name: text} (its hardware key's values)}. False, with the reason, when the
// description is incomplete or the instance id is taken.
bool AddDescribedDevice(Database& db, const nlohmann::json& description, std::string* error);

}  // namespace winsim::devices

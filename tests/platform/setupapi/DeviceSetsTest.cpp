/*
 * Runs the SetupDi, CM and driver update calls against devices placed on a simulated machine.
 * Devices come either from AddBusDevice, as if a bus had reported them, or from the program's own
 * create and register calls. The tests then read them back through device sets, registry keys and
 * device node status, which must agree with each other. The INF text ties the parts together: its
 * class, GUID and hardware ids have to match the constants and the devices, or the driver tests
 * find nothing.
 */
#include <cstring>
#include <string>
#include <vector>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "windows.h"

namespace {

using namespace winsim::testing;

// The same GUID stands in the INF text and, as binary fields, in the set listing test; change all
// of them together.
const char kPrinterGuid[] = "{4D36E979-E325-11CE-BFC1-08002BE10318}";
// Must equal the id in the INF's [Models.NTx86.5.1] section, since the driver update pairs device
// and model by it.
const char kUsbPrinterId[] = "USBPRINT\\CorvaneLaserPro_51007A3E";

// A small printer INF: one model for 32-bit Windows from XP on, one undecorated.
const char kInf[] =
    "; test printer driver\r\n"
    "[Version]\r\n"
    "Signature=\"$Windows NT$\"\r\n"
    "Class=Printer\r\n"
    "ClassGUID={4D36E979-E325-11CE-BFC1-08002BE10318}\r\n"
    "Provider=%Maker%\r\n"
    "[Manufacturer]\r\n"
    "%Maker%=Models,NTx86.5.1\r\n"
    "[Models.NTx86.5.1]\r\n"
    "\"LaserPro 5100\"=LP5100, USBPRINT\\CorvaneLaserPro_51007A3E ; the USB model\r\n"
    "[Models]\r\n"
    "\"Old LaserPro\"=LPOLD,LPTENUM\\CorvaneOld\r\n"
    "[Strings]\r\n"
    "Maker=\"Corvane\"\r\n";

// Two hardware ids are given, the one with the bus name first, and the property test expects them
// in this order. The PortName parameter is what that test reads back from the device's hardware
// key. Pass false for a device that is known but not plugged in.
nlohmann::json UsbPrinter(const std::string& instance, bool present = true) {
  return {{"instance", instance},      {"class", "Printer"},
          {"classGuid", kPrinterGuid}, {"hardwareIds", {kUsbPrinterId, "CorvaneLaserPro_51007A3E"}},
          {"present", present},        {"parameters", {{"PortName", "USB001"}}}};
}

// The instance ids of a set, in its order.
std::vector<std::string> Instances(HDEVINFO set) {
  // The entries are enumerator names such as USBPRINT, one for each device, so two printers of the
  // same bus give two equal entries.
  std::vector<std::string> result;
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  // Counts up until the call fails; an empty set fails at index 0 and gives an empty list.
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    char buffer[512] = {};
    DWORD size = 0;
    // The enumerator is computed; the instance id is the hardware key's parent in the registry.
    EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_ENUMERATOR_NAME, nullptr,
                                                  reinterpret_cast<BYTE*>(buffer), sizeof buffer,
                                                  &size));
    result.push_back(buffer);
  }
  // Tells the normal end of the list from a real failure. The failed enumeration is the last API
  // call before this, so its error is still the current one.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  return result;
}

// A failure becomes text, such as "<13>" for ERROR_INVALID_DATA, so one string comparison can
// expect either a value or an error.
std::string TextProperty(HDEVINFO set, SP_DEVINFO_DATA* data, DWORD property) {
  char buffer[512] = {};
  if (!SetupDiGetDeviceRegistryPropertyA(set, data, property, nullptr,
                                         reinterpret_cast<BYTE*>(buffer), sizeof buffer, nullptr))
    return "<" + std::to_string(GetLastError()) + ">";
  return buffer;
}

class DeviceSetsTest : public MachineFixture {
 protected:
  // The first device of a fresh set of every class.
  HDEVINFO FirstDevice(DWORD flags, SP_DEVINFO_DATA* data) {
    // The caller owns the set and must destroy it. Without DIGCF_PRESENT in the flags, devices
    // that are not plugged in are listed too.
    HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, flags | DIGCF_ALLCLASSES);
    // The size has to be filled in before the call, which uses it to check the structure's
    // version.
    data->cbSize = sizeof *data;
    EXPECT_TRUE(SetupDiEnumDeviceInfo(set, 0, data));
    return set;
  }
};

TEST_F(DeviceSetsTest, SetsListDevicesByPresenceClassAndEnumerator) {
  AddBusDevice(machine_, UsbPrinter("USBPRINT\\CorvaneLaserPro_51007A3E\\6&1A2B&0&USB001"));
  AddBusDevice(machine_, UsbPrinter("USBPRINT\\CorvaneLaserPro_51007A3E\\6&1A2B&0&USB002", false));
  AddBusDevice(machine_, {{"instance", "USB\\VID_1A2B&PID_0101\\5&77"},
                          {"class", "Image"},
                          {"classGuid", "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"},
                          {"hardwareIds", {"USB\\VID_1A2B&PID_0101"}}});
  // The first three groups of the GUID are numbers, while the last two are bytes in written order:
  // BFC1-08002BE10318 becomes BF C1 08 00 2B E1 03 18.
  GUID printers{};
  printers.Data1 = 0x4D36E979;
  printers.Data2 = 0xE325;
  printers.Data3 = 0x11CE;
  const BYTE tail[8] = {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18};
  std::memcpy(printers.Data4, tail, sizeof tail);
  // The unplugged second printer appears only in the row without DIGCF_PRESENT that asks for all
  // enumerators. The "usb" row shows that the enumerator is compared without regard to case but as
  // a whole name, as USBPRINT is not listed.
  const struct {
    const GUID* guid;
    const char* enumerator;
    DWORD flags;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT, {"USBPRINT", "USB"}},
      {nullptr, nullptr, DIGCF_ALLCLASSES, {"USBPRINT", "USBPRINT", "USB"}},
      {&printers, nullptr, DIGCF_PRESENT, {"USBPRINT"}},
      {nullptr, "usb", DIGCF_ALLCLASSES, {"USB"}},
  };
  for (const auto& c : cases) {
    HDEVINFO set = SetupDiGetClassDevsA(c.guid, c.enumerator, nullptr, c.flags);
    ASSERT_NE(set, reinterpret_cast<HDEVINFO>(INVALID_HANDLE_VALUE));
    EXPECT_EQ(Instances(set), c.expected) << c.flags;
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  }
  // Without a class, the set must be asked for every class.
  EXPECT_EQ(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT),
            reinterpret_cast<HDEVINFO>(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DeviceSetsTest, PropertiesTellTheirSizeAndTheHardwareKeyHoldsThePortName) {
  AddBusDevice(machine_, UsbPrinter("USBPRINT\\CorvaneLaserPro_51007A3E\\6&1A2B&0&USB001"));
  SP_DEVINFO_DATA data{};
  HDEVINFO set = FirstDevice(DIGCF_PRESENT, &data);

  DWORD size = 0;
  DWORD type = 0;
  // The first call only asks for the size, so it must fail and still fill it in; the buffer for
  // the second call is made from that number.
  EXPECT_FALSE(
      SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  const std::string ids = RegistryMultiText({kUsbPrinterId, "CorvaneLaserPro_51007A3E"});
  EXPECT_EQ(size, ids.size());
  std::vector<BYTE> buffer(size);
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type, buffer.data(),
                                                size, &size));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), ids);
  // UsbPrinter gives no friendly name, and a property that is not set is reported as
  // ERROR_INVALID_DATA, 13.
  EXPECT_EQ(TextProperty(set, &data, SPDRP_FRIENDLYNAME), "<13>");
  EXPECT_EQ(TextProperty(set, &data, SPDRP_CLASS), "Printer");

  // A bus reports its devices' ids: they are not the program's to change.
  const std::string other = RegistryMultiText({"OTHER"});
  EXPECT_FALSE(SetupDiSetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID,
                                                 reinterpret_cast<const BYTE*>(other.data()),
                                                 static_cast<DWORD>(other.size())));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_REG_PROPERTY));

  HKEY key = SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  // This call signals failure with INVALID_HANDLE_VALUE, not null, so a null check would miss it.
  ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
  char port[32] = {};
  DWORD portSize = sizeof port;
  EXPECT_EQ(
      RegQueryValueExA(key, "PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(port), &portSize),
      ERROR_SUCCESS);
  EXPECT_STREQ(port, "USB001");
  RegCloseKey(key);
  // No driver yet: no driver key, and the device node has a problem.
  EXPECT_EQ(SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ),
            reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_KEY_DOES_NOT_EXIST));
  ULONG status = 0;
  ULONG problem = 0;
  EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, data.DevInst, 0),
            static_cast<CONFIGRET>(CR_SUCCESS));
  // Compared whole and not by mask: neither the started nor the driver loaded bit may be set as
  // well.
  EXPECT_EQ(status, static_cast<ULONG>(DN_HAS_PROBLEM));
  EXPECT_EQ(problem, static_cast<ULONG>(CM_PROB_NOT_CONFIGURED));
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceSetsTest, RootDeviceIsRegisteredNumberedAndRemovedWithItsKeys) {
  GUID guid{};
  char className[MAX_CLASS_NAME_LEN] = {};
  machine_.WriteFile("C:\\Drivers\\test.inf", kInf);
  DWORD size = 0;
  // Asked without a buffer, the class name's size.
  ASSERT_TRUE(SetupDiGetINFClassA("C:\\Drivers\\test.inf", &guid, nullptr, 0, &size));
  // sizeof counts the NUL, so 8 for "Printer"; the next call passes exactly that size and must
  // find it enough.
  EXPECT_EQ(size, sizeof "Printer");
  ASSERT_TRUE(SetupDiGetINFClassA("C:\\Drivers\\test.inf", &guid, className, size, &size));
  EXPECT_STREQ(className, "Printer");
  EXPECT_EQ(guid.Data1, 0x4D36E979u);

  std::vector<DWORD> made;
  // Each round registers one device and destroys its set. The registration outlives the set, which
  // is why the second generated id is 0001 and not 0000 again.
  for (const char* expected : {"ROOT\\PRINTER\\0000", "ROOT\\PRINTER\\0001"}) {
    HDEVINFO set = SetupDiCreateDeviceInfoList(&guid, nullptr);
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    ASSERT_TRUE(
        SetupDiCreateDeviceInfoA(set, "Printer", &guid, nullptr, nullptr, DICD_GENERATE_ID, &data));
    const std::string ids = RegistryMultiText({"ROOT_TEST_ID"});
    // Unlike a device reported by a bus, one the program created accepts hardware ids from it.
    ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID,
                                                  reinterpret_cast<const BYTE*>(ids.data()),
                                                  static_cast<DWORD>(ids.size())));
    EXPECT_EQ(data.DevInst, 0u);  // not in the tree before its registration
    ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REGISTERDEVICE, set, &data));
    // Valid only from here on, after registration; the status checks below find the first device
    // by it.
    made.push_back(data.DevInst);
    EXPECT_TRUE(RegistryKeyExists(
        HKEY_LOCAL_MACHINE,
        std::string("SYSTEM\\CurrentControlSet\\Enum\\") + expected + "\\Device Parameters"));
    SetupDiDestroyDeviceInfoList(set);
  }
  ULONG status = 0;
  ULONG problem = 0;
  ASSERT_EQ(CM_Get_DevNode_Status(&status, &problem, made[0], 0),
            static_cast<CONFIGRET>(CR_SUCCESS));
  // Masked because only the root bit matters here; the status may carry others.
  EXPECT_EQ(status & DN_ROOT_ENUMERATED, static_cast<ULONG>(DN_ROOT_ENUMERATED));

  SP_DEVINFO_DATA data{};
  // Flags of 0 list devices whether or not they are present; the first one is 0000, as the key
  // checks at the end confirm.
  HDEVINFO set = FirstDevice(0, &data);
  EXPECT_EQ(TextProperty(set, &data, SPDRP_ENUMERATOR_NAME), "ROOT");
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set, &data));
  // The set still holds the element after the removal, but the device behind it is gone, so a
  // second removal must fail.
  EXPECT_FALSE(SetupDiCallClassInstaller(DIF_REMOVE, set, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SUCH_DEVINST));
  SetupDiDestroyDeviceInfoList(set);
  EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, made[0], 0),
            static_cast<CONFIGRET>(CR_NO_SUCH_DEVNODE));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE,
                                 "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PRINTER\\0000"));
  // Removing one device must not touch its neighbour's key.
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE,
                                "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PRINTER\\0001"));
}

TEST_F(DeviceSetsTest, DriverUpdateCopiesTheInfOnceAndNamesItInTheDriverKey) {
  AddBusDevice(machine_, UsbPrinter("USBPRINT\\CorvaneLaserPro_51007A3E\\6&1A2B&0&USB001"));
  machine_.WriteFile("C:\\Drivers\\test.inf", kInf);
  // The second run meets the INF already installed and must reuse oem0.inf instead of adding
  // oem1.inf.
  for (int run = 0; run < 2; ++run) {
    // Starts as TRUE so that the call has to write FALSE itself.
    BOOL reboot = TRUE;
    ASSERT_TRUE(UpdateDriverForPlugAndPlayDevicesA(nullptr, kUsbPrinterId, "C:\\Drivers\\test.inf",
                                                   0, &reboot));
    EXPECT_FALSE(reboot);
  }
  EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\inf\\oem0.inf"), kInf);
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\inf\\oem0.PNF"));
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\inf\\oem1.inf"));

  SP_DEVINFO_DATA data{};
  HDEVINFO set = FirstDevice(DIGCF_PRESENT, &data);
  // The description is the model's quoted name in the INF, and the maker is %Maker% resolved
  // through [Strings].
  EXPECT_EQ(TextProperty(set, &data, SPDRP_DEVICEDESC), "LaserPro 5100");
  EXPECT_EQ(TextProperty(set, &data, SPDRP_MFG), "Corvane");
  // The driver key exists only once a driver is installed; InfPath in it names the copy in the
  // Windows folder, not the source file.
  HKEY key = SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
  ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
  char inf[32] = {};
  DWORD size = sizeof inf;
  EXPECT_EQ(RegQueryValueExA(key, "InfPath", nullptr, nullptr, reinterpret_cast<BYTE*>(inf), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(inf, "oem0.inf");
  RegCloseKey(key);
  ULONG status = 0;
  ULONG problem = 0;
  EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, data.DevInst, 0),
            static_cast<CONFIGRET>(CR_SUCCESS));
  EXPECT_EQ(status, static_cast<ULONG>(DN_DRIVER_LOADED | DN_STARTED));
  SetupDiDestroyDeviceInfoList(set);

  // The driver in use stays unless the removal is forced; forced, the INF goes with its PNF.
  EXPECT_FALSE(SetupUninstallOEMInfA("oem0.inf", 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INF_IN_USE_BY_DEVICES));
  // The capitals show that the INF is found whatever the case of its name.
  EXPECT_TRUE(SetupUninstallOEMInfA("OEM0.INF", SUOI_FORCEDELETE, nullptr));
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\inf\\oem0.inf"));
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\inf\\oem0.PNF"));
}

TEST_F(DeviceSetsTest, DriverUpdateFailsAsWindowsDoes) {
  AddBusDevice(machine_, UsbPrinter("USBPRINT\\CorvaneLaserPro_51007A3E\\6&1A2B&0&USB001"));
  // Its id is listed under the undecorated [Models], so only its absence explains the failure in
  // its row.
  AddBusDevice(machine_, {{"instance", "LPTENUM\\CorvaneOld\\1"},
                          {"hardwareIds", {"LPTENUM\\CorvaneOld"}},
                          {"present", false}});
  machine_.WriteFile("C:\\Drivers\\test.inf", kInf);
  // ERROR_NO_SUCH_DEVINST means that no present device has the id; ERROR_NO_MORE_ITEMS means that
  // the device is there but the INF has no model for it on this Windows. On 2000 only [Models] is
  // read, and it lists just LPTENUM\CorvaneOld.
  const struct {
    const char* windows;
    bool is64;
    const char* id;
    const char* inf;
    DWORD error;
  } cases[] = {
      // The INF's driver is for 32-bit Windows only.
      {"XP", true, kUsbPrinterId, "C:\\Drivers\\test.inf", ERROR_NO_MORE_ITEMS},
      // Before XP only the undecorated models count.
      {"2000", false, kUsbPrinterId, "C:\\Drivers\\test.inf", ERROR_NO_MORE_ITEMS},
      {"XP", false, "USBPRINT\\NOBODY", "C:\\Drivers\\test.inf", ERROR_NO_SUCH_DEVINST},
      // A device that is not plugged in is not updated.
      {"XP", false, "LPTENUM\\CorvaneOld", "C:\\Drivers\\test.inf", ERROR_NO_SUCH_DEVINST},
      {"XP", false, kUsbPrinterId, "C:\\Drivers\\missing.inf", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Changes the one machine all rows share, so each row sets its own Windows while the devices
    // and the INF stay.
    SetWindows(machine_, c.windows, c.is64);
    EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(nullptr, c.id, c.inf, 0, nullptr)) << c.id;
    EXPECT_EQ(GetLastError(), c.error) << c.windows << " " << c.id;
  }
  // A failed update must not leave a copy of the INF behind.
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\inf\\oem0.inf"));
}

}  // namespace

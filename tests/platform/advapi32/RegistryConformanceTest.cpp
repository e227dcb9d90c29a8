// The registry functions answer as Windows documents them: one table per function, each row an
// input the program or its tests can give and Windows' answer to it.
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Failures.h"

namespace {

using namespace winsim::testing;

const char kKey[] = "SOFTWARE\\Corvane\\Conformance";

class RegistryConformanceTest : public MachineFixture {
 protected:
  void SetUp() override { WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "Path", "C:\\Corvane"); }
};

// Each generic right stands for the key's specific rights: KEY_READ, KEY_WRITE, KEY_EXECUTE
// (which is KEY_READ) and KEY_ALL_ACCESS.
TEST_F(RegistryConformanceTest, RegOpenKeyExAMapsGenericRightsToTheKeysRights) {
  const struct {
    const char* access;
    REGSAM desired;
    LONG query;  // RegQueryValueExA on the handle
    LONG set;    // RegSetValueExA on the handle
  } cases[] = {
      {"GENERIC_READ", GENERIC_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {"KEY_READ", KEY_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {"GENERIC_EXECUTE", GENERIC_EXECUTE, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {"GENERIC_WRITE", GENERIC_WRITE, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"KEY_WRITE", KEY_WRITE, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {"GENERIC_ALL", GENERIC_ALL, ERROR_SUCCESS, ERROR_SUCCESS},
      {"KEY_ALL_ACCESS", KEY_ALL_ACCESS, ERROR_SUCCESS, ERROR_SUCCESS},
      {"GENERIC_READ | GENERIC_WRITE", GENERIC_READ | GENERIC_WRITE, ERROR_SUCCESS, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, c.desired, &key), ERROR_SUCCESS)
        << c.access;
    char data[64];
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size),
              c.query)
        << c.access;
    const DWORD one = 1;
    EXPECT_EQ(
        RegSetValueExA(key, "Set", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
        c.set)
        << c.access;
    RegCloseKey(key);
  }
}

// A failed open sets the caller's handle to NULL; a successful one hands out a handle.
TEST_F(RegistryConformanceTest, AFailedOpenLeavesTheCallerNoHandle) {
  const HKEY stale = reinterpret_cast<HKEY>(0x1234);
  const struct {
    const char* call;
    const char* subKey;
    bool injected;
    LONG result;
    bool handle;
  } cases[] = {
      {"RegOpenKeyExA", "SOFTWARE\\Corvane\\Missing", false, ERROR_FILE_NOT_FOUND, false},
      {"RegOpenKeyExA", "SOFTWARE\\Corvane\\Conformance", true, ERROR_ACCESS_DENIED, false},
      {"RegOpenKeyExA", "software\\corvane\\conformance", false, ERROR_SUCCESS, true},
      {"RegOpenKeyA", "SOFTWARE\\Corvane\\Missing", false, ERROR_FILE_NOT_FOUND, false},
      {"RegOpenKeyA", "SOFTWARE\\Corvane\\Conformance", true, ERROR_ACCESS_DENIED, false},
      {"RegOpenKeyA", "SOFTWARE\\Corvane\\Conformance", false, ERROR_SUCCESS, true},
  };
  for (const auto& c : cases) {
    const std::string row = std::string(c.call) + " " + c.subKey + (c.injected ? " (fails)" : "");
    if (c.injected) winsim::FailNextCall(c.call, ERROR_ACCESS_DENIED);
    HKEY key = stale;
    const bool extended = std::string(c.call) == "RegOpenKeyExA";
    const LONG result = extended ? RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.subKey, 0, KEY_READ, &key)
                                 : RegOpenKeyA(HKEY_LOCAL_MACHINE, c.subKey, &key);
    EXPECT_EQ(result, c.result) << row;
    if (c.handle) {
      EXPECT_NE(key, nullptr) << row;
      EXPECT_NE(key, stale) << row;
      RegCloseKey(key);
    } else {
      EXPECT_EQ(key, nullptr) << row;
    }
  }
}

// A text written without its terminating zero is read back with one, counted in the size.
TEST_F(RegistryConformanceTest, RegSetValueExAEndsATextWithItsZero) {
  const struct {
    const char* name;
    DWORD type;
    std::string written;
    std::string read;
  } cases[] = {
      {"without zero", REG_SZ, "abc", std::string("abc\0", 4)},
      {"with zero", REG_SZ, std::string("abc\0", 4), std::string("abc\0", 4)},
      {"expandable without zero", REG_EXPAND_SZ, "%TEMP%", std::string("%TEMP%\0", 7)},
      {"binary", REG_BINARY, "abc", "abc"},
  };
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  for (const auto& c : cases) {
    ASSERT_EQ(
        RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.written.data()),
                       static_cast<DWORD>(c.written.size())),
        ERROR_SUCCESS)
        << c.name;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.read.size()) << c.name;
    std::string data(size, '\x7f');
    DWORD type = 0;
    EXPECT_EQ(
        RegQueryValueExA(key, c.name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(data, c.read) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  RegCloseKey(key);
}

// ERROR_MORE_DATA still tells the data's type and size, whichever buffer was too small.
TEST_F(RegistryConformanceTest, RegEnumValueATellsTypeAndSizeWhenABufferIsTooSmall) {
  const struct {
    const char* row;
    DWORD nameChars;
    DWORD dataBytes;
    LONG result;
  } cases[] = {
      {"both fit", 16, 64, ERROR_SUCCESS},
      {"data too small", 16, 4, ERROR_MORE_DATA},
      {"name too small", 2, 64, ERROR_MORE_DATA},
      {"size only", 16, 0, ERROR_SUCCESS},
  };
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  const DWORD pathBytes = sizeof "C:\\Corvane";
  for (const auto& c : cases) {
    char name[16];
    BYTE data[64];
    DWORD nameChars = c.nameChars;
    DWORD dataBytes = c.dataBytes;
    DWORD type = 0xFFFF;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameChars, nullptr, &type, c.dataBytes ? data : nullptr,
                            &dataBytes),
              c.result)
        << c.row;
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << c.row;
    EXPECT_EQ(dataBytes, pathBytes) << c.row;
  }
  RegCloseKey(key);
}

}  // namespace

/*
 * Tests a wrapper around the Windows registry that takes root keys by short name and can work on
 * another computer. Values are written through the wrapper and read back, or put in place with
 * helpers that bypass it, so that reading and writing are checked apart from each other. Further
 * tests cover creating keys level by level with inherited or explicit access, and the ways of
 * deleting: one empty key, the empty branches, or a whole tree. Most tests also compare the
 * complete log, as some failures are meant to be silent.
 */
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/system/Registry.h"
#include "winsim/Failures.h"
#include "winsim/SystemFacts.h"

namespace {

using namespace winsim::testing;

const char kKey[] = "Software\\Corvane\\Test";

class RegistryTest : public LoggedMachineFixture {
 protected:
  // Made without a computer name, so it works on the local registry.
  Registry registry_;
};

// The type is a plain number, so a test can also build a value of a type that does not exist.
RegistryValue Value(int32_t type, uint32_t number, const char* text) {
  RegistryValue value;
  value.type = type;
  value.number = number;
  value.text = text;
  return value;
}

TEST_F(RegistryTest, ValuesRoundTripByType) {
  const struct {
    const char* name;
    RegistryValue written;
    bool readable;
    int32_t readType;
    const char* asString;
    const char* log;
  } cases[] = {
      {"number", Value(RegistryValue::kNumber, 42, ""), true, RegistryValue::kNumber, "42",
       nullptr},
      {"negative", Value(RegistryValue::kNumber, 0xFFFFFFFF, ""), true, RegistryValue::kNumber,
       "-1", nullptr},
      {"text", Value(RegistryValue::kText, 0, "C:\\Program Files"), true, RegistryValue::kText,
       "C:\\Program Files", nullptr},
      {"empty text", Value(RegistryValue::kText, 0, ""), true, RegistryValue::kText, "", nullptr},
      {"expand", Value(RegistryValue::kExpandText, 0, "%SystemRoot%\\x"), true,
       RegistryValue::kExpandText, "%SystemRoot%\\x", nullptr},
      {"binary", Value(RegistryValue::kBinary, 0, "414"), false, RegistryValue::kNone, "",
       "Registry::ReadValue: registry entry binary had unsupported data type 3"},
  };
  for (const auto& c : cases) {
    // WriteValue does not create keys, so the key has to be there first; creating it again in
    // later rounds succeeds too.
    ASSERT_TRUE(registry_.CreateKey("HKLM", kKey));
    EXPECT_TRUE(registry_.WriteValue("HKLM", kKey, c.name, c.written)) << c.name;
    RegistryValue read;
    // Starts with a type that no value has, so a read that fails without resetting it to kNone is
    // noticed.
    read.type = 99;
    // Written under "HKLM" and read under "hklm": the case of a root name does not matter.
    EXPECT_EQ(registry_.ReadValue("hklm", kKey, c.name, read), c.readable) << c.name;
    EXPECT_EQ(read.type, c.readType) << c.name;
    if (c.readable) {
      EXPECT_EQ(read.number, c.written.number) << c.name;
      EXPECT_EQ(read.text, c.written.text) << c.name;
    }
    // Numbers are stored unsigned but turned into text as signed, so 0xFFFFFFFF reads as "-1".
    EXPECT_EQ(registry_.ReadValueAsString("HKLM", kKey, c.name), c.asString) << c.name;
  }
  // The hexadecimal text became bytes, the odd digit padded with 0.
  DWORD type = 0;
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "binary", &type), "\x41\x40");
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // Two lines, because the binary value was read twice, by ReadValue and by ReadValueAsString; the
  // other types log nothing.
  EXPECT_EQ(LogLines(),
            std::vector<std::string>(
                2, "Registry::ReadValue: registry entry binary had unsupported data type 3"));
}

TEST_F(RegistryTest, ListsAreReadButNeverWritten) {
  // The length has to be given, as the text would otherwise end at its first NUL. The empty entry
  // between a and b would normally end such a list; the reader goes on to the end of the data and
  // skips it.
  WriteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "list", REG_MULTI_SZ, std::string("a\0\0b\0\0", 6));
  RegistryValue read;
  ASSERT_TRUE(registry_.ReadValue("HKLM", kKey, "list", read));
  EXPECT_EQ(read.type, RegistryValue::kTextList);
  EXPECT_EQ(read.list, (std::vector<CStdString>{"a", "b"}));
  // A bar goes in front of each entry, the first one included.
  EXPECT_EQ(registry_.ReadValueAsString("HKLM", kKey, "list"), "|a|b");

  RegistryValue list;
  list.type = RegistryValue::kTextList;
  list.list = {"x"};
  EXPECT_FALSE(registry_.WriteValue("HKLM", kKey, "list", list));
  // RegistryValue numbers its types in its own way: REG_MULTI_SZ is 7 in Windows, but 7 is an
  // unknown type here.
  EXPECT_FALSE(registry_.WriteValue("HKLM", kKey, "odd", Value(7, 0, "")));
  // A missing key is not created by a write.
  EXPECT_FALSE(registry_.WriteValue("HKLM", "Software\\Missing", "v", Value(1, 1, "")));
  // Three writes failed but only two lines appear: a missing key is reported by the return value
  // alone.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Registry::WriteValue: unsupported registry type Reg_Multi_String",
                            "Registry::WriteValue: unsupported registry type 7"}));
}

TEST_F(RegistryTest, HexadecimalTextBecomesBytes) {
  // An odd last digit becomes the high half of its byte, so "414" gives 0x41 and 0x40. Lower-case
  // digits work, and an empty text gives no bytes.
  const struct {
    const char* hex;
    std::vector<BYTE> bytes;
  } cases[] = {{"4142", {0x41, 0x42}}, {"414", {0x41, 0x40}}, {"", {}}, {"ff00", {0xFF, 0x00}}};
  for (const auto& c : cases) EXPECT_EQ(Registry::hexToBinary(c.hex), c.bytes) << c.hex;
}

TEST_F(RegistryTest, ValueExistsOnlyWithData) {
  // What counts is the size of the data. An empty text still stores its NUL and the number 0 takes
  // four bytes, so both exist; the binary value and the REG_NONE value are there by name but have
  // no bytes.
  WriteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "empty text", REG_SZ, std::string(1, '\0'));
  WriteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "empty binary", REG_BINARY, "");
  WriteRegistryValue(HKEY_LOCAL_MACHINE, kKey, "none", REG_NONE, "");
  WriteRegistryDword(HKEY_LOCAL_MACHINE, kKey, "zero", 0);
  const struct {
    const char* key;
    const char* value;
    bool exists;
  } cases[] = {{kKey, "empty text", true}, {kKey, "empty binary", false},
               {kKey, "none", false},      {kKey, "zero", true},
               {kKey, "missing", false},   {"Software\\No", "x", false}};
  for (const auto& c : cases)
    EXPECT_EQ(registry_.ValueExists("HKLM", c.key, c.value), c.exists) << c.value;
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(RegistryTest, RootNames) {
  WriteRegistryText(HKEY_CLASSES_ROOT, ".prn", "", "PrnFile");
  WriteRegistryText(HKEY_CURRENT_USER, kKey, "who", "user");
  // HKEY_USERS holds the keys of each user under the user's SID, and HKCU is a view of the current
  // one.
  const std::string userKey = std::string(winsim::kUserSid) + "\\" + kKey;
  // HKCR shows what lies under Software\Classes in HKLM, so the same value is found by both ways.
  // The long name of a root is not accepted: it reads as an empty text and is logged.
  const struct {
    const char* root;
    const char* key;
    const char* value;
    const char* text;
  } cases[] = {{"HKCR", ".prn", "", "PrnFile"},
               {"hkcr", ".PRN", "", "PrnFile"},
               {"HKLM", "Software\\Classes\\.prn", "", "PrnFile"},
               {"HKCU", kKey, "who", "user"},
               {"HKU", userKey.c_str(), "who", "user"},
               {"HKEY_LOCAL_MACHINE", kKey, "who", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(registry_.ReadValueAsString(c.root, c.key, c.value), c.text) << c.root;
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{"Registry::getRootKey: invalid root key HKEY_LOCAL_MACHINE"});
}

TEST_F(RegistryTest, CreateKeyMakesEveryMissingLevel) {
  ASSERT_TRUE(registry_.CreateKey("HKLM", "Software\\Corvane"));
  // Give the existing level a list of its own, so that inheriting can be told from copying.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr;
  // Builds the SID S-1-5-18, the local system account.
  AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
  EXPLICIT_ACCESS_A access{};
  access.grfAccessPermissions = KEY_ALL_ACCESS;
  access.grfAccessMode = SET_ACCESS;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.ptstrName = static_cast<LPSTR>(system);
  PACL acl = nullptr;
  // Starts from no earlier list, so the new one holds the system entry alone.
  SetEntriesInAclA(1, &access, nullptr, &acl);
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  HKEY corvane = nullptr;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane", 0, KEY_ALL_ACCESS, &corvane);
  // From here on Software\Corvane has a list that differs from the one explicit access would give.
  ASSERT_EQ(RegSetKeySecurity(corvane, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
  RegCloseKey(corvane);
  // Freed only now, because the entry pointed to the SID and the descriptor to the list while they
  // were in use. The two come from different functions and need different ones to free them.
  FreeSid(system);
  LocalFree(acl);
  const nlohmann::json systemOnly = {
      {{"type", 0}, {"flags", 0}, {"mask", KEY_ALL_ACCESS}, {"sid", "S-1-5-18"}}};
  // S-1-1-0 is the group Everyone, which gets full access when the caller does not ask for
  // inheriting.
  const nlohmann::json everyone = {
      {{"type", 0}, {"flags", 0}, {"mask", KEY_ALL_ACCESS}, {"sid", "S-1-1-0"}}};

  const struct {
    const char* path;
    bool inherit;
    nlohmann::json access;
  } cases[] = {{"Software\\Corvane\\Inherit\\Deep", true, systemOnly},
               {"Software\\Corvane\\Explicit\\Deep", false, everyone}};
  for (const auto& c : cases) {
    EXPECT_TRUE(registry_.CreateKey("HKLM", c.path, c.inherit)) << c.path;
    // The path up to its last backslash, for example Software\Corvane\Inherit. One call makes both
    // levels, and the upper one must get the same access as the last.
    const std::string middle = std::string(c.path).substr(0, std::string(c.path).rfind('\\'));
    EXPECT_EQ(RegistryKeyAccess(HKEY_LOCAL_MACHINE, middle), c.access) << middle;
    EXPECT_EQ(RegistryKeyAccess(HKEY_LOCAL_MACHINE, c.path), c.access) << c.path;
  }
  // A trailing or doubled backslash ends the walk after the last named level.
  EXPECT_TRUE(registry_.CreateKey("HKLM", "Software\\Trail\\"));
  // The path holds two backslashes in a row. The walk stops at the empty name between them, so
  // Double is made, Never is not, and the call still succeeds.
  EXPECT_TRUE(registry_.CreateKey("HKLM", "Software\\Double\\\\Never"));
  EXPECT_TRUE(registry_.KeyExists("HKLM", "Software\\Double"));
  EXPECT_FALSE(registry_.KeyExists("HKLM", "Software\\Double\\Never"));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(RegistryTest, ExplicitAccessWithoutTheListFunctionStillCreatesTheKey) {
  // The function that builds access lists is missing on 98, and on XP it is made unavailable by a
  // failing lookup or a library that does not load. Each time the key is made without the special
  // access and the log says so.
  const struct {
    const char* windows;
    const char* failing;  // made to fail on the next call
    const char* log;
  } cases[] = {
      {"98", nullptr,
       "Registry::CreateKey: no SetEntriesInAclA; Level is created without special permission."},
      {"XP", "GetProcAddress",
       "Registry::CreateKey: no SetEntriesInAclA; Level is created without special permission."},
      {"XP", "LoadLibraryA",
       "Registry::CreateKey: Can't find ADVAPI32.dll on the system.  Can't create key with "
       "special permission. "},
  };
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    ClearLog();
    // The failure applies to one call only, so it is set right before CreateKey.
    if (c.failing) winsim::FailNextCall(c.failing, ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(registry_.CreateKey("HKLM", "Software\\Level", false)) << c.windows;
    EXPECT_TRUE(registry_.KeyExists("HKLM", "Software\\Level")) << c.windows;
    // The key is there to be written into, as the caller goes on to do.
    EXPECT_TRUE(registry_.WriteValue("HKLM", "Software\\Level", "v", Value(2, 0, "x")));
    EXPECT_EQ(LogLines(), std::vector<std::string>{c.log}) << c.windows;
    // Without this the next round would find the level already there and have nothing to create.
    registry_.DeleteKeyTree("HKLM", "Software\\Level");
  }
}

TEST_F(RegistryTest, CreateKeyStopsAtTheFirstFailure) {
  // The failure meets the first level that has to be made. Software exists already, so the log
  // names Denied, and Below is not tried.
  winsim::FailNextCall("RegCreateKeyExA", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(registry_.CreateKey("HKLM", "Software\\Denied\\Below"));
  EXPECT_FALSE(registry_.KeyExists("HKLM", "Software\\Denied"));
  // An unknown root name fails before any key is touched.
  EXPECT_FALSE(registry_.CreateKey("HKXX", "Software\\X"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Registry::CreateKey: RegCreteKeyEx of Denied failed with code 5",
                            "Registry::getRootKey: invalid root key HKXX"}));
}

TEST_F(RegistryTest, DeleteEmptyKeyClimbsThroughEmptiedAncestors) {
  // Deleting Leaf leaves Middle empty. With climbing Middle goes too, and the climb ends at Top,
  // which has a value; without climbing only Leaf goes.
  const struct {
    bool climb;
    bool middleLeft;
  } cases[] = {{true, false}, {false, true}};
  for (const auto& c : cases) {
    WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Top", "keep", "1");
    registry_.CreateKey("HKLM", "Software\\Top\\Middle\\Leaf");
    EXPECT_TRUE(registry_.DeleteEmptyKey("HKLM", "Software\\Top\\Middle\\Leaf", c.climb));
    EXPECT_FALSE(registry_.KeyExists("HKLM", "Software\\Top\\Middle\\Leaf"));
    EXPECT_EQ(registry_.KeyExists("HKLM", "Software\\Top\\Middle"), c.middleLeft);
    EXPECT_TRUE(registry_.KeyExists("HKLM", "Software\\Top"));
  }
  // A key with a value, or with a subkey, is not empty; the default value alone does not count.
  EXPECT_FALSE(registry_.DeleteEmptyKey("HKLM", "Software\\Top", true));
  WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Top\\Default", "", "d");
  EXPECT_TRUE(registry_.isKeyEmpty("HKLM", "Software\\Top\\Default"));
  EXPECT_FALSE(registry_.isKeyEmpty("HKLM", "Software\\Top"));
  // A missing key is not reported as empty, so false does not mean that the key holds something.
  EXPECT_FALSE(registry_.isKeyEmpty("HKLM", "Software\\Nothing"));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(RegistryTest, CleanKeyKeepsOnlyBranchesThatHoldValues) {
  // In the second case A has no value of its own but stays, because B below it has one; C and D
  // hold nothing and go.
  const struct {
    const char* withValue;  // the leaf that holds a value, or none
    bool topLeft;
    std::vector<const char*> left, gone;
  } cases[] = {
      {nullptr,
       false,
       {},
       {"Software\\T", "Software\\T\\A", "Software\\T\\A\\B", "Software\\T\\C"}},
      {"Software\\T\\A\\B",
       true,
       {"Software\\T", "Software\\T\\A", "Software\\T\\A\\B"},
       {"Software\\T\\C", "Software\\T\\A\\D"}},
  };
  for (const auto& c : cases) {
    for (const char* path : {"Software\\T\\A\\B", "Software\\T\\A\\D", "Software\\T\\C"})
      registry_.CreateKey("HKLM", path);
    if (c.withValue) WriteRegistryText(HKEY_LOCAL_MACHINE, c.withValue, "v", "x");
    // The result tells whether the key itself went, not whether something below it was removed.
    EXPECT_EQ(registry_.CleanKey("HKLM", "Software\\T"), !c.topLeft);
    for (const char* path : c.left) EXPECT_TRUE(registry_.KeyExists("HKLM", path)) << path;
    for (const char* path : c.gone) EXPECT_FALSE(registry_.KeyExists("HKLM", path)) << path;
  }
  // Unlike CleanKey, this takes branches with values as well.
  registry_.DeleteKeyTree("HKLM", "Software\\T");
  EXPECT_FALSE(registry_.KeyExists("HKLM", "Software\\T"));
  // The delete ends at the key it was given and does not climb to the parent, even though T was
  // the key just removed from it.
  EXPECT_TRUE(registry_.KeyExists("HKLM", "Software"));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(RegistryTest, DeleteKeyTreeTellsWhetherTheKeyWent) {
  // NT refuses to delete a key with subkeys, the 9x family deletes them with it: either way the
  // tree goes, and a key that holds values goes with them.
  for (const char* windows : {"XP", "98"}) {
    SetWindows(machine_, windows);
    registry_.CreateKey("HKLM", "Software\\T\\A\\B");
    registry_.CreateKey("HKLM", "Software\\T\\C");
    WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\T\\A", "v", "x");
    // A key without subkeys, to cover the case where there is nothing below to delete first.
    WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Leaf", "v", "x");
    EXPECT_TRUE(registry_.DeleteKeyTree("HKLM", "Software\\T")) << windows;
    EXPECT_TRUE(registry_.DeleteKeyTree("HKLM", "Software\\Leaf")) << windows;
    for (const char* gone : {"Software\\T", "Software\\T\\A", "Software\\Leaf"})
      EXPECT_FALSE(registry_.KeyExists("HKLM", gone)) << windows << " " << gone;
    // The tree went a moment ago, so there is no key left to delete and the answer is false.
    EXPECT_FALSE(registry_.DeleteKeyTree("HKLM", "Software\\T")) << windows;
    // A key the registry guard keeps stays, and says so.
    EXPECT_FALSE(registry_.DeleteKeyTree("HKLM", "Software")) << windows;
    EXPECT_TRUE(registry_.KeyExists("HKLM", "Software")) << windows;
  }
}

TEST_F(RegistryTest, DeleteValueLogsAllButAMissingKey) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "v", "x");
  // Value names match in any case: "V" removes "v", which is why the next call finds nothing and
  // logs code 2.
  EXPECT_TRUE(registry_.DeleteValue("HKLM", kKey, "V"));
  EXPECT_FALSE(registry_.DeleteValue("HKLM", kKey, "v"));
  EXPECT_FALSE(registry_.DeleteValue("HKLM", "Software\\Missing", "v"));
  winsim::FailNextCall("RegOpenKeyExA", ERROR_ACCESS_DENIED);
  // False can also mean that the key could not be opened. Only the log tells a refused key from a
  // missing one.
  EXPECT_FALSE(registry_.KeyExists("HKLM", kKey));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Registry::DeleteValue: RegDeleteValue returned error code2",
                            "Registry::openKey: could not open key Software\\Corvane\\Test (error "
                            "code 5)"}));
}

TEST_F(RegistryTest, RemoteComputers) {
  AddComputer(machine_, "SERVER1");
  HKEY remote = nullptr;
  // The remote registry is filled through the Windows call and not through the class under test,
  // so a mistake in the class cannot hide itself.
  ASSERT_EQ(RegConnectRegistryA("SERVER1", HKEY_LOCAL_MACHINE, &remote), ERROR_SUCCESS);
  WriteRegistryText(remote, "Software\\Classes\\.prn", "", "remote class");
  WriteRegistryText(remote, kKey, "where", "remote");
  RegCloseKey(remote);
  // The same key and value name as on the server, so the text read tells which computer answered.
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "where", "local");

  Registry server("server1");
  // Windows does not offer HKCR for a remote connection, so it is read from Software\Classes in
  // HKLM. HKCU and HKCC are not available remotely; they read as empty and log nothing.
  const struct {
    const char* root;
    const char* key;
    const char* value;
    const char* text;
  } cases[] = {{"HKLM", kKey, "where", "remote"},
               {"HKCR", ".prn", "", "remote class"},
               {"HKCU", kKey, "where", ""},
               {"HKCC", "System", "x", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(server.ReadValueAsString(c.root, c.key, c.value), c.text) << c.root;
  EXPECT_FALSE(server.KeyExists("HKCU", "Software"));
  EXPECT_TRUE(server.CreateKey("HKLM", "Software\\Made\\Remotely"));
  // The key was made on the server and must not turn up in the local registry.
  EXPECT_FALSE(registry_.KeyExists("HKLM", "Software\\Made"));

  server.setComputer("SERVER1");  // the same computer: the roots stay
  server.setComputer("");
  // An empty name means the local computer again. A root kept from SERVER1 would still give
  // "remote" here.
  EXPECT_EQ(server.ReadValueAsString("HKLM", kKey, "where"), "local");
  server.setComputer("NOSUCH");
  // With a computer that cannot be reached, reads give an empty text and do not fall back to the
  // local value.
  EXPECT_EQ(server.ReadValueAsString("HKLM", kKey, "where"), "");
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "Registry::getRemoteKey: could not access computer NOSUCH (error 53)"});
}

}  // namespace

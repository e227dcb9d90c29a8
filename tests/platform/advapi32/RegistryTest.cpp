#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <ktmw32.h>
#include <windows.h>

#include "MachineDatabase.h"
#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/SystemFacts.h"

namespace {

using winsim::testing::MachineFixture;
using namespace winsim::testing;

const char kKey[] = "SOFTWARE\\Corvane\\Test";

std::string Bytes(const char* data, size_t size) {
  return std::string(data, size);
}

class RegistryPlatformTest : public MachineFixture {
 protected:
  HKEY Open(HKEY root, const char* key, REGSAM access = KEY_ALL_ACCESS) {
    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyExA(root, key, 0, access, &opened), ERROR_SUCCESS) << key;
    return opened;
  }
  HKEY Create(HKEY root, const char* key, DWORD* disposition = nullptr) {
    HKEY created = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &created, disposition),
              ERROR_SUCCESS)
        << key;
    return created;
  }
};

TEST_F(RegistryPlatformTest, ValuesOfEveryTypeKeepTheirBytesAcrossProcesses) {
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"none", REG_NONE, ""},
      {"text", REG_SZ, Bytes("caf\xE9 \x80\0", 7)},
      {"empty text", REG_SZ, Bytes("\0", 1)},
      {"expand", REG_EXPAND_SZ, Bytes("%SystemRoot%\\x\0", 15)},
      {"binary", REG_BINARY, Bytes("\x00\xFF\x10\x00", 4)},
      {"empty binary", REG_BINARY, ""},
      {"dword", REG_DWORD, Bytes("\x78\x56\x34\x12", 4)},
      {"short dword", REG_DWORD, Bytes("\x01\x02", 2)},
      {"multi", REG_MULTI_SZ, Bytes("a\0\0b\0\0", 6)},
      {"qword", REG_QWORD, Bytes("\1\2\3\4\5\6\7\x08", 8)},
      {"", REG_SZ, Bytes("default\0", 8)},
  };
  for (const auto& c : cases) WriteRegistryValue(HKEY_LOCAL_MACHINE, kKey, c.name, c.type, c.bytes);
  // A second process reads the database afresh.
  winsim::Machine::Reset();
  for (const auto& c : cases) {
    DWORD type = 0xFFFF;
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, c.name, &type), c.bytes) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  // Texts stay readable in the database (its view "registry", as the sqlite3 shell shows it).
  EXPECT_EQ(SqlOnMachine(machine_.Root(), "SELECT data FROM registry WHERE name = 'expand'"),
            "%SystemRoot%\\x\n");
}

TEST_F(RegistryPlatformTest, QueryValueFollowsTheSizeConventions) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "Name", "abc");
  HKEY key = Open(HKEY_LOCAL_MACHINE, kKey, KEY_READ);
  DWORD type = 0, size = 0;
  // No buffer: the size, with the NUL.
  EXPECT_EQ(RegQueryValueExA(key, "name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  char small[2] = {'x', 'x'};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  char exact[4];
  size = sizeof exact;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(exact, "abc");
  EXPECT_EQ(
      RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), nullptr),
      ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  // A handle opened for reading cannot write.
  EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(key, "Name"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryPlatformTest, NamesIgnoreCaseAndKeepTheirSpelling) {
  DWORD disposition = 0;
  HKEY created = Create(HKEY_LOCAL_MACHINE, "Software\\MyVendor\\Sub\\Leaf", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(created);
  created = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\myvendor\\SUB", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegSetValueExA(created, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
  RegSetValueExA(created, "VALUE", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2);
  RegCloseKey(created);

  HKEY vendor = Open(HKEY_LOCAL_MACHINE, "software\\MYVENDOR");
  char name[32];
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(vendor, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Sub");
  EXPECT_EQ(length, 3u);
  HKEY sub = Open(vendor, "sub");
  length = sizeof name;
  DWORD count = 0;
  for (DWORD i = 0;
       RegEnumValueA(sub, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, length = sizeof name)
    ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(name, "Value");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "Software\\MyVendor\\Sub", "value"),
            Bytes("2\0", 2));
  RegCloseKey(sub);
  RegCloseKey(vendor);

  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Missing", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\Software", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
}

TEST_F(RegistryPlatformTest, EnumerationOrderAndShortBuffers) {
  for (const char* name : {"b", "A_c", "Aa", "a"})
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, (std::string(kKey) + "\\" + name).c_str()));
  HKEY key = Open(HKEY_LOCAL_MACHINE, kKey);
  for (const char* value : {"zeta", "alpha"})
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>("data"), 5);

  // Subkeys in upper-case order, as Windows NT keeps them ("_" after the letters).
  std::vector<std::string> names;
  char name[8];
  DWORD length = sizeof name;
  for (DWORD i = 0;
       RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, length = sizeof name)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "Aa", "A_c", "b"}));
  length = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 4, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  length = 2;  // "Aa" needs three with its NUL
  EXPECT_EQ(RegEnumKeyExA(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);

  // Values in the order they were made; data that does not fit reports its size.
  BYTE data[2];
  DWORD size = sizeof data;
  length = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  DWORD type = 0;
  length = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 1, name, &length, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "alpha");
  EXPECT_EQ(length, 5u);
  length = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  DWORD subKeys = 0, longestSubKey = 0, values = 0, longestName = 0, longestData = 0;
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &longestSubKey, nullptr,
                             &values, &longestName, &longestData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 4u);
  EXPECT_EQ(longestSubKey, 3u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(longestName, 5u);
  EXPECT_EQ(longestData, 5u);
  // Each figure asked alone is the same.
  DWORD alone = 0;
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &alone, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(alone, 4u);
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &alone,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(alone, 2u);
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &alone, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(alone, 5u);
  RegCloseKey(key);

  HKEY valuesOnly = Open(HKEY_LOCAL_MACHINE, kKey, KEY_QUERY_VALUE);
  length = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(valuesOnly, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_ACCESS_DENIED);
  RegCloseKey(valuesOnly);
}

TEST_F(RegistryPlatformTest, DeletingAKeyWithSubkeysDependsOnTheFamily) {
  const struct {
    const char* windows;
    LONG result;
    bool treeLeft;
  } cases[] = {{"XP", ERROR_ACCESS_DENIED, true},
               {"NT4", ERROR_ACCESS_DENIED, true},
               {"98", ERROR_SUCCESS, false}};
  // The number of subkeys asked alone, which the machine keeps as keys come and go.
  const auto subKeysOf = [](const char* path) {
    HKEY key = nullptr;
    DWORD count = 99;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr);
      RegCloseKey(key);
    }
    return count;
  };
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    const DWORD before = subKeysOf("SOFTWARE");
    WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Child", "v", "x");
    WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Child\\Deeper", "v", "x");
    EXPECT_EQ(subKeysOf("SOFTWARE"), before + 1) << c.windows;
    EXPECT_EQ(subKeysOf("SOFTWARE\\Tree\\Child"), 1u) << c.windows;
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Child\\Deeper"), ERROR_SUCCESS);
    EXPECT_EQ(subKeysOf("SOFTWARE\\Tree\\Child"), 0u) << c.windows;
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\tree"), c.result) << c.windows;
    EXPECT_EQ(RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Child"), c.treeLeft);
    EXPECT_EQ(subKeysOf("SOFTWARE"), c.treeLeft ? before + 1 : before) << c.windows;
    // Without subkeys the key goes, values and all.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Child"),
              c.treeLeft ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree"),
              c.treeLeft ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(subKeysOf("SOFTWARE"), before) << c.windows;
  }
}

// What a transaction deletes is kept as a whole at its commit, and nothing of it when it is
// rolled back, closed before a commit, or its commit fails; another process sees the state before
// it until the commit. An ended transaction takes no more calls, and one is open at a time.
TEST_F(RegistryPlatformTest, ATransactionKeepsItsDeletionsAsAWholeOrNotAtAll) {
  const char kA[] = "SOFTWARE\\Corvane\\Test\\A";
  const char kB[] = "SOFTWARE\\Corvane\\Test\\B";
  const char kCount[] =
      "SELECT count(*) FROM registry_keys WHERE upper IN ('A', 'B');"
      "SELECT count(*) FROM registry_values WHERE upper = 'V'";
  const struct {
    const char* end;
    std::function<BOOL(HANDLE)> call;
    DWORD error;  // of a call that fails
    bool kept;
  } cases[] = {
      {"commit", CommitTransaction, ERROR_SUCCESS, true},
      {"rollback", RollbackTransaction, ERROR_SUCCESS, false},
      {"close", CloseHandle, ERROR_SUCCESS, false},
      {"failed commit",
       [](HANDLE transaction) {
         winsim::FailNextCall("CommitTransaction", ERROR_DISK_FULL);
         return CommitTransaction(transaction);
       },
       ERROR_DISK_FULL, false},
  };
  for (const auto& c : cases) {
    WriteRegistryText(HKEY_LOCAL_MACHINE, kA, "v", "1");
    WriteRegistryText(HKEY_LOCAL_MACHINE, kB, "v", "2");
    HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    ASSERT_NE(transaction, INVALID_HANDLE_VALUE) << c.end;
    EXPECT_EQ(CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY)) << c.end;
    EXPECT_EQ(RegDeleteKeyTransactedA(HKEY_LOCAL_MACHINE, kA, 0, 0, transaction, nullptr),
              ERROR_SUCCESS)
        << c.end;
    HKEY b = nullptr;
    ASSERT_EQ(
        RegOpenKeyTransactedA(HKEY_LOCAL_MACHINE, kB, 0, KEY_ALL_ACCESS, &b, transaction, nullptr),
        ERROR_SUCCESS)
        << c.end;
    EXPECT_EQ(RegDeleteValueA(b, "v"), ERROR_SUCCESS) << c.end;
    RegCloseKey(b);
    EXPECT_EQ(RegDeleteKeyTransactedA(HKEY_LOCAL_MACHINE, kB, 0, 0, transaction, nullptr),
              ERROR_SUCCESS)
        << c.end;
    // The transaction sees its own deletions, another process nothing of them yet.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kA)) << c.end;
    EXPECT_EQ(SqlOnMachine(machine_.Root(), kCount), "2\n2\n") << c.end;

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(c.call(transaction), c.error == ERROR_SUCCESS ? TRUE : FALSE) << c.end;
    EXPECT_EQ(GetLastError(), c.error) << c.end;
    const bool closed = std::string(c.end) == "close";
    EXPECT_EQ(CommitTransaction(transaction), FALSE) << c.end;
    EXPECT_EQ(GetLastError(),
              static_cast<DWORD>(closed ? ERROR_INVALID_HANDLE : ERROR_TRANSACTION_NOT_ACTIVE))
        << c.end;
    EXPECT_EQ(RegDeleteKeyTransactedA(HKEY_LOCAL_MACHINE, kKey, 0, 0, transaction, nullptr),
              closed ? ERROR_INVALID_HANDLE : ERROR_TRANSACTION_NOT_ACTIVE)
        << c.end;
    if (!closed) EXPECT_TRUE(CloseHandle(transaction)) << c.end;
    EXPECT_EQ(SqlOnMachine(machine_.Root(), kCount), c.kept ? "0\n0\n" : "2\n2\n") << c.end;
    EXPECT_EQ(RegistryKeyExists(HKEY_LOCAL_MACHINE, kB), !c.kept) << c.end;
    EXPECT_EQ(RegDeleteKeyTransactedA(HKEY_LOCAL_MACHINE, kKey, 0, 0, transaction, nullptr),
              ERROR_INVALID_HANDLE)
        << c.end;
  }
}

// Another thread's calls wait for the transaction's end instead of joining it: after a rollback
// the key it deleted is there for them.
TEST_F(RegistryPlatformTest, AnotherThreadWaitsForTheTransactionsEnd) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "v", "1");
  HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
  ASSERT_NE(transaction, INVALID_HANDLE_VALUE);
  ASSERT_EQ(RegDeleteKeyTransactedA(HKEY_LOCAL_MACHINE, kKey, 0, 0, transaction, nullptr),
            ERROR_SUCCESS);
  std::atomic<bool> asking{false};
  LONG seen = ERROR_INVALID_FUNCTION;
  std::thread other([&] {
    asking = true;
    HKEY key = nullptr;
    seen = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key);
    if (key) RegCloseKey(key);
  });
  // Room for the other thread to reach its call before the rollback (it passes either way).
  while (!asking) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(RollbackTransaction(transaction));
  other.join();
  EXPECT_EQ(seen, ERROR_SUCCESS);
  EXPECT_TRUE(CloseHandle(transaction));
}

TEST_F(RegistryPlatformTest, AHandleToADeletedKeyFails) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kKey);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
            ERROR_KEY_DELETED);
  RegCloseKey(key);
}

// A key is found by its path anew after it was deleted there and made again, by this process or
// another one, below a predefined key as below an open handle; a handle to the deleted key
// tells so whatever it asks.
TEST_F(RegistryPlatformTest, AKeyMadeAgainAtItsPathIsTheOneFound) {
  const std::string path = std::string(kKey) + "\\Sub\\Leaf";
  const std::string reg = "Windows Registry Editor Version 5.00\n\n[-HKEY_LOCAL_MACHINE\\" + path +
                          "]\n\n[HKEY_LOCAL_MACHINE\\" + path + "]\n\"v\"=\"";
  const struct {
    const char* by;
    std::function<void(const std::string& value)> makeAgain;
  } cases[] = {
      {"this process",
       [&](const std::string& value) {
         EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str()), ERROR_SUCCESS);
         WriteRegistryText(HKEY_LOCAL_MACHINE, path, "v", value);
       }},
      {"another process",
       [&](const std::string& value) {
         std::string error;
         EXPECT_TRUE(winsim::ImportRegistryFile(machine_.Root(), reg + value + "\"\n", &error))
             << error;
       }},
  };
  HKEY parent = Create(HKEY_LOCAL_MACHINE, kKey);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.by);
    WriteRegistryText(HKEY_LOCAL_MACHINE, path, "v", "first");
    HKEY old = Open(HKEY_LOCAL_MACHINE, path.c_str());
    EXPECT_EQ(RegistryValueBytes(parent, "Sub\\Leaf", "v"), Bytes("first\0", 6));
    c.makeAgain("again");
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, path, "v"), Bytes("again\0", 6));
    EXPECT_EQ(RegistryValueBytes(parent, "Sub\\Leaf", "v"), Bytes("again\0", 6));
    DWORD count = 0;
    EXPECT_EQ(RegQueryInfoKeyA(old, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryInfoKeyA(old, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryInfoKeyA(old, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                               &count, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    RegCloseKey(old);
    EXPECT_EQ(RegDeleteKeyA(parent, "Sub\\Leaf"), ERROR_SUCCESS);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, path));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str()), ERROR_FILE_NOT_FOUND);
  }
  RegCloseKey(parent);
}

TEST_F(RegistryPlatformTest, PredefinedKeysStandForPlacesInTheHives) {
  WriteRegistryText(HKEY_CLASSES_ROOT, ".ext", "", "ExtFile");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "Software\\Classes\\.ext", ""),
            Bytes("ExtFile\0", 8));
  WriteRegistryText(HKEY_CURRENT_USER, "Environment", "PATH", "C:\\bin");
  EXPECT_EQ(RegistryValueBytes(HKEY_USERS, std::string(winsim::kUserSid) + "\\Environment", "PATH"),
            Bytes("C:\\bin\0", 7));
  EXPECT_TRUE(RegistryKeyExists(HKEY_USERS, ".DEFAULT"));
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryPlatformTest, ChangesOfAnotherProcessAreSeen) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "v", "mine");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "v"), Bytes("mine\0", 5));
  // Another process on the same machine writes the database.
  SqlOnMachine(machine_.Root(),
               "UPDATE registry_values SET data = x'74686569727300' WHERE name = 'v'");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "v"), Bytes("theirs\0", 7));
}

TEST_F(RegistryPlatformTest, RemoteComputersHaveRegistriesOfTheirOwn) {
  AddComputer(machine_, "Server1", {{"windows", "2003"}, {"servicePack", 1}});
  machine_.SetFacts({{"computerName", "OFFICE-PC"}});
  HKEY remote = nullptr;
  ASSERT_EQ(RegConnectRegistryA("\\\\SERVER1", HKEY_LOCAL_MACHINE, &remote), ERROR_SUCCESS);
  WriteRegistryText(remote, kKey, "where", "remote");
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));
  EXPECT_EQ(
      RegistryValueBytes(remote, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CSDVersion"),
      Bytes("Service Pack 1\0", 15));
  RegCloseKey(remote);
  // The remote computer's registry lies in the machine's own database.
  EXPECT_EQ(
      SqlOnMachine(machine_.Root(), "SELECT computer, data FROM registry WHERE name = 'where'"),
      "Server1|remote\n");

  HKEY other = nullptr;
  EXPECT_EQ(RegConnectRegistryA("server1", HKEY_LOCAL_MACHINE, &other), ERROR_SUCCESS);
  EXPECT_EQ(RegistryValueBytes(other, kKey, "where"), Bytes("remote\0", 7));
  RegCloseKey(other);

  const struct {
    const char* computer;
    HKEY root;
    LONG result;
  } cases[] = {{"NOSUCH", HKEY_LOCAL_MACHINE, ERROR_BAD_NETPATH},
               {"Server1", HKEY_CURRENT_USER, ERROR_INVALID_HANDLE},
               {"Server1", HKEY_USERS, ERROR_SUCCESS},
               {nullptr, HKEY_LOCAL_MACHINE, ERROR_SUCCESS},
               {"office-pc", HKEY_LOCAL_MACHINE, ERROR_SUCCESS}};
  for (const auto& c : cases) {
    HKEY key = nullptr;
    EXPECT_EQ(RegConnectRegistryA(c.computer, c.root, &key), c.result)
        << (c.computer ? c.computer : "(local)");
    if (key) RegCloseKey(key);
  }
  // The local computer's own name reaches the local registry.
  HKEY local = nullptr;
  RegConnectRegistryA("\\\\OFFICE-PC", HKEY_LOCAL_MACHINE, &local);
  WriteRegistryText(local, kKey, "where", "local");
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kKey, "where"), Bytes("local\0", 6));
  RegCloseKey(local);
}

TEST_F(RegistryPlatformTest, TestsCanMakeTheNextCallFail) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "v", "x");
  winsim::FailNextCall("RegOpenKeyExA", ERROR_ACCESS_DENIED);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryPlatformTest, KeysInheritOrTakeTheirAccessLists) {
  DWORD size = 0;
  HKEY parent = Create(HKEY_LOCAL_MACHINE, kKey);
  EXPECT_EQ(RegGetKeySecurity(parent, DACL_SECURITY_INFORMATION, nullptr, &size),
            ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(size, sizeof(SECURITY_DESCRIPTOR_RELATIVE));
  // A fresh key inherits the entries meant for subkeys, marked as inherited.
  const nlohmann::json inherited = RegistryKeyAccess(HKEY_LOCAL_MACHINE, kKey);
  ASSERT_TRUE(inherited.is_array());
  ASSERT_FALSE(inherited.empty());
  EXPECT_EQ(inherited[0]["sid"], "S-1-5-32-544");
  EXPECT_EQ(inherited[0]["flags"], CONTAINER_INHERIT_ACE | INHERITED_ACE);

  // An explicit list, made the documented way, replaces it.
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(
      AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPLICIT_ACCESS_A access{};
  access.grfAccessPermissions = KEY_READ;
  access.grfAccessMode = SET_ACCESS;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.ptstrName = static_cast<LPSTR>(everyone);
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclA(1, &access, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  EXPECT_EQ(RegSetKeySecurity(parent, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
  const nlohmann::json readOnly = {
      {{"type", 0}, {"flags", 0}, {"mask", KEY_READ}, {"sid", "S-1-1-0"}}};
  EXPECT_EQ(RegistryKeyAccess(HKEY_LOCAL_MACHINE, kKey), readOnly);
  // Its entry is not for subkeys, so a child made plainly inherits nothing...
  RegCloseKey(Create(parent, "Plain"));
  EXPECT_EQ(RegistryKeyAccess(parent, "Plain"), nlohmann::json::array());
  // ...and one made with the descriptor gets the list itself.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  HKEY child = nullptr;
  EXPECT_EQ(
      RegCreateKeyExA(parent, "Given", 0, nullptr, 0, KEY_ALL_ACCESS, &attributes, &child, nullptr),
      ERROR_SUCCESS);
  EXPECT_EQ(RegistryKeyAccess(parent, "Given"), readOnly);
  RegCloseKey(child);
  FreeSid(everyone);
  LocalFree(acl);
  RegCloseKey(parent);

  // The 9x family has no key security.
  SetWindows(machine_, "ME");
  HKEY key = Open(HKEY_LOCAL_MACHINE, kKey);
  EXPECT_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size),
            ERROR_CALL_NOT_IMPLEMENTED);
  RegCloseKey(key);
}

}  // namespace

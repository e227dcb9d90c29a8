// Registry access on the local computer or a remote one. Root keys are named by short texts
// ("HKLM", "HKCU", "HKU", "HKCR", "HKCC") so that configuration files can pass them through;
// values travel as RegistryValue records. Every operation opens what it needs and closes it
// before it returns; only the object's root handles stay open until closeKeys.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

#include "common/StdString.h"

// One registry value; whoever fills the record sets its type.
struct RegistryValue {
  static constexpr int32_t kNone = 0;        // none, or a type the registry class cannot carry
  static constexpr int32_t kNumber = 1;      // REG_DWORD
  static constexpr int32_t kText = 2;        // REG_SZ
  static constexpr int32_t kExpandText = 3;  // REG_EXPAND_SZ, kept unexpanded
  static constexpr int32_t kBinary = 4;      // REG_BINARY given as hexadecimal text; write only
  static constexpr int32_t kTextList = 5;    // REG_MULTI_SZ; read only

  int32_t type = kNone;
  uint32_t number = 0;
  CStdString text;
  std::vector<CStdString> list;
};

// One object per task, on one thread.
class Registry {
 public:
  Registry();
  // An empty name is the local computer.
  explicit Registry(const CStdString& computer);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  void setComputer(const CStdString& computer);
  // The handle of a named root, or null; an "HKCR" handle belongs to the caller.
  HKEY getRootKey(const CStdString& root);
  // Null when the key does not open.
  HKEY openKey(const CStdString& root, const CStdString& key, REGSAM access);

  bool KeyExists(const CStdString& root, const CStdString& key);
  // True when the value exists, whatever its data, and also when the key or the value cannot be
  // read for another reason than their absence (an invalid root holds nothing): what a removal
  // may not count as gone.
  bool HasValue(const CStdString& root, const CStdString& key, const CStdString& value);
  // True when the value exists and its data is not empty.
  bool ValueExists(const CStdString& root, const CStdString& key, const CStdString& value);
  // True when the key has no subkeys and no values other than the default one.
  bool isKeyEmpty(const CStdString& root, const CStdString& key);

  bool ReadValue(const CStdString& root, const CStdString& key, const CStdString& value,
                 RegistryValue& result);
  // Numbers as signed decimals, texts as they are, lists as "|" + item for every item; empty
  // when the value cannot be read.
  CStdString ReadValueAsString(const CStdString& root, const CStdString& key,
                               const CStdString& value);
  // The key must exist.
  bool WriteValue(const CStdString& root, const CStdString& key, const CStdString& value,
                  const RegistryValue& data);
  // Creates every missing level of the path. A new level takes its parent's access list, or
  // with inheritAccess false one that gives Everyone full access.
  bool CreateKey(const CStdString& root, const CStdString& path, bool inheritAccess = true);
  bool DeleteValue(const CStdString& root, const CStdString& key, const CStdString& value);
  // Deletes the key when it is empty, and with climb its ancestors that it leaves empty; true
  // when at least one key was deleted.
  bool DeleteEmptyKey(const CStdString& root, const CStdString& path, bool climb);
  // Removes the empty keys of a subtree; keys that hold values, and their ancestors, stay.
  bool CleanKey(const CStdString& root, const CStdString& path);
  // Deletes the key with everything below it; true when it went (false when the registry guard
  // keeps it, when it was not there, or when it stays).
  bool DeleteKeyTree(const CStdString& root, const CStdString& path);

  void closeKeys();

  // The local registry's keys are opened and deleted inside the transaction (a handle of
  // CreateTransaction, see ktmw32.h) until it is set to null; the caller commits it.
  void setTransaction(HANDLE transaction) { transaction_ = transaction; }

  // Hexadecimal text to bytes, two digits a byte; an odd length gets a "0" appended.
  static std::vector<BYTE> hexToBinary(const CStdString& hex);

 private:
  HKEY getRemoteKey(HKEY predefined);
  // Closes a root handle that getRootKey opened for one operation.
  void releaseRootKey(HKEY root);
  LONG createKeyWithEveryoneAccess(HKEY parent, const CStdString& level, HKEY* key);
  DWORD cloneKeyAccess(HKEY parent, HKEY key);
  // RegDeleteKeyA of the key below the root, its result in *code; false when the root is none.
  bool deleteKey(const CStdString& root, const CStdString& key, LONG* code);
  bool cleanHelper(const CStdString& root, const CStdString& key, bool force);

  // RegOpenKeyExA or RegDeleteKeyA, in the transaction when one is set.
  LONG open(HKEY rootKey, const CStdString& key, REGSAM access, HKEY* opened);
  LONG erase(HKEY rootKey, const CStdString& key);

  CStdString computer_;
  HKEY localMachine_ = nullptr;
  HKEY users_ = nullptr;
  HANDLE transaction_ = nullptr;
};

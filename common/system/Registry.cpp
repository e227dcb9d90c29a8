#include "common/system/Registry.h"

#include <cstdlib>
#include <cstring>

#include "common/DebugLog.h"
#include "common/FullDisk.h"
#include "common/OSInfo.h"
#include "removal/RegistryGuard.h"

namespace {

bool IsPredefinedRoot(HKEY key) {
  return key == HKEY_LOCAL_MACHINE || key == HKEY_USERS || key == HKEY_CURRENT_USER ||
         key == HKEY_CURRENT_CONFIG || key == HKEY_CLASSES_ROOT;
}

}  // namespace

Registry::Registry() = default;

Registry::Registry(const CStdString& computer) : computer_(computer) {}

Registry::~Registry() {
  closeKeys();
}

void Registry::setComputer(const CStdString& computer) {
  if (computer_.CompareNoCase(computer.c_str()) == 0) return;
  closeKeys();
  computer_ = computer;
  if (computer_.IsEmpty()) {
    localMachine_ = HKEY_LOCAL_MACHINE;
    users_ = HKEY_USERS;
  }
}

void Registry::closeKeys() {
  if (localMachine_) RegCloseKey(localMachine_);
  if (users_) RegCloseKey(users_);
  localMachine_ = nullptr;
  users_ = nullptr;
}

HKEY Registry::getRemoteKey(HKEY predefined) {
  HKEY key = nullptr;
  const LONG code =
      RegConnectRegistryA(computer_.IsEmpty() ? nullptr : computer_.c_str(), predefined, &key);
  if (code != ERROR_SUCCESS) {
    GetDebugLog() << "Registry::getRemoteKey: could not access computer " << computer_ << " (error "
                  << code << ")" << std::endl;
    return nullptr;
  }
  return key;
}

HKEY Registry::getRootKey(const CStdString& root) {
  if (root.CompareNoCase("HKLM") == 0) {
    if (!localMachine_) localMachine_ = getRemoteKey(HKEY_LOCAL_MACHINE);
    return localMachine_;
  }
  if (root.CompareNoCase("HKU") == 0) {
    if (!users_) users_ = getRemoteKey(HKEY_USERS);
    return users_;
  }
  if (root.CompareNoCase("HKCU") == 0) return computer_.IsEmpty() ? HKEY_CURRENT_USER : nullptr;
  if (root.CompareNoCase("HKCC") == 0) return computer_.IsEmpty() ? HKEY_CURRENT_CONFIG : nullptr;
  if (root.CompareNoCase("HKCR") == 0) {
    HKEY machine = getRootKey("HKLM");
    HKEY classes = nullptr;
    if (!machine || RegOpenKeyA(machine, "Software\\Classes", &classes) != ERROR_SUCCESS)
      return nullptr;
    return classes;
  }
  GetDebugLog() << "Registry::getRootKey: invalid root key " << root << std::endl;
  return nullptr;
}

void Registry::releaseRootKey(HKEY root) {
  if (root && root != localMachine_ && root != users_ && !IsPredefinedRoot(root)) RegCloseKey(root);
}

LONG Registry::open(HKEY rootKey, const CStdString& key, REGSAM access, HKEY* opened) {
  if (transaction_)
    return RegOpenKeyTransactedA(rootKey, key.c_str(), 0, access, opened, transaction_, nullptr);
  return RegOpenKeyExA(rootKey, key.c_str(), 0, access, opened);
}

LONG Registry::erase(HKEY rootKey, const CStdString& key) {
  if (transaction_)
    return RegDeleteKeyTransactedA(rootKey, key.c_str(), 0, 0, transaction_, nullptr);
  return RegDeleteKeyA(rootKey, key.c_str());
}

HKEY Registry::openKey(const CStdString& root, const CStdString& key, REGSAM access) {
  HKEY rootKey = getRootKey(root);
  if (!rootKey) return nullptr;
  HKEY opened = nullptr;
  const LONG code = open(rootKey, key, access, &opened);
  releaseRootKey(rootKey);
  if (code == ERROR_SUCCESS) return opened;
  if (code != ERROR_FILE_NOT_FOUND)
    GetDebugLog() << "Registry::openKey: could not open key " << key << " (error code " << code
                  << ")" << std::endl;
  return nullptr;
}

bool Registry::KeyExists(const CStdString& root, const CStdString& key) {
  HKEY opened = openKey(root, key, KEY_READ);
  if (!opened) return false;
  RegCloseKey(opened);
  return true;
}

bool Registry::HasValue(const CStdString& root, const CStdString& key, const CStdString& value) {
  HKEY rootKey = getRootKey(root);
  if (!rootKey) return false;  // no such root holds anything
  HKEY opened = nullptr;
  LONG code = open(rootKey, key, KEY_READ, &opened);
  releaseRootKey(rootKey);
  if (code == ERROR_SUCCESS) {
    DWORD size = 0;
    code = RegQueryValueExA(opened, value.c_str(), nullptr, nullptr, nullptr, &size);
    RegCloseKey(opened);
  }
  return code != ERROR_FILE_NOT_FOUND;
}

bool Registry::ValueExists(const CStdString& root, const CStdString& key, const CStdString& value) {
  HKEY opened = openKey(root, key, KEY_READ);
  if (!opened) return false;
  DWORD size = 0;
  bool exists = false;
  if (RegQueryValueExA(opened, value.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
      size != 0) {
    std::vector<BYTE> data(size, 0);
    exists = RegQueryValueExA(opened, value.c_str(), nullptr, nullptr, data.data(), &size) ==
                 ERROR_SUCCESS &&
             size != 0;
  }
  RegCloseKey(opened);
  return exists;
}

bool Registry::isKeyEmpty(const CStdString& root, const CStdString& key) {
  HKEY opened = openKey(root, key, KEY_READ);
  if (!opened) return false;
  DWORD subKeys = 0, values = 0, longestValueName = 0;
  const LONG code = RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                     &values, &longestValueName, nullptr, nullptr, nullptr);
  RegCloseKey(opened);
  // Only the default value (the one without a name) may be there.
  return code == ERROR_SUCCESS && subKeys == 0 &&
         (values == 0 || (values == 1 && longestValueName == 0));
}

bool Registry::ReadValue(const CStdString& root, const CStdString& key, const CStdString& value,
                         RegistryValue& result) {
  HKEY opened = openKey(root, key, KEY_READ);
  if (!opened) return false;
  DWORD size = 0;
  DWORD type = REG_NONE;
  if (RegQueryValueExA(opened, value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      size == 0) {
    RegCloseKey(opened);
    return false;
  }
  std::vector<BYTE> data(size, 0);
  const LONG code = RegQueryValueExA(opened, value.c_str(), nullptr, &type, data.data(), &size);
  RegCloseKey(opened);
  if (code != ERROR_SUCCESS) {
    GetDebugLog() << "Registry::ReadValue: could not query value " << value << " (return code "
                  << code << ")" << std::endl;
    return false;
  }
  const char* bytes = reinterpret_cast<const char*>(data.data());
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      result.type = type == REG_SZ ? RegistryValue::kText : RegistryValue::kExpandText;
      result.text = CStdString(bytes, strnlen(bytes, size));
      return true;
    case REG_DWORD:
      result.type = RegistryValue::kNumber;
      result.number = 0;
      std::memcpy(&result.number, bytes, size < 4 ? size : 4);
      return true;
    case REG_MULTI_SZ:
      result.type = RegistryValue::kTextList;
      result.list.clear();
      for (size_t start = 0; start < size;) {
        const size_t length = strnlen(bytes + start, size - start);
        if (length) result.list.push_back(CStdString(bytes + start, length));
        start += length + 1;
      }
      return true;
    default:
      result.type = RegistryValue::kNone;
      GetDebugLog() << "Registry::ReadValue: registry entry " << value
                    << " had unsupported data type " << type << std::endl;
      return false;
  }
}

CStdString Registry::ReadValueAsString(const CStdString& root, const CStdString& key,
                                       const CStdString& value) {
  RegistryValue data;
  if (!ReadValue(root, key, value, data)) return CStdString();
  CStdString text;
  switch (data.type) {
    case RegistryValue::kNumber:
      text.Format("%d", static_cast<int>(data.number));
      break;
    case RegistryValue::kText:
    case RegistryValue::kExpandText:
      text = data.text;
      break;
    case RegistryValue::kTextList:
      for (const CStdString& item : data.list) text += "|" + item;
      break;
    default:
      break;
  }
  return text;
}

std::vector<BYTE> Registry::hexToBinary(const CStdString& hex) {
  CStdString even = hex;
  if (even.GetLength() % 2) even += "0";
  std::vector<BYTE> bytes;
  for (int i = 0; i + 1 < even.GetLength(); i += 2) {
    const CStdString pair = even.Mid(i, 2);
    bytes.push_back(static_cast<BYTE>(std::strtol(pair.c_str(), nullptr, 16)));
  }
  return bytes;
}

bool Registry::WriteValue(const CStdString& root, const CStdString& key, const CStdString& value,
                          const RegistryValue& data) {
  HKEY opened = openKey(root, key, KEY_ALL_ACCESS);
  if (!opened) return false;
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
  switch (data.type) {
    case RegistryValue::kNumber:
      type = REG_DWORD;
      bytes.resize(4);
      std::memcpy(bytes.data(), &data.number, 4);
      break;
    case RegistryValue::kText:
    case RegistryValue::kExpandText:
      type = data.type == RegistryValue::kText ? REG_SZ : REG_EXPAND_SZ;
      bytes.assign(data.text.c_str(), data.text.c_str() + data.text.size() + 1);
      break;
    case RegistryValue::kBinary:
      type = REG_BINARY;
      bytes = hexToBinary(data.text);
      break;
    case RegistryValue::kTextList:
      GetDebugLog() << "Registry::WriteValue: unsupported registry type Reg_Multi_String"
                    << std::endl;
      RegCloseKey(opened);
      return false;
    default:
      GetDebugLog() << "Registry::WriteValue: unsupported registry type " << data.type << std::endl;
      RegCloseKey(opened);
      return false;
  }
  const LONG code = RegSetValueExA(opened, value.c_str(), 0, type, bytes.data(),
                                   static_cast<DWORD>(bytes.size()));
  if (code != ERROR_SUCCESS) {
    FullDisk::Note(static_cast<unsigned long>(code));
    GetDebugLog() << "Registry::WriteValue: RegSetValueEx returned with code " << code << std::endl;
  }
  RegCloseKey(opened);
  return code == ERROR_SUCCESS;
}

bool Registry::CreateKey(const CStdString& root, const CStdString& path, bool inheritAccess) {
  HKEY rootKey = getRootKey(root);
  if (!rootKey) return false;
  HKEY parent = rootKey;
  bool result = true;
  CStdString rest = path;
  for (;;) {
    const int slash = rest.Find('\\');
    const CStdString level = slash < 0 ? rest : rest.Left(slash);
    rest = slash < 0 ? CStdString() : rest.Mid(slash + 1);
    if (level.IsEmpty()) break;
    HKEY next = nullptr;
    if (RegOpenKeyExA(parent, level.c_str(), 0, KEY_READ, &next) != ERROR_SUCCESS) {
      next = nullptr;
      LONG code = ERROR_SUCCESS;
      if (inheritAccess) {
        DWORD disposition = 0;
        code = RegCreateKeyExA(parent, level.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &next, &disposition);
        if (code == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY)
          cloneKeyAccess(parent, next);
      } else {
        code = createKeyWithEveryoneAccess(parent, level, &next);
      }
      if (code != ERROR_SUCCESS) {
        FullDisk::Note(static_cast<unsigned long>(code));
        GetDebugLog() << "Registry::CreateKey: RegCreteKeyEx of " << level << " failed with code "
                      << code << std::endl;
        result = false;
        break;
      }
    }
    if (parent != rootKey) RegCloseKey(parent);
    parent = next;
  }
  if (parent != rootKey) RegCloseKey(parent);
  releaseRootKey(rootKey);
  return result;
}

LONG Registry::createKeyWithEveryoneAccess(HKEY parent, const CStdString& level, HKEY* key) {
  using SetEntriesInAclFunction = DWORD(WINAPI*)(ULONG, PEXPLICIT_ACCESS_A, PACL, PACL*);
  // Without the access-list function (the 9x family, or a damaged system) the key is made
  // plainly rather than skipped: callers go on to write into it.
  auto createPlainly = [&] {
    return RegCreateKeyExA(parent, level.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, key, nullptr);
  };
  HMODULE advapi = LoadLibraryA("ADVAPI32.DLL");
  if (!advapi) {
    GetDebugLog() << "Registry::CreateKey: Can't find ADVAPI32.dll on the system.  Can't create "
                     "key with special permission. "
                  << std::endl;
    return createPlainly();
  }
  auto setEntriesInAcl = reinterpret_cast<SetEntriesInAclFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(advapi, "SetEntriesInAclA")));
  if (!setEntriesInAcl) {
    FreeLibrary(advapi);
    GetDebugLog() << "Registry::CreateKey: no SetEntriesInAclA; " << level
                  << " is created without special permission." << std::endl;
    return createPlainly();
  }
  SID_IDENTIFIER_AUTHORITY worldAuthority = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&worldAuthority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  EXPLICIT_ACCESS_A access{};
  access.grfAccessPermissions = KEY_ALL_ACCESS;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPSTR>(everyone);
  PACL acl = nullptr;
  setEntriesInAcl(1, &access, nullptr, &acl);
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
  const LONG code = RegCreateKeyExA(parent, level.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, &attributes, key, nullptr);
  if (everyone) FreeSid(everyone);
  if (acl) LocalFree(acl);
  FreeLibrary(advapi);
  return code;
}

DWORD Registry::cloneKeyAccess(HKEY parent, HKEY key) {
  if (OSInfo().Is9x()) return ERROR_SUCCESS;
  DWORD size = 0;
  LONG code = RegGetKeySecurity(parent, DACL_SECURITY_INFORMATION, nullptr, &size);
  if (code != ERROR_INSUFFICIENT_BUFFER) {
    GetDebugLog() << "Registry::cloneKeyAccess: ruh roh, something went wrong; error " << code
                  << std::endl;
    return static_cast<DWORD>(code);
  }
  if (size == 0) {
    GetDebugLog() << "Registry::cloneKeyAccess: size is an unbelievable value..." << std::endl;
    return ERROR_INVALID_FUNCTION;
  }
  std::vector<BYTE> descriptor(size, 0);
  code = RegGetKeySecurity(parent, DACL_SECURITY_INFORMATION, descriptor.data(), &size);
  if (code != ERROR_SUCCESS) {
    GetDebugLog() << "Registry::cloneKeyAccess: RegGetKeySecurity returned " << code << std::endl;
    return static_cast<DWORD>(code);
  }
  code = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data());
  if (code != ERROR_SUCCESS)
    GetDebugLog() << "Registry::cloneKeyAccess: RegSetKeySecurity returned " << code << std::endl;
  return static_cast<DWORD>(code);
}

bool Registry::DeleteValue(const CStdString& root, const CStdString& key, const CStdString& value) {
  HKEY opened = openKey(root, key, KEY_ALL_ACCESS);
  if (!opened) return false;
  const LONG code = RegDeleteValueA(opened, value.c_str());
  RegCloseKey(opened);
  if (code != ERROR_SUCCESS) {
    FullDisk::Note(static_cast<unsigned long>(code));
    GetDebugLog() << "Registry::DeleteValue: RegDeleteValue returned error code" << code
                  << std::endl;
  }
  return code == ERROR_SUCCESS;
}

bool Registry::DeleteEmptyKey(const CStdString& root, const CStdString& path, bool climb) {
  HKEY rootKey = getRootKey(root);
  if (!rootKey) return false;
  bool deleted = false;
  CStdString current = path;
  // An empty kept key (a Run key with no value left) stays, and so does everything above it.
  while (!current.IsEmpty() && isKeyEmpty(root, current) &&
         RegistryGuard::mayDeleteKey(root, current)) {
    const LONG code = erase(rootKey, current);
    if (code != ERROR_SUCCESS) {
      FullDisk::Note(static_cast<unsigned long>(code));
      GetDebugLog() << "Registry::DeleteEmptyKey: RegDeleteKey returned " << code << std::endl;
      break;
    }
    deleted = true;
    if (!climb) break;
    const int slash = current.ReverseFind('\\');
    if (slash <= 0) break;
    current = current.Left(slash);
  }
  releaseRootKey(rootKey);
  return deleted;
}

// Below a kept key every empty key may be another program's: a kept key is not cleaned.
bool Registry::CleanKey(const CStdString& root, const CStdString& path) {
  return RegistryGuard::mayDeleteKey(root, path) && cleanHelper(root, path, false);
}

// Only the top key is judged: nothing below a key the guard lets go is kept.
bool Registry::DeleteKeyTree(const CStdString& root, const CStdString& path) {
  return RegistryGuard::mayDeleteKey(root, path) && cleanHelper(root, path, true);
}

bool Registry::deleteKey(const CStdString& root, const CStdString& key, LONG* code) {
  HKEY rootKey = getRootKey(root);
  if (!rootKey) return false;
  *code = erase(rootKey, key);
  releaseRootKey(rootKey);
  return true;
}

bool Registry::cleanHelper(const CStdString& root, const CStdString& key, bool force) {
  if (force) {
    // A key without subkeys, as nearly every one is, goes at once (on the 9x family with its
    // subkeys): only one that Windows refuses to delete is opened and emptied first.
    LONG code = ERROR_SUCCESS;
    if (!deleteKey(root, key, &code)) return false;
    if (code == ERROR_SUCCESS) return true;
    if (code == ERROR_FILE_NOT_FOUND) return false;
  }
  HKEY opened = openKey(root, key, KEY_ALL_ACCESS);
  if (!opened) return false;
  DWORD subKeys = 0, longestName = 0;
  LONG code = RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, &subKeys, &longestName, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
  if (code != ERROR_SUCCESS) {
    GetDebugLog() << "Registry::cleanHelper: could not open " << root << "\\" << key << " (error "
                  << code << ")" << std::endl;
  } else {
    std::vector<char> name(longestName + 2, '\0');
    // From the last subkey down, so that deleting one does not move those still to come.
    for (DWORD index = subKeys; index-- > 0;) {
      DWORD length = static_cast<DWORD>(name.size());
      code = RegEnumKeyExA(opened, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (code != ERROR_SUCCESS) {
        GetDebugLog() << "Registry::cleanHelper: could not enumerate on key " << root << "\\" << key
                      << " (error " << code << ")" << std::endl;
        break;
      }
      CStdString subKey;
      subKey.Format("%s\\%s", key.c_str(), name.data());
      cleanHelper(root, subKey, force);
    }
  }
  RegCloseKey(opened);
  if (!force) return DeleteEmptyKey(root, key, false);
  if (!deleteKey(root, key, &code)) return false;
  if (code != ERROR_SUCCESS) {
    FullDisk::Note(static_cast<unsigned long>(code));
    GetDebugLog() << "Registry::cleanHelper: RegDeleteKey of " << root << "\\" << key
                  << " failed (error " << code << ")" << std::endl;
  }
  return code == ERROR_SUCCESS;
}

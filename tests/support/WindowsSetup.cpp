#include "WindowsSetup.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "winsim/Machine.h"
#include "winsim/SecurityLists.h"
#include "winsim/Spooler.h"

namespace winsim::testing {

void SetWindows(TestMachine& machine, const std::string& family, bool is64, int servicePack) {
  machine.SetFacts({{"windows", family}, {"is64", is64}, {"servicePack", servicePack}});
}

void AddComputer(TestMachine& machine, const std::string& name, const nlohmann::json& facts) {
  std::string error;
  if (!AddRemoteComputer(machine.Root(), name, facts, &error)) ADD_FAILURE() << error;
}

int RunOnMachine(TestMachine& machine, const std::string& hostProgram,
                 const std::string& windowsPath, const std::string& argument) {
  const std::filesystem::path host = machine.Host(windowsPath);
  std::filesystem::create_directories(host.parent_path());
  std::filesystem::copy_file(hostProgram, host, std::filesystem::copy_options::overwrite_existing);
  chmod(host.c_str(), 0755);
  std::string line = windowsPath + " \"" + argument + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &startup,
                      &info))
    return -1;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

void AddBusDevice(TestMachine& machine, const nlohmann::json& device) {
  std::string error;
  if (!AddDevice(machine.Root(), device, &error)) ADD_FAILURE() << error;
}

void AddServices(TestMachine& machine, const nlohmann::json& services) {
  std::string error;
  if (!winsim::AddServices(machine.Root(), services, &error)) ADD_FAILURE() << error;
}

void AddSpooler(TestMachine& machine, const nlohmann::json& spooler) {
  std::string error;
  if (!AddSpoolerItems(machine.Root(), spooler, &error)) ADD_FAILURE() << error;
}

std::string ProgramDirectoryUp(int levels) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string directory = path;
  for (int i = 0; i <= levels; ++i) directory = directory.substr(0, directory.rfind('\\'));
  return directory;
}

std::string RegistryText(const std::string& text) {
  return std::string(text.c_str(), text.size() + 1);
}

std::string RegistryMultiText(const std::vector<std::string>& items) {
  std::string bytes;
  for (const std::string& item : items) bytes += item + '\0';
  return bytes + '\0';
}

void WriteRegistryValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                        const std::string& bytes) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &opened, nullptr),
            ERROR_SUCCESS)
      << key;
  EXPECT_EQ(
      RegSetValueExA(opened, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                     static_cast<DWORD>(bytes.size())),
      ERROR_SUCCESS)
      << name;
  RegCloseKey(opened);
}

void WriteRegistryText(HKEY root, const std::string& key, const std::string& name,
                       const std::string& text) {
  WriteRegistryValue(root, key, name, REG_SZ, RegistryText(text));
}

void WriteRegistryDword(HKEY root, const std::string& key, const std::string& name, DWORD number) {
  WriteRegistryValue(root, key, name, REG_DWORD,
                     std::string(reinterpret_cast<const char*>(&number), sizeof number));
}

bool RegistryKeyExists(HKEY root, const std::string& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

std::string RegistryValueBytes(HKEY root, const std::string& key, const std::string& name,
                               DWORD* type) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return "";
  DWORD size = 0;
  std::string bytes;
  if (RegQueryValueExA(opened, name.c_str(), nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
    bytes.resize(size);
    if (RegQueryValueExA(opened, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(bytes.data()),
                         &size) != ERROR_SUCCESS)
      bytes.clear();
  }
  RegCloseKey(opened);
  return bytes;
}

nlohmann::json RegistryKeyAccess(HKEY root, const std::string& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return nullptr;
  DWORD size = 0;
  nlohmann::json entries = nullptr;
  if (RegGetKeySecurity(opened, DACL_SECURITY_INFORMATION, nullptr, &size) ==
      ERROR_INSUFFICIENT_BUFFER) {
    std::vector<BYTE> descriptor(size);
    if (RegGetKeySecurity(opened, DACL_SECURITY_INFORMATION, descriptor.data(), &size) ==
            ERROR_SUCCESS &&
        !security::ListFromDescriptor(descriptor.data(), &entries))
      entries = nullptr;
  }
  RegCloseKey(opened);
  return entries;
}

}  // namespace winsim::testing

// Quick set-up of a test machine's Windows, registry and network.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <windows.h>

#include "MachineFixture.h"

namespace winsim::testing {

// Where Windows keeps what waits for the next start.
constexpr const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char kRunOnce[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// The machine runs this Windows ("95", "98", "98SE", "ME", "NT4", "2000", "XP", "2003",
// "Vista"); its registry states the same from its next use.
void SetWindows(TestMachine& machine, const std::string& family, bool is64 = false,
                int servicePack = 0);

// A computer of the simulated network (network/NAME), with facts of its own when given.
void AddComputer(TestMachine& machine, const std::string& name,
                 const nlohmann::json& facts = nullptr);

// Copies a host program to a path of the machine and runs it there, in C:\, with one argument
// (quoted); its exit code, or -1 when it did not start.
int RunOnMachine(TestMachine& machine, const std::string& hostProgram,
                 const std::string& windowsPath, const std::string& argument);
// A device of a bus on the machine (see winsim::AddDevice for the description).
void AddBusDevice(TestMachine& machine, const nlohmann::json& device);
// Services and spooler items of the machine, as winsim/Spooler.h describes them.
void AddServices(TestMachine& machine, const nlohmann::json& services);
void AddSpooler(TestMachine& machine, const nlohmann::json& spooler);

// The program's directory as Windows names it, with `levels` trailing components removed.
std::string ProgramDirectoryUp(int levels);

// The bytes of a REG_SZ text (its NUL included) and of a REG_MULTI_SZ list.
std::string RegistryText(const std::string& text);
std::string RegistryMultiText(const std::vector<std::string>& items);

// Writes a value (bytes as given), making its key.
void WriteRegistryValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                        const std::string& bytes);
void WriteRegistryText(HKEY root, const std::string& key, const std::string& name,
                       const std::string& text);
void WriteRegistryDword(HKEY root, const std::string& key, const std::string& name, DWORD number);
bool RegistryKeyExists(HKEY root, const std::string& key);
// The data of a value; empty when it cannot be read.
std::string RegistryValueBytes(HKEY root, const std::string& key, const std::string& name,
                               DWORD* type = nullptr);
// The access list in force on a key: [{"type", "flags", "mask", "sid"}]; null when unreadable.
nlohmann::json RegistryKeyAccess(HKEY root, const std::string& key);

}  // namespace winsim::testing

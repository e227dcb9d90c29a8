// The legacy uninstall logs that a committed import takes over: the registry log under
// HKLM\Software\Corvane\UnstLog and the log file "Cvnfiles.log" of the system directory. The
// input's lines up to a line "--file--" make the registry log ("[subkey]" starts a key,
// "name=value" is a text value, "name:value" a binary one); the rest is the log file.
#include <windows.h>

#include <cstring>

#include "FuzzMachine.h"
#include "common/SystemPath.h"
#include "common/system/Registry.h"
#include "datamodel/UninstallLog.h"

namespace {

const char kRegistryLog[] = "Software\\Corvane\\UnstLog";
const char kSplit[] = "\n--file--\n";

void WriteRegistryLog(const CStdString& text) {
  HKEY key = nullptr;
  for (const CStdString& line :
       fuzz::Lines(reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
    if (!line.empty() && line[0] == '[') {
      if (key) RegCloseKey(key);
      key = nullptr;
      const CStdString subKey = CStdString(kRegistryLog) + "\\" + line.substr(1);
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr);
      continue;
    }
    const size_t split = line.find_first_of("=:");
    if (!key || split == CStdString::npos) continue;
    const CStdString name = line.substr(0, split);
    const CStdString data = line.substr(split + 1);
    const DWORD type = line[split] == '=' ? REG_SZ : REG_BINARY;
    RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() + (type == REG_SZ ? 1 : 0)));
  }
  if (key) RegCloseKey(key);
}

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString text = fuzz::Text(data, size);
  const size_t split = text.find(kSplit);
  Registry().DeleteKeyTree("HKLM", kRegistryLog);
  WriteRegistryLog(text.substr(0, split));
  const CStdString file =
      split == CStdString::npos ? CStdString() : text.substr(split + std::strlen(kSplit));
  PathObject legacyFile = SystemPath(SystemPath::kSystemDirectory);
  legacyFile.SetFileName("Cvnfiles.log");
  fuzz::WriteInput(legacyFile.GetFullPath(), reinterpret_cast<const uint8_t*>(file.data()),
                   file.size());
  const uint8_t none[1] = {0};
  fuzz::WriteInput(UninstallLog::LogFilePath().GetFullPath(), none, 0);
  fuzz::WriteInput(UninstallLog::LegacyUserLogPath().GetFullPath(), none, 0);

  UninstallLog uninstallLog(2);
  uninstallLog.setQualifier("Q");
  uninstallLog.Load(true, true);
  std::vector<CStdString> components;
  uninstallLog.getChildren("Install", components, true);
  for (const CStdString& component : components) uninstallLog.isInstalled(component, true);
  return 0;
}

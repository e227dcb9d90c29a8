// The uninstall log: the input is "CvnFiles.ulf" of the system directory, and its second half
// (after a line "--usr--") the legacy "CvnFiles.usr". Loading fixes the component tree; the
// tree's walks, the item counts and the removal of every top-level component then run over it.
#include <cstring>

#include "FuzzMachine.h"
#include "datamodel/UninstallLog.h"

namespace {

const char kSplit[] = "\n--usr--\n";

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString text = fuzz::Text(data, size);
  const size_t split = text.find(kSplit);
  const CStdString log = text.substr(0, split);
  fuzz::WriteInput(UninstallLog::LogFilePath().GetFullPath(),
                   reinterpret_cast<const uint8_t*>(log.data()), log.size());
  const CStdString usr =
      split == CStdString::npos ? CStdString() : text.substr(split + std::strlen(kSplit));
  fuzz::WriteInput(UninstallLog::LegacyUserLogPath().GetFullPath(),
                   reinterpret_cast<const uint8_t*>(usr.data()), usr.size());

  UninstallLog uninstallLog(2);
  uninstallLog.setQualifier("Q");
  uninstallLog.Load(false, false);
  CStdStringList qualifiers;
  uninstallLog.getProductQualifiers(qualifiers);
  std::vector<CStdString> components;
  uninstallLog.getChildren("Install", components, true);
  for (const CStdString& component : components) {
    uninstallLog.isInstalled(component, true);
    std::vector<CStdString> requiredBy;
    uninstallLog.getRequiredBy(component, requiredBy);
    CStdStringList files;
    uninstallLog.getItems(UninstallLog::kFile, component, files);
    if (!files.empty()) uninstallLog.countItemUsers(UninstallLog::kFile, files.front());
  }
  for (const CStdString& component : components)
    uninstallLog.RemoveComponent(component, uninstallLog.isShared(component));
  return 0;
}

#include "ComponentRemoval.h"

#include <vector>

#include "actions/UninstallerComponent.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "datamodel/GlobalUninstallLog.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

namespace {

// The script's code for "remove".
const char kRemove[] = "2";
// Keys of [Uninstall] that are no components: the spooler's removals and the uninstaller's own
// choice.
const char* const kNotComponents[] = {"Printers", "Drivers", "Uninstaller"};
// A script whose sections list each other stops here.
constexpr int kMaxDepth = 32;

std::unique_ptr<GenericComponent> Plain(const CStdString& name) {
  return std::make_unique<GenericComponent>(name, "", "", "", false, std::vector<CStdString>{},
                                            std::vector<CStdString>{}, std::vector<CStdString>{},
                                            std::vector<CStdString>{}, std::vector<CStdString>{});
}

std::vector<CStdString> Keys(const IniFile& script, const char* sectionName) {
  std::vector<CStdString> keys;
  IniSection* section = script.FindSection(sectionName);
  if (section) keys = SectionKeys(*section);
  return keys;
}

}  // namespace

bool ComponentRemoval::marked(const CStdString& section, const CStdString& key) const {
  return script_.GetValue(section, key) == kRemove;
}

std::unique_ptr<InstallComponent> ComponentRemoval::build(const CStdString& name, int depth) const {
  std::unique_ptr<GenericComponent> component = Plain(name);
  if (depth >= kMaxDepth) return component;
  for (const CStdString& child : Keys(script_, name.c_str()))
    if (marked(name, child)) component->addSubComponent(build(child, depth + 1));
  return component;
}

void ComponentRemoval::Run() {
  PathObject productFile = ProductIni::GetConfigDirectory();
  productFile.SetFileName("product.ini");
  ProductIni::Read(productFile.GetFullPath());
  // The uninstaller component asks the catalogue which devices are the suite's scanners.
  CStdString useDriversIni;
  ProductIni::GetValue("GENERAL", "UseDriversIni", useDriversIni);
  ProductIni::InitializeDriversIni(useDriversIni.CompareNoCase("1") == 0);
  CStdString productKey;
  ProductIni::GetProductKey(productKey);
  UninstallLog& log = GlobalUninstallLog();
  log.Clear();  // as the file says now, also on a second run
  log.setQualifier(productKey);
  log.Load(false, false);

  // What is in use now goes after the run, or at the reboot.
  ZombieMode = true;
  for (const CStdString& name : Keys(script_, "Uninstall")) {
    bool component = marked("Uninstall", name);
    for (const char* other : kNotComponents)
      component = component && name.CompareNoCase(other) != 0;
    if (!component) continue;
    GetDebugLog() << "ComponentRemoval::Run: uninstalling component " << name << std::endl;
    if (!build(name, 0)->Uninstall())
      GetDebugLog() << "ComponentRemoval::Run: component " << name << " was not fully removed"
                    << std::endl;
  }
  if (script_.GetValue("Uninstall", "Uninstaller") == "1") {
    UninstallerComponent uninstaller("Uninstaller", "", "", "", false, {}, {}, {}, {}, {});
    uninstaller.Uninstall();
  }
  if (!ZombieList.empty()) FileOp::RemoveZombieFiles(false);
  ZombieMode = false;
  if (!log.Save())
    GetDebugLog() << "ComponentRemoval::Run: the uninstall log could not be written" << std::endl;
}

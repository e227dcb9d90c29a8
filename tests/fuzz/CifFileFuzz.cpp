// Component description files: the input is a CIF in the demo's configuration folder, read in
// duplicates mode, initialised with a small install script and asked, for every section as a
// component, what the factory and the component information ask of it: values with defines
// resolved, qualified values, the condition section and the action lines.
#include "FuzzMachine.h"
#include "datamodel/CifFile.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"

namespace {

const std::string kInput = std::string(fuzz::kConfigFolder) + "\\fuzz.cif";
const std::string kScript = "C:\\WINDOWS\\Temp\\install.isf";

IniFile* InstallScript() {
  static IniFile script(kScript, false);
  return &script;
}

}  // namespace

void fuzz::PrepareTarget() {
  fuzz::LoadDemoLanguage();
  ProductIni::Read(CStdString(fuzz::kConfigFolder) + "\\product.ini");
  DriversIni::Initialize(CStdString(fuzz::kConfigFolder) + "\\Drivers.ini", nullptr);
  fuzz::Machine().WriteFile(kScript,
                            "[Install]\nInstallDir=C:\\Suite\n[Drivers]\nA=1\nB=0\n"
                            "[Monitor]\nInstallDir=C:\\Monitor\\\nKeepSettings=1\n");
  InstallScript();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  CifFile cif(true);
  cif.SetFileName(path);
  cif.Read(path);
  cif.Initialize(InstallScript());
  std::vector<CStdString> names;
  for (const auto& section : cif.GetSections()) names.push_back(section->GetName());
  for (const CStdString& name : names) {
    cif.setComponent("Suite." + name);
    CifSection* section = cif.getCifSection(name);
    CStdString key;
    CStdString value;
    section->Reset();
    for (; section->GetCurrentValue(key, value); section->Next()) {
    }
    section->GetQualifiedValue("Requires", value);
    cif.getInstallDir("Suite." + name);
    if (CifExtReq* conditions = cif.getExtReq(name, "_ExtReq")) {
      conditions->isValid();
      conditions->IsExtReqSatisfied();
    }
    std::vector<CStdString> lines;
    for (const char* suffix : {"_Actions", "_Cleanup", "_PreInstall", "_PostInstall", "_Uninstall"})
      cif.GetActions(name, suffix, lines, true);
    cif.GetActions(name, name, lines, false);
  }
  cif.unload();
  return 0;
}

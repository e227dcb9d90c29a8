// prepare_probe: what the uninstaller reads and prepares before it hands anything to the engine
// (the product's configuration, the language texts, the driver catalogue, the uninstall log, the
// spooler's printers and drivers, the uninstall script prepared and written), and nothing else.
// It lies beside the uninstaller on a bench machine and finds the machine by its own place.
#include "common/IniFile.h"
#include "common/VariableMap.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"
#include "install/GUI/Uninstall/ScriptPreparation.h"

int main() {
  VariableMap variables;
  ProductIni::Initialize("", &variables, true, nullptr);
  IniFile script(false);
  UninstallLog log(2);
  SpoolerPrinters spooler;
  ScriptPreparation(script, log, &spooler).prepareUninstallScript();
  return script.Write("C:\\Work\\prepared.isf") ? 0 : 1;
}

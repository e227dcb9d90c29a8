/*
 * Fills the uninstall script from two sources, the uninstall log and the local spooler.
 * prepareUninstallScript loads the log first, because addPrintersAndDrivers also asks it whether a
 * driver is listed, and then passes the log's first-level components to
 * writeLogComponentsToScript, which goes one level deeper with each call. The spooler is reached
 * through the InstalledPrinters interface, which SpoolerPrinters implements with the system calls.
 * [Uninstall] names the top entries, and what lies below them goes to sections named after their
 * dotted paths.
 */
#include "ScriptPreparation.h"

#include <algorithm>
#include <map>

#include "actions/DriverList.h"
#include "common/DebugLog.h"
#include "common/SortedList.h"
#include "common/StringTokenizer.h"
#include "common/system/PrinterComponent.h"
#include "common/system/PrinterOp.h"
#include "datamodel/DriversIni.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

namespace {

const char kRemove[] = "2";
// Stands in place of kRemove for a printer or driver whose queue still holds jobs.
const char kBusy[] = "3";

// Whether the name is one of the dotted parts of the path.
bool OnPath(const CStdString& path, const CStdString& name) {
  std::vector<CStdString> parts;
  StringTokenizer(path, '.').Tokenize(parts);
  return ContainsNoCase(parts, name);
}

}  // namespace

std::vector<CStdString> SpoolerPrinters::GetDrivers() {
  std::vector<CStdString> drivers;
  PrinterOp::GetInstalledDrivers(drivers);
  return drivers;
}

std::vector<InstalledPrinters::Printer> SpoolerPrinters::GetPrinters() {
  std::vector<Printer> printers;
  std::vector<BYTE> buffer;
  DWORD count = 0;
  // A failed enumeration gives the same empty list as a computer without printers.
  if (!PrinterOp::EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, buffer, count))
    return printers;
  // The records' string pointers lead into this same buffer, so the names are copied out before it
  // goes.
  const auto* records = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!records[i].pPrinterName) continue;
    printers.push_back(
        {records[i].pPrinterName, records[i].pDriverName ? records[i].pDriverName : ""});
  }
  return printers;
}

bool SpoolerPrinters::IsQueueEmpty(const CStdString& printer) {
  return PrinterComponent::IsQueueEmpty(printer);
}

// ProductIni must be initialized before this, since the product key is read here and both the
// log's qualifier and the first-level test depend on it.
ScriptPreparation::ScriptPreparation(IniFile& script, UninstallLog& log,
                                     InstalledPrinters* printers)
    : script_(script), log_(log), printers_(printers) {
  ProductIni::GetProductKey(productKey_);
}

void ScriptPreparation::splitAtComma(const CStdString& text, CStdString& first,
                                     CStdString& second) {
  UninstallLog::splitQualifiedName(text, first, second);
}

void ScriptPreparation::prepareUninstallScript() {
  log_.setQualifier(productKey_);
  log_.Load(false, false);
  addPrintersAndDrivers();
  // The section exists even when neither the spooler nor the log has anything to list.
  if (!script_.FindSection("Uninstall")) script_.GetOrCreateSection("Uninstall");
  std::vector<CStdString> firstLevel;
  log_.getChildren("Install", firstLevel, false);
  // Sorted without duplicates, as a sorted name list holds them; sorted once, not name by name.
  const auto before = [](const CStdString& a, const CStdString& b) {
    return CompareTextNoCase(a.c_str(), b.c_str()) < 0;
  };
  // Being stable, the sort keeps names that differ only in case in the log's order, so the first
  // spelling is the one that survives the removal of duplicates.
  std::stable_sort(firstLevel.begin(), firstLevel.end(), before);
  firstLevel.erase(std::unique(firstLevel.begin(), firstLevel.end(),
                               [&before](const CStdString& a, const CStdString& b) {
                                 return !before(a, b) && !before(b, a);
                               }),
                   firstLevel.end());
  writeLogComponentsToScript(firstLevel, true);
}

// Goes through the components breadth first. For "A" with the child "B" it writes B=2 to [A] and
// queues "A.B"; the next call looks up the children of "B" and writes them to [A.B].
void ScriptPreparation::writeLogComponentsToScript(const std::vector<CStdString>& components,
                                                   bool firstLevel) {
  std::vector<CStdString> nextLevel;
  for (const CStdString& entry : components) {
    CStdString path;
    CStdString qualifier;
    splitAtComma(entry, path, qualifier);
    const int dot = path.ReverseFind('.');
    CStdString name;
    CStdString nameQualifier;
    splitAtComma(dot < 0 ? path : path.Mid(dot + 1), name, nameQualifier);
    // This test guards the [Uninstall] entry alone; the children below are written whatever its
    // outcome.
    if ((qualifier.IsEmpty() || qualifier.CompareNoCase(productKey_.c_str()) == 0) &&
        path != "Uninstaller" && firstLevel)
      script_.SetValue("Uninstall", path, kRemove);
    std::vector<CStdString> children;
    log_.getChildren(name, children, false);
    for (const CStdString& child : children) {
      // A log whose components list each other in a circle would otherwise never end.
      if (OnPath(path, child)) {
        GetDebugLog() << "ScriptPreparation::writeLogComponentsToScript: " << child
                      << " is listed below itself in " << path << ", skipped" << std::endl;
        continue;
      }
      script_.SetValue(path, child, kRemove);
      nextLevel.push_back(path + "." + child);
    }
  }
  if (!nextLevel.empty()) writeLogComponentsToScript(nextLevel, false);
}

void ScriptPreparation::addPrintersAndDrivers() {
  PathObject catalogue = ProductIni::GetConfigDirectory();
  catalogue.SetFileName("Drivers.ini");
  // The catalogue is loaded even when there is no spooler to ask, and before the first
  // IsKnownDriver call.
  DriversIni::Initialize(catalogue.GetFullPath(), nullptr);
  if (!printers_) return;

  // Compares without case, so that a printer finds its driver even if the two spell its name
  // differently.
  std::map<CStdString, std::vector<CStdString>, bool (*)(const CStdString&, const CStdString&)>
      printersByDriver([](const CStdString& a, const CStdString& b) {
        return CompareTextNoCase(a.c_str(), b.c_str()) < 0;
      });
  for (const InstalledPrinters::Printer& printer : printers_->GetPrinters())
    printersByDriver[printer.driver].push_back(printer.name);

  CStdStringList printerList;
  CStdStringList driverList;
  for (const CStdString& driver : printers_->GetDrivers()) {
    // A driver belongs to the suite if the catalogue knows it and has an INF for it, or if the
    // uninstall log lists it.
    const bool suite =
        (DriversIni::IsKnownDriver(driver, nullptr) && DriversIni::HasDriverInf(driver)) ||
        IsDriverListed(driver, log_, -1);
    if (!suite) continue;
    const auto printers = printersByDriver.find(driver);
    // A driver in use is represented by its printers; only one without printers is listed itself.
    if (printers == printersByDriver.end()) {
      driverList.Add(driver);
      continue;
    }
    for (const CStdString& printer : printers->second) printerList.Add(printer);
  }
  if (!printerList.empty()) {
    script_.SetValue("Uninstall", "Printers", kRemove);
    for (const CStdString& printer : printerList)
      script_.SetValue("Printers", printer, printers_->IsQueueEmpty(printer) ? kRemove : kBusy);
  }
  if (!driverList.empty()) {
    script_.SetValue("Uninstall", "Drivers", kRemove);
    for (const CStdString& driver : driverList)
      script_.SetValue("Drivers", driver, printers_->IsQueueEmpty(driver) ? kRemove : kBusy);
  }
}

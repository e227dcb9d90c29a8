// The script conditions on the suite's models, the installed printer drivers and the printers.
#include <map>

#include "ScriptConditions.h"
#include "common/system/PrinterOp.h"
#include "datamodel/DriversIni.h"

namespace ScriptConditions {
namespace {

using Names = std::vector<CStdString>;

bool containsNoCase(const Names& names, const CStdString& name) {
  if (name.IsEmpty()) return false;
  for (const CStdString& candidate : names)
    if (candidate.CompareNoCase(name.c_str()) == 0) return true;
  return false;
}

Names installedDrivers() {
  Names drivers;
  PrinterOp::GetInstalledDrivers(drivers);
  return drivers;
}

// The model's driver of the stream, when that driver is installed.
bool streamInstalled(const CStdString& model, const CStdString& stream, const Names& installed,
                     CStdString& driver) {
  return DriversIni::GetDriverName(model, stream, driver) && containsNoCase(installed, driver);
}

}  // namespace

// Once one model is found by its "PCL" driver or its "PS" driver, the others count by "PCL" only.
bool IsModelInstalled(const Arguments& arguments, Context& context) {
  if (arguments.size() != 1) return false;
  const Names installed = installedDrivers();
  Names models;
  DriversIni::GetModels(models);
  Names recorded;
  for (const CStdString& model : models) {
    CStdString driver;
    if (streamInstalled(model, "PCL", installed, driver) ||
        (recorded.empty() && streamInstalled(model, "PS", installed, driver)))
      recorded.push_back(model);
  }
  CStdString chosen;
  if (recorded.size() == 1) {
    chosen = recorded[0];
  } else {
    for (const CStdString& model : recorded) {
      Names streams;
      if (DriversIni::GetSupportedStreams(model, streams) && streams.size() > 1) {
        chosen = model;
        break;
      }
    }
  }
  store(context, arguments[0], chosen);
  return !recorded.empty();
}

// The one printer of the one installed driver that a default printer of the model would use.
bool IsAbleToSetADefault(const Arguments& arguments, Context& context) {
  if (arguments.size() != 2) return false;
  const CStdString model = resolved(arguments[0]);
  const Names installed = installedDrivers();
  Names streams;
  DriversIni::GetSupportedStreams(model, streams);
  const CStdString defaultStream = DriversIni::GetDefaultDriver(model);
  Names candidates;
  for (const CStdString& stream : streams) {
    CStdString driver;
    if (!streamInstalled(model, stream, installed, driver)) continue;
    if (stream.CompareNoCase(defaultStream.c_str()) == 0) {
      candidates = {driver};
      break;
    }
    if (!containsNoCase(candidates, driver)) candidates.push_back(driver);
  }
  if (candidates.size() != 1) return false;
  std::map<CStdString, CStdString> printers;
  PrinterOp::FindPrintersByDriver(printers, candidates);
  if (printers.size() != 1) return false;
  store(context, arguments[1], printers.begin()->first);
  return true;
}

bool DoesDriverExists(const Arguments& arguments, Context& context) {
  if (arguments.size() != 2) return false;
  const CStdString driver = resolved(arguments[0]);
  const bool exists = containsNoCase(installedDrivers(), driver);
  std::map<CStdString, CStdString> printers;
  if (PrinterOp::FindPrintersByDriver(printers, {driver}) && !printers.empty())
    store(context, arguments[1], printers.begin()->second);
  return exists;
}

// The name is valid when no printer or share has it already.
bool IsSharedNameValid(const Arguments& arguments, Context&) {
  if (arguments.size() != 1) return false;
  const CStdString wanted = resolved(arguments[0]);
  Names printers;
  Names shares;
  PrinterOp::GetPrintersAndShares(printers, shares);
  CStdString valid;
  PrinterOp::ValidateShareName(shares, wanted, valid);
  return valid.CompareNoCase(wanted.c_str()) == 0;
}

}  // namespace ScriptConditions

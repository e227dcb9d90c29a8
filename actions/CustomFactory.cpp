/*
 * Turns the action lines of a description file into action objects. A table ties each keyword to
 * its parameter count and builder; findKeyword searches it, and build fits the parameters to the
 * count before calling the builder. getActionList walks the lines of a section, adds the actions
 * to the set in line order and enters itself again for GoToSection lines. An Expansion passed by
 * reference through those nested calls holds the chain of open sections and the remaining budget,
 * which keeps the recursion finite.
 */
#include "CustomFactory.h"

#include <utility>

#include "CabFileAction.h"
#include "CopyInfAction.h"
#include "FileAction.h"
#include "IniFileAction.h"
#include "MessageActions.h"
#include "PortAction.h"
#include "ProgramActions.h"
#include "RegistryAction.h"
#include "ScanAction.h"
#include "ShortcutAction.h"
#include "TextFileAction.h"
#include "UnzipAction.h"
#include "common/DebugLog.h"
#include "common/StringTokenizer.h"
#include "datamodel/UninstallLog.h"

namespace {

// Gives a class that is constructed straight from its parameters a plain function that the table
// can point to.
template <class Class>
std::unique_ptr<Action> Build(std::vector<CStdString> parameters) {
  return std::make_unique<Class>(std::move(parameters));
}

// The parameter is there only to match the builder signature of the table.
std::unique_ptr<Action> BuildReboot(std::vector<CStdString> /*parameters*/) {
  return std::make_unique<RebootAlertAction>();
}

// The flag is a template argument, not a function argument, so that both variants keep the
// signature the table needs.
template <bool asUser>
std::unique_ptr<Action> BuildRunProgram(std::vector<CStdString> parameters) {
  return std::make_unique<RunProgramAction>(std::move(parameters), asUser);
}

// The action classes plug in here as they are built: the builder of their row.
const std::vector<ActionKeyword> kKeywords = {
    {"File", 6, &FileAction::Make},
    {"EnvVariable", 5, Build<EnvVariableAction>},
    {"IniFile", 6, &IniFileAction::Make},
    {"Monitor", 4, &MonitorAction::Make},
    {"MsiPackage", 2, Build<MsiPackageInstallAction>},
    {"Mutex", 3, Build<MutexAction>},
    {"Reboot", 0, BuildReboot},  // takes no parameters
    {"RegisterFont", 2, Build<RegisterFontsAction>},
    {"RegistryEntry", 8, Build<RegistryAction>},
    {"RunProgram", 4, BuildRunProgram<false>},
    {"RunProgramAsUser", 4, BuildRunProgram<true>},  // RunProgram with the limited user token
    {"RunLibFunction", 3, Build<RunLibAction>},
    {"Scan", 1, &ScanAction::Make},
    {"Shortcut", 8, Build<ShortcutAction>},
    {"Service", 8, Build<ServiceAction>},
    {"TextFile", 4, &TextFileAction::Make},
    {"Unzip", 3, &UnzipAction::Make},
    {"CopyInf", 4, &CopyInfAction::Make},
    {"Port", 8, &PortAction::Make},
    {"PostMessage", 3, Build<PostMessageAction>},
    {"BidiUnst", 1, Build<BidiUnstAction>},
    {"Wait", 2, Build<WaitAction>},
    {"WindowsMessage", 2, Build<WindowsMessageAction>},
    {"CabFile", 6, &CabFileAction::Make},
};

}  // namespace

const std::vector<ActionKeyword>& CustomFactory::keywords() {
  return kKeywords;
}

// Keywords match in any case. The result points into the constant table, so callers must not free
// it, and it is null for an unknown keyword.
const ActionKeyword* CustomFactory::findKeyword(const CStdString& keyword) {
  for (const ActionKeyword& row : kKeywords) {
    if (keyword.CompareNoCase(row.keyword) == 0) return &row;
  }
  return nullptr;
}

std::unique_ptr<Action> CustomFactory::build(const ActionKeyword& row,
                                             std::vector<CStdString> parameters) {
  if (!row.build) {
    GetDebugLog() << "CustomFactory::makeAction: " << row.keyword
                  << " actions are not available in this build" << std::endl;
    return nullptr;
  }
  // Builders can count on the exact number of parameters: "Wait" has a count of 2, so one
  // parameter is joined by an empty one, and of five the last three are dropped.
  return row.build(FitParameters(std::move(parameters), row.parameterCount));
}

std::unique_ptr<Action> CustomFactory::makeAction(const CStdString& keyword,
                                                  std::vector<CStdString> parameters) {
  const ActionKeyword* row = findKeyword(keyword);
  if (!row) return nullptr;
  return build(*row, std::move(parameters));
}

bool CustomFactory::getActionList(ActionSet& set, const CStdString& componentSection,
                                  const CStdString& section, ActionSource& cif,
                                  bool componentPrefix) {
  // Each list asked for from outside starts with an empty chain and a full budget; only nested
  // sections share them.
  Expansion expansion;
  return getActionList(set, componentSection, section, cif, componentPrefix, expansion);
}

bool CustomFactory::getActionList(ActionSet& set, const CStdString& componentSection,
                                  const CStdString& section, ActionSource& cif,
                                  bool componentPrefix, Expansion& expansion) {
  std::vector<CStdString> lines;
  // Leaves before the section joins the chain, so the chain needs no clean-up here.
  if (!cif.GetActions(componentSection, section, lines, componentPrefix)) return false;
  std::vector<CStdString>& chain = expansion.chain;
  // The chain holds full section names, as GoToSection gives them: "Viewer" with the suffix
  // "_Actions" is entered as "Viewer_Actions".
  chain.push_back(componentPrefix ? componentSection + section : section);
  const auto where = [&] {
    return ", Component=" + componentSection + ", Section=" + section +
           ", CIF=" + cif.GetFileName();
  };
  bool result = true;
  for (const CStdString& line : lines) {
    std::vector<CStdString> parameters;
    StringTokenizer(line, ',', StringTokenizer::kStripQuotes | StringTokenizer::kTrimFirst)
        .Tokenize(parameters);
    const CStdString keyword = parameters.empty() ? CStdString() : parameters.front();
    // The first token is the keyword, so the builders see only what follows it.
    if (!parameters.empty()) parameters.erase(parameters.begin());

    // A line without its section name has nothing to read: an invalid action line.
    if (keyword.CompareNoCase("GoToSection") == 0 && !parameters.empty()) {
      // A section that leads back into the chain that reached it would never end.
      if (ContainsNoCase(chain, parameters[0])) {
        GetDebugLog() << "CustomFactory::getActionList: GoToSection " << parameters[0]
                      << " leads back into itself, skipped" << where() << std::endl;
        // Skipping is not a failure: the remaining lines are still read and the result stays true.
        continue;
      }
      // Sections that each name the next twice are expanded 2^depth times: the expansions of
      // one list have a budget, and once it is spent the GoToSection lines add nothing.
      if (expansion.left == 0) {
        if (!expansion.spentLogged)
          GetDebugLog() << "CustomFactory::getActionList: GoToSection budget of "
                        << kGoToSectionBudget << " sections spent at " << parameters[0]
                        << ", further GoToSection lines skipped" << where() << std::endl;
        // The budget stays at zero once spent, so this flag limits the message to one for the
        // whole list.
        expansion.spentLogged = true;
        continue;
      }
      // Taken before the descent, so nested sections draw on what is left and not on a budget of
      // their own.
      --expansion.left;
      // The target's actions land in the set at this point, between those of the lines before and
      // after. The target is already a full section name, hence no component prefix. Its result is
      // not passed up: an invalid line ends the target section, not this one.
      getActionList(set, componentSection, parameters[0], cif, false, expansion);
      continue;
    }
    // Creating a service takes its values from a section of its own, named by the second
    // parameter; other "Service" lines go through makeAction like any keyword.
    if (keyword.CompareNoCase("Service") == 0 && !parameters.empty() &&
        parameters[0].CompareNoCase("Create") == 0) {
      const CStdString serviceSection = parameters.size() > 1 ? parameters[1] : CStdString();
      std::unique_ptr<Action> action = makeServiceAction(componentSection, serviceSection, cif);
      if (action) {
        set.add(std::move(action));
        continue;
      }
      GetDebugLog() << "CustomFactory::getActionList: Create service failed for " << serviceSection
                    << where() << std::endl;
    } else if (std::unique_ptr<Action> action = makeAction(keyword, parameters)) {
      set.add(std::move(action));
      continue;
    }
    GetDebugLog() << "CustomFactory::getActionList: Invalid action name " << keyword << where()
                  << std::endl;
    // The first invalid line ends the section. Actions added before it stay in the set, so a
    // caller has to heed the result.
    result = false;
    break;
  }
  // Only sections still being read stay in the chain, so naming a section twice in a row is
  // allowed and only a loop is refused.
  chain.pop_back();
  return result;
}

std::unique_ptr<Action> CustomFactory::makeServiceAction(const CStdString& /*componentSection*/,
                                                         const CStdString& serviceSectionName,
                                                         ActionSource& cif) {
  if (serviceSectionName.IsEmpty()) return nullptr;
  if (!cif.HasSection(serviceSectionName)) {
    GetDebugLog() << "CustomFactory::makeServiceAction: Service section does not exist, Section="
                  << serviceSectionName << std::endl;
    return nullptr;
  }
  // "Create" and the seven values below make up the eight parameters of the "Service" row. Their
  // order is positional, and a missing key still adds an empty string, so later values keep their
  // places.
  std::vector<CStdString> parameters = {"Create"};
  for (const char* key : {"DisplayName", "DesiredAccess", "ServiceType", "StartType", "BinaryPath",
                          "Description", "Dependencies"})
    parameters.push_back(cif.GetValue(serviceSectionName, key));
  // The result of the search is used without a test, which relies on the table keeping its
  // "Service" row.
  return build(*findKeyword("Service"), std::move(parameters));
}

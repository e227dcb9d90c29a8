// Builds actions from an action keyword and its parameters, and action sets from the action
// lines of component description files.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"
#include "ActionSet.h"
#include "ActionSource.h"
#include "common/StdString.h"

class CifFile;
class IniFile;
class InstallComponent;

// The install script that the engine runs; components read their language from it.
extern IniFile* CurrentInstallScript;

class InstallFactory {
 public:
  virtual ~InstallFactory() = default;
  // A new component with its five action sets, or null.
  virtual std::unique_ptr<InstallComponent> doMake(const CStdString& componentName,
                                                   CifFile& cif) = 0;
  // A new action, or null when the keyword names none that can be built.
  virtual std::unique_ptr<Action> makeAction(const CStdString& keyword,
                                             std::vector<CStdString> parameters) = 0;
};

// One keyword of the factory: the class's parameter count, and its builder, which gets the
// parameters brought to that count. A class that this build does not carry has no builder.
struct ActionKeyword {
  const char* keyword;
  size_t parameterCount;
  std::unique_ptr<Action> (*build)(std::vector<CStdString> parameters);
};

class CustomFactory : public InstallFactory {
 public:
  // componentName: an optional dotted path, the section name and an optional "#instance".
  std::unique_ptr<InstallComponent> doMake(const CStdString& componentName, CifFile& cif) override;
  // The component of the main section, without its action sets; null when it cannot be made
  // here.
  std::unique_ptr<InstallComponent> createObject(const CStdString& componentName,
                                                 const CStdString& sectionName, CifFile& cif,
                                                 const CStdString& instanceName);
  std::unique_ptr<Action> makeAction(const CStdString& keyword,
                                     std::vector<CStdString> parameters) override;

  // Adds the actions of the section's lines to the set; "GoToSection" lines add those of the
  // section they name in place (a section leading back into the chain that reached it is
  // skipped), up to kGoToSectionBudget expansions per list. False at the first line that makes
  // no action.
  bool getActionList(ActionSet& set, const CStdString& componentSection, const CStdString& section,
                     ActionSource& cif, bool componentPrefix);
  // The action of a "Service,Create,<section>" line, from the keys of that section.
  std::unique_ptr<Action> makeServiceAction(const CStdString& componentSection,
                                            const CStdString& serviceSectionName,
                                            ActionSource& cif);

  // Every keyword in the order makeAction tests them; null when none matches.
  static const std::vector<ActionKeyword>& keywords();
  static const ActionKeyword* findKeyword(const CStdString& keyword);
  // The row's action from the parameters brought to its count; null, with a log line, for a row
  // without a builder.
  static std::unique_ptr<Action> build(const ActionKeyword& row,
                                       std::vector<CStdString> parameters);

  static constexpr int kGoToSectionBudget = 4096;

 private:
  struct Expansion {
    // The sections being expanded, outermost first.
    std::vector<CStdString> chain;
    // Expansions left to the list.
    int left = kGoToSectionBudget;
    bool spentLogged = false;
  };
  bool getActionList(ActionSet& set, const CStdString& componentSection, const CStdString& section,
                     ActionSource& cif, bool componentPrefix, Expansion& expansion);
};

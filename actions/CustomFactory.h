// Builds actions from an action keyword and its parameters, and action sets from the action
// lines of component description files.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"
#include "ActionSet.h"
#include "ActionSource.h"
#include "common/StdString.h"

class InstallFactory {
 public:
  virtual ~InstallFactory() = default;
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
  std::unique_ptr<Action> makeAction(const CStdString& keyword,
                                     std::vector<CStdString> parameters) override;

  // Adds the actions of the section's lines to the set; "GoToSection" lines add those of the
  // section they name in place. False at the first line that makes no action.
  bool getActionList(ActionSet& set, const CStdString& componentSection, const CStdString& section,
                     ActionSource& cif, bool componentPrefix);
  // The action of a "Service,Create,<section>" line, from the keys of that section.
  std::unique_ptr<Action> makeServiceAction(const CStdString& componentSection,
                                            const CStdString& serviceSectionName,
                                            ActionSource& cif);

  // Every keyword in the order makeAction tests them; null when none matches.
  static const std::vector<ActionKeyword>& keywords();
  static const ActionKeyword* findKeyword(const CStdString& keyword);

 private:
  // chain: the sections being expanded, outermost first.
  bool getActionList(ActionSet& set, const CStdString& componentSection, const CStdString& section,
                     ActionSource& cif, bool componentPrefix, std::vector<CStdString>& chain);
  static std::unique_ptr<Action> build(const ActionKeyword& row,
                                       std::vector<CStdString> parameters);
};
